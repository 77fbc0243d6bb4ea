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

    // The spreadsheet program's box comes only when the desktop could not open the file; an opener
    // that keeps running (the spreadsheet in its foreground) has opened it, and is left to run.
    void launchesTheDesktopsProgram_data()
    {
        QTest::addColumn<QString>("opener"); // its exit status, or "held": it keeps running
        QTest::addColumn<bool>("told");
        QTest::newRow("opened") << "0" << false;
        QTest::newRow("no program can open it") << "3" << true;
        QTest::newRow("opener keeps running with it") << "held" << false;
    }
    void launchesTheDesktopsProgram()
    {
        QFETCH(QString, opener);
        QFETCH(bool, told);
        const bool held = opener == QLatin1String("held");
        if (held)
            m_desktop.hold();
        else
            m_desktop.setExitStatus(opener.toInt());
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
        QTRY_VERIFY_WITH_TIMEOUT(graph->findChildren<CDesktopOpener *>().isEmpty(), 30000);
        QCOMPARE(f.prompt.texts(),
            told ? QStringList { "The file was saved as " + name
                + ".\nCannot launch spreadsheet. No program to open it was found." }
                 : QStringList());
        QVERIFY(QFile::exists(name));
        QCOMPARE(m_desktop.ended(), held ? QStringList() : QStringList { opener });
        m_desktop.release();
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.ended(), QStringList { held ? "0" : opener }, 30000);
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
