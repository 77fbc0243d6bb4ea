/*
 * Keeps the run-mode reader in one function-local static, built on first use, and answers 0 while
 * none is set.
 */
#include "core/mainwindowstate.h"

namespace {
CMainWindowState::RunModeReader &runModeReader()
{
    static CMainWindowState::RunModeReader reader;
    return reader;
}
} // namespace

int CMainWindowState::currentRunMode()
{
    const RunModeReader &reader = runModeReader();
    return reader ? reader() : 0;
}

void CMainWindowState::setRunModeReader(RunModeReader reader)
{
    runModeReader() = std::move(reader);
}
