#include "testmain.h"

#include "dialoganswerer.h"
#include "scriptedprompt.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "setup/setupwindow.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QMutex>

#include <memory>

namespace
{

QMutex s_lock;
QStringList s_messages;
QtMessageHandler s_previous = nullptr;

// What the test machine says rather than the program: the offscreen platform has no window
// manager to raise windows or take size hints ("This plugin does not support raise()"), and
// there is no sound server.
bool machineNoise(const QString &text)
{
    return text.startsWith(QLatin1String("This plugin does not support "))
        || text.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed"));
}

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!machineNoise(text)) {
        static const char *const kinds[] = { "debug", "warning", "critical", "fatal", "info" };
        QMutexLocker locker(&s_lock);
        s_messages << QString::fromLatin1(kinds[qBound(0, int(type), 4)]) + QStringLiteral(": ") + text;
    }
    if (s_previous)
        s_previous(type, context, text);
}

QStringList takeMessages()
{
    QMutexLocker locker(&s_lock);
    return std::exchange(s_messages, {});
}

enum Window {
    StartUp,
    Graph,
    Table,
    Meters,
    Notes,
    Calculator,
    History,
    MinimalSetup,
    FullSetup,
    Compare,
    Video,
    About,
    WorkbooksBrowser,
    Weather,
    Research,
};

} // namespace

// The program as start-up builds it, with every main window opened once: none may print a
// Qt message (warnings, and debug lines that belong in the log file).
class TestQuietConsole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The logger stack sees empty device folders: no real port is touched.
        QVERIFY(m_devices.isValid());
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        CPrompt::setBackend(&m_prompt);
        s_previous = qInstallMessageHandler(record);

        m_window = std::make_unique<MainWindow>();
        m_window->setWindowTitle(m_window->m_appTitle);
        m_window->init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        m_window.reset();
        qInstallMessageHandler(s_previous);
        CPrompt::setBackend(nullptr);
    }

    void eachWindowOpensQuietly_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("start-up and landing page") << int(StartUp);
        QTest::newRow("graph") << int(Graph);
        QTest::newRow("table") << int(Table);
        QTest::newRow("meters") << int(Meters);
        QTest::newRow("notes") << int(Notes);
        QTest::newRow("calculator") << int(Calculator);
        QTest::newRow("history") << int(History);
        QTest::newRow("setup") << int(MinimalSetup);
        QTest::newRow("full setup") << int(FullSetup);
        QTest::newRow("share to compare") << int(Compare);
        QTest::newRow("video") << int(Video);
        QTest::newRow("about") << int(About);
        QTest::newRow("workbooks browser") << int(WorkbooksBrowser);
        QTest::newRow("weather station") << int(Weather);
        QTest::newRow("research") << int(Research);
    }
    void eachWindowOpensQuietly()
    {
        QFETCH(int, window);
        open(Window(window));
        // Painting, style sheets and deferred loads report on the next turns of the event loop.
        QTest::qWait(300);
        QCOMPARE(takeMessages(), QStringList());
    }

private:
    CWindowsManager &manager() { return m_window->m_windowsManager; }

    // Runs with a series each, so the compare list has rows.
    void addRuns()
    {
        CDataManager *data = CDataManager::m_pDataManager;
        QVERIFY(data);
        for (const char *name : { "Pendulum", "Spring" }) {
            CDataFolder *run = data->CreateDataFolder();
            run->m_ShareName = QString::fromLatin1(name);
            CDataBranch *series = data->GetDataBranch(data->CreateDataBranch(20480, 1.0, 0, 0, -1));
            series->AddSample(0, 1);
            run->AddBranchKey(series->m_Key);
        }
    }

    void open(Window window)
    {
        switch (window) {
        case StartUp:
            // The landing page comes up shortly after the main window.
            QTRY_VERIFY(m_window->m_pLandingPage->isVisible());
            break;
        case Graph:
            manager().onOpenGraphWindow();
            break;
        case Table:
            manager().onOpenTableWindow();
            break;
        case Meters:
            manager().onOpenMeterWindow();
            break;
        case Notes:
            manager().onOpenNotesWindow();
            break;
        case Calculator:
            manager().onOpenCalcWindow();
            break;
        case History:
            manager().onOpenHisoryWindow(true);
            break;
        case MinimalSetup:
            manager().onOpenSetupWindow(true);
            break;
        case FullSetup:
            manager().m_pSetupWindow->displaySetupWindow(SetupWindowFull);
            break;
        case Compare:
            addRuns();
            manager().onShowComapreWindow();
            break;
        case Video:
            manager().onOpenVideoWindow();
            break;
        case About: {
            quvarin::test::DialogAnswerer closer;
            manager().onAbout();
            QCOMPARE(closer.m_seen, 1);
            break;
        }
        case WorkbooksBrowser:
            manager().onShowWorkbooks();
            break;
        case Weather:
            manager().onStartWeatherStation();
            break;
        case Research:
            manager().onStartResearch();
            break;
        }
    }

    QTemporaryDir m_devices;
    ScriptedPrompt m_prompt;
    std::unique_ptr<MainWindow> m_window;
};

QUVARIN_TEST_MAIN(TestQuietConsole)
#include "tst_quietconsole.moc"
