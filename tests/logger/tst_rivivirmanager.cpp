/*
 * Drives the adapter manager over a simulated serial port and checks both ends: the frames the
 * adapter received and the calls and data the recording host saw. Most tests build a rig, connect
 * it, clear the frame log, issue a command and then compare opcodes, counts or times. Detection
 * has to finish before commands are accepted, which is why connect comes first wherever a command
 * should go out. Workers send in the background, so results are awaited through signals, host
 * calls or frame counts, and fixed waits are kept for showing that nothing more is sent.
 */
#include "testmain.h"

#include "adaptersimhost.h"
#include "app/sorvantasignals.h"
#include "logger/rivivirmanager.h"

#include <QJsonArray>
#include <QSignalSpy>

using adaptersim::Host;
using adaptersim::Link;

namespace {

const QString kPort = QStringLiteral("COM12");

// The times (ms) at which the adapter received requests with opcode `op`.
QVector<qint64> times(Link &link, int op)
{
    QVector<qint64> out;
    for (const QJsonValue &v : link.framesOf(kPort, op))
        out << qint64(v.toObject().value(QStringLiteral("t")).toDouble());
    return out;
}

// Returns the opcodes in the order the adapter received them, so a test can compare a whole
// exchange at once.
QVector<int> opcodes(Link &link)
{
    QVector<int> out;
    for (const QJsonValue &v : link.frames(kPort))
        out << v.toObject().value(QStringLiteral("op")).toInt();
    return out;
}

} // namespace

class TestRivIvirManager : public QObject
{
    Q_OBJECT

    CSorvantaSignals m_hub;

    // Member order matters: members are destroyed in reverse, so the manager goes first, while the
    // host and link it works with still exist.
    struct Rig {
        Link link;
        Host host;
        std::unique_ptr<CRivIvirManager> manager;
    };

    // Simulator with the adapter plugged, and a manager on the recording host.
    bool makeRig(Rig &rig, const QJsonObject &config = {})
    {
        // Failures are returned and not checked here, because a failed QVERIFY in a helper would
        // leave the helper but not the calling test.
        if (!rig.link.start() || !rig.link.plugAdapter(kPort))
            return false;
        // The command and port name are written over the copied settings, so a test passes only
        // what it wants to change.
        QJsonObject request = config;
        request[QStringLiteral("cmd")] = QStringLiteral("adapter_config");
        request[QStringLiteral("name")] = kPort;
        if (!rig.link.call(request).value(QStringLiteral("ok")).toBool())
            return false;
        rig.manager = std::make_unique<CRivIvirManager>(&rig.host);
        rig.manager->m_StopDelayMs = 0;
        rig.host.logger = rig.manager.get();
        return true;
    }

