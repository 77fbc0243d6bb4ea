#pragma once
// Counts and comparisons over the protocol's setup lists, shared by every Dravion host.

#include "logger/dravionhost.h"

namespace DravionSetupLists {
// Sensors with a real channel (port 99 and below) and an active measurement.
int realActiveCount(const DravionSetupState &setup);
// Sensors of a known catalogue record with an active measurement.
int selectedCount(const DravionSetupState &setup);
// Rebuilds the active list from the sensors with an active measurement; returns its length.
int rebuildActive(DravionSetupState &setup);
// 0 equal, 1 lengths differ, 2 a sensor differs, 3 a gain or offset differs.
int compare(const DravionSensorList &first, const DravionSensorList &second);
} // namespace DravionSetupLists
