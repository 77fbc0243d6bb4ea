#include "core/logicmanager.h"

CLogicManager *p_LogicManager = nullptr;

CLogicManager::CLogicManager(QObject *parent)
    : QObject(parent)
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
}

void CLogicManager::ExitLogicManager()
{
}
