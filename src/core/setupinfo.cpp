#include "core/setupinfo.h"

CSetupInfo *CSetupInfo::m_pSetupInfo = nullptr;

CSetupInfo::CSetupInfo(QObject *parent)
    : QObject(parent)
{
    m_pSetupInfo = this;
}

CSetupInfo::~CSetupInfo()
{
    if (m_pSetupInfo == this)
        m_pSetupInfo = nullptr;
}

int CSetupInfo::iseSelection(int port) const
{
    if (port < 0 || port >= IsePortCount)
        return 0;
    return m_ISESelections[port];
}
