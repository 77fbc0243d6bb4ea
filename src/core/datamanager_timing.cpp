/*
 * Both methods hand the current setup to the shared m_Timing before it calculates; without a
 * setup, m_Timing keeps the one it was given last.
 */
#include "core/datamanager.h"

double CDataManager::CalculateDravionTimingValue(int gate, long time, int edge, ILogger *logger, bool &ready)
{
    if (m_pSetupInfo)
        m_Timing.setSetup(m_pSetupInfo);
    return m_Timing.CalculateDravionTimingValue(gate, time, edge, logger, ready);
}

double CDataManager::CalculateTimingValue(
    unsigned char mode, double a, double b, double c, double d, double e, ILogger *logger)
{
    if (m_pSetupInfo)
        m_Timing.setSetup(m_pSetupInfo);
    return m_Timing.CalculateTimingValue(mode, a, b, c, d, e, logger);
}
