#include "core/controllercalibrationhost.h"

#include "core/logicmanager.h"

int CControllerCalibrationHost::findRawValue(int catalogueIndex, int measurement, double value)
{
    return m_pController->findRawValue(catalogueIndex, measurement, value);
}

int CControllerCalibrationHost::calibrationRunCount()
{
    return m_pController->m_DataManager.m_CalibrationRunValues.GetSize();
}

double CControllerCalibrationHost::calibrationRunValue(int position)
{
    return m_pController->m_DataManager.m_CalibrationRunValues.GetAt(position);
}

void CControllerCalibrationHost::setEmbeddedSensorCalibration(int port, double gain, double offset)
{
    Q_UNUSED(port)
    Q_UNUSED(gain)
    Q_UNUSED(offset)
}

void CControllerCalibrationHost::resetEmbeddedSensorCalibration(int port)
{
    Q_UNUSED(port)
}

void CControllerCalibrationHost::setEmbeddedSensorCalibrationOffset(int port, double offset)
{
    Q_UNUSED(port)
    Q_UNUSED(offset)
}
