/*
 * Counts, filters and compares the sensors of the setup lists. The counts and the rebuilt list
 * take in only sensors with an active measurement, while compare takes both lists as they are.
 * List entries must not be null, since they are dereferenced directly.
 */
#include "logger/dravionsetuplists.h"

int DravionSetupLists::realActiveCount(const DravionSetupState &setup)
{
    int n = 0;
    for (const DravionSensorPtr &s : setup.sensors)
        if (s->port <= 99 && s->anyActive())
            ++n;
    return n;
}

int DravionSetupLists::selectedCount(const DravionSetupState &setup)
{
    int n = 0;
    for (const DravionSensorPtr &s : setup.sensors)
        if (s->catalogueIndex != 0 && s->anyActive())
            ++n;
    return n;
}

int DravionSetupLists::rebuildActive(DravionSetupState &setup)
{
    setup.activeSensors.clear();
    for (const DravionSensorPtr &s : qAsConst(setup.sensors))
        if (s->anyActive())
            setup.activeSensors.append(s);
    return setup.activeSensors.size();
}

int DravionSetupLists::compare(const DravionSensorList &first, const DravionSensorList &second)
{
    // Equal lengths are settled first, so the loop can index both lists with i.
    if (first.size() != second.size())
        return 1;
    // The first difference by position decides the result: a gain change in sensor 0 returns 3
    // even if sensor 1 is a different record.
    for (int i = 0; i < first.size(); ++i) {
        // Photogate (74) and its pair (79) keep their place whatever record they show.
        if (first.at(i)->catalogueIndex != second.at(i)->catalogueIndex && first.at(i)->sensorId != 74
            && first.at(i)->sensorId != 79)
            return 2;
        if (!(first.at(i)->gain == second.at(i)->gain) || !(first.at(i)->offset == second.at(i)->offset))
            return 3;
    }
    return 0;
}
