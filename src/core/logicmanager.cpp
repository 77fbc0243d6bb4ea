#include "core/logicmanager.h"

#include "app/settings.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"

CLogicManager *p_LogicManager = nullptr;

CLogicManager::CLogicManager(QObject *parent)
    : QObject(parent)
    , m_pSettings(std::make_unique<CSettings>())
    , m_pSensorInfo(std::make_unique<CSensorInfo>())
    , m_pSensorsCalibration(std::make_unique<CSensorsCalibration>(m_pSensorInfo.get()))
{
    p_LogicManager = this;
}

CLogicManager::~CLogicManager()
{
    if (p_LogicManager == this)
        p_LogicManager = nullptr;
}

void CLogicManager::InitLogicManager()
{
    m_pSensorsCalibration->init();
}

void CLogicManager::ExitLogicManager() { }
