#include "logger/dravionmanager.h"

#include "app/sorvantasignals.h"

CDravionManager::CDravionManager(CLogicManager *logicManager)
    : m_pLogicManager(logicManager)
{
    m_KeepAliveWorker.m_Name = QStringLiteral("Dravion m_KeepAliveThread");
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

void CDravionManager::StartDeviceDetection()
{
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalLoggerStartDetection();
}
