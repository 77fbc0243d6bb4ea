#pragma once

#include <functional>

// What the experiment core reads of the main window. The main window installs the reader once
// it exists; tests install their own. Without one the defaults apply.
class CMainWindowState
{
public:
    // 0 normal run, 1 photogate timing run.
    static int currentRunMode();

    using RunModeReader = std::function<int()>;
    // An empty reader restores the default (normal run).
    static void setRunModeReader(RunModeReader reader);
};
