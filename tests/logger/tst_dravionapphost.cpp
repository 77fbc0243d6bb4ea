// The Dravion protocol on the application's own log file, settings and signal hub:
// what the parsers and the receive machine leave in the settings and raise on the hub.

#include "testmain.h"

#include "simdravionhost.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"

#include <QSignalSpy>

using namespace simdravion;

// The settings and the hub are never passed to AppHost or Handler, yet the tests see their effects
// there, so both objects must exist before a handler is used. init() creates a fresh pair for each
// test.
class TestDravionAppHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hubSignals();
    void helloWritesSettings();
    void downloadAndRunRecordWeatherMode();
    void debugModeLogs();

private:
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
};

void TestDravionAppHost::init()
{
    m_settings = std::make_unique<CSettings>();
    m_settings->Initialize();
    m_hub = std::make_unique<CSorvantaSignals>();
}

void TestDravionAppHost::cleanup()
{
    // Reverse order of init(), so the settings outlive the hub.
    m_hub.reset();
    m_settings.reset();
}

void TestDravionAppHost::hubSignals()
{
    AppHost host;
    Handler h(&host);
    QSignalSpy battery(m_hub.get(), &CSorvantaSignals::BatteryLevelUpdate);
    QSignalSpy button(m_hub.get(), &CSorvantaSignals::DravButtonPressed);
    QSignalSpy dfu(m_hub.get(), &CSorvantaSignals::EnteredDFUMode);
    QSignalSpy ended(m_hub.get(), &CSorvantaSignals::LoggerExperimentEnd);
    QSignalSpy hidden(m_hub.get(), &CSorvantaSignals::HideModallessMsg);

    // Five frames in one feed, each made of 3db7, a count of the bytes that follow, a type byte
    // and its data. In the first, 02 covers 18 and 42, and 0x42 is the battery level 66. The two
    // 52 frames, with 01 and then 00, must raise a single button signal.
    h.feed(QByteArray::fromHex("3db7021842 3db7025201 3db7025200 3db701f5 3db70116"));
    QCOMPARE(battery.size(), 1);
    QCOMPARE(battery.first().first().toInt(), 66);
    QCOMPARE(button.size(), 1);
    QCOMPARE(dfu.size(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(hidden.size(), 1);
    QVERIFY(host.calls.contains(QStringLiteral("WaitHere(3000)")));
}

void TestDravionAppHost::helloWritesSettings()
{
    AppHost host;
    Handler h(&host);
    QSignalSpy name(m_hub.get(), &CSorvantaSignals::LoggerNameUpdate);
    QSignalSpy message(m_hub.get(), &CSorvantaSignals::GuiModallessMsg);
    // With the type byte 08 this makes 34 bytes, the 0x22 in the frame header; changing the size
    // means changing that count too.
    QByteArray running(33, '\0');
    running[1] = 4;
    running[2] = 50;
    running[5] = 2;
    running[6] = 0;
    running[29] = 1;
    m_settings->m_loggerName = QStringLiteral("Dravion BLE (rfcomm0)");

    // Lab mode: the already-running message, named after the port.
    h.feed(QByteArray::fromHex("3db72208") + running);
    QCOMPARE(message.size(), 1);
    QCOMPARE(message.first().at(0).toString(), QStringLiteral("Quvarin"));
    QCOMPARE(name.last().first().toString(), QStringLiteral("Dravion BLE (rfcomm0)"));
    QCOMPARE(m_settings->m_weatherDownloadPhase.load(), 0);

    // Weather mode: the run found going on becomes weather phase 1 and the running flag.
    m_settings->m_applicationMode = 3;
    h.feed(QByteArray::fromHex("3db72208") + running);
    // Still one: in weather mode the same frame must not show the message again.
    QCOMPARE(message.size(), 1);
    QCOMPARE(m_settings->m_weatherDownloadPhase.load(), 1);
    QVERIFY(m_settings->m_weatherRunning.load());

    // The download request then carries the weather mark and moves the phase on.
    h.DownloadDataReq();
    // Count 02, request 12, then 01 as the weather mark. Sending it also moves the phase from 1 to
    // 2.
    QCOMPARE(h.frames.last().toHex(), QByteArray("bc9e021201"));
    QCOMPARE(m_settings->m_weatherDownloadPhase.load(), 2);
}

void TestDravionAppHost::downloadAndRunRecordWeatherMode()
{
    AppHost host;
    Handler h(&host);
    QSignalSpy changed(m_hub.get(), &CSorvantaSignals::sensorListHasChanged);
    QSignalSpy snapshots(m_hub.get(), &CSorvantaSignals::StartSnapshotTimer);
    host.setup().sensors = { host.sensor(Temperature, 1) };
    host.setup().rateCode = 6;
    host.setup().numberOfSamples = 10;

    m_settings->m_applicationMode = 3;
    // Differs from the rate code 6 in the setup, because in weather mode the run request must take
    // its rate from the settings.
    m_settings->m_weatherRateCode = 7;
    h.RunReq();
    QCOMPARE(m_settings->m_weatherData.load(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(snapshots.first().first().toBool(), false);
    // The weather rate code from the settings: 10 per second.
    QCOMPARE(h.frames.last().mid(4, 4).toHex(), QByteArray("0000000a"));

    m_settings->m_applicationMode = 1;
    // The run above left the weather mark at 1; this frame, received in mode 1, has to clear it.
    h.feed(QByteArray::fromHex("3db71612 6553f100 00000005 00000001 00000064 01 00018000"));
    QCOMPARE(m_settings->m_weatherData.load(), 0);
}

void TestDravionAppHost::debugModeLogs()
{
    AppHost host;
    Handler h(&host);
    m_settings->m_debugMode = true;
    h.StopReq();
    QFile log(configFolder() + QStringLiteral("/log_file.txt"));
    // The file is read right after the request, so the line must already be written out when
    // StopReq returns.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Stop Request"));
}

QUVARIN_TEST_MAIN(TestDravionAppHost)
#include "tst_dravionapphost.moc"
