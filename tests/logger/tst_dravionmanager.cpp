// The Dravion manager end to end against the simulated logger on a pseudo-terminal shown as a
// USB port, with the real controller, setup model and data manager: detection, the command
// queue, runs, snapshots, downloads, faults, the boot loader and embedded calibration.

#include "testmain.h"

#include "dravionmanagerfixture.h"
#include "inireader.h"

#include "analysis/functions.h"
#include "app/paths.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/logicmanager.h"
#include "logger/dravionmanagerhost.h"
#include "logger/dravionprotocol.h"
#include "logger/serial/qextserialenumerator.h"
#include "logger/usbids.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace simdravion;

namespace
{
// The simulator's sensor is the pressure sensor (logger id 1): kPa from its 16-bit reading.
double kiloPascal(int raw)
{
    const double resolution = double(0.100908175f);
    // The sensor's range is 20 to 400 kPa.
    return std::clamp(raw * resolution + 34 * resolution, 20.0, 400.0);
}

// Readings of a 16-bit one-channel run as the simulator sends them: byte k of packet i's body
// is (i + k) mod 256, and the last packet carries what remains of `samples`.
QVector<double> expectedValues(int samples, int spp)
{
    QVector<double> values;
    const int packets = (samples + spp - 1) / spp;
    for (int i = 1; i <= packets; ++i) {
        const int n = (i == packets && samples % spp) ? samples % spp : spp;
        for (int s = 0; s < n; ++s)
            values.append(kiloPascal(((i + 2 * s) & 0xFF) << 8 | ((i + 2 * s + 1) & 0xFF)));
    }
    return values;
}

// Readings in order, each within the single precision of the conversion's constants; the
// first difference otherwise.
QString readingsDiffer(const QVector<double> &actual, const QVector<double> &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("%1 readings, %2 expected").arg(actual.size()).arg(expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // A gap (NaN) is expected exactly where one is.
        const bool gap = std::isnan(actual.at(i));
        if (gap != std::isnan(expected.at(i))
            || (!gap && std::abs(actual.at(i) - expected.at(i)) > 1e-5 * std::max(1.0, std::abs(expected.at(i)))))
            return QStringLiteral("reading %1 is %2, %3 expected").arg(i).arg(actual.at(i)).arg(expected.at(i));
    }
    return QString();
}

#define COMPARE_READINGS(actual, expected)                                                               \
    do {                                                                                                 \
        const QString difference = readingsDiffer(actual, expected);                                     \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                          \
    } while (false)

QString iniValue(const QString &key)
{
    const QJsonObject sections = quvarin::test::readIniIndependently(CSettings::m_pSettings->settingsFile())
                                     .value(QStringLiteral("sections"))
                                     .toObject();
    for (const QJsonValue &section : sections)
        if (section.toObject().contains(key))
            return section.toObject().value(key).toString();
    return QStringLiteral("<missing>");
}

QVector<int> ops(const QVector<SimFrame> &frames)
{
    QVector<int> out;
    for (const SimFrame &f : frames)
        out << f.op;
    return out;
}
} // namespace

class TestDravionManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManagerFixture> m_f;

    // Connected, with the logger's sensors read by a status reply.
    void connected(const QJsonObject &config = {})
    {
        QVERIFY(m_f->start(config));
        QVERIFY(m_f->connectLogger());
        // The stop that follows the hello has been answered before the test goes on.
        QVERIFY(m_f->waitFrames(0x02, 1));
        QVERIFY(m_f->status());
        m_f->chooseFirstMeasurements();
        m_f->frames(true);
    }

    // A timed run of `samples` samples at rate code 7 through the controller's run button.
    int prepareRun(int samples)
    {
        const int spp = CDravionProtocol::CalcPacketSize(7, 1);
        m_f->setupModel()->m_RateCode = 7;
        m_f->setupModel()->m_NumberOfSamples = samples;
        m_f->config({ { "spp", spp }, { "packets", (samples + spp - 1) / spp } });
        return spp;
    }

    // The last run holds every sample of a run of `samples` at its own place, with a gap (NaN)
    // for each lost packet, and its gaps are kept for the end to tell, adjacent packets as one.
    void compareRunWithGaps(int samples, int spp, const QList<int> &lost)
    {
        QVector<double> expected = expectedValues(samples, spp);
        std::vector<CDataManager::SampleGap> gaps;
        for (int packet : lost) {
            const int first = (packet - 1) * spp;
            const int count = std::min(spp, samples - first);
            std::fill_n(expected.begin() + first, count, std::numeric_limits<double>::quiet_NaN());
            if (!gaps.empty() && gaps.back().first + gaps.back().count == first)
                gaps.back().count += count;
            else
                gaps.push_back({ first, count });
        }
        COMPARE_READINGS(m_f->lastRunValues(), expected);
        QVector<double> positions;
        for (int i = 0; i < samples; ++i)
            positions << i;
        QCOMPARE(m_f->lastRunPositions(), positions);
        const std::vector<CDataManager::SampleGap> told = m_f->controller()->m_DataManager.takeRunGaps();
        QCOMPARE(int(told.size()), int(gaps.size()));
        for (size_t i = 0; i < gaps.size(); ++i) {
            QCOMPARE(told.at(i).first, gaps.at(i).first);
            QCOMPARE(told.at(i).count, gaps.at(i).count);
        }
    }

