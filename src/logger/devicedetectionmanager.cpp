#include "logger/devicedetectionmanager.h"

#include "app/sorvantasignals.h"

CDeviceDetectionManager::CDeviceDetectionManager(CLogicManager *logicManager, QObject *parent)
    : QObject(parent)
    , m_pLogicManager(logicManager)
{
}

CDeviceDetectionManager::~CDeviceDetectionManager() = default;

void CDeviceDetectionManager::CloseConnection() { }

void CDeviceDetectionManager::btDisconnectMessage()
{
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalGuiModallessMsg(QString(),
                                   tr("Logger is disconnected. Please make sure that it is in range and turned on. "
                                      "The experiment data is stored in the Logger memory and you can later use "
                                      "Download to retrieve the data."),
                                   true, false);
}
