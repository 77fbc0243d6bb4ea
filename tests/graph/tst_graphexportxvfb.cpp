// The exported file handed to the desktop for real: on a virtual X server, where the platform
// would launch "xdg-open" and count it as opened however it ends; here a stand-in first on PATH
// answers for the desktop.
#include "graphfixture.h"
#include "scriptedfiledialog.h"
#include "standinopener.h"
#include "testmain.h"
#include "virtualdisplay.h"

#include "app/desktopopener.h"
#include "graph/graphwindow.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quvarin::test;

class TestGraphExportXvfb : public QObject
{
    Q_OBJECT

    // One for the whole run: the platform keeps the first opener it finds.
    StandInOpener m_desktop;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_desktop.isValid());
    }
    void cleanup() { QVERIFY(m_desktop.settle()); }

    // The spreadsheet program's box comes only when the desktop could not open the file, and only
    // once its opener has ended: one that keeps running (the spreadsheet in its foreground) is left
    // to run, and its own end tells.
    void launchesTheDesktopsProgram_data()
    {
        QTest::addColumn<int>("status"); // the opener's exit status
        QTest::addColumn<bool>("held"); // it keeps running until released
        QTest::addColumn<bool>("told");
        QTest::newRow("opened") << 0 << false << false;
        QTest::newRow("no program can open it") << 3 << false << true;
        QTest::newRow("opener keeps running with it") << 0 << true << false;
        QTest::newRow("opener runs long, then fails") << 3 << true << true;
    }
    void launchesTheDesktopsProgram()
    {
        QFETCH(int, status);
        QFETCH(bool, held);
        QFETCH(bool, told);
        m_desktop.setExitStatus(status);
        if (held)
            m_desktop.hold();
        QTemporaryDir dir;
        GraphFixture f;
        const int key = f.series(5, { 1.0, 2.0 }, 1.0);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(GraphFixture::plot(key));
        ScriptedFileDialog dialogs;
        const QString name = dir.filePath(QStringLiteral("graph.CSV"));
        dialogs.answer(name);
        graph->OnExportGraph();

        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.opened(),
            QStringList { QString::fromUtf8(QUrl::fromLocalFile(name).toEncoded()) }, 30000);
        if (held) {
            QCOMPARE(f.prompt.texts(), QStringList());
            QVERIFY(!graph->findChildren<CDesktopOpener *>().isEmpty());
            m_desktop.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(graph->findChildren<CDesktopOpener *>().isEmpty(), 30000);
        QCOMPARE(f.prompt.texts(),
            told ? QStringList { "The file was saved as " + name
                + ".\nCannot launch spreadsheet. No program to open it was found." }
                 : QStringList());
        QVERIFY(QFile::exists(name));
        QCOMPARE(m_desktop.ended(), QStringList { QString::number(status) });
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