    // Detection up to the connected adapter, then one status that fills the setup.
    bool connect(Rig &rig)
    {
        // The spy is set up before detection starts, so that neither of the two signals can be
        // missed. Waiting for the second one means that the worker has reported as well as the
        // identification.
        QSignalSpy connected(&m_hub, &CSorvantaSignals::LoggerConnected);
        rig.manager->StartDetection();
        if (!QTest::qWaitFor([&] { return rig.manager->IsConnected() && connected.size() >= 2; }, 10000))
            return false;
        rig.host.setup().m_bAutoDetect = true;
        QSignalSpy status(&m_hub, &CSorvantaSignals::LoggerStatusArrived);
        rig.manager->SendCmd(rig.host.commandOf(LoggerCmd::Status), true);
        // An empty queue is part of being connected here. A leftover command could otherwise be
        // sent after a test clears the frame log and would spoil its exact comparisons.
        return QTest::qWaitFor([&] { return status.size() == 1; }, 5000)
            && QTest::qWaitFor([&] { return rig.manager->queuedCommands() == 0; }, 5000);
    }

private slots:
    void detectionIdentifiesTheAdapter()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        CRivIvirManager &m = *rig.manager;
        QCOMPARE(m.GetPortNumber(), 0);
        QCOMPARE(m.GetType(), 0.0);
        QSignalSpy start(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerEndDetection);
        QSignalSpy connected(&m_hub, &CSorvantaSignals::LoggerConnected);
        m.StartDetection();
        // This is checked without running the event loop, so StartDetection must emit the signal
        // before it returns.
        QCOMPARE(start.size(), 1);
        QVERIFY(rig.host.called(QStringLiteral("log StartDetection")));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000); // identification, then the worker
        QCOMPARE(connected[1][0].toString(), QStringLiteral("VESKLink"));
        QCOMPARE(end.size(), 1);
        QVERIFY(end[0][0].toBool());
        QVERIFY(m.IsConnected());
        QVERIFY(m.IsComInitilazied());
        QCOMPARE(m.GetType(), 12.0);
        QCOMPARE(m.GetPortNumber(), 12);
        QVERIFY(rig.host.called(QStringLiteral("setLastPort COM12")));
        QTRY_VERIFY(rig.host.called(QStringLiteral("updateSensorsInfo")));
        int a, b, c, d, e, f;
        m.GetVersion(a, b, c, d, e, f);
        QCOMPARE((QVector<int>{a, b, c, d, e, f}), (QVector<int>{2, 0, 1, 0, 1, 0}));
        // An adapter that answers is asked only once. The repeats are for a silent one, as the
        // next test shows.
        QCOMPARE(rig.link.framesOf(kPort, 0x08).size(), 1);
    }

    void silentAdapterIsGivenUp()
    {
        Rig rig;
        QVERIFY(makeRig(rig, {{"silent", true}}));
        CRivIvirManager &m = *rig.manager;
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerEndDetection);
        m.StartDetection();
        QTRY_COMPARE_WITH_TIMEOUT(end.size(), 1, 20000);
        QVERIFY(!end[0][0].toBool());
        QVERIFY(!m.IsConnected());
        QVERIFY(!m.IsComInitilazied());
        // Asked at polls 0, 3 and 7, at least three and four poll periods apart.
        const QVector<qint64> asked = times(rig.link, 0x08);
        QCOMPARE(asked.size(), 3);
        // Only lower limits are checked, since a busy machine can lengthen the gaps but not
        // shorten them: 1050 ms for the first and 1400 ms for the second.
        QVERIFY(asked[1] - asked[0] >= 3 * 350);
        QVERIFY(asked[2] - asked[1] >= 4 * 350);
    }

    void commandsNeedAConnection()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        rig.manager->SendCmd(rig.host.commandOf(LoggerCmd::Run), true);
        rig.manager->SendCmd(rig.host.commandOf(LoggerCmd::Setup), true);
        // Without a connection the commands are dropped, not stored for later, so a run can't
        // start by surprise once an adapter appears.
        QCOMPARE(rig.manager->queuedCommands(), 0);
        QTest::qWait(300);
        QVERIFY(rig.link.frames(kPort).isEmpty());
    }

    // Run: status polls until an answer, then Setup1, Setup2 and run; the data is stored
    // and the run ends at its sample count.
    void runFlowsIntoTheDataModel()
    {
        Rig rig;
        QVERIFY(makeRig(rig, {{"ids", QJsonArray{133}}, {"samples", 5}}));
        QVERIFY(connect(rig));
        CRivIvirManager &m = *rig.manager;
        QCOMPARE(rig.host.setup().m_SelectedSensors.size(), 1);
        QCOMPARE(rig.host.setup().m_NumberOfSamples, 5); // the adapter's own count, first status
        // The count is changed from the adapter's 5 to 20, so a run that ends at 20 shows that the
        // program's setup was sent and used.
        rig.host.setup().m_NumberOfSamples = 20;
        rig.host.setup().m_RateCode = 7;
        // Passing true empties the frame log, so the positions looked up below count from the run
        // command and not from detection.
        rig.link.frames(kPort, true);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerExperimentEnd);
        m.ExecutePelorvicCmd(LoggerCmd::Run);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.storedSamples().size(), 20, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(end.size(), 1, 5000);
        QVERIFY(!m.IsRunning());
        const QVector<int> ops = opcodes(rig.link);
        const int setup1 = ops.indexOf(0x06);
        // An index above zero means that at least one status poll went out first. The next check
        // then shows that nothing else did.
        QVERIFY(setup1 > 0);
        QVERIFY(ops.mid(0, setup1).count(0x04) == setup1); // only status polls before the setup
        QCOMPARE(ops.mid(setup1, 3), (QVector<int>{0x06, 0x07, 0x01}));
        // The stop follows the end of the run on its own and may come after the list above was
        // taken, so the log is read afresh until it shows up.
        QTRY_VERIFY(opcodes(rig.link).contains(0x02));
        // Setup1 carried the setup: channel 0x1085, 100 per second (adapter code 7), 20 samples.
        const QString setup = rig.link.call({{"cmd", "adapter_state"}, {"name", kPort}}).value("setup1").toString();
        // Sensor 133 is 0x85 in the first slot, and the seven 0fff slots are empty. UI rate code 7
        // selects the row with prescale 63 and reload f9 and has adapter code 05. The count of 20
        // is 0014.
        QCOMPARE(setup, QStringLiteral("bc9e0601" "1085" "0fff0fff0fff0fff0fff0fff0fff" "63f9000100" "0014" "05" "000000"));
        // 2000 then 2001 raw, scaled by the identification's references 3000 and 1000.
        const auto stored = rig.host.storedSamples();
        QCOMPARE(stored[0][0], 3071.0);
        QCOMPARE(stored[1][0], 3072.0);
        QCOMPARE(rig.host.count(QStringLiteral("createDataEntries 1")), 1);
    }

    void unansweredCommandsAreSentAgain_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("spacing");
        QTest::newRow("run: four times") << 1 << 0x01 << 4 << 300;
        QTest::newRow("status: four times") << 0 << 0x04 << 4 << 250;
        QTest::newRow("stop: once") << 5 << 0x02 << 1 << 0;
    }
    void unansweredCommandsAreSentAgain()
    {
        QFETCH(int, id);
        QFETCH(int, op);
        QFETCH(int, sent);
        QFETCH(int, spacing);
        Rig rig;
        QVERIFY(makeRig(rig));
        QVERIFY(connect(rig));
        // The simulator is told to ignore the opcode only after connecting, because connecting
        // itself needs an answered status.
        QVERIFY(rig.link.call({{"cmd", "adapter_config"}, {"name", kPort}, {"ignore", QJsonArray{op}}}).value("ok").toBool());
        rig.link.frames(kPort, true);
        rig.manager->SendCmd(rig.host.commandOf(id), true);
        // The next command follows the give-up after the gap.
        rig.manager->SendCmd(rig.host.commandOf(LoggerCmd::SetAutoDetect), true);
        // Opcode 0x0A serves as a marker. Once it arrives the command before it has been given up,
        // so the number of attempts counted next is final.
        QVERIFY(rig.link.waitFrames(kPort, 0x0A, 1, 10000));
        const QVector<qint64> at = times(rig.link, op);
        QCOMPARE(at.size(), sent);
        // The simulator stamps frames as it reads them: half the wait absorbs its read jitter
        // and still tells a wait from none.
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= spacing / 2, qPrintable(QString::number(at[i] - at[i - 1])));
        // The gap after the last attempt is checked at half its 200 ms, for the same reason as the
        // spacing above.
        QVERIFY(times(rig.link, 0x0A)[0] - at.last() >= 200 / 2);
    }

    void setupCommandIsSplit()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        QVERIFY(connect(rig));
        rig.link.frames(kPort, true);
        // One queued Setup becomes two frames, 0x06 and 0x07. It goes out although the second
        // argument is false, while the sample and stop queued that way in the timing test stay
        // waiting.
        rig.manager->SendCmd(rig.host.commandOf(LoggerCmd::Setup), false);
        QVERIFY(rig.link.waitFrames(kPort, 0x07, 1));
        QCOMPARE(opcodes(rig.link), (QVector<int>{0x06, 0x07}));
        QCOMPARE(rig.manager->queuedCommands(), 0);
    }

    void manualSampleDuringAManualRun()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        QVERIFY(connect(rig));
        CRivIvirManager &m = *rig.manager;
        rig.link.frames(kPort, true);
        // The run is faked by setting the flag, and rate code 0 makes it a manual one. In that
        // state a Setup command takes a sample and doesn't send a new setup.
        m.m_Running = true;
        rig.host.setup().m_RateCode = 0;
        m.ExecutePelorvicCmd(LoggerCmd::Setup);
        QVERIFY(rig.host.called(QStringLiteral("sendManualSampleCmd 1")));
        QVERIFY(rig.link.waitFrames(kPort, 0x03, 1));
        // 400 ms is longer than the 300 and 250 ms resend spacings used above, so a repeat would
        // have time to show.
        QTest::qWait(400);
        QCOMPARE(rig.link.framesOf(kPort, 0x03).size(), 1); // acknowledged: not repeated
        QVERIFY(rig.link.framesOf(kPort, 0x04).isEmpty());

        // A run command during the run clears the flag and polls status instead.
        m.ExecutePelorvicCmd(LoggerCmd::Run);
        QVERIFY(!m.IsRunning());
        QVERIFY(rig.link.waitFrames(kPort, 0x04, 1));
    }

    void runStaysUnsentWithoutStatus()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        QVERIFY(connect(rig));
        QVERIFY(rig.link.call({{"cmd", "adapter_config"}, {"name", kPort}, {"ignore", QJsonArray{0x04}}}).value("ok").toBool());
        rig.link.frames(kPort, true);
        rig.manager->ExecutePelorvicCmd(LoggerCmd::Run);
        QVERIFY(rig.link.waitFrames(kPort, 0x04, 9));
        // Nine unanswered polls are the limit. The extra second would reveal a tenth poll or a
        // late setup or run, and the exact comparison rejects either.
        QTest::qWait(1000);
        QCOMPARE(opcodes(rig.link), QVector<int>(9, 0x04));
        QVERIFY(!rig.host.called(QStringLiteral("sendRunCmd")));
    }

    // A photogate run that the program ended here: nothing of it goes out any more, timing
    // packets the adapter still sends of it add no points to the kept run, and the next timing
    // run is a new one and records.
    void timingRunEndedHereDropsItsLatePackets()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        QVERIFY(connect(rig));
        CRivIvirManager &m = *rig.manager;
        // The packet holds two times and yields one point, (0, 0.5), so 24000000 ticks are half a
        // second. The same packet is sent three times, and only the manager's state decides
        // whether it is recorded.
        const QJsonObject timing{{"cmd", "adapter_emit"}, {"name", kPort}, {"event", "timing"},
                                 {"times", QJsonArray{0, 24000000}}};
        m.SendCmd(rig.host.commandOf(LoggerCmd::TimingRun), true);
        QVERIFY(rig.link.waitFrames(kPort, 0x0C, 1));
        QVERIFY(m.IsRunning());
        QVERIFY(rig.link.call(timing).value("ok").toBool());
        QTRY_COMPARE(rig.host.timingPoints.size(), 1);

        // A sample and the stop of that run never went out: they still wait, queued without a wake.
        m.SendCmd(rig.host.commandOf(LoggerCmd::ManualSample), false);
        m.SendCmd(rig.host.commandOf(LoggerCmd::Stop), false);
        QCOMPARE(m.queuedCommands(), 2);
        // Ending the run here also empties the queue. Otherwise the waiting sample and stop would
        // go out with the next wake and could hit a later run.
        m.RunEndedHere();
        QVERIFY(!m.IsRunning());
        QCOMPARE(m.queuedCommands(), 0);
        QVERIFY(rig.link.call(timing).value("ok").toBool());
        // The status asked for after the late packet is answered only once it was read.
        QSignalSpy status(&m_hub, &CSorvantaSignals::LoggerStatusArrived);
        // This command wakes the sender as well, so a sample or stop still in the queue would have
        // reached the adapter. That gives the two empty checks below their weight.
        m.SendCmd(rig.host.commandOf(LoggerCmd::Status), true);
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 5000);
        QCOMPARE(rig.host.timingPoints.size(), 1);
        QVERIFY(rig.link.framesOf(kPort, 0x03).isEmpty());
        QVERIFY(rig.link.framesOf(kPort, 0x02).isEmpty());

        m.SendCmd(rig.host.commandOf(LoggerCmd::TimingRun), true);
        QVERIFY(rig.link.waitFrames(kPort, 0x0C, 2));
        // Each timing run creates its own data entries. A count of two shows that the second run
        // didn't continue the one that was ended.
        QCOMPARE(rig.host.count(QStringLiteral("createDataEntries 3")), 2);
        QVERIFY(rig.link.call(timing).value("ok").toBool());
        QTRY_COMPARE(rig.host.timingPoints.size(), 2);
        QCOMPARE(rig.host.timingPoints[1], QPointF(0, 0.5)); // the new run's first point
    }

    void exitEndsAllWorkers()
    {
        Rig rig;
        QVERIFY(makeRig(rig));
        QVERIFY(connect(rig));
        rig.link.frames(kPort, true);
        rig.manager->Exit();
        // Checked straight after Exit with no waiting, so Exit must return only when the workers
        // have finished.
        QVERIFY(rig.manager->workersIdle());
        QVERIFY(!rig.manager->IsConnected());
        QVERIFY(!rig.manager->IsComInitilazied());
        QCOMPARE(opcodes(rig.link), QVector<int>{0x0B}); // goodbye
    }

    void queries()
    {
        Host host;
        // Needs no adapter, because these answers come from the host's setup and the rate tables.
        // The manager is declared after the host so that it is destroyed first.
        CRivIvirManager m(&host);
        host.selectSensors({1, 3, 4});
        host.setup().m_NumberOfSamples = 77;
        host.setup().m_RateCode = 9;
        QCOMPARE(m.GetNumberOfSensors(), 3);
        QCOMPARE(m.GetNumberOfVirtualSensors(), 0);
        QCOMPARE(m.GetNumberOfSamples(), 77);
        QCOMPARE(m.GetSampleRateCode(), 9);
        // UI code 9 is adapter code 13. The two numberings overlap, so passing one where the other
        // is expected still finds a row, but the wrong one.
        QCOMPARE(m.GetLoggerRateCode(9, 5), 13);
        QCOMPARE(m.GetUiRateCode(13), 9);
        QCOMPARE(m.GetMaxRate(3), 3333);
        unsigned char buffer[6] = {9, 9, 9, 9, 9, 9};
        QCOMPARE(m.GetSetupLoggerSensorList(buffer), 0);
        // Four bytes are cleared and the last two keep their 9s, so a caller's buffer needs room
        // for at least four.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 6), QByteArray::fromHex("000000000909"));
        QCOMPARE(m.GetLoggerSensorList(buffer), 0);
        QCOMPARE(m.GetActiveSensorListIndex(buffer), 0);
        QCOMPARE(m.GetZeroConst(8, 1), 0.0);
        // An index of -1 gives 0.0 like a valid one, so the result doesn't reveal a bad index.
        QCOMPARE(m.GetZeroConst(-1, 1), 0.0);
        // The name is a null pointer, so callers have to test it before use.
        QCOMPARE(m.GetName(), nullptr);
        QVERIFY(m.m_pSampleFrame != nullptr);
        // The COM prefix is matched in any case, and an empty name gives 0, the same value as
        // before detection.
        QCOMPARE(CRivIvirManager::portNumberOf(QStringLiteral("com3")), 3);
        QCOMPARE(CRivIvirManager::portNumberOf(QStringLiteral("ttyUSB0")), 0);
        QCOMPARE(CRivIvirManager::portNumberOf(QString()), 0);
        m.Exit();
    }
};

QUVARIN_TEST_MAIN(TestRivIvirManager)
#include "tst_rivivirmanager.moc"
