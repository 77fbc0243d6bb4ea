#pragma once
// The firmware wizard's intervals for tests: short waits between its steps, the watchdog and the
// time-outs as the program has them.

#include "update/firmwaredialog.h"

namespace quvarin::test
{

inline CFirmwareTimings shortFirmwareTimings()
{
    CFirmwareTimings timings;
    timings.detectionMs = 50;
    timings.firstListingMs = 10;
    timings.recoveryWaitMs = 10;
    timings.downloadDelayMs = 10;
    timings.finishWaitMs = 10;
    timings.closeWaitMs = 10;
    return timings;
}

} // namespace quvarin::test
