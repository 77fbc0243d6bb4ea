/*
 * Checks the exact bytes the protocol handler sends and what it makes of reply bodies, with no
 * port and no worker threads. Requests are called directly and read back from the capturing
 * handler's sent list; replies are built here byte by byte and passed straight to HandShakeRes or
 * StatusRes. What a reply changes shows up in the host's setup, in the handler's own fields and in
 * signals on the hub. Each test function makes its own Host and handler, so gain, rate row and
 * gate count start afresh; only the hub is shared.
 */
#include "testmain.h"

#include "adaptersimhost.h"
#include "app/sorvantasignals.h"
#include "logger/rivivirprotocolhandler.h"

#include <QSignalSpy>

using Capture = adaptersim::Handler;
using adaptersim::Host;

namespace {

// Adjacent string literals join before the call, so the expected frames below can be split at
// their field borders.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// Body of an identification reply, without its header. A version is two bytes, whole part and
// hundredths: 2 and 57 read as 2.57, 1 and 9 as 1.09. The two reference readings are big-endian,
// so full = 3000 goes out as 0B B8 in bytes 8 and 9.
QByteArray identBody(int v1, int v1m, int v2, int v2m, int full, int mid)
{
    QByteArray b(28, '\0');
    b[0] = char(v1);
    b[1] = char(v1m);
    b[2] = char(v2);
    b[3] = char(v2m);
    b[8] = char((full >> 8) & 0xFF);
    b[9] = char(full & 0xFF);
    b[10] = char((mid >> 8) & 0xFF);
    b[11] = char(mid & 0xFF);
    return b;
}

// Contents of a status reply. The default timer values FF, F5 and 4 are those a setup frame sends
// for setup rate 6; timing holds code, gate count, width and distance in that order.
struct Status {
    int flags = 1;
    QVector<int> ids;
    int prescale = 0xFF, reload = 0xF5, ticks = 4;
    int samples = 0;
    QVector<int> zeros;
    QVector<int> timing{0, 1, 0, 0};
    int triggerLevel = 0;
    int trigger = 0;

    // The block after the zero readings has no fixed place: it starts at 28 + 2 * listed. With two
    // sensors listed that is byte 32, the trigger level then sits in 36 and 37 and the trigger
    // byte in 38. zeros must not hold more entries than listed, or the timing bytes written
    // afterwards overwrite the extra ones.
    QByteArray body(int listed) const
    {
        QByteArray b(61, '\0');
        b[0] = char(flags);
        for (int i = 0; i < 8; ++i) {
            // A free slot holds 0FFF, which the handler reads as the end of the sensor list.
            const int w = i < ids.size() ? ids[i] : 0x0FFF;
            b[1 + 2 * i] = char(w >> 8);
            b[2 + 2 * i] = char(w & 0xFF);
        }
        b[17] = char(prescale);
        b[18] = char(reload);
        b[19] = char(ticks >> 8);
        b[20] = char(ticks & 0xFF);
        b[22] = char(samples >> 8);
        b[23] = char(samples & 0xFF);
        for (int j = 0; j < zeros.size(); ++j) {
            b[28 + 2 * j] = char(zeros[j] >> 8);
            b[29 + 2 * j] = char(zeros[j] & 0xFF);
        }
        const int p = 28 + 2 * listed;
        for (int i = 0; i < 4; ++i)
            b[p + i] = char(timing[i]);
        b[p + 4] = char(triggerLevel >> 8);
        b[p + 5] = char(triggerLevel & 0xFF);
        b[p + 6] = char(trigger);
        return b;
    }
};

// Points into the array without copying it. A temporary body passed this way lives until the end
// of the calling statement, so it covers the handler's call and no more.
const uchar *u(const QByteArray &b) { return reinterpret_cast<const uchar *>(b.constData()); }

} // namespace

// The hub is a member, so it exists before any handler is made and after it is gone. A spy has to
// be attached before the reply is passed in, because it records only later signals.
class TestRivIvirProtocol : public QObject
{
    Q_OBJECT

