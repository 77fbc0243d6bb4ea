#pragma once
// The settings' memory of each input: the catalogue record last set up on it and which of its
// measurements were active. The store holds the logger's first 14 channels and 20 measurements;
// the setup also holds sensors past it (virtual sensors, channels above 99), whose choices are
// simply not remembered.

class CSensorProperties;
class CSettings;

namespace measurementmemory
{

bool inStore(int channel, int measurement);
// False outside the store.
bool isActive(const CSettings *settings, int channel, int measurement);
// Sets the flag and the channel's sensor; a write outside the store is dropped (logged once).
// Does not save.
void remember(CSettings *settings, int channel, int measurement, bool active, int catalogueIndex);

// The sub-channels of a compound sensor share one port: each keeps its measurements in its own
// run of that port's slots (sub-channel k from slot k * SubChannelSlots), so one colour's tick
// is not another's. A plain sensor, or sub-channel 0, keeps measurement m in slot m. -1 when
// the measurement does not fit its sub-channel's run.
constexpr int SubChannelSlots = 5;
int slot(int subIndex, int measurement);
// The same, for a sensor of the setup. A sub-channel past the first adopts the earlier layout
// of its channel first.
bool isActive(CSettings *settings, const CSensorProperties &sensor, int measurement);
void remember(CSettings *settings, const CSensorProperties &sensor, int measurement, bool active);
// Settings saved before the sub-channels had runs of their own kept every sub-channel's ticks
// in the first run. Once per such channel, the runs past the first that hold nothing take the
// first run's ticks; from then on the channel has the present layout and is saved so.
void adoptEarlierLayout(CSettings *settings, int channel);

} // namespace measurementmemory
