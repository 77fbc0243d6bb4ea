#include "logger/dravionmanager.h"

CDravionManager::CDravionManager(CLogicManager *logicManager)
    : m_pLogicManager(logicManager)
{
}

CDravionManager::~CDravionManager() = default;

bool CDravionManager::buildDeviceDetectionComSearchList()
{
    return false;
}

void CDravionManager::CloseLogger(bool sendGoodbye)
{
    Q_UNUSED(sendGoodbye)
}

void CDravionManager::connectBLELogger(const QString &name)
{
    Q_UNUSED(name)
}