    CSorvantaSignals m_hub;

private slots:
    // A request is BC 9E, the opcode and, for some, one argument byte. The number in each row
    // selects the call in the switch below, so the two must be kept in step.
    void fixedRequests_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("run") << 0 << hex("bc9e01");
        QTest::newRow("stop") << 1 << hex("bc9e02");
        QTest::newRow("snapshot") << 2 << hex("bc9e03");
        QTest::newRow("status") << 3 << hex("bc9e04");
        QTest::newRow("identify") << 4 << hex("bc9e08");
        QTest::newRow("auto-detect on") << 5 << hex("bc9e0a01");
        QTest::newRow("auto-detect off") << 6 << hex("bc9e0a00");
        QTest::newRow("goodbye") << 7 << hex("bc9e0b");
        // The argument is the gate count, which is 1 until a second setup frame has set it.
        QTest::newRow("timing run, no gate count yet") << 8 << hex("bc9e0c01");
        QTest::newRow("boot loader") << 9 << hex("bc9ef0");
    }
    void fixedRequests()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, bytes);
        Host host;
        Capture p(&host);
        switch (which) {
        case 0: p.RunReq(); break;
        case 1: p.StopReq(1); break;
        case 2: p.SnapshotReq(); break;
        case 3: p.StatusReq(); break;
        case 4: p.DetectStringReq(); break;
        case 5: p.AutoDetectReq(true); break;
        case 6: p.AutoDetectReq(false); break;
        case 7: p.GoodbyeReq(); break;
        case 8: p.TimingRunReq(); break;
        case 9: p.RunBootLoaderReq(); break;
        }
        QCOMPARE(p.sent, QList<QByteArray>{bytes});
    }

    // The frame is 31 bytes: a four-byte head, eight sensor words, the five bytes of the rate row
    // (prescale, reload, two of ticks, sample sets per packet), the sample count, the adapter's
    // rate code and three zeros. A sensor word carries the id in its low 12 bits: 30D2 is 0x3000
    // with id 210.
    void setup1Frame_data()
    {
        QTest::addColumn<QVector<int>>("sensors");
        QTest::addColumn<int>("inactive"); // position with no active measurement, -1 none
        QTest::addColumn<int>("triggerType");
        QTest::addColumn<int>("triggerPosition");
        QTest::addColumn<int>("timingMode");
        QTest::addColumn<int>("uiRate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QByteArray>("frame");
        // Two sensors, the first 0x1000 with ids 86-181: 0x1085; rate 6 (adapter 4) uses row 14.
        QTest::newRow("two sensors") << QVector<int>{1, 3} << -1 << 0 << 0 << 0 << 6 << 100
                                     << hex("bc9e0601" "1085" "30d2" "0fff0fff0fff0fff0fff0fff" "fff5000400" "0064" "04" "000000");
        // Relay on trigger position 1 turns channel 5 into 5FFF although nothing is there.
        QTest::newRow("relay slot") << QVector<int>{1, 3} << -1 << 4 << 1 << 0 << 6 << 100
                                    << hex("bc9e0601" "1085" "30d2" "0fff0fff0fff" "5fff" "0fff0fff" "fff5000400" "0064" "04" "000000");
        // In timing mode both occupied slots carry 209B in place of the sensors' own words, while
        // free slots stay 0FFF.
        QTest::newRow("timing mode") << QVector<int>{1, 3} << -1 << 0 << 0 << 1 << 6 << 100
                                     << hex("bc9e0601" "209b" "209b" "0fff0fff0fff0fff0fff0fff" "fff5000400" "0064" "04" "000000");
        // Catalogue index 0 and a sensor with no active measurement both send 0FFF; only the
        // first still counts as a channel.
        QTest::newRow("index 0 and inactive") << QVector<int>{0, 1, 3} << 2 << 0 << 0 << 0 << 15 << 10
                                              << hex("bc9e0601" "0fff" "1085" "0fff" "0fff0fff0fff0fff0fff" "0117000107" "000a" "0a" "000000");
        // Fastest rate with one channel: row 0 and its 13 sets per packet.
        QTest::newRow("fastest, one channel") << QVector<int>{1} << -1 << 0 << 0 << 0 << 15 << 10
                                              << hex("bc9e0601" "1085" "0fff0fff0fff0fff0fff0fff0fff" "010b00010d" "000a" "0a" "000000");
        // Event trigger sends adapter rate 12 whatever the setup's rate.
        QTest::newRow("event trigger") << QVector<int>{1} << -1 << 3 << 0 << 0 << 6 << 0
                                       << hex("bc9e0601" "1085" "0fff0fff0fff0fff0fff0fff0fff" "fff5096000" "0000" "0c" "000000");
        // The count has 16 bits. 70000 is held at FFFF; cut to its low bits it would ask for 4464
        // samples.
        QTest::newRow("sample clamp") << QVector<int>{1} << -1 << 0 << 0 << 0 << 6 << 70000
                                      << hex("bc9e0601" "1085" "0fff0fff0fff0fff0fff0fff0fff" "fff5000400" "ffff" "04" "000000");
    }
    void setup1Frame()
    {
        QFETCH(QVector<int>, sensors);
        QFETCH(int, inactive);
        QFETCH(int, triggerType);
        QFETCH(int, triggerPosition);
        QFETCH(int, timingMode);
        QFETCH(int, uiRate);
        QFETCH(int, samples);
        QFETCH(QByteArray, frame);
        Host host;
        Capture p(&host);
        host.selectSensors(sensors);
        if (inactive >= 0)
            host.setActive(inactive, false);
        host.setup().m_bAutoDetect = true;
        host.setup().m_RateCode = uiRate;
        host.setup().m_NumberOfSamples = samples;
        host.setup().m_TriggerType = triggerType;
        host.setup().m_TriggerChannel = triggerPosition;
        CommandParametersStruct cmd = host.commandOf(22);
        cmd.m_TimingMode = uchar(timingMode);
        // The command carries the adapter's rate code, not the setup's: 6 becomes 4 and 15 becomes
        // 10, as seen in byte 27 of the frame.
        cmd.m_LoggerRateCode = int16_t(p.GetLoggerRateCode(uiRate, 0));
        p.Setup1Req(cmd);
        QCOMPARE(p.sent.size(), 1);
        QCOMPARE(p.sent[0].toHex(), frame.toHex());
        QCOMPARE(p.sent[0].size(), 31);
        // The chosen row became the current row.
        QCOMPARE(int(p.currentRateInfo().TimerReload), int(uchar(frame[21])));
    }

    // After the opcode come timing code, gate count, flag width, gate distance, two bytes of
    // trigger level and the trigger byte. The timing code is ten times the method plus the
    // measurement: method 1 with measurement 2 gives 12, sent as 0C. The trigger byte holds the
    // kind in its high half and the adapter channel in its low half, so 13 is kind 1 on channel 3.
    void setup2Frame_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("triggerType");
        QTest::addColumn<int>("triggerPosition");
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("method 1 measurement 1: two gates") << 1 << 1 << 0 << 0 << 0 << hex("bc9e070b020a1e000000");
        QTest::newRow("method 1 measurement 2: one gate") << 1 << 2 << 0 << 0 << 0 << hex("bc9e070c010a1e000000");
        QTest::newRow("method 1 measurement 0: two gates") << 1 << 0 << 0 << 0 << 0 << hex("bc9e070a020a1e000000");
        QTest::newRow("method 2 measurement 1: two gates") << 2 << 1 << 0 << 0 << 0 << hex("bc9e0715020a1e000000");
        // Not every pair has a code: this one sends 0 and one gate, not 22.
        QTest::newRow("method 2 measurement 2: none") << 2 << 2 << 0 << 0 << 0 << hex("bc9e0700010a1e000000");
        QTest::newRow("defaults -1: none") << -1 << -1 << 0 << 0 << 0 << hex("bc9e0700010a1e000000");
        // Trigger above level 0x0234 on position 1, whose sensor sits on adapter channel 3.
        QTest::newRow("trigger byte and level") << 0 << 0 << 1 << 1 << 0x234 << hex("bc9e0700010a1e023413");
        // A level trigger without a level list sends its raw level (0x345).
        QTest::newRow("below level, index -1") << 0 << 0 << 2 << 1 << -1 << hex("bc9e0700010a1e034523");
    }
    void setup2Frame()
    {
        QFETCH(int, method);
        QFETCH(int, measurement);
        QFETCH(int, triggerType);
        QFETCH(int, triggerPosition);
        QFETCH(int, level);
        QFETCH(QByteArray, frame);
        Host host;
        Capture p(&host);
        host.selectSensors({1, 1});
        // Position 1 is moved to channel 3 so that the trigger byte shows which of the two was
        // used.
        host.setup().m_SelectedSensors[1]->m_Channel = 3;
        host.setup().m_PhotogateMethod = method;
        host.setup().m_PhotogateMeasurement = measurement;
        // Both lengths are cut to whole numbers: 10.7 is sent as 0A and 30.2 as 1E.
        host.setup().m_FlagWidth = 10.7;
        host.setup().m_GateDistance = 30.2;
        host.setup().m_TriggerType = triggerType;
        host.setup().m_TriggerChannel = triggerPosition;
        host.setup().m_TriggerMeasurement = level;
        host.setup().m_TriggerRawLevel = 0x345;
        p.Setup2Req(host.commandOf(23));
        QCOMPARE(p.sent.value(0).toHex(), frame.toHex());
        // The gate count then tells the timing run how many gates to use.
        p.sent.clear();
        p.TimingRunReq();
        QCOMPARE(p.sent.value(0).toHex(), (hex("bc9e0c") + char(uchar(frame[4]))).toHex());
    }

    // The mask is 0x10 shifted left by the channel, so channel 2 gives 0x40.
    void relayMasks_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("mask");
        QTest::newRow("0") << 0 << 0x10;
        QTest::newRow("1") << 1 << 0x20;
        QTest::newRow("2") << 2 << 0x40;
        QTest::newRow("3") << 3 << 0x80;
    }
    void relayMasks()
    {
        QFETCH(int, channel);
        QFETCH(int, mask);
        Host host;
        Capture p(&host);
        host.selectSensors({1});
        // The trigger position stays 0 in every row; only the channel of the sensor there changes,
        // and the mask has to follow it.
        host.setup().m_SelectedSensors[0]->m_Channel = channel;
        host.setup().m_TriggerChannel = 0;
        p.TurnOnControlRelayReq();
        p.TurnOffControlRelayReq();
        QCOMPARE(p.sent, (QList<QByteArray>{hex("bc9e0f") + char(mask), hex("bc9e10") + char(mask)}));
    }

    void identification_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("toast");
        QTest::newRow("lab") << 1 << QString();
        QTest::newRow("workbooks") << 2 << QStringLiteral("VESKLink cannot be used in Workbooks, switching to Lab Experiments");
        QTest::newRow("weather") << 3 << QStringLiteral("VESKLink cannot be used in Weather Station, switching to Lab Experiments");
    }
    void identification()
    {
        QFETCH(int, mode);
        QFETCH(QString, toast);
        Host host;
        host.mode = mode;
        Capture p(&host);
        QSignalSpy name(&m_hub, &CSorvantaSignals::LoggerNameUpdate);
        QSignalSpy connected(&m_hub, &CSorvantaSignals::LoggerConnected);
        QSignalSpy standard(&m_hub, &CSorvantaSignals::StartStandardMode);
        // These three start out different from what identification must leave behind, so that the
        // resets checked below can be seen.
        host.setup().m_TriggerType = 2;
        host.setup().m_bLoggerRunning = true;
        p.m_FirstStatus = false;
        const QByteArray body = identBody(2, 57, 1, 9, 3000, 1000);
        p.HandShakeRes(u(body));
        QCOMPARE(p.m_Version1.load(), 2.57);
        QCOMPARE(p.m_Version2.load(), 1.09);
        // F = 3000, M = 1000: the readings 1000 and 3000 become 2047 and 4095.
        QCOMPARE(p.adcGain(), 1.024);
        // The gain is 2048 / (3000 - 1000) = 1.024, and the offset is 2047 - 1000 * 1.024 = 1023.
        QCOMPARE(p.adcOffset(), 1023.0);
        QCOMPARE(1000 * p.adcGain() + p.adcOffset(), 2047.0);
        QCOMPARE(3000 * p.adcGain() + p.adcOffset(), 4095.0);
        QCOMPARE(host.setup().m_TriggerType, 0);
        // With -1 the rate and the sample count are left open for the first status to fill.
        QCOMPARE(host.setup().m_RateCode, -1);
        QCOMPARE(host.setup().m_NumberOfSamples, -1);
        QVERIFY(!host.setup().m_bLoggerRunning);
        QCOMPARE(p.m_RunStartMarker.load(), -1);
        QVERIFY(p.m_FirstStatus);
        QCOMPARE(host.lastPort, QStringLiteral("VESKLink"));
        QCOMPARE(name.value(0).value(0).toString(), QStringLiteral("VESKLink"));
        QCOMPARE(connected.value(0).value(0).toString(), QStringLiteral("VESKLink"));
        QCOMPARE(standard.size(), toast.isEmpty() ? 0 : 1);
        QCOMPARE(host.called(QStringLiteral("toast 10000 ") + toast), !toast.isEmpty());
    }

    // Equal references would divide by zero: the readings stay raw and the adapter connects.
    void identificationWithEqualReferences()
    {
        Host host;
        Capture p(&host);
        QSignalSpy connected(&m_hub, &CSorvantaSignals::LoggerConnected);
        const QByteArray body = identBody(1, 0, 1, 0, 2000, 2000);
        p.HandShakeRes(u(body));
        // A handler that has not been identified yet converts the same way, which zeroReadingRule
        // relies on.
        QCOMPARE(p.adcGain(), 1.0);
        QCOMPARE(p.adcOffset(), 0.0);
        QVERIFY(host.called(QStringLiteral("log VESKLink: equal reference")));
        QCOMPARE(connected.size(), 1);
    }

    // A first status with flags 0 only switches the setup to auto-detection and announces that
    // once. Its sensors and its 500 samples are not taken over, and m_FirstStatus stays set, so
    // the next status is still treated as the first.
    void firstStatusWithoutAutoDetect()
    {
        Host host;
        Capture p(&host);
        QSignalSpy changed(&m_hub, &CSorvantaSignals::UserDetectionModeChanged);
        host.selectSensors({1});
        Status s;
        s.flags = 0;
        s.ids = {133, 210};
        s.samples = 500;
        p.StatusRes(u(s.body(1)));
        QVERIFY(host.setup().m_bAutoDetect);
        QCOMPARE(changed.size(), 1);
        QVERIFY(host.setup().m_IncomingSensors.isEmpty());
        QCOMPARE(host.setup().m_NumberOfSamples, 0);
        QVERIFY(p.m_FirstStatus);
    }

    // Only the low 12 bits of a word are the id, so 0x3000 | 210 is found as 210, record 3. An id
    // without a record is kept with index 0 and ends the list, so the 133 after 900 is not read.
    void statusSensorList_data()
    {
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<QVector<int>>("indices");
        QTest::addColumn<QVector<int>>("sensorIds");
        QTest::newRow("two known") << QVector<int>{133, 0x3000 | 210} << QVector<int>{1, 3} << QVector<int>{133, 210};
        QTest::newRow("end of list first") << QVector<int>{0x0FFF} << QVector<int>{} << QVector<int>{};
        // 0FF1 ends the list just as 0FFF does, and the 210 behind it is ignored.
        QTest::newRow("end after one") << QVector<int>{133, 0x0FF1, 210} << QVector<int>{1} << QVector<int>{133};
        QTest::newRow("unknown ends after itself") << QVector<int>{900, 133} << QVector<int>{0} << QVector<int>{900};
        QTest::newRow("151-179 read as record 2") << QVector<int>{151, 179, 180} << QVector<int>{2, 2, 1}
                                                  << QVector<int>{50, 50, 180};
        // The body has room for eight words, so this list is full and has no end mark.
        QTest::newRow("eight at most") << QVector<int>(9, 133) << QVector<int>(8, 1) << QVector<int>(8, 133);
    }
    void statusSensorList()
    {
        QFETCH(QVector<int>, ids);
        QFETCH(QVector<int>, indices);
        QFETCH(QVector<int>, sensorIds);
        Host host;
        Capture p(&host);
        p.m_FirstStatus = false;
        Status s;
        s.ids = ids;
        p.StatusRes(u(s.body(0)));
        const CSetupInfo::SensorList &list = host.setup().m_IncomingSensors;
        QCOMPARE(list.size(), indices.size());
        QCOMPARE(host.setup().m_LoggerSensorCount, indices.size());
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i]->m_Channel, i);
            QCOMPARE(list[i]->m_SensorIndex, indices[i]);
            QCOMPARE(list[i]->m_SensorID, sensorIds[i]);
            QCOMPARE(list[i]->m_Gain, 1.0f);
        }
        // The selected list was empty: it is replaced when the counts differ.
        QCOMPARE(host.setup().m_SelectedSensors, list);
        QCOMPARE(host.setup().GetActiveSensorsCount(), indices.size());
    }

    void firstStatusFillsTheSetup()
    {
        Host host;
        Capture p(&host);
        QSignalSpy changed(&m_hub, &CSorvantaSignals::UserDetectionModeChanged);
        // Identification has to come first: it sets the gain of 1.024 and the offset of 1023 used
        // on the zero readings, and marks the next status as the first.
        const QByteArray ident = identBody(1, 0, 1, 0, 3000, 1000);
        p.HandShakeRes(u(ident));
        Status s;
        s.ids = {133, 210};
        // The rate row is recognised by these timer values; the body leaves byte 21 at 0, yet the
        // row found has 3 sample sets per packet.
        s.prescale = 0x01;
        s.reload = 0x24;
        s.ticks = 1;
        s.samples = 300;
        // The voltage's zero reading 1000 becomes 2047; the counter has none.
        s.zeros = {1000, 100};
        s.timing = {11, 2, 7, 9};
        s.triggerLevel = 0x1234;
        s.trigger = 0x21; // kind 2 on adapter channel 1
        p.StatusRes(u(s.body(2)));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(host.setup().m_SelectedSensors.size(), 2);
        QCOMPARE(host.setup().m_NumberOfSamples, 300);
        QCOMPARE(host.setup().m_RateCode, 15); // row 2 serves the fastest rate
        QCOMPARE(p.currentRateInfo().PacketSampleSets, uchar(3));
        QCOMPARE(p.zeroConst(0), 2047);
        QCOMPARE(p.zeroConst(1), 0); // the counter record has no zero: its default, 0
        QCOMPARE(int(p.m_TimingCode), 11);
        QCOMPARE(int(p.m_GateCount), 2);
        QCOMPARE(int(p.m_TimingWidth), 7);
        QCOMPARE(int(p.m_TimingDistance), 9);
        QCOMPARE(host.setup().m_TriggerMeasurement, 0x1234);
        QCOMPARE(host.setup().m_TriggerType, 2);
        QCOMPARE(host.setup().m_TriggerChannel, 1);
        QVERIFY(!p.m_FirstStatus);

        // A later status keeps the setup's own rate, samples and trigger.
        host.setup().m_NumberOfSamples = 50;
        host.setup().m_TriggerType = 0;
        s.samples = 999;
        s.trigger = 0x10;
        // Zero readings are taken from later statuses too: 1100 * 1.024 + 1023 = 2149.4.
        s.zeros = {1100, 0};
        p.StatusRes(u(s.body(2)));
        QCOMPARE(host.setup().m_NumberOfSamples, 50);
        QCOMPARE(host.setup().m_TriggerType, 0);
        QCOMPARE(p.zeroConst(0), 2149); // 2149.4 truncated, within 163 of 2047
    }

    // A zero reading is accepted up to 163 away from 2047, on either side and with the limit
    // included; beyond that the zero is 2047 itself.
    void zeroReadingRule_data()
    {
        QTest::addColumn<int>("reading");
        QTest::addColumn<int>("zero");
        QTest::newRow("exactly 163 above") << 2210 << 2210;
        QTest::newRow("164 above") << 2211 << 2047;
        QTest::newRow("163 below") << 1884 << 1884;
        QTest::newRow("164 below") << 1883 << 2047;
    }
    void zeroReadingRule()
    {
        QFETCH(int, reading);
        QFETCH(int, zero);
        Host host;
        Capture p(&host); // gain 1, offset 0: the reading is the value
        p.m_FirstStatus = false;
        // Two sensors are selected and two are reported, so the counts agree and the status does
        // not replace the selected list.
        host.selectSensors({1, 6});
        Status s;
        s.ids = {133, 510};
        // The 7 belongs to a sensor without a zero reading; it would show up in zeroConst(1) if it
        // were used.
        s.zeros = {reading, 7};
        p.StatusRes(u(s.body(2)));
        QCOMPARE(p.zeroConst(0), zero);
        QCOMPARE(p.zeroConst(1), 100); // no zero reading: the default
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here as
// well.
QUVARIN_TEST_MAIN(TestRivIvirProtocol)
#include "tst_rivivirprotocol.moc"
