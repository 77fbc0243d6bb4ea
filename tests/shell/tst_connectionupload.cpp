/*
 * Exercises the connection center and the Terranode login, upload and live-upload commands from
 * the window manager down to the network. A scripted platform peer answers the XML-RPC calls and
 * records them, and a mock stands in for the Bluetooth service. A typical test logs in, plots
 * stored series, calls the command, and then compares the platform's records with the toasts and
 * message boxes shown. Peer and records last for the whole test class, so counts are taken before
 * a command and compared with those after it. Scripted answers have to be queued before the upload
 * that is to meet them.
 */
#include "mockbluez.h"
#include "pythonpeer.h"
#include "runcontrolfixture.h"
#include "xmlrpcreceiver.h"

#include "app/multiaction.h"
#include "app/multilanguage.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "logger/connectionbutton.h"
#include "logger/connectioncenterdialog.h"
#include "upload/terranodedialog.h"
#include "upload/xmlrpc.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>

using quvarin::test::MockBluez;
using quvarin::test::PythonPeer;
using quvarin::test::RunControlFixture;

// The connection center under the main window's button, and the Terranode commands against the
// fake platform.
class TestConnectionUpload : public QObject
{
    Q_OBJECT

    static constexpr int Patience = PythonPeer::Patience;

    RunControlFixture f;
    MockBluez m_bluez;
    // Started once in initTestCase() and shared by the tests, while the fixture is set up and torn
    // down around each of them.
    std::unique_ptr<PythonPeer> m_platform;

    CWindowsManager &m() const { return f.manager(); }
    XMLRPC *uploader() const { return f.controller()->m_pXmlRpc; }
    // Returns null when the menu has no action with this key. The callers use the result directly,
    // so a missing entry ends the test run instead of failing one check.
    MultiAction *menuAction(MultiActionKeyType key) const
    {
        for (MultiAction *action : qAsConst(f.m_window->m_terranodeMenuActions))
            if (action->getKey() == key)
                return action;
        return nullptr;
    }

    bool login()
    {
        // The spy exists before the request is sent, so the reply cannot be missed. The result is
        // false both when no reply comes within the time limit and when the platform rejects the
        // login.
        QSignalSpy replied(uploader(), &XMLRPC::ValidationReplied);
        uploader()->m_login = QStringLiteral("ann");
        uploader()->m_password = QStringLiteral("pw");
        uploader()->Process(new XMLPacket(XMLPacket::Login));
        return replied.wait(Patience) && replied.first().at(0).toBool();
    }

