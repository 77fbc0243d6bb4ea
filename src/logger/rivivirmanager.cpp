#include "logger/rivivirmanager.h"

CRivIvirManager::CRivIvirManager(CLogicManager *logicManager)
    : m_pLogicManager(logicManager)
{
}

CRivIvirManager::~CRivIvirManager() = default;

bool CRivIvirManager::buildDeviceDetectionComSearchList()
{
    return false;
}

void CRivIvirManager::CloseLogger(bool sendGoodbye)
{
    Q_UNUSED(sendGoodbye)
}

void CRivIvirManager::SendCmdEx(unsigned char command, int periodMs)
{
    Q_UNUSED(periodMs)
    m_PendingCommand = command;
}
