#pragma once
// The settings' memory of each input: the catalogue record last set up on it and which of its
// measurements were active. The store holds the logger's first 14 channels and 20 measurements;
// the setup also holds sensors past it (virtual sensors, channels above 99), whose choices are
// simply not remembered.

class CSettings;

namespace measurementmemory
{

bool inStore(int channel, int measurement);
// False outside the store.
bool isActive(const CSettings *settings, int channel, int measurement);
// Sets the flag and the channel's sensor; a write outside the store is dropped (logged once).
// Does not save.
void remember(CSettings *settings, int channel, int measurement, bool active, int catalogueIndex);

} // namespace measurementmemory
