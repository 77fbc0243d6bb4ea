#include "logger/devicedetectionmanager.h"

CDeviceDetectionManager::CDeviceDetectionManager(CLogicManager *logicManager, QObject *parent)
    : QObject(parent)
    , m_pLogicManager(logicManager)
{
}

CDeviceDetectionManager::~CDeviceDetectionManager() = default;

void CDeviceDetectionManager::CloseConnection() { }
