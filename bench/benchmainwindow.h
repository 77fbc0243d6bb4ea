#pragma once
// The main of a benchmark of the main window: offscreen widgets in a temporary home whose
// device folders are empty, and the main window built and initialised as start-up does.

#include "benchmain.h"

#include "shell/mainwindow.h"

#include <QApplication>

#include <functional>

namespace quvarin::bench
{

// `window` points at the main window while the benchmarks run; `prepare` runs on it before them.
inline int runMainWindowBenchmarks(
    int argc, char **argv, MainWindow *&window, const std::function<void(MainWindow &)> &prepare = {})
{
    HermeticHome home(true, true);
    QApplication app(argc, argv);

    MainWindow main;
    main.init();
    if (prepare)
        prepare(main);
    window = &main;

    const int failed = runBenchmarks(argc, argv);
    window = nullptr;
    return failed;
}

} // namespace quvarin::bench