    // Returns the calls of this method in the order recorded, including those of earlier tests.
    // Callers therefore compare against a count taken beforehand or use last().
    QList<QJsonObject> calls(const QString &method)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &record : m_platform->records())
            if (record.value(QStringLiteral("method")).toString() == method)
                found.append(record);
        return found;
    }

    // Queues one scripted answer of the platform (see terranode_platform.py).
    void platformCall(const QString &method, const QVariantList &args)
    {
        // A client of its own, so that script commands do not pass through the uploader's queue
        // and can be sent while an upload is held. The leading 1 in the slot strings is what Qt's
        // SLOT() macro would put there.
        MaiaXmlRpcClient client(m_platform->url());
        XmlRpcReceiver receiver;
        client.call(method, args, &receiver, "1onResponse(QVariant&,QNetworkReply*)", &receiver,
            "1onFault(int,QString,QNetworkReply*)");
        // Waiting for the answer does two things: the script is in place before the caller goes
        // on, and the client and receiver, both local, live until the reply is in.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
    }

    // A stored series of that sensor, 0, 1, 2, ...
    static int series(int sensorId, int count)
    {
        CDataManager *data = CDataManager::m_pDataManager;
        // Belongs to no run and is created with code -1; the sensor is identified by m_SensorID
        // set below. For count 20 the readings are 0 to 19, with x equal to the value.
        const int key = data->CreateDataBranch(-1, 0.1, 0, 0, -1);
        CDataBranch *s = data->GetDataBranch(key);
        s->m_SensorID = sensorId;
        s->m_RateCode = 7;
        for (int i = 0; i < count; ++i)
            s->AddSample(i, i);
        return key;
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        // The mock starts with an empty device list, so no Bluetooth logger turns up in the tests.
        QVERIFY(m_bluez.start({ { "devices", QJsonArray {} } }));
        m_platform = std::make_unique<PythonPeer>(QStringLiteral("terranode_platform.py"), QStringList());
        QVERIFY(m_platform->listening());
    }

    void init()
    {
        f.setUp();
        CSettings::m_pSettings->m_bluetoothAdapter = QString();
        // Set again before each test, since failedUploadIsShown() points the uploader at a closed
        // port.
        uploader()->setEndpoint({ m_platform->url(), Patience });
        // Drops what the set-up itself may have prompted. The list of parents is cleared
        // separately; otherwise m_parents.first() in the tests could belong to an earlier box.
        f.m_prompt.reset();
        f.m_prompt.m_parents.clear();
    }

    void cleanup()
    {
        // The text direction is a static setting that outlives the fixture. It is put back here
        // and not in the test because cleanup() also runs after a failed check.
        MultiLanguage::rtl = false;
        f.tearDown();
    }

    // --- connection center --------------------------------------------------------------------

    void connectionCenter_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("logger connected") << true << false;
        QTest::newRow("no logger") << false << false;
        QTest::newRow("right to left") << true << true;
    }
    void connectionCenter()
    {
        QFETCH(bool, connected);
        QFETCH(bool, rtl);
        MultiLanguage::rtl = rtl;
        CSettings::m_pSettings->m_lastPort = QStringLiteral("ttyACM3");
        // The fixture starts with a logger connected. This is checked so that the row without a
        // logger is known to make a real change.
        QVERIFY(m().m_loggerConnected);
        m().m_loggerConnected = connected;
        f.m_window->resize(1300, 800);
        f.m_window->move(40, 30);

        m().OnConnectionCenterButton();
        CConnectionCenterDialog *center = m().m_pConnectionCenter;
        QVERIFY(center);
        QVERIFY(center->isVisible());
        QCOMPARE(center->parent(), &m());
        QCOMPARE(center->windowFlags(),
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                | Qt::CustomizeWindowHint);
        QVERIFY(center->windowTitle().isEmpty());
        // The last port is filled in for both rows, so an empty name must come from the missing
        // connection and not from a missing port.
        QCOMPARE(center->m_ConnectedName, connected ? QStringLiteral("ttyACM3") : QString());
        QVERIFY(center->m_bShown);

        CConnectionButton *button = f.m_window->m_pConnectionButton;
        // The popup opens 5 pixels below the button's last pixel row. With a button 30 high whose
        // top is at screen y 100, that row is 129 and the popup starts at 134.
        const int top = button->mapToGlobal(QPoint(0, button->height() - 1)).y() + 5;
        // Left to right, the right edges of popup and window line up: a window at x 40, 1300 wide,
        // puts a popup 300 wide at 1040. Right to left, it sits at x 5 of the screen, wherever the
        // window is.
        const int left = rtl ? 5 : f.m_window->x() + f.m_window->width() - center->width();
        QCOMPARE(center->pos(), QPoint(left, top));
    }

    void connectionCenterIsRebuiltOnlyWhenHidden()
    {
        m().OnConnectionCenterButton();
        // The guarded pointer turns null when the dialog is destroyed. This tells a rebuilt dialog
        // from the old one even if the new object should get the same address.
        QPointer<CConnectionCenterDialog> first = m().m_pConnectionCenter.data();
        QVERIFY(first && first->isVisible());
        m().OnConnectionCenterButton();
        QCOMPARE(m().m_pConnectionCenter.data(), first.data());

        first->hide();
        m().OnConnectionCenterButton();
        // No events are processed between the command and this check, so the hidden dialog must be
        // deleted within the call and not left for later.
        QVERIFY(!first);
        QVERIFY(m().m_pConnectionCenter && m().m_pConnectionCenter->isVisible());
        QCOMPARE(m().findChildren<CConnectionCenterDialog *>().size(), 1);
    }

    // --- Terranode ----------------------------------------------------------------------------

    void upload_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("graph");
        QTest::addColumn<QList<int>>("sensors"); // of the graph's plots, in plot order
        // An empty refusal means that the upload is expected to go through. Each refusing row
        // breaks a single condition and keeps the others satisfied, so the text shows which
        // condition was noticed.
        QTest::addColumn<QString>("refusal"); // the box that refuses the upload
        QTest::newRow("plots") << 0 << true << true << QList<int> { 11, 10, 12 } << QString();
        QTest::newRow("timing run") << 1 << true << true << QList<int> { 11 }
                                    << "Photogate timing runs cannot be uploaded to Terranode.";
        QTest::newRow("not logged in")
            << 0 << false << true << QList<int> { 11 } << "Please log in to Terranode first.";
        QTest::newRow("graph without plots") << 0 << true << true << QList<int>() << "No plots";
        QTest::newRow("no current graph") << 0 << true << false << QList<int> { 11 } << "No plots";
    }
    void upload()
    {
        QFETCH(int, runMode);
        QFETCH(bool, loggedIn);
        QFETCH(bool, graph);
        QFETCH(QList<int>, sensors);
        QFETCH(QString, refusal);
        if (loggedIn)
            QVERIFY(login());
        QSignalSpy toasts(f.hub(), &CSorvantaSignals::ShowToast);
        const int startsBefore = calls(QStringLiteral("StartExperiment")).size();
        const int stopsBefore = calls(QStringLiteral("StopExperiment")).size();
        // Made in another order than plotted: the upload follows the plots.
        QMap<int, int> keyOf;
        for (int sensor : { 12, 10, 11 })
            keyOf[sensor] = series(sensor, 20);
        QList<int> keys;
        for (int sensor : sensors)
            keys << keyOf.value(sensor);
        // The plots are added while the current graph is still set; the row without a graph clears
        // the pointer afterwards.
        m().m_pCurrentGraph->AddPlotsFromKeyArray(keys);
        if (!graph)
            m().m_pCurrentGraph = nullptr;
        f.m_window->m_currentRunMode = runMode;

        m().onUpload2Terranode();
        if (!refusal.isEmpty()) {
            QCOMPARE(f.m_prompt.texts(), QStringList { refusal });
            QCOMPARE(f.m_prompt.m_parents.first(), &m());
            // The missing plots are reported in an About box titled "Error", the other two
            // refusals as warnings. In all of these cases the platform must not have been
            // contacted.
            if (refusal == QLatin1String("No plots")) {
                QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::About);
                QCOMPARE(f.m_prompt.m_requests.first().title, QStringLiteral("Error"));
            } else {
                QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Warning);
            }
            QVERIFY(!uploader()->HasUploads());
            QCOMPARE(calls(QStringLiteral("StartExperiment")).size(), startsBefore);
            return;
        }
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        // The stop is the last call of an upload, so once it is recorded the start can be read
        // from the records too.
        QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("StopExperiment")).size(), stopsBefore + 1, Patience);
        const QJsonArray start = calls(QStringLiteral("StartExperiment")).last().value("args").toArray();
        // The series were made in the order 12, 10, 11. Key order would give that sequence and
        // sensor order 10, 11, 12, so 11, 10, 12 can only come from the plots.
        QCOMPARE(start.at(3).toArray().toVariantList(), (QVariantList { 11, 10, 12 }));
        // Once the platform has answered the stop, and only then.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, Patience);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("The upload to Terranode is complete."));
        // A short extra wait, to catch a second toast that arrives late.
        QTest::qWait(200);
        QCOMPARE(toasts.size(), 1);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
    }

    // A refused upload or a platform that is gone ends in a box that names the cause.
    void failedUploadIsShown_data()
    {
        QTest::addColumn<bool>("platformGone");
        // Either a bare code, which is reported with the text "scripted fault", or a list of code
        // and text. In the second form the line break in the text becomes a single space and the
        // direction override character U+202E is dropped, so the message stays on one line and
        // reads in its normal order.
        QTest::addColumn<QVariant>("fault"); // the platform's fault to the start
        QTest::addColumn<QString>("text");
        QTest::newRow("start refused") << false << QVariant(1)
                                       << "The upload to Terranode failed.\n"
                                          "Terranode refused it (fault 1): scripted fault";
        // The platform's words are shown as printable text only, on the cause's own line.
        QTest::newRow("start refused in words that break lines and turn the text around")
            << false
            << QVariant(QVariantList {
                   1, QStringLiteral("scripted\r\nfault ") + QChar(0x202E) + QStringLiteral("elif") })
            << "The upload to Terranode failed.\n"
               "Terranode refused it (fault 1): scripted fault elif";
        QTest::newRow("platform gone") << true << QVariant()
                                       << "The upload to Terranode failed.\n"
                                          "The connection to Terranode failed: Connection refused";
    }
    void failedUploadIsShown()
    {
        QFETCH(bool, platformGone);
        QFETCH(QVariant, fault);
        QFETCH(QString, text);
        QVERIFY(login());
        QSignalSpy toasts(f.hub(), &CSorvantaSignals::ShowToast);
        const int readings = calls(QStringLiteral("SendReading")).size();
        QList<int> keys { series(10, 30) };
        m().m_pCurrentGraph->AddPlotsFromKeyArray(keys);
        if (platformGone) {
            // Listening for a moment yields a port number that was free. Once the server is closed
            // nothing answers there, and the connection is refused at once instead of running into
            // the time limit.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
            closed.close();
            // Changed only after the login above, so it is the upload that fails and not the
            // login.
            uploader()->setEndpoint({ url, Patience });
        } else {
            platformCall(QStringLiteral("Script"),
                { QStringLiteral("StartExperiment"), QStringLiteral("fault"), fault });
        }
        m().onUpload2Terranode();
        QTRY_COMPARE_WITH_TIMEOUT(f.m_prompt.m_requests.size(), 1, Patience);
        QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Warning);
        QCOMPARE(f.m_prompt.m_requests.first().title, QStringLiteral("Quvarin"));
        QCOMPARE(f.m_prompt.texts(), QStringList { text });
        QCOMPARE(f.m_prompt.m_parents.first(), &m());
        QVERIFY(toasts.isEmpty());
        QVERIFY(!uploader()->HasUploads());
        // No reading may follow a start that failed.
        QCOMPARE(calls(QStringLiteral("SendReading")).size(), readings);
        // The failure must be told once, so the test waits a little longer for a second box.
        QTest::qWait(200);
        QCOMPARE(f.m_prompt.m_requests.size(), 1);
    }

    // While an upload waits for the platform, the menu offers its stop and not a second upload;
    // the stop is told once the platform has ended the experiment.
    void stopUpload()
    {
        QVERIFY(login());
        QSignalSpy toasts(f.hub(), &CSorvantaSignals::ShowToast);
        const int starts = calls(QStringLiteral("StartExperiment")).size();
        const int stops = calls(QStringLiteral("StopExperiment")).size();
        const int readings = calls(QStringLiteral("SendReading")).size();
        QList<int> keys { series(10, 50) };
        m().m_pCurrentGraph->AddPlotsFromKeyArray(keys);
        // The platform keeps back its answer to the start until the tag "s" is released. This
        // keeps the upload waiting for as long as the menu is checked and the stop is requested.
        platformCall(QStringLiteral("Script"), { QStringLiteral("StartExperiment"), QStringLiteral("hold"), "s" });
        m().onUpload2Terranode();
        QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("StartExperiment")).size(), starts + 1, Patience);
        // The enabled states are refreshed by hand, so the checks do not depend on when the window
        // would next do it.
        f.m_window->updateActions();
        QVERIFY(!menuAction(MA_TERRANODE_UPLOAD)->isEnabled());
        QVERIFY(menuAction(MA_TERRANODE_STOP_UPLOAD)->isEnabled());
        m().onStopUpload2Terranode();
        platformCall(QStringLiteral("Release"), { "s" });
        // The experiment is ended without its readings.
        QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("StopExperiment")).size(), stops + 1, Patience);
        // The platform records the stop when the call arrives, but the uploader is finished only
        // after the answer. Hence this second wait.
        QTRY_VERIFY_WITH_TIMEOUT(!uploader()->m_queue.IsUploadInProgress(), Patience);
        QCOMPARE(calls(QStringLiteral("SendReading")).size(), readings);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, Patience);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("The upload to Terranode was stopped."));
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        f.m_window->updateActions();
        QVERIFY(menuAction(MA_TERRANODE_UPLOAD)->isEnabled());
        QVERIFY(!menuAction(MA_TERRANODE_STOP_UPLOAD)->isEnabled());
    }

    // Leaving the lab clears the runs an upload reads: it asks first, and stops the upload.
    void leavingAsksAboutAnUpload()
    {
        QVERIFY(login());
        QSignalSpy toasts(f.hub(), &CSorvantaSignals::ShowToast);
        const int stops = calls(QStringLiteral("StopExperiment")).size();
        const int readings = calls(QStringLiteral("SendReading")).size();
        QList<int> keys { series(10, 50) };
        m().m_pCurrentGraph->AddPlotsFromKeyArray(keys);
        platformCall(
            QStringLiteral("Script"), { QStringLiteral("StartExperiment"), QStringLiteral("hold"), "q" });
        m().onUpload2Terranode();
        QTRY_VERIFY_WITH_TIMEOUT(uploader()->m_queue.IsUploadInProgress(), Patience);
        const QString question
            = QStringLiteral("An upload to Terranode is under way. Do you want to stop it?");
        int clears = 0;
        // The clearing step is replaced by a counter, so the test sees whether leaving got that
        // far while the runs stay in place.
        f.m_window->m_exitCommands.clearWorkspace = [&clears] { ++clears; };
        // With nothing to save, the question about the upload is the only one expected on the way
        // out.
        m().setHasDataToSave(false);

        f.m_prompt.m_answers = { QMessageBox::No };
        f.m_window->onExit();
        QCOMPARE(f.m_prompt.texts(), QStringList { question });
        QCOMPARE(clears, 0);
        // Answering No changes nothing: the workspace is not cleared and the upload is still
        // waiting.
        QVERIFY(uploader()->HasUploads());

        f.m_prompt.reset();
        f.m_prompt.m_answers = { QMessageBox::Yes };
        f.m_window->onExit();
        QCOMPARE(f.m_prompt.texts(), QStringList { question });
        // The workspace is cleared before the platform has released its answer, so leaving does
        // not wait for the network. The toast about the stop comes only after the release below.
        QCOMPARE(clears, 1);
        platformCall(QStringLiteral("Release"), { "q" });
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, Patience);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("The upload to Terranode was stopped."));
        QCOMPARE(calls(QStringLiteral("StopExperiment")).size(), stops + 1);
        QCOMPARE(calls(QStringLiteral("SendReading")).size(), readings);
    }

    // A run uploaded live: its readings reach the platform whole, and the end of the upload, told
    // while the run settles, stays on the screen as the run goes back to idle. A run stopped with
    // the Run button is whole too: what the logger sent until it stopped reaches the platform.
    void liveUploadEndIsShownAfterTheRun_data()
    {
        QTest::addColumn<int>("stopAt"); // the sample before which Run is pressed; -1: never
        QTest::newRow("the run's own end") << -1;
        QTest::newRow("stopped with the Run button") << 8;
    }
    void liveUploadEndIsShownAfterTheRun()
    {
        QFETCH(int, stopAt);
        constexpr int Samples = 21;
        QVERIFY(login());
        // The live switch is turned on before the run starts, as the upload begins with the run.
        m().onOnlineUpload2Terranode();
        QVERIFY(uploader()->m_onlineUpload);
        // The run's one sensor, in the setup the run control reads and in the one the uploader reads.
        QList<CSetupInfo *> setups { f.setup() };
        if (CSetupInfo::m_pSetupInfo && CSetupInfo::m_pSetupInfo != f.setup())
            setups << CSetupInfo::m_pSetupInfo;
        for (CSetupInfo *setup : setups)
            setup->m_ActiveSensors = { f.m_sensor.get() };
        // Toasts and hide requests go into the same list in the order they happen. A message that
        // is taken down again leaves "(hidden)" behind it, and the comparisons with the single
        // expected text then fail.
        QStringList shown;
        const QMetaObject::Connection toastShown = connect(f.hub(), &CSorvantaSignals::ShowToast, this,
            [&shown](const QString &text, int) { shown << text; });
        const QMetaObject::Connection toastHidden = connect(f.hub(), &CSorvantaSignals::HideToast, this,
            [&shown] { shown << QStringLiteral("(hidden)"); });
        // A failed check returns from the test early, so the clean-up sits in a guard. The
        // connections refer to the local list and would otherwise outlive it, as their context is
        // the test object; the setups would keep pointing to the fixture's sensor.
        const auto restore = qScopeGuard([&] {
            disconnect(toastShown);
            disconnect(toastHidden);
            for (CSetupInfo *setup : setups)
                setup->m_ActiveSensors.clear();
            uploader()->m_onlineUpload = false;
        });
        // Long enough that the upload ends before the run has settled; the test then lets it settle.
        m().m_timings.settleMs = 600000;
        const int stops = calls(QStringLiteral("StopExperiment")).size();
        const int readings = calls(QStringLiteral("SendReading")).size();

        m().OnRun();
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->CreateDataFolder();
        const int key = data->CreateDataBranch(-1, 0.1, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        CDataBranch *series = data->GetDataBranch(key);
        series->m_SensorID = 10;
        f.m_logger->m_running = true;
        f.hub()->SignalLoggerStartedRun();
        QVERIFY(uploader()->HasUploads());
        for (int i = 0; i < Samples; ++i) {
            // With stopAt 8, the samples 0 to 7 arrive while the run is on and 8 to 20 after the
            // stop was requested. All 21 are expected on the platform. The value -1 matches no
            // index, so that row runs to its own end.
            if (i == stopAt) {
                QCOMPARE(f.runButton()->m_runState, int(CWindowsManager::Running));
                m().OnRun();
                QCOMPARE(f.runButton()->m_runState, int(CWindowsManager::StopRequested));
                QTest::qWait(100);
            }
            series->AddSample(i * 0.1, 50 + i);
        }
        f.m_logger->m_running = false;
        // Drops the messages of the start and the run, so the list holds only what the end of the
        // experiment brings.
        shown.clear();
        f.hub()->SignalLoggerExperimentEnd();

        const QStringList complete { QStringLiteral("The upload to Terranode is complete.") };
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), Patience);
        QCOMPARE(shown, complete);
        QCOMPARE(calls(QStringLiteral("StopExperiment")).size(), stops + 1);
        QStringList sent;
        // mid() skips the readings of earlier tests. The value of a reading is the first entry of
        // the list in its third argument.
        for (const QJsonObject &reading : calls(QStringLiteral("SendReading")).mid(readings))
            sent << reading.value(QStringLiteral("args")).toArray().at(2).toArray().at(0).toString();
        QStringList expected;
        for (int i = 0; i < Samples; ++i)
            expected << QString::number(50 + i);
        // Covers number, order and content at once: the expected text is 50,51, and so on up to
        // 70.
        QCOMPARE(sent.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
        // The run settles back to idle: what was told stays.
        QVERIFY(m().m_pLoggerProtectionTimer->isActive());
        // The settling time was set to ten minutes, so the timer is started again with zero to end
        // it now. The wait then needs just a turn of the event loop.
        m().m_pLoggerProtectionTimer->start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!m().m_pLoggerProtectionTimer->isActive(), Patience);
        QCOMPARE(f.runButton()->m_runState, int(CWindowsManager::Idle));
        QCOMPARE(shown, complete);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
    }

    void liveSwitchOnlyWhileLoggedIn()
    {
        QVERIFY(!uploader()->m_loggedIn);
        m().onOnlineUpload2Terranode();
        QVERIFY(!uploader()->m_onlineUpload);
        QVERIFY(login());
        m().onOnlineUpload2Terranode();
        QVERIFY(uploader()->m_onlineUpload);
        // The command is a toggle while logged in, so the second call switches live upload off
        // again. Logged out, the same call leaves it off.
        m().onOnlineUpload2Terranode();
        QVERIFY(!uploader()->m_onlineUpload);
    }

    void loginEntryRunsTheDialogModally()
    {
        QPointer<TerranodeDialog> seen;
        bool modal = false;
        // The command does not return before its modal dialog is closed, so the dialog has to be
        // closed from within. The timer fires every 20 ms until it finds the dialog as the active
        // modal widget, then rejects it.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<TerranodeDialog *>(QApplication::activeModalWidget())) {
                seen = dialog;
                // Stored in a variable because the dialog no longer exists when the result is
                // checked.
                modal = dialog->isModal();
                QCOMPARE(dialog->parent(), &m());
                dialog->reject();
            }
        });
        closer.start(20);
        m().onEnableTerranode();
        QVERIFY(modal);
        // Built on the stack: gone once the command returns.
        QVERIFY(!seen);
    }
};

QUVARIN_TEST_MAIN(TestConnectionUpload)
#include "tst_connectionupload.moc"
