// bench_startup's baseline for the landing page: an empty QML window drawn as the program draws
// its pages (a QQuickWidget on Qt Quick's software renderer), linking Qt only. It reports the
// first paint that shows its root item and quits.

#include "startupreport.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QQuickWidget view;
    view.setResizeMode(QQuickWidget::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/baseline/empty.qml")));
    view.resize(1024, 768);
    view.show();
    new quvarin::bench::PaintWatch(&view, [&view] { return view.rootObject() != nullptr; }, [] {
        quvarin::bench::reportSinceSpawn("landing");
        QApplication::exit(0);
    });
    return QApplication::exec();
}
