/*
 * Keeps the installed windows in one atomic pointer, without owning them.
 */
#include "logger/dravionwindows.h"

namespace {
std::atomic<IDravionWindows *> g_windows{nullptr};
}

IDravionWindows *DravionWindows::get()
{
    return g_windows.load();
}

void DravionWindows::install(IDravionWindows *windows)
{
    g_windows.store(windows);
}
