#include "core/logicmanager.h"

#include "app/settings.h"

CLogicManager *p_LogicManager = nullptr;

CLogicManager::CLogicManager(QObject *parent)
    : QObject(parent)
    , m_pSettings(std::make_unique<CSettings>())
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