private slots:
    void init() { m_f = std::make_unique<ManagerFixture>(); }
    void cleanup() { m_f.reset(); }

    // ---- detection

    void detectionConnects_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("plain") << QString();
        QTest::newRow("byte by byte") << QStringLiteral("split");
        QTest::newRow("noise between replies") << QStringLiteral("noise");
        QTest::newRow("unknown opcodes") << QStringLiteral("unknown");
    }
    void detectionConnects()
    {
        QFETCH(QString, fault);
        QVERIFY(m_f->start());
        if (fault == QLatin1String("split"))
            QVERIFY(m_f->fault({ { "split", true } }));
        else if (fault == QLatin1String("noise"))
            QVERIFY(m_f->fault({ { "noise", "003d00b7ff3d" } }));
        else if (fault == QLatin1String("unknown"))
            QVERIFY(m_f->fault({ { "unknown", true } }));
        QSignalSpy end(m_f->hub(), &CSorvantaSignals::LoggerEndDetection);
        QSignalSpy connected(m_f->hub(), &CSorvantaSignals::LoggerConnected);
        m_f->controller()->StartLoggersDetection();
        QVERIFY(connected.wait(20000) || !connected.isEmpty());
        QCOMPARE(connected.last().at(0).toString(), QStringLiteral("Dravion (USB)"));
        QVERIFY(waitUntil([&] { return !end.isEmpty(); }));
        QCOMPARE(end.first().at(0).toBool(), true);
        CDravionManager *m = m_f->manager();
        QVERIFY(m->IsConnected() && m->IsComInitilazied());
        QCOMPARE(m->GetType(), 70.0);
        QCOMPARE(m->m_DetectionState.load(), 4);
        QCOMPARE(iniValue(QStringLiteral("LastPort")), QStringLiteral("Dravion (USB)"));
        QCOMPARE(iniValue(QStringLiteral("LastPortType")), QStringLiteral("1"));
        // Outside weather mode a stop follows the hello.
        QVERIFY(m_f->waitFrames(0x02, 1));
        const QVector<int> sent = ops(m_f->frames());
        QVERIFY(sent.indexOf(0x08) >= 0);
        QVERIFY(sent.indexOf(0x02) > sent.indexOf(0x08));
        // The status reply still parses after the fault.
        QVERIFY(m_f->status());
        QCOMPARE(m->managerHost()->setup().sensors.size(), 1);
    }

    void bootLoaderHello()
    {
        QVERIFY(m_f->start({ { "bootloader", 1 } }));
        QSignalSpy boot(m_f->hub(), &CSorvantaSignals::LoggerEnteredBootLoaderMode);
        QSignalSpy end(m_f->hub(), &CSorvantaSignals::LoggerEndDetection);
        m_f->controller()->StartLoggersDetection();
        QVERIFY(boot.wait(20000) || !boot.isEmpty());
        QCOMPARE(m_f->manager()->m_DetectionState.load(), 6);
        QVERIFY(m_f->manager()->IsFirmwareBusy());
        QTest::qWait(500);
        QVERIFY(end.isEmpty());
    }

    void silentLoggerGivesUp()
    {
        QVERIFY(m_f->start());
        QVERIFY(m_f->fault({ { "silent", true } }));
        CSettings::m_pSettings->m_lastPort = QStringLiteral("Dravion (USB)");
        CSettings::m_pSettings->m_lastPortType = 1;
        m_f->manager()->setDetectionTimeScale(0.05);
        QSignalSpy end(m_f->hub(), &CSorvantaSignals::LoggerEndDetection);
        QSignalSpy connected(m_f->hub(), &CSorvantaSignals::LoggerConnected);
        m_f->controller()->StartLoggersDetection();
        QVERIFY(waitUntil([&] { return !connected.isEmpty(); }, 30000));
        QCOMPARE(connected.last().at(0).toString(), QString());
        QVERIFY(waitUntil([&] { return !end.isEmpty(); }));
        QCOMPARE(end.last().at(0).toBool(), false);
        // 30 attempts are waited out; the 31st hello ends the search.
        QCOMPARE(m_f->frames(0x08).size(), 31);
        QCOMPARE(CSettings::m_pSettings->m_lastPort.value(), QString());
        QCOMPARE(iniValue(QStringLiteral("LastPort")), QString());
        QCOMPARE(iniValue(QStringLiteral("LastPortType")), QStringLiteral("0"));
        QVERIFY(!m_f->manager()->IsComInitilazied());
    }

    void helloSpacingAndStop()
    {
        // The real timings: hellos about 1250 ms apart until the search is stopped.
        QVERIFY(m_f->start());
        QVERIFY(m_f->fault({ { "silent", true } }));
        m_f->controller()->StartLoggersDetection();
        QVERIFY(m_f->waitFrames(0x08, 3, 20000));
        QSignalSpy end(m_f->hub(), &CSorvantaSignals::LoggerEndDetection);
        m_f->manager()->StopDetection();
        QCOMPARE(end.size(), 1);
        QCOMPARE(end.first().at(0).toBool(), false);
        const QVector<SimFrame> hellos = m_f->frames(0x08);
        for (int i = 1; i < hellos.size(); ++i) {
            const qint64 gap = hellos.at(i).t - hellos.at(i - 1).t;
            QVERIFY2(gap >= 1000, qPrintable(QString::number(gap)));
        }
        const int count = m_f->frames(0x08).size();
        QTest::qWait(2000);
        QVERIFY(m_f->frames(0x08).size() <= count + 1);
    }

    // The user ends the search and starts it again at once, while the ended search still
    // finishes its last wait (made long here): the new search still runs and finds the logger;
    // stopped again meanwhile, it does not start late.
    void searchStartedAgainRightAfterItsStop_data()
    {
        QTest::addColumn<bool>("stoppedAgain");
        QTest::newRow("started again") << false;
        QTest::newRow("started and stopped again") << true;
    }
    void searchStartedAgainRightAfterItsStop()
    {
        QFETCH(bool, stoppedAgain);
        QVERIFY(m_f->start());
        QVERIFY(m_f->fault({ { "silent", true } }));
        CDravionManager *m = m_f->manager();
        m->setDetectionTimeScale(4);
        m_f->controller()->StartLoggersDetection();
        QVERIFY(m_f->waitFrames(0x08, 1, 20000));
        m->StopDetection();
        QVERIFY(m_f->fault({ { "silent", false } }));
        QSignalSpy connected(m_f->hub(), &CSorvantaSignals::LoggerConnected);
        m->StartDetection();
        if (stoppedAgain) {
            m->StopDetection();
            const int hellos = m_f->frames(0x08).size();
            // Past the ended search's wait and pause and a hello of a late search.
            QTest::qWait(8000);
            QCOMPARE(m_f->frames(0x08).size(), hellos);
            QVERIFY(connected.isEmpty());
            return;
        }
        QVERIFY(waitUntil([&] { return !connected.isEmpty(); }, 30000));
        QCOMPARE(connected.last().at(0).toString(), QStringLiteral("Dravion (USB)"));
        QVERIFY(m->IsConnected());
    }

    void candidateList()
    {
        QVERIFY(m_f->start());
        CLogicManager *lm = m_f->controller();
        QextPortInfo adapter;
        adapter.portName = QStringLiteral("ttyADAPTER");
        adapter.vendorID = UsbIds::AdapterVendorId;
        adapter.productID = UsbIds::AdapterProductId;
        const QList<QextPortInfo> present = QextSerialEnumerator::getPorts();
        CDravionManager *m = m_f->manager();
        // The adapter's port alone is listed but is no Dravion: nothing for this family.
        lm->setPortLister([adapter] { return QList<QextPortInfo>{ adapter }; });
        QVERIFY(!m->buildDeviceDetectionComSearchList());
        QCOMPARE(m->m_SearchList.size(), 1);

        lm->setPortLister([adapter, present] { return QList<QextPortInfo>{ adapter } + present; });
        CSettings::m_pSettings->m_lastPort = QStringLiteral("Dravion BLE 7");
        CSettings::m_pSettings->m_lastPortType = 3;

        QVERIFY(m->buildDeviceDetectionComSearchList());
        QCOMPARE(m->m_SearchList.size(), 3);
        QCOMPARE(m->m_SearchList.at(0).portName, QStringLiteral("ttyADAPTER"));
        QCOMPARE(m->m_SearchList.at(1).portName, ManagerFixture::kPort);
        const QextPortInfo remembered = m->m_SearchList.at(2);
        QCOMPARE(remembered.portName, QStringLiteral("Dravion BLE 7"));
        QVERIFY(remembered.isBLE && remembered.isBluetooth);

        // The adapter's port is skipped unopened; the USB logger answers.
        QSignalSpy connected(m_f->hub(), &CSorvantaSignals::LoggerConnected);
        m->StartDetection();
        QVERIFY(connected.wait(20000) || !connected.isEmpty());
        QCOMPARE(connected.last().at(0).toString(), QStringLiteral("Dravion (USB)"));
        QCOMPARE(m->m_portName, ManagerFixture::kPort);
        QVERIFY(!m->m_isBLE);
    }

    void physNameEven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("even");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("modem 4") << QStringLiteral("\\Device\\BthModem4") << true;
        QTest::newRow("modem 3") << QStringLiteral("\\Device\\BthModem3") << false;
        QTest::newRow("not a number") << QStringLiteral("rfcomm") << true;
    }
    void physNameEven()
    {
        QFETCH(QString, name);
        QFETCH(bool, even);
        QCOMPARE(CDravionManager::IsPhysNameEven(name), even);
    }

    // ---- command queue

    void unansweredCommandsResend()
    {
        connected();
        QVERIFY(m_f->fault({ { "silent", true } }));
        CDravionManager *m = m_f->manager();
        m->ExecuteDravionCmd(LoggerCmd::Run);
        m->ExecuteDravionCmd(LoggerCmd::KeepAlive);
        m->ExecuteDravionCmd(LoggerCmd::EnterDfu);
        m->ExecuteDravionCmd(LoggerCmd::Status);
        QVERIFY(m_f->waitFrames(0x04, 4, 30000));
        const QVector<SimFrame> sent = m_f->frames();
        QVector<SimFrame> run, keepAlive, dfu, status;
        for (const SimFrame &f : sent)
            (f.op == 0x01 ? run : f.op == 0x15 ? keepAlive : f.op == 0xF5 ? dfu : status).append(f);
        QCOMPARE(run.size(), 4);
        for (int i = 1; i < 4; ++i)
            QVERIFY(run.at(i).t - run.at(i - 1).t >= 1750);
        QCOMPARE(keepAlive.size(), 2);
        QVERIFY(keepAlive.first().t - run.last().t >= 95);
        QVERIFY(keepAlive.at(1).t - keepAlive.at(0).t >= 450);
        QCOMPARE(dfu.size(), 1);
        // 35 is not awaited: written once, the status follows after its pause.
        QVERIFY(status.first().t - dfu.first().t >= 180);
        QCOMPARE(status.size(), 4);
    }

    void stopEmptiesQueue()
    {
        connected();
        QVERIFY(m_f->fault({ { "silent", true } }));
        CDravionManager *m = m_f->manager();
        m->ExecuteDravionCmd(LoggerCmd::KeepAlive);
        // Queued while the keep-alive is awaited.
        QVERIFY(m_f->waitFrames(0x15, 1));
        m->ExecuteDravionCmd(LoggerCmd::Setup);
        m->ExecuteDravionCmd(LoggerCmd::Status);
        m->ExecuteDravionCmd(LoggerCmd::Stop);
        QVERIFY(m_f->waitFrames(0x02, 4));
        QTest::qWait(300);
        const QVector<int> sent = ops(m_f->frames());
        QCOMPARE(sent, (QVector<int>{ 0x15, 0x15, 0x02, 0x02, 0x02, 0x02 }));
    }

    void acknowledgementPermits()
    {
        QVERIFY(m_f->start());
        CDravionManager *m = m_f->manager();
        m->SignalCmdRecivedEvent();
        m->SignalCmdRecivedEvent();
        QVERIFY(m->WaitforCmdRecivedEvent(0));
        QVERIFY(!m->WaitforCmdRecivedEvent(0));
        m->SignalCmdRecivedEvent();
        m->ResetCmdRecivedEvent();
        QVERIFY(!m->WaitforCmdRecivedEvent(10));
    }

    // ---- runs

    void runStoresValues_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("trigger");
        QTest::newRow("timed") << 40 << 0;
        QTest::newRow("triggered") << 25 << 1;
    }
    void runStoresValues()
    {
        QFETCH(int, samples);
        QFETCH(int, trigger);
        connected();
        const int spp = prepareRun(samples);
        m_f->setupModel()->m_TriggerType = trigger;
        m_f->setupModel()->m_TriggerChannel = 0;
        QSignalSpy started(m_f->hub(), &CSorvantaSignals::LoggerStartedRun);
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        const int runs = m_f->runCount();
        m_f->controller()->UserStartedRun();
        QVERIFY(ended.wait(20000) || !ended.isEmpty());
        QCOMPARE(m_f->runCount(), runs + 1);
        QCOMPARE(started.size(), 1);
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(samples, spp));
        QVERIFY(!m_f->manager()->IsRunning());
        QCOMPARE(m_f->manager()->GetExpirmentType(), 1);
    }

    void packetGapIsFilled()
    {
        connected();
        const int samples = 60;
        const int spp = prepareRun(samples);
        const int packets = (samples + spp - 1) / spp;
        QVERIFY(packets >= 6);
        QVERIFY(m_f->fault({ { "drop", QJsonArray{ 3, 4 } } }));
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStartedRun();
        QVERIFY(ended.wait(20000) || !ended.isEmpty());
        const QVector<SimFrame> asks = m_f->frames(0xE2);
        QCOMPARE(asks.size(), 1);
        QCOMPARE(int(quint8(asks.first().bytes.at(7))), 3);
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(samples, spp));
        // Re-sent copies that arrive after the end store nothing.
        QTest::qWait(300);
        QCOMPARE(m_f->lastRunValues().size(), samples);
        QCOMPARE(ended.size(), 1);
    }

    // Lost live packets whose copies are lost too: asked for a few times, then given up. Their
    // samples are a gap (NaN) in their places, every other sample is at its own place, and the
    // run keeps its planned length. The first lost packet then comes late: it fills its gap,
    // which the run's end no longer tells; the run's other gaps are kept for its end to tell. An
    // on-line function over the series (v itself) follows: its gaps are the series' gaps.
    void lostPacketIsGivenUp_data()
    {
        QTest::addColumn<QList<int>>("lost");
        QTest::newRow("first packet") << QList<int> { 1 };
        QTest::newRow("third packet") << QList<int> { 3 };
        QTest::newRow("two packets in a row") << QList<int> { 3, 4 };
        QTest::newRow("two gaps") << QList<int> { 3, 6 };
    }
    void lostPacketIsGivenUp()
    {
        QFETCH(QList<int>, lost);
        connected();
        const int samples = 100;
        const int spp = prepareRun(samples);
        const int packets = (samples + spp - 1) / spp;
        QVERIFY(packets > lost.last() + 2);
        // The run outlasts the give-ups.
        const int stall
            = std::max(50, (lost.size() * CDravionProtocolHandler::kGapGiveUpMs + 3000) / packets);
        QJsonArray drop;
        for (int packet : lost)
            drop << packet;
        QVERIFY(m_f->fault({ { "drop", drop }, { "ignore_resend", true }, { "stall_ms", stall } }));
        const CSensorProperties *sensor = m_f->setupModel()->m_SelectedSensors.value(0);
        QVERIFY(sensor);
        QCOMPARE(m_f->controller()->m_CalculateOnLineFunctions.AddOnLineFunction(
                     -1, -1, sensor->m_Channel, -1, 0, 0, 0, 0, QStringLiteral("v"), QString(), 0,
                     CFunctions::KindLinear, 1.0, 0.0, 0.0, -1, -1, false, false),
                 1);
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStartedRun();
        QVERIFY(waitUntil([&] { return m_f->lastRunValues().size() >= lost.first() * spp; }, 30000));
        QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "packet" }, { "value", lost.first() } })
                    .value("ok")
                    .toBool());
        QVERIFY(ended.wait(60000) || !ended.isEmpty());

        const QVector<SimFrame> asks = m_f->frames(0xE2);
        if (lost.size() == 1) {
            QCOMPARE(asks.size(), CDravionProtocolHandler::kGapAsks);
            QCOMPARE(m_f->setupModel()->m_OnlinePacketNumber, lost.first());
            for (const SimFrame &ask : asks)
                QCOMPARE(int(quint8(ask.bytes.at(7))), lost.first());
        }
        compareRunWithGaps(samples, spp, lost.mid(1));
        if (QTest::currentTestFailed())
            return;
        const int results = m_f->controller()->m_DataManager.GetLastDataFolder()->m_BranchKeys.GetSize() - 1;
        // A per-sample function follows every sample, the run's first one included.
        COMPARE_READINGS(m_f->lastRunValues(results), m_f->lastRunValues());
        QCOMPARE(ended.size(), 1);
        QVERIFY(!m_f->manager()->IsRunning());
    }

    // The logger answers the request for a lost packet late, before it is given up: the late
    // samples land at their own places, and the run has no gap.
    void lateResentPacketLandsInPlace()
    {
        connected();
        const int samples = 60;
        const int spp = prepareRun(samples);
        const int packets = (samples + spp - 1) / spp;
        QVERIFY(packets >= 6);
        QVERIFY(m_f->fault({ { "drop", QJsonArray { 3 } }, { "ignore_resend", true }, { "stall_ms", 50 } }));
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStartedRun();
        QVERIFY(waitUntil([&] { return !m_f->frames(0xE2).isEmpty(); }, 30000));
        QTest::qWait(300);
        QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "packet" }, { "value", 3 } }).value("ok").toBool());
        QVERIFY(ended.wait(30000) || !ended.isEmpty());
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(samples, spp));
        QVector<double> positions;
        for (int i = 0; i < samples; ++i)
            positions << i;
        QCOMPARE(m_f->lastRunPositions(), positions);
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
    }

    // Behind a lost packet no more than the bound is held: then the gap is given up, without
    // waiting out the time.
    void heldPacketsAreBounded()
    {
        connected();
        const int spp = CDravionProtocol::CalcPacketSize(7, 1);
        const int packets = CDravionProtocolHandler::kMaxHeldPackets + 100;
        const int samples = packets * spp;
        prepareRun(samples);
        QVERIFY(m_f->fault({ { "drop", QJsonArray{ 2 } }, { "ignore_resend", true } }));
        CSettings::m_pSettings->m_debugMode = true; // the log tells why the gap was given up
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStartedRun();
        QVERIFY(ended.wait(30000) || !ended.isEmpty());
        QVector<double> expected = expectedValues(samples, spp);
        std::fill_n(expected.begin() + spp, spp, std::numeric_limits<double>::quiet_NaN());
        COMPARE_READINGS(m_f->lastRunValues(), expected);
        QFile log(configFolder() + QStringLiteral("/log_file.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("Live packets 2 to 2 lost, %1 held packets stored")
                                  .arg(CDravionProtocolHandler::kMaxHeldPackets)));
    }

    void manualRunAndStop()
    {
        connected();
        m_f->setupModel()->m_RateCode = 0;
        QSignalSpy started(m_f->hub(), &CSorvantaSignals::LoggerStartedRun);
        const int runs = m_f->runCount();
        m_f->controller()->UserStartedRun();
        QVERIFY(started.wait(10000) || !started.isEmpty());
        QCOMPARE(m_f->runCount(), runs + 1);
        QVERIFY(m_f->manager()->IsRunning());
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStopRun();
        QVERIFY(ended.wait(10000) || !ended.isEmpty());
        QVERIFY(!m_f->manager()->IsRunning());
    }

    void stopMidRunLeavesNoStraySample()
    {
        connected();
        prepareRun(200);
        QVERIFY(m_f->fault({ { "stall_ms", 30 } }));
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStartedRun();
        QVERIFY(waitUntil([&] { return m_f->lastRunValues().size() >= 10; }));
        m_f->controller()->UserStopRun();
        QVERIFY(ended.wait(10000) || !ended.isEmpty());
        QTest::qWait(200);
        const int stored = m_f->lastRunValues().size();
        QTest::qWait(500);
        QCOMPARE(m_f->lastRunValues().size(), stored);
        QVERIFY(stored < 200);
    }

    void snapshotValues()
    {
        connected();
        QSignalSpy snapshot(m_f->hub(), &CSorvantaSignals::LoggerSnapShotArrived);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Snapshot);
        QVERIFY(snapshot.wait(10000) || !snapshot.isEmpty());
        // Packet 0 with one sample: bytes 00 01.
        QCOMPARE(m_f->setupModel()->m_SnapshotValues, (QList<qint64>{ 1 }));
        QVERIFY(!m_f->manager()->m_bSnapshotMode);
    }

    void timingRunStoresEvents()
    {
        // Gate 1 blocked and cleared twice (gate, edge, then the time in microseconds).
        connected({ { "timing_events",
            QJsonArray{ "010000000003e8", "0101000003d478", "010000001e8480", "010100002625a0" } } });
        // Time at one gate.
        m_f->setupModel()->m_PhotogateMeasurement = 0;
        m_f->setupModel()->m_PhotogateMethod = 0;
        QSignalSpy newData(m_f->hub(), &CSorvantaSignals::LoggerNewDataArrived);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::TimingRun);
        QVERIFY(waitUntil([&] { return newData.size() >= 4; }));
        QCOMPARE(m_f->manager()->GetExpirmentType(), 3);
        QCOMPARE(m_f->lastRunValues(), (QVector<double>{ double(0.25f), double(0.5f) }));
    }

    void batteryAndKeepAlive()
    {
        connected();
        QSignalSpy battery(m_f->hub(), &CSorvantaSignals::BatteryLevelUpdate);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::GetBattery);
        QVERIFY(battery.wait(10000) || !battery.isEmpty());
        QCOMPARE(battery.last().at(0).toInt(), 87);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::KeepAlive);
        // Its reply raises no acknowledgement: written twice.
        QVERIFY(m_f->waitFrames(0x15, 2));
        QTest::qWait(700);
        QCOMPARE(m_f->frames(0x15).size(), 2);
        QCOMPARE(m_f->frames(0x18).size(), 1);
    }

    // ---- downloads

    void downloadStoresRun()
    {
        connected({ { "stored", 25 }, { "spp", 10 } });
        QSignalSpy startedDownload(m_f->hub(), &CSorvantaSignals::LoggerDownloadStarted);
        QSignalSpy progress(m_f->hub(), &CSorvantaSignals::LoggerDownloadProgress);
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        const int runs = m_f->runCount();
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(10000) || !finished.isEmpty());
        QCOMPARE(startedDownload.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(m_f->runCount(), runs + 1);
        // The last, partial packet belongs to the download.
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(25, 10));
        QCOMPARE(progress.size(), 3);
        QCOMPARE(progress.last().at(0).toDouble(), 100.0);
        QVERIFY(!m_f->manager()->m_bDownloadMode);
        QVERIFY(!m_f->manager()->m_DownloadMonitorWorker.IsWorking() || waitUntil([&] {
            return !m_f->manager()->m_DownloadMonitorWorker.IsWorking();
        }, 5000));
    }

    void downloadNothingStored()
    {
        connected({ { "stored", 10 }, { "spp", 10 } });
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(10000) || !finished.isEmpty());
        const int runs = m_f->runCount();
        QVERIFY(m_f->config({ { "stored", 0 } }));
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(m_f->waitFrames(0x12, 2));
        QTest::qWait(2500);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_f->runCount(), runs);
        // The download note is the model's debug text, for the about box.
        QCOMPARE(m_f->setupModel()->m_DebugText, QStringLiteral("DF ND"));
    }

    // Download packets lost on the link for good: every sample that came is at its own place,
    // the lost ones are a gap up to the stored run's length, the gaps are kept for the end to
    // tell, and the download ends once. A manual live setup (whose own runs store no gap)
    // changes nothing of the download.
    void downloadLostPacketsLeaveGaps_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("spp");
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<bool>("manualSetup");
        QTest::newRow("one packet, one sample each") << 50 << 1 << QList<int> { 5 } << false;
        QTest::newRow("two packets, one sample each") << 50 << 1 << QList<int> { 5, 6 } << false;
        QTest::newRow("one packet, four samples each") << 50 << 4 << QList<int> { 3 } << false;
        QTest::newRow("first and apart, four samples each") << 50 << 4 << QList<int> { 1, 5, 6, 9 } << false;
        QTest::newRow("the last, partial packet") << 50 << 4 << QList<int> { 13 } << false;
        QTest::newRow("two packets, live setup manual") << 50 << 1 << QList<int> { 5, 6 } << true;
        QTest::newRow("one packet, four samples each, live setup manual")
            << 50 << 4 << QList<int> { 3 } << true;
    }
    void downloadLostPacketsLeaveGaps()
    {
        QFETCH(int, samples);
        QFETCH(int, spp);
        QFETCH(QList<int>, lost);
        QFETCH(bool, manualSetup);
        connected({ { "stored", samples }, { "spp", spp } });
        m_f->setupModel()->m_RateCode = manualSetup ? 0 : 7;
        QJsonArray drop;
        for (int packet : lost)
            drop << packet;
        QVERIFY(m_f->fault({ { "download_drop", drop } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(10000) || !finished.isEmpty());

        compareRunWithGaps(samples, spp, lost);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(2500);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_f->manager()->m_bDownloadMode);
        QVERIFY(!m_f->manager()->m_DownloadMonitorWorker.IsWorking());
    }

    // A packet amid a download whose index has no place in it (a copy of one already stored, or
    // an index past the stored run's end) is read past: the download neither ends nor loses a
    // sample.
    void downloadStrayIndexIsPassedOver_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("copy of the first") << 1;
        QTest::newRow("far past the end") << 0x7000;
    }
    void downloadStrayIndexIsPassedOver()
    {
        QFETCH(int, index);
        const int samples = 30;
        connected({ { "stored", samples }, { "spp", 1 } });
        QVERIFY(m_f->fault({ { "stall_ms", 40 } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(waitUntil([&] { return m_f->lastRunValues().size() >= 5; }));
        QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "packet" }, { "value", index } })
                    .value("ok")
                    .toBool());
        QVERIFY(finished.wait(10000) || !finished.isEmpty());
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(samples, 1));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
        QCOMPARE(finished.size(), 1);
    }

    // A lost download packet that comes before the download's end fills its gap: the run is
    // whole and tells no gap. A copy of it after that is read past.
    void downloadLateLostPacketFillsItsGap_data()
    {
        QTest::addColumn<int>("spp");
        QTest::newRow("one sample a packet") << 1;
        QTest::newRow("four samples a packet") << 4;
    }
    void downloadLateLostPacketFillsItsGap()
    {
        QFETCH(int, spp);
        const int samples = 30 * spp;
        const int lost = 5;
        connected({ { "stored", samples }, { "spp", spp } });
        m_f->setupModel()->m_RateCode = 7;
        QVERIFY(m_f->fault({ { "download_drop", QJsonArray { lost } }, { "stall_ms", 40 } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(waitUntil([&] { return m_f->lastRunValues().size() >= (lost + 1) * spp; }));
        for (int copy = 0; copy < 2; ++copy)
            QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "packet" }, { "value", lost } })
                        .value("ok")
                        .toBool());
        QVERIFY(finished.wait(10000) || !finished.isEmpty());
        QVERIFY(!m_f->manager()->m_bDownloadMode);
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(samples, spp));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
        QCOMPARE(finished.size(), 1);
    }

    // A download packet whose index is damaged to another place inside the stored run is held
    // until the next packet says it is wrong: every other packet keeps its place, and only the
    // damaged one's samples are a gap.
    void downloadDamagedIndexIsHeld_data()
    {
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("index");
        QTest::newRow("a later packet's index") << 1 << 20;
        QTest::newRow("the next but one") << 1 << 8;
        QTest::newRow("the last packet's index") << 1 << 30;
        QTest::newRow("four samples a packet") << 4 << 20;
    }
    void downloadDamagedIndexIsHeld()
    {
        QFETCH(int, spp);
        QFETCH(int, index);
        const int samples = 30 * spp;
        const int damaged = 6;
        connected({ { "stored", samples }, { "spp", spp } });
        m_f->setupModel()->m_RateCode = 7;
        QVERIFY(m_f->fault(
            { { "download_bad_index", QJsonObject { { "after", damaged - 1 }, { "index", index } } } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(10000) || !finished.isEmpty());
        compareRunWithGaps(samples, spp, { damaged });
        QCOMPARE(finished.size(), 1);
    }

    // A download of which one packet comes, numbered 2: the short last packet of a run whose
    // first packet was lost, or a whole one of a download cut short. Its samples would go at
    // other places in each, so none is stored, and the end says why.
    void downloadOfOneLatePacketIsTold_data()
    {
        QTest::addColumn<int>("samples");
        QTest::newRow("a short last packet") << 6;
        QTest::newRow("a whole last packet") << 8;
    }
    void downloadOfOneLatePacketIsTold()
    {
        QFETCH(int, samples);
        connected({ { "stored", samples }, { "spp", 4 } });
        QVERIFY(m_f->fault({ { "download_drop", QJsonArray { 1 } } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        QSignalSpy told(m_f->hub(), &CSorvantaSignals::GuiModallessMsg);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(15000) || !finished.isEmpty());
        for (double value : m_f->lastRunValues())
            QVERIFY(std::isnan(value));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(1).toString(),
            QStringLiteral("The logger announced %1 samples for this run, but the first packets of the download did "
                           "not come and what came does not say where its samples belong, so the download ended "
                           "without them.")
                .arg(samples));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_f->manager()->m_bDownloadMode);
    }

    // A download reply whose sample count is damaged to millions, and the logger then sends its
    // three samples: the download ends soon after they stop, with what came and no gap for the
    // count, and says why it ended there.
    void downloadImpossibleCountEndsPromptly()
    {
        connected({ { "stored", 3 }, { "spp", 1 } });
        QVERIFY(m_f->fault({ { "download_count", 20000000 } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        QSignalSpy told(m_f->hub(), &CSorvantaSignals::GuiModallessMsg);
        QElapsedTimer clock;
        clock.start();
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(15000) || !finished.isEmpty());
        // The monitor ends a download after two to four seconds without packets.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(3, 1));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(1).toString(),
            QStringLiteral(
                "The logger announced 20000000 samples for this run, but nothing came after sample 3. The "
                "download ended there; the samples that came are kept."));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_f->manager()->m_bDownloadMode);
    }

    // A download reply's sample count is an unsigned 32-bit number: a count of 2^31 or more
    // that the logger's 50 samples cannot explain is handled as a smaller one, the samples
    // kept and the end told, never dropped without a word.
    void downloadCountAbove31Bits_data()
    {
        QTest::addColumn<qint64>("claimed");
        QTest::newRow("2,000,000,000") << qint64(2000000000);
        QTest::newRow("2^31") << qint64(2147483648LL);
        QTest::newRow("4,294,967,040") << qint64(4294967040LL);
    }
    void downloadCountAbove31Bits()
    {
        QFETCH(qint64, claimed);
        connected({ { "stored", 50 }, { "spp", 1 } });
        QVERIFY(m_f->fault({ { "download_count", claimed } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        QSignalSpy told(m_f->hub(), &CSorvantaSignals::GuiModallessMsg);
        const int runs = m_f->runCount();
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(15000) || !finished.isEmpty());
        QCOMPARE(m_f->runCount(), runs + 1);
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(50, 1));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(1).toString(),
            QStringLiteral("The logger announced %1 samples for this run, but nothing came after sample 50. The "
                           "download ended there; the samples that came are kept.")
                .arg(claimed));
        QCOMPARE(finished.size(), 1);
    }

    void stalledDownloadEndsOnce()
    {
        connected({ { "stored", 30 }, { "spp", 10 } });
        // Packets come slower than the monitor allows: it ends the download with what came.
        QVERIFY(m_f->fault({ { "stall_ms", 4500 } }));
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(finished.wait(15000) || !finished.isEmpty());
        QTest::qWait(6000);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_f->manager()->m_bDownloadMode);
    }

    void runEndedInLoggerDownloads()
    {
        connected({ { "stored", 10 }, { "spp", 10 } });
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        QSignalSpy finished(m_f->hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        // Both clocks are the monotonic one: the download request comes 3000 ms after the report.
        QElapsedTimer clock;
        clock.start();
        const qint64 reported = clock.msecsSinceReference();
        QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "run_ended" } }).value("ok").toBool());
        QVERIFY(ended.wait(10000) || !ended.isEmpty());
        QVERIFY(m_f->waitFrames(0x12, 1, 10000));
        QVERIFY(m_f->frames(0x12).first().t - reported >= 3000);
        QVERIFY(finished.wait(10000) || !finished.isEmpty());
        COMPARE_READINGS(m_f->lastRunValues(), expectedValues(10, 10));
    }

    // ---- faults of the link

    void hangupMidRunKeepsData()
    {
        connected();
        prepareRun(400);
        QVERIFY(m_f->fault({ { "stall_ms", 30 } }));
        m_f->controller()->UserStartedRun();
        QVERIFY(waitUntil([&] { return m_f->lastRunValues().size() >= 5; }));
        QVERIFY(m_f->sim({ { "cmd", "hangup" } }).value("ok").toBool());
        CDravionManager *m = m_f->manager();
        // The failed read stops the receive loop rather than spinning on it.
        QVERIFY(waitUntil([&] { return !m->m_RxWorker.IsWorking(); }, 20000));
        const int kept = m_f->lastRunValues().size();
        m->CloseLogger(true);
        QVERIFY(!m->IsComInitilazied() && !m->IsConnected());
        QCOMPARE(m_f->lastRunValues().size(), kept);

        // A logger plugged in again is found by a new search.
        // Plug detection closes the link on the unplug: let that happen before the new search.
        QSignalSpy unplugged(m_f->hub(), &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(m_f->sim({ { "cmd", "unplug" } }).value("ok").toBool());
        QVERIFY(unplugged.wait(30000) || !unplugged.isEmpty());
        QVERIFY(m_f->sim({ { "cmd", "plug" }, { "name", "ttyACM1" }, { "kind", "usb" } }).value("ok").toBool());
        QSignalSpy connected(m_f->hub(), &CSorvantaSignals::LoggerConnected);
        m_f->controller()->StartLoggersDetection();
        QVERIFY(connected.wait(60000) || !connected.isEmpty());
        QVERIFY(m->IsConnected());
        QCOMPARE(m->m_portName, QStringLiteral("ttyACM1"));
    }

    // Plug detection and the Dravion handler both see an unplug: the run ends once.
    void unplugMidRunEndsTheRunOnce()
    {
        connected();
        prepareRun(400);
        QVERIFY(m_f->fault({ { "stall_ms", 30 } }));
        m_f->controller()->UserStartedRun();
        QVERIFY(waitUntil([&] { return m_f->lastRunValues().size() >= 5; }));
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        QSignalSpy unplugged(m_f->hub(), &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(m_f->sim({ { "cmd", "unplug" } }).value("ok").toBool());
        QVERIFY(unplugged.wait(30000) || !unplugged.isEmpty());
        QTest::qWait(500);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!m_f->manager()->IsRunning());
    }

    void shutdownReportsRemoval()
    {
        connected();
        QSignalSpy removed(m_f->manager(), &CDravionManager::deviceRemoved);
        QSignalSpy shutDown(m_f->hub(), &CSorvantaSignals::LoggerShutDown);
        QSignalSpy disconnected(m_f->hub(), &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "shutdown" } }).value("ok").toBool());
        QVERIFY(shutDown.wait(10000) || !shutDown.isEmpty());
        QCOMPARE(removed.size(), 1);
        const QextPortInfo port = removed.first().at(0).value<QextPortInfo>();
        QCOMPARE(port.vendorID, 0x0483);
        QCOMPARE(port.productID, 0x5740);
        QVERIFY(port.portName.isEmpty() && port.friendName.isEmpty());
        QCOMPARE(m_f->windows().count(QStringLiteral("stopTimers(true)")), 1);
        // Plug detection handles the report as an unplug: the link is closed.
        QVERIFY(disconnected.wait(10000) || !disconnected.isEmpty());
        QVERIFY(waitUntil([&] { return !m_f->manager()->IsComInitilazied(); }));
    }

    // ---- boot loader

    void firmwareTransfer()
    {
        connected();
        QTemporaryFile image;
        QVERIFY(image.open());
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes.append(char((i * 7) & 0xFF));
        image.write(bytes);
        image.close();
        CLogicManager *lm = m_f->controller();
        lm->m_FirmwareFile.setFileName(image.fileName());
        QVERIFY(lm->m_FirmwareFile.open(QIODevice::ReadOnly));

        QSignalSpy entered(m_f->hub(), &CSorvantaSignals::LoggerEnteredBootLoaderMode);
        QSignalSpy ticks(m_f->hub(), &CSorvantaSignals::LoggerBootLoaderProgUpdate);
        QSignalSpy done(m_f->hub(), &CSorvantaSignals::LoggerBootLoaderFinished);
        CDravionManager *m = m_f->manager();
        m->ExecuteDravionCmd(LoggerCmd::UploadFirmware);
        QVERIFY(entered.wait(10000) || !entered.isEmpty());
        QVERIFY(m->IsFirmwareBusy());
        // What the plug detection does when the logger shows up in its boot loader.
        m->EnterBootloaderInfoModeReq();
        QVERIFY(done.wait(15000) || !done.isEmpty());
        QCOMPARE(done.first().at(0).toInt(), 1);
        QVector<int> values;
        for (const QList<QVariant> &tick : qAsConst(ticks))
            values << tick.at(0).toInt();
        QCOMPARE(values, (QVector<int>{ 4, 26, 30, 50 }));
        QVERIFY(!m->IsComInitilazied() && !m->IsFirmwareBusy());
        QVERIFY(m->m_bBootloaderDone && m->m_bBootloaderTransfer);
        const QJsonObject state = m_f->sim({ { "cmd", "dravion_state" } });
        QCOMPARE(state.value("image_size").toInt(), 3000);
        QCOMPARE(state.value("packets").toInt(), 3);
        QCOMPARE(state.value("boot_result").toInt(), 1);
    }

    void dfuMode()
    {
        connected();
        QSignalSpy dfu(m_f->hub(), &CSorvantaSignals::EnteredDFUMode);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::EnterDfu);
        QVERIFY(dfu.wait(10000) || !dfu.isEmpty());
        QTest::qWait(600);
        QCOMPARE(m_f->frames(0xF5).size(), 1);
    }

    // ---- embedded calibration

    void embeddedCalibration_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("item");
        QTest::newRow("gain and offset") << 0 << QStringLiteral("01009985");
        QTest::newRow("reset") << 1 << QStringLiteral("01008000");
        QTest::newRow("offset only") << 2 << QStringLiteral("0100c12c");
    }
    void embeddedCalibration()
    {
        QFETCH(int, operation);
        QFETCH(QString, item);
        connected();
        // The controller's search made the manager the active logger.
        QCOMPARE(m_f->controller()->m_pActiveLogger.load(), static_cast<ILogger *>(m_f->manager()));
        // The calibration table reaches the logger through the controller's calibration host.
        ICalibrationHost *calibration = &m_f->controller()->m_CalibrationHost;
        if (operation == 0)
            calibration->setEmbeddedSensorCalibration(1, 1.25, -5.7);
        else if (operation == 1)
            calibration->resetEmbeddedSensorCalibration(1);
        else
            calibration->setEmbeddedSensorCalibrationOffset(1, -300.7);
        QVERIFY(m_f->waitFrames(0x40, 1));
        QVERIFY(waitUntil([&] {
            return m_f->sim({ { "cmd", "dravion_state" } }).value("calibration").toArray().size() == 1;
        }));
        QCOMPARE(m_f->sim({ { "cmd", "dravion_state" } }).value("calibration").toArray().first().toString(), item);
        // The items sent are the model's too.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->setupModel()->m_CalibrationItems.size(), 1, 5000);
        QCOMPARE(m_f->setupModel()->m_CalibrationItems.first().sensor, 1);
        QVERIFY(waitUntil([&] { return m_f->manager()->m_nSetupRefreshCountdown.load() == 15; }));
        for (int i = 1; i <= 16; ++i) {
            QVERIFY(m_f->status());
            // The hub's notice comes before the countdown moves: wait for the countdown.
            const int left = i >= 15 ? -1 : 15 - i;
            QVERIFY(waitUntil([&] { return m_f->manager()->m_nSetupRefreshCountdown.load() == left; }, 5000));
            QCOMPARE(m_f->windows().count(QStringLiteral("updateMinimalSetupWindow")), i >= 15 ? 1 : 0);
        }
    }

    // The status reply's embedded gain and offset reach the conversion: the ±30 V sensor
    // (logger id 53) converts with them.
    void embeddedGainAndOffsetConvertRuns()
    {
        const QVector<int> words{ 2048, 2548, 1548, 3000 };
        QJsonArray wordList;
        for (int w : words)
            wordList.append(w);
        // Gain byte 0x99: 1.25; offset byte 0x85: -5.
        connected({ { "sensors",
                        QJsonArray{ QJsonObject{
                            { "port", 1 }, { "id", 53 }, { "gain", 0x99 }, { "offset", 0x85 }, { "width", 2 } } } },
            { "body_words", wordList } });
        const SetupCalibrationEntry entry = m_f->setupModel()->m_CalibrationEntries[0];
        QCOMPARE(entry.m_Port, 1);
        QCOMPARE(entry.m_Gain, 1.25f);
        QCOMPARE(entry.m_Offset, -5.0f);
        m_f->manager()->editSetup([this](DravionSetupState &) {
            CSensorProperties *sensor = m_f->setupModel()->m_SelectedSensors.value(0);
            QVERIFY(sensor && sensor->GetNumMeasurements() == 2);
            sensor->GetMeasurement(0)->m_bActive = true;
            sensor->GetMeasurement(1)->m_bActive = false;
        });
        const int samples = 20;
        const int spp = prepareRun(samples);
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStartedRun();
        QVERIFY(ended.wait(20000) || !ended.isEmpty());
        QVector<double> expected;
        for (int i = 0; i < samples; ++i) {
            const double raw = words.at((i % spp) % words.size());
            expected << (raw - 5.0 - 2047.5) / 0.04704 * 1.25 * 3.0 / 4095.0;
        }
        COMPARE_READINGS(m_f->lastRunValues(), expected);
    }

    // ---- weather station

    void weatherStopStartsSnapshots()
    {
        connected();
        CSettings::m_pSettings->m_applicationMode = 3;
        QSignalSpy snapshotTimer(m_f->hub(), &CSorvantaSignals::StartSnapshotTimer);
        QSignalSpy save(m_f->hub(), &CSorvantaSignals::InvokeSave);
        m_f->manager()->ExecuteDravionCmd(LoggerCmd::Stop);
        QVERIFY(save.wait(10000) || !save.isEmpty());
        QCOMPARE(save.first().at(0).toString(), QStringLiteral("123"));
        QCOMPARE(snapshotTimer.size(), 1);
        QCOMPARE(snapshotTimer.first().at(0).toBool(), true);
        QVERIFY(m_f->manager()->m_bWeatherSnapshot);
    }

    void weatherRunAlreadyRunning()
    {
        QVERIFY(m_f->start({ { "running", true }, { "stored", 0 }, { "empty_download", "00" } }));
        CSettings::m_pSettings->m_applicationMode = 3;
        QVERIFY(m_f->connectLogger());
        QVERIFY(m_f->status());
        // The download the hello asks for finds nothing stored.
        QVERIFY(waitUntil([] { return CSettings::m_pSettings->m_weatherDownloadPhase.load() == 0; }));
        CDravionManagerHost *host = m_f->manager()->managerHost();
        QVERIFY(host->setup().loggerRunning);
        m_f->chooseFirstMeasurements();
        m_f->manager()->editSetup([host](DravionSetupState &) { host->updateActiveSensors(); });
        const int runs = m_f->runCount();
        // Two packets of the weather run going on in the logger.
        for (int index : { 7, 8 }) {
            QByteArray packet = QByteArray::fromHex("3db70709") + QByteArray::fromHex("00");
            packet += char(0);
            packet += char(0);
            packet += char(index);
            packet += QByteArray::fromHex("000100") + char(index);
            QVERIFY(m_f->sim({ { "cmd", "dravion_emit" }, { "event", "raw" }, { "hex", QString::fromLatin1(packet.toHex()) } })
                        .value("ok")
                        .toBool());
        }
        QVERIFY(waitUntil([&] { return m_f->windows().count(QStringLiteral("loggerStartedWeatherRun")) >= 1; }));
        QTest::qWait(300);
        QCOMPARE(m_f->windows().count(QStringLiteral("loggerStartedWeatherRun")), 1);
        QCOMPARE(m_f->runCount(), runs + 1);
    }

    // ---- exit

    void exitEndsEveryWorker()
    {
        connected();
        CDravionManager *m = m_f->manager();
        QElapsedTimer clock;
        clock.start();
        m->Exit();
        QVERIFY(clock.elapsed() < 8000);
        for (CThreadWorker *worker : { &m->m_RxWorker, &m->m_TxWorker, &m->m_ProcessDataWorker, &m->m_DetectionWorker,
                 &m->m_KeepAliveWorker, &m->m_DownloadMonitorWorker })
            QVERIFY2(worker->isFinished() || worker->wait(1000), qPrintable(worker->m_Name));
        QVERIFY(!m->IsComInitilazied());
        QCOMPARE(m_f->frames(0x0B).size(), 1);
    }
};

QUVARIN_TEST_MAIN(TestDravionManager)
#include "tst_dravionmanager.moc"
