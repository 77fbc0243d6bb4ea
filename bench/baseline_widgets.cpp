// bench_startup's baseline for the main window: an empty Qt Widgets program (a QApplication and
// a shown QMainWindow of the program's size) that links Qt Widgets only. It reports its first
// paint and quits.

#include "startupreport.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    new quvarin::bench::PaintWatch(&window, nullptr, [] {
        quvarin::bench::reportSinceSpawn("main");
        QApplication::exit(0);
    });
    return QApplication::exec();
}
