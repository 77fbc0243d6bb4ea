#pragma once
// The analysis function library. Placeholder: the analysis functions' work fills it; the
// workspace manager holds one by value.

class CWindowsManager;

class CFunctions
{
public:
    explicit CFunctions(CWindowsManager *manager = nullptr);

    CWindowsManager *m_pWindowsManager;
};
