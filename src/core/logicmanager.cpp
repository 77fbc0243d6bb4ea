#include "core/logicmanager.h"

#include "app/settings.h"
#include "sensors/sensorinfo.h"

CLogicManager *p_LogicManager = nullptr;

CLogicManager::CLogicManager(QObject *parent)
    : QObject(parent)
    , m_pSettings(std::make_unique<CSettings>())
    , m_pSensorInfo(std::make_unique<CSensorInfo>())
{
    p_LogicManager = this;
}

CLogicManager::~CLogicManager()
{
    if (p_LogicManager == this)
        p_LogicManager = nullptr;
}

void CLogicManager::InitLogicManager() { }

void CLogicManager::ExitLogicManager() { }
