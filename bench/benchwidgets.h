#pragma once
// The main of a benchmark of windows: offscreen widgets in a temporary home, with the hub the
// windows connect to.

#include "benchmain.h"

#include "app/sorvantasignals.h"

#include <QApplication>

namespace quvarin::bench
{

inline int runWidgetBenchmarks(int argc, char **argv)
{
    HermeticHome home(true);
    QApplication app(argc, argv);
    CSorvantaSignals hub;
    const int failed = runBenchmarks(argc, argv);
    if (!failed)
        CSorvantaSignals::m_pGlobalSorvantaSignals = nullptr;
    return failed;
}

} // namespace quvarin::bench
