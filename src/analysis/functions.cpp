#include "analysis/functions.h"

CFunctions::CFunctions(CWindowsManager *manager)
    : m_pWindowsManager(manager)
{
}
