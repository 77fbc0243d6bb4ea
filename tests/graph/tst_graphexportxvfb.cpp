// The exported file handed to the desktop for real: on a virtual X server the platform launches
// "xdg-open", here a fake one first on PATH that writes its arguments to a file.
#include "graphfixture.h"
#include "scriptedfiledialog.h"
#include "testmain.h"
#include "virtualdisplay.h"

#include "graph/graphwindow.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quvarin::test;

class TestGraphExportXvfb : public QObject
{
    Q_OBJECT

private slots:
    void launchesTheDesktopsProgram()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("opened.txt"));
        QFile launcher(dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(record) + ".part\"\n"
                       "mv \"" + QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"\n");
        launcher.close();
        QVERIFY(launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);

        GraphFixture f;
        const int key = f.series(5, { 1.0, 2.0 }, 1.0);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(GraphFixture::plot(key));
        ScriptedFileDialog dialogs;
        const QString name = dir.filePath(QStringLiteral("graph.CSV"));
        dialogs.answer(name);
        graph->OnExportGraph();
        QVERIFY(f.prompt.m_requests.isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 30000);
        QFile opened(record);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), QUrl::fromLocalFile(name).toEncoded() + '\n');
        QVERIFY(QFile::exists(name));
        qputenv("PATH", path);
    }
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    VirtualDisplay display;
    display.width = 1024;
    display.height = 768;
    if (!display.start()) {
        qWarning("Xvfb could not be started");
        return 1;
    }
    qputenv("DISPLAY", display.name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No desktop is named: the platform takes xdg-open.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    TestGraphExportXvfb tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_graphexportxvfb.moc"
