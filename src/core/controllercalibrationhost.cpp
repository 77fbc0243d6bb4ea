/*
 * Answers calibration queries and commands by forwarding them to the controller behind
 * m_pController, which must be non-null and outlive this object. Nothing is cached, so each call
 * sees the controller's present values and its present Dravion manager.
 */
#include "core/controllercalibrationhost.h"

#include "core/logicmanager.h"
#include "logger/dravionmanager.h"

int CControllerCalibrationHost::findRawValue(int catalogueIndex, int measurement, double value)
{
    return m_pController->findRawValue(catalogueIndex, measurement, value);
}

int CControllerCalibrationHost::calibrationRunCount()
{
    return m_pController->m_DataManager.m_CalibrationRunValues.GetSize();
}

// The position is passed on unchanged, so callers keep it from 0 to one below
// calibrationRunCount().
double CControllerCalibrationHost::calibrationRunValue(int position)
{
    return m_pController->m_DataManager.m_CalibrationRunValues.GetAt(position);
}

// The logger's built-in sensors are calibrated in the logger itself; without a Dravion
// manager there is nothing to calibrate.
void CControllerCalibrationHost::setEmbeddedSensorCalibration(int port, double gain, double offset)
{
    // The manager pointer is read afresh on each call, as it may be null.
    if (CDravionManager *manager = m_pController->m_pDravionManager)
        manager->setEmbeddedSensorCalibration(port, gain, offset);
}

void CControllerCalibrationHost::resetEmbeddedSensorCalibration(int port)
{
    if (CDravionManager *manager = m_pController->m_pDravionManager)
        manager->resetEmbeddedSensorCalibration(port);
}

void CControllerCalibrationHost::setEmbeddedSensorCalibrationOffset(int port, double offset)
{
    if (CDravionManager *manager = m_pController->m_pDravionManager)
        manager->setEmbeddedSensorCalibrationOffset(port, offset);
}
