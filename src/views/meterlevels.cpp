/*
 * Maps a value to a colour by the first threshold strictly above it; the table owns its rows, and
 * the search relies on their being added in ascending order.
 */
#include "views/meterlevels.h"

CMeterLevels::CMeterLevels(QObject *parent)
    : QObject(parent)
{
}

CMeterLevels::~CMeterLevels()
{
    qDeleteAll(m_levels);
}

void CMeterLevels::addLevel(double threshold, QColor colour)
{
    m_levels.append(new CMeterLevel(threshold, colour));
}

QColor CMeterLevels::getLevelColor(double value) const
{
    for (const CMeterLevel *level : m_levels) {
        if (level->m_threshold > value)
            return level->m_color;
    }
    return m_levels.isEmpty() ? QColor() : m_levels.last()->m_color;
}
