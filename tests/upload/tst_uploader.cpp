/*
 * Runs the uploader against a scripted platform and checks both ends: the calls the platform
 * recorded and the outcome the uploader tells through UploadEnded. An upload goes through
 * StartExperiment, which yields an identifier, then SendReading messages with rows of values, then
 * StopExperiment. The tests hold, refuse, garble or cut off one of these answers and look at what
 * follows, for stored and live uploads, stops, logouts and quitting. An answer put on hold stays
 * away until the test releases it. Calls to the platform are asynchronous, so results are waited
 * for with the event loop running.
 */
#include "testmain.h"
#include "storedrunupload.h"
#include "uploadfixture.h"

#include <QTcpServer>

#include <atomic>
#include <thread>

using namespace quvarin::test;

namespace {

constexpr int Patience = UploadFixture::Patience;
// How long an upload the platform has already refused, or that never went out, may take to end.
constexpr int EndWait = 10000;

// Argument 2 of SendReading holds one text per series, each with the values of the message's rows
// separated by commas.
QStringList sets(const QJsonObject &reading)
{
    QStringList texts;
    for (const QJsonValue &value : reading.value(QStringLiteral("args")).toArray().at(2).toArray())
        texts.append(value.toString());
    return texts;
}

// The ends told so far: "done", "stopped" or "failed: <cause>".
QStringList ends(const QSignalSpy &told)
{
    QStringList out;
    for (const QList<QVariant> &end : told) {
        // The first argument of UploadEnded is the outcome, the second the cause, which is used
        // for a failure alone.
        switch (end.at(0).value<XMLRPC::UploadOutcome>()) {
        case XMLRPC::UploadDone:
            out << QStringLiteral("done");
            break;
        case XMLRPC::UploadStopped:
            out << QStringLiteral("stopped");
            break;
        case XMLRPC::UploadFailed:
            out << QStringLiteral("failed: ") + end.at(1).toString();
            break;
        }
    }
    return out;
}

int sum(const QList<int> &counts)
{
    int total = 0;
    for (int c : counts)
        total += c;
    return total;
}

} // namespace

class TestUploader : public QObject
{
    Q_OBJECT

private slots:
    void offlineUpload_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("samples");
        QTest::newRow("one series of 1200") << 1 << 1200;
        QTest::newRow("three messages") << 1 << 25000;
        QTest::newRow("more than 16 series") << 20 << 300;
    }
    // Uploads stored series of known values and checks the arguments of the three kinds of call,
    // the rows in each message and the gaps of a series that is shorter than the others.
    void offlineUpload()
    {
        QFETCH(int, series);
        QFETCH(int, samples);
        UploadFixture f;
        QVERIFY(f.platform.listening());
        QVERIFY(f.login());
        QList<int> keys;
        QVariantList codes;
        // Series s has sensor code 10 + s and starts at 100 * s + 0.5, rising by 1 per sample, so
        // series 0 begins 0.5, 1.5 and the series differ in value at the same row.
        for (int s = 0; s < series; ++s) {
            // The second series is shorter: where it has no reading, a gap goes out.
            keys << f.series(10 + s, s == 1 ? samples / 2 : samples, 7, 100.0 * s + 0.5);
            codes << 10 + s;
        }
        f.upload->StartUploadOffLineExp(&keys);
        QVERIFY(f.waitForStops(1));

        const QJsonArray start = f.calls(QStringLiteral("StartExperiment")).value(0).value("args").toArray();
        // Login name, password, rate, sensor codes and start time. Rate 7 goes out as the
        // platform's 5, as the table in codeTables_data() has it.
        QCOMPARE(start.size(), 5);
        QCOMPARE(start.at(0).toString(), QStringLiteral("ann"));
        QCOMPARE(start.at(1).toString(), QStringLiteral("pw"));
        QCOMPARE(start.at(2).toString(), QStringLiteral("5"));
        QCOMPARE(start.at(3).toArray().toVariantList(), codes);
        QVERIFY(start.at(4).toString().startsWith(QStringLiteral("DateTime:")));

        const QList<int> counts = f.readingCounts(QStringLiteral("exp-1"));
        // Counts are rows, not values, so the total is the sample count of the longest series,
        // however many series there are.
        QCOMPARE(sum(counts), samples);
        // A message holds at most MaxRows + 1 rows, and only the last one is allowed to be empty.
        for (int i = 0; i < counts.size(); ++i)
            QVERIFY(counts.at(i) <= CDataQueue::MaxRows + 1 && (counts.at(i) > 0 || i == counts.size() - 1));
        const QList<QJsonObject> readings = f.calls(QStringLiteral("SendReading"));
        const QStringList first = sets(readings.first());
        QCOMPARE(first.size(), series);
        QCOMPARE(first.at(0).section(QLatin1Char(','), 0, 1), QStringLiteral("0.5,1.5"));
        if (series > 1) {
            const QStringList last = sets(readings.last());
            // The second series has half the samples, 150 of 300, so its last rows are gaps. It
            // still needs one value per row, and n values have n - 1 commas between them.
            QCOMPARE(last.at(1).section(QLatin1Char(','), -1), QStringLiteral("nan"));
            QCOMPARE(last.at(1).count(QLatin1Char(',')), counts.last() - 1);
        }
        const QJsonArray stop = f.calls(QStringLiteral("StopExperiment")).value(0).value("args").toArray();
        QCOMPARE(stop.at(0).toString(), QStringLiteral("exp-1"));
        QVERIFY(!f.upload->IsUploading());
    }

    // Rates 13, 14, -1 and 16 have no platform code and give an empty text. The rows expect sensor
    // codes 0, 1, 50 and 54 to 56 unchanged, 72 and 80 raised by 300 to 372 and 380, and the
    // others, such as 60, refused with -1.
    void codeTables_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("platformRate");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("platformSensor");
        QTest::newRow("manual, low id") << 0 << "0" << 0 << 0;
        QTest::newRow("hour, id 50") << 1 << "1" << 50 << 50;
        QTest::newRow("30 min, id 54") << 2 << "B" << 54 << 54;
        QTest::newRow("10 min, id 55") << 3 << "C" << 55 << 55;
        QTest::newRow("minute, id 56") << 4 << "2" << 56 << 56;
        QTest::newRow("10 s, id 72") << 5 << "3" << 72 << 372;
        QTest::newRow("second, id 80") << 6 << "4" << 80 << 380;
        QTest::newRow("10/s") << 7 << "5" << 1 << 1;
        QTest::newRow("25/s") << 8 << "6" << 1 << 1;
        QTest::newRow("50/s") << 9 << "D" << 1 << 1;
        QTest::newRow("100/s") << 10 << "7" << 1 << 1;
        QTest::newRow("500/s") << 11 << "8" << 1 << 1;
        QTest::newRow("1000/s") << 12 << "9" << 1 << 1;
        QTest::newRow("fast") << 15 << "A" << 1 << 1;
        QTest::newRow("rate 13") << 13 << "" << 1 << 1;
        QTest::newRow("rate 14") << 14 << "" << 1 << 1;
        QTest::newRow("rate -1, id 51") << -1 << "" << 51 << -1;
        QTest::newRow("rate 16, id 53") << 16 << "" << 53 << -1;
        QTest::newRow("id 57") << 7 << "5" << 57 << -1;
        QTest::newRow("id 60") << 7 << "5" << 60 << -1;
        QTest::newRow("id 71") << 7 << "5" << 71 << -1;
    }
    void codeTables()
    {
        QFETCH(int, rate);
        QFETCH(QString, platformRate);
        QFETCH(int, sensor);
        QFETCH(int, platformSensor);
        UploadFixture f;
        QSignalSpy messages(&f.hub, &CSorvantaSignals::GuiModallessMsg);
        QCOMPARE(f.upload->FixRateCode(rate), platformRate);
        QCOMPARE(int(f.upload->FixSensorCode(short(sensor))), platformSensor);
        QStringList texts;
        for (const QList<QVariant> &m : qAsConst(messages)) {
            QCOMPARE(m.at(0).toString(), QStringLiteral("Terranode"));
            QVERIFY(!m.at(2).toBool() && !m.at(3).toBool());
            texts << m.at(1).toString();
        }
        // In the order of the calls above: rate 16 with sensor 53 expects the rate's message
        // first, then the sensor's.
        QStringList expected;
        if (platformRate.isEmpty())
            expected << QStringLiteral("Unsupported rate");
        if (platformSensor == -1)
            expected << QStringLiteral("Unsupported sensor");
        QCOMPARE(texts, expected);
    }

    // An upload that cannot go out, or that the platform refuses, is dropped: the next one sends
    // only its own readings under its own identifier.
    void refusedUploadIsDropped_data()
    {
        // The first three rows fail inside the uploader, so method is empty and nothing is
        // scripted; the others are refused by the platform's answer to the named call. The message
        // column is the notice shown to the user, empty where none is expected.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("told");
        QTest::newRow("unsupported rate") << 13 << 5 << "" << "" << 0 << "Unsupported rate"
                                          << "failed: Terranode does not take this sampling rate.";
        QTest::newRow("unsupported sensor") << 7 << 60 << "" << "" << 0 << "Unsupported sensor"
                                            << "failed: Terranode does not take the readings of this sensor.";
        QTest::newRow("derived series") << 7 << -1 << "" << "" << 0 << ""
                                        << "failed: Calculated series cannot be uploaded to Terranode.";
        QTest::newRow("start fault") << 7 << 5 << "StartExperiment" << "fault" << 1 << ""
                                     << "failed: Terranode refused it (fault 1): scripted fault";
        // Refused with the login's code: the login's own answer goes out as well.
        QTest::newRow("start login refused") << 7 << 5 << "StartExperiment" << "fault" << 2 << ""
                                             << "failed: Terranode refused it (fault 2): scripted fault";
        QTest::newRow("reading fault") << 7 << 5 << "SendReading" << "fault" << 8 << ""
                                       << "failed: Terranode refused it (fault 8): scripted fault";
        QTest::newRow("reading result") << 7 << 5 << "SendReading" << "result" << 12 << ""
                                        << "failed: Terranode refused it (result 12).";
    }
    // Has one upload refused, waits until its end is told and the queue is free, then sends a
    // second one and checks that nothing of the first is mixed into it.
    void refusedUploadIsDropped()
    {
        QFETCH(int, rate);
        QFETCH(int, sensor);
        QFETCH(QString, method);
        QFETCH(QString, action);
        QFETCH(int, value);
        QFETCH(QString, message);
        QFETCH(QString, told);
        UploadFixture f;
        QVERIFY(f.login());
        QSignalSpy messages(&f.hub, &CSorvantaSignals::GuiModallessMsg);
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        if (!method.isEmpty())
            f.script(method, action, value);
        // Many readings: a refused first message leaves more to send.
        QList<int> refused { f.series(sensor, 30000, rate, 1000.0) };
        f.upload->StartUploadOffLineExp(&refused);
        // StartExperiment calls made by the refused upload: none when the uploader turned it down
        // itself, one when the platform did, even if that one call was the refused one.
        const int startsBefore = method.isEmpty() ? 0 : 1;
        if (method.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(messages.size(), message.isEmpty() ? 0 : 1, Patience);
        else
            QTRY_COMPARE_WITH_TIMEOUT(f.count(method), 1, Patience);
        // The refusal is known by now or within the platform's answer: its end is told in
        // seconds, and an upload left hanging fails here rather than at the test's time limit.
        QTRY_COMPARE_WITH_TIMEOUT(ends(ended), QStringList { told }, EndWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.upload->IsUploading() && !f.upload->m_queue.IsUploadInProgress(), EndWait);
        QVERIFY(!f.upload->HasUploads());

        QVERIFY(f.login(QStringLiteral("bob")));
        QList<int> good { f.series(7, 40, 7, 0.0) };
        f.upload->StartUploadOffLineExp(&good);
        QVERIFY(f.waitForStops(1));
        if (!message.isEmpty())
            QCOMPARE(messages.first().at(1).toString(), message);
        QCOMPARE(f.count(QStringLiteral("StartExperiment")), startsBefore + 1);
        // The platform numbers the experiments it started.
        const QString id = method == QLatin1String("SendReading") ? QStringLiteral("exp-2") : QStringLiteral("exp-1");
        // All 40 rows, in one message under the second upload's identifier. After a refused
        // reading exp-1 is already taken, so that is exp-2; after a refused start no number was
        // used up.
        QCOMPARE(f.readingCounts(id), QList<int> { 40 });
        const QList<QJsonObject> readings = f.calls(QStringLiteral("SendReading"));
        // The refused series starts at 1000 and this one at 0, so a first value of 0 shows that no
        // leftover row was sent in front.
        QCOMPARE(sets(readings.last()).first().section(QLatin1Char(','), 0, 0), QStringLiteral("0"));
        QCOMPARE(f.calls(QStringLiteral("StopExperiment")).first().value("args").toArray().at(0).toString(), id);
        // The one stop belongs to the second upload: a refused one is dropped without a
        // StopExperiment.
        QCOMPARE(f.count(QStringLiteral("StopExperiment")), 1);
        QVERIFY(!f.upload->IsUploading());
        QTRY_COMPARE_WITH_TIMEOUT(ends(ended), (QStringList { told, QStringLiteral("done") }), Patience);
    }

    // Each upload's end is told once, after the call that ended it: done only once StopExperiment
    // was answered with success, failed with the platform's words or what ended the transfer.
    void uploadEndIsTold_data()
    {
        // An empty method scripts nothing and is the plain success. Action raw sends the given
        // document as the answer, hold keeps the answer back and exit ends the platform.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("timeoutMs"); // 0: the fixture's
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("stops"); // StopExperiment calls the platform saw
        QTest::newRow("accepted") << "" << "" << QVariant() << 0 << "done" << 1;
        // The platform refused the stop but did see it, hence one stop; an upload that fails in
        // its start or a reading is expected to send none.
        QTest::newRow("stop fault") << "StopExperiment" << "fault" << QVariant(3) << 0
                                    << "failed: Terranode refused it (fault 3): scripted fault" << 1;
        QTest::newRow("stop result") << "StopExperiment" << "result" << QVariant(4) << 0
                                     << "failed: Terranode refused it (result 4)." << 1;
        QTest::newRow("reading not a result")
            << "SendReading" << "result" << QVariant(QStringLiteral("yes")) << 0
            << "failed: Terranode's answer is not a valid reply." << 0;
        // An answer that does not read as an integer is no success, whatever it converts to.
        const QString invalid = QStringLiteral("failed: Terranode's answer is not a valid reply.");
        const auto answer = [](const char *value) {
            return QVariant(QStringLiteral("<?xml version=\"1.0\"?><methodResponse><params><param><value>%1"
                                           "</value></param></params></methodResponse>")
                                .arg(QLatin1String(value)));
        };
        // Well-formed, but too large for an int: it must count as invalid rather than as some
        // converted number.
        QTest::newRow("stop result beyond int")
            << "StopExperiment" << "raw" << answer("<int>99999999999999999999</int>") << 0 << invalid << 1;
        QTest::newRow("stop result text")
            << "StopExperiment" << "raw" << answer("<int>abc</int>") << 0 << invalid << 1;
        QTest::newRow("reading result empty")
            << "SendReading" << "raw" << answer("<i4></i4>") << 0 << invalid << 0;
        QTest::newRow("reading result fraction")
            << "SendReading" << "raw" << answer("<int>1.5</int>") << 0 << invalid << 0;
        // A value without a type is a text: one that reads wholly as an integer is that integer.
        QTest::newRow("reading untyped 0") << "SendReading" << "raw" << answer("0") << 0 << "done" << 1;
        QTest::newRow("reading string 0") << "SendReading" << "raw" << answer("<string>0</string>") << 0 << "done"
                                          << 1;
        QTest::newRow("stop untyped 0") << "StopExperiment" << "raw" << answer("0") << 0 << "done" << 1;
        QTest::newRow("stop string 0") << "StopExperiment" << "raw" << answer("<string>0</string>") << 0 << "done"
                                       << 1;
        QTest::newRow("stop untyped 4") << "StopExperiment" << "raw" << answer("4") << 0
                                        << "failed: Terranode refused it (result 4)." << 1;
        QTest::newRow("reading string fraction")
            << "SendReading" << "raw" << answer("<string>0.0</string>") << 0 << invalid << 0;
        QTest::newRow("reading untyped word") << "SendReading" << "raw" << answer("ok") << 0 << invalid << 0;
        QTest::newRow("stop untyped empty") << "StopExperiment" << "raw" << answer("") << 0 << invalid << 1;
        QTest::newRow("stop string true")
            << "StopExperiment" << "raw" << answer("<string>true</string>") << 0 << invalid << 1;
        QTest::newRow("reading result false")
            << "SendReading" << "result" << QVariant(false) << 0 << invalid << 0;
        QTest::newRow("reading result 0.25")
            << "SendReading" << "result" << QVariant(0.25) << 0 << invalid << 0;
        // Without an identifier there is no experiment to send readings to or to stop, so the
        // upload ends right after the start.
        QTest::newRow("start without identifier")
            << "StartExperiment" << "raw"
            << QVariant(QStringLiteral("<methodResponse><params/></methodResponse>")) << 0 << invalid << 0;
        QTest::newRow("start with empty identifier")
            << "StartExperiment" << "result" << QVariant(QString()) << 0 << invalid << 0;
        QTest::newRow("platform gone at the start")
            << "StartExperiment" << "exit" << QVariant(0) << 0
            << "failed: The connection to Terranode failed: Connection refused" << 0;
        QTest::newRow("platform gone mid-upload")
            << "SendReading" << "exit" << QVariant(0) << 0
            << "failed: The connection to Terranode failed: Connection refused" << 0;
        // The answer is held beyond the 3000 ms given here in place of the fixture's timeout, so
        // the row ends in seconds.
        QTest::newRow("no answer to the start")
            << "StartExperiment" << "hold" << QVariant(QStringLiteral("h")) << 3000
            << "failed: Terranode did not answer in time." << 0;
        QTest::newRow("no answer to the stop")
            << "StopExperiment" << "hold" << QVariant(QStringLiteral("h")) << 3000
            << "failed: Terranode did not answer in time." << 1;
    }
    void uploadEndIsTold()
    {
        QFETCH(QString, method);
        QFETCH(QString, action);
        QFETCH(QVariant, value);
        QFETCH(int, timeoutMs);
        QFETCH(QString, told);
        QFETCH(int, stops);
        UploadFixture f;
        QVERIFY(f.login());
        if (!method.isEmpty())
            f.script(method, action, value);
        // Set after the login, so the short timeout concerns the upload's calls only.
        if (timeoutMs > 0)
            f.upload->setEndpoint({ f.platform.url(), timeoutMs });
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        QList<int> keys { f.series(5, 50) };
        f.upload->StartUploadOffLineExp(&keys);
        QVERIFY(f.upload->HasUploads());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);
        if (action == QLatin1String("exit")) {
            // A platform gone mid-call either closes the call's connection or refuses the reconnect
            // Qt tries, whichever Qt meets first; both name the cause.
            const QString closed = QString(told).replace(QLatin1String("Connection refused"),
                                                         QLatin1String("Connection closed"));
            QVERIFY2(ends(ended) == QStringList { told } || ends(ended) == QStringList { closed },
                     qPrintable(ends(ended).join(QLatin1Char('|'))));
        } else {
            QCOMPARE(ends(ended), QStringList { told });
        }
        QCOMPARE(f.count(QStringLiteral("StopExperiment")), stops);
        QVERIFY(!f.upload->HasUploads());
        QVERIFY(!f.upload->m_queue.IsUploadInProgress());
        // Lets the answer come after its call has already timed out; it must not be taken for a
        // new end.
        if (action == QLatin1String("hold"))
            f.release(value.toString());
        // Nothing later tells it again, whatever still arrives.
        QTest::qWait(300);
        QCOMPARE(ended.size(), 1);
    }

    // StopExperiment sent is not the end: its answer is.
    void doneIsToldAfterTheStopIsAnswered()
    {
        UploadFixture f;
        QVERIFY(f.login());
        f.script(QStringLiteral("StopExperiment"), QStringLiteral("hold"), QStringLiteral("e"));
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        QList<int> keys { f.series(5, 50) };
        f.upload->StartUploadOffLineExp(&keys);
        // From here the platform has the stop and keeps its answer back; the pause gives a
        // premature end time to show.
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("StopExperiment")), 1, Patience);
        QTest::qWait(200);
        QVERIFY(ended.isEmpty());
        QVERIFY(f.upload->HasUploads());
        // The next upload waits for it too.
        QList<int> next { f.series(6, 20) };
        f.upload->StartUploadOffLineExp(&next);
        QTest::qWait(200);
        // Still the first upload's start: the second one is queued but has sent nothing.
        QCOMPARE(f.count(QStringLiteral("StartExperiment")), 1);
        f.release(QStringLiteral("e"));
        // One release frees both: the held stop finishes the first upload, and the second then
        // runs through by itself.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, Patience);
        QCOMPARE(ends(ended), (QStringList { QStringLiteral("done"), QStringLiteral("done") }));
        QCOMPARE(f.readingCounts(QStringLiteral("exp-2")), QList<int> { 20 });
    }

    // A live upload while another thread produces: whole rows must go out once and in order, with
    // no empty message, and the upload must stay open until the run is finished.
    void liveUpload()
    {
        UploadFixture f;
        CSetupInfo setup;
        setup.m_RateCode = 10;
        setup.m_NumberOfSamples = -1;
        QVERIFY(f.goLive(setup, 2));
        // Three series are handed over, but goLive() was told two, and the start is expected to
        // list sensors 3 and 4 alone.
        QList<int> keys { f.series(3, 0), f.series(4, 0), f.series(5, 0) };
        CDataBranch *first = f.data.GetDataBranch(keys.at(0));
        CDataBranch *second = f.data.GetDataBranch(keys.at(1));
        std::atomic<bool> produce { true };
        std::atomic<int> produced { 0 };
        // Adds to the first series, then to the second. In every hundredth row a pause of 5 ms
        // comes between the two, so the uploader can meet a row that is half there.
        std::thread producer([&] {
            for (int i = 0; i < 3000 && produce; ++i) {
                // A row waits for the second series' sample, however long it takes.
                first->AddSample(i, i);
                if (i % 100 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                second->AddSample(i, -i);
                // Raised after both samples are stored, so it counts whole rows.
                produced = i + 1;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        f.upload->StartUploadOnLineExp(keys);
        QTRY_VERIFY_WITH_TIMEOUT(f.count(QStringLiteral("SendReading")) >= 1, Patience);
        // The flag produce stays true in this test, so the thread ends after its 3000 rows and
        // produced does not change any more.
        producer.join();
        QTRY_COMPARE_WITH_TIMEOUT(sum(f.readingCounts(QStringLiteral("exp-1"))), produced.load(), Patience);
        // Nothing new arrives: nothing goes out, however long the gathering window stays open.
        const int messages = f.count(QStringLiteral("SendReading"));
        // Two whole gathering windows and half a second more, enough for an idle message to show
        // if one were sent.
        QTest::qWait(2 * CDataQueue::GatherWindowMs + 500);
        QCOMPARE(f.count(QStringLiteral("SendReading")), messages);
        QVERIFY(!f.readingCounts(QStringLiteral("exp-1")).contains(0));
        QVERIFY(f.upload->IsUploading());
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        QVERIFY(ended.isEmpty());
        f.upload->FinishUploadOnLineExp();
        QVERIFY(f.waitForStops(1));
        QTRY_COMPARE_WITH_TIMEOUT(ends(ended), QStringList { QStringLiteral("done") }, Patience);
        const QJsonArray start = f.calls(QStringLiteral("StartExperiment")).first().value("args").toArray();
        QCOMPARE(start.at(2).toString(), QStringLiteral("7")); // rate code 10
        QCOMPARE(start.at(3).toArray().toVariantList(), (QVariantList { 3, 4 }));
        const QList<QJsonObject> readings = f.calls(QStringLiteral("SendReading"));
        QStringList firstSet, secondSet;
        for (const QJsonObject &r : readings) {
            const QStringList s = sets(r);
            QCOMPARE(s.size(), 2);
            // An empty set must not be joined in: it would leave a stray comma and so add a false
            // value to the list.
            if (!s.at(0).isEmpty()) {
                firstSet << s.at(0);
                secondSet << s.at(1);
            }
        }
        const QStringList all = firstSet.join(QLatin1Char(',')).split(QLatin1Char(','));
        // Joined over all messages, the list has one value per row produced, so a lost or repeated
        // row changes its size.
        QCOMPARE(all.size(), produced.load());
        QCOMPARE(all.at(5), QStringLiteral("5"));
        const QStringList other = secondSet.join(QLatin1Char(',')).split(QLatin1Char(','));
        QCOMPARE(other.size(), produced.load());
        // Value i must be -i, which checks the order as well; for i = 0 the text is 0, since an
        // integer has no negative zero.
        for (int i = 0; i < other.size(); ++i)
            QCOMPARE(other.at(i), QString::number(-i));
    }

    // A series with no reading at a place sends a gap there ("nan", read as not-a-number by
    // number parsers), never 0. The rows go while the run is under way, each once the logger
    // counts it stored in every series, also with a colour that records nothing; the upload that
    // sent them all is complete.
    void missingReadingsGoOutAsGaps_data()
    {
        QTest::addColumn<QList<int>>("sensors");
        QTest::newRow("uncalibrated colour first") << QList<int> { StoredRunUpload::Red, StoredRunUpload::Plain };
        QTest::newRow("uncalibrated colour second") << QList<int> { StoredRunUpload::Plain, StoredRunUpload::Red };
    }
    // Stores frames in a run while its upload is open and reads back what the platform got for
    // each series: numbers for the plain sensor, gaps for the colour.
    void missingReadingsGoOutAsGaps()
    {
        QFETCH(QList<int>, sensors);
        constexpr int Frames = 40;
        StoredRunUpload u;
        u.addSensors(sensors);
        QVERIFY(u.startRun());
        QCOMPARE(u.keys.size(), 2);
        QSignalSpy ended(u.f.upload.get(), &XMLRPC::UploadEnded);
        QStringList expected;
        for (int n = 0; n < Frames; ++n) {
            // Each frame carries the same number for both sensors, but the uncalibrated colour
            // records none of it.
            u.run.store({ double(n + 1), double(n + 1) });
            expected << QString::number(n + 1);
        }
        // All 40 rows must arrive before the run is finished: a series that records nothing must
        // not hold the other one back.
        QTRY_COMPARE_WITH_TIMEOUT(sum(u.f.readingCounts(QStringLiteral("exp-1"))), Frames, Patience);
        // A sample the logger lost is a gap of every series.
        u.run.dm().StoreLostSamples(&u.run.m_logger, 1);
        expected << QStringLiteral("nan");
        QTRY_COMPARE_WITH_TIMEOUT(sum(u.f.readingCounts(QStringLiteral("exp-1"))), Frames + 1, Patience);
        u.f.upload->FinishUploadOnLineExp();
        QTRY_COMPARE_WITH_TIMEOUT(ends(ended), QStringList { QStringLiteral("done") }, Patience);
        const int colour = sensors.indexOf(StoredRunUpload::Red);
        QCOMPARE(u.sent(1 - colour), expected);
        QCOMPARE(u.sent(colour), QStringList(QVector<QString>(Frames + 1, QStringLiteral("nan")).toList()));
    }

    // Every reading of a live run reaches the platform once and in order, in messages that are
    // never empty, and the end is told once, however the run's end meets the gathering: the last
    // sample stored just before the end, the end while a reply is awaited, the live switch or
    // the login gone before the run ended.
    void liveRunIsSentWholeAndItsEndTold_data()
    {
        QTest::addColumn<QString>("ending"); // "run end", "switched off", "logged out"
        QTest::addColumn<bool>("declared"); // the run's sample count is known
        QTest::addColumn<bool>("replyAwaited"); // the run ends while a SendReading is held
        QTest::addColumn<QString>("told");
        // The run's end is called for in all rows; they differ in what happens just before it.
        // Only the logout stops the upload, while the switch turned off mid-run lets it finish.
        QTest::newRow("declared count") << "run end" << true << false << "done";
        QTest::newRow("open count") << "run end" << false << false << "done";
        QTest::newRow("declared count, reply awaited") << "run end" << true << true << "done";
        QTest::newRow("open count, reply awaited") << "run end" << false << true << "done";
        QTest::newRow("live switch off mid-run") << "switched off" << false << false << "done";
        QTest::newRow("logged out mid-run") << "logged out" << false << false << "stopped";
    }
    // Sends 10 samples, waits for the first message, adds 11 more and ends the run in the way the
    // row says. What the platform received is then put together and compared with what was stored.
    void liveRunIsSentWholeAndItsEndTold()
    {
        QFETCH(QString, ending);
        QFETCH(bool, declared);
        QFETCH(bool, replyAwaited);
        QFETCH(QString, told);
        constexpr int Samples = 21;
        UploadFixture f;
        CSetupInfo setup;
        setup.m_RateCode = 7;
        setup.m_NumberOfSamples = declared ? Samples : -1;
        QVERIFY(f.goLive(setup, 1));
        QList<int> keys { f.series(3, 0) };
        CDataBranch *series = f.data.GetDataBranch(keys.first());
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        // Scripted before the start, so the first SendReading is the one held; the remaining
        // samples and the run's end then fall into the wait for its reply.
        if (replyAwaited)
            f.script(QStringLiteral("SendReading"), QStringLiteral("hold"), QStringLiteral("r"));
        f.upload->StartUploadOnLineExp(keys);
        for (int i = 0; i < 10; ++i)
            series->AddSample(i, 100 + i);
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("SendReading")), 1, Patience);
        // The rest comes as a logger sends it, the end right after the last sample.
        for (int i = 10; i < Samples; ++i) {
            // Runs the event loop between samples, so gathering and sending go on while they come:
            // 11 samples take at least 165 ms.
            QTest::qWait(15);
            series->AddSample(i, 100 + i);
        }
        // The switch is changed directly in the uploader, in the middle of the upload. It decides
        // whether a live upload starts, not whether a running one goes on.
        if (ending == QLatin1String("switched off"))
            f.upload->m_onlineUpload = false;
        else if (ending == QLatin1String("logged out"))
            f.upload->DisableTerranode();
        // Called in every row, as the run ends whatever happened to the switch or the login; after
        // a logout it must not cause a second end.
        f.upload->FinishUploadOnLineExp();
        if (replyAwaited)
            f.release(QStringLiteral("r"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);
        QCOMPARE(ends(ended), QStringList { told });
        QCOMPARE(f.count(QStringLiteral("StopExperiment")), 1);
        QVERIFY(!f.upload->HasUploads());

        QStringList sent;
        for (const QJsonObject &reading : f.calls(QStringLiteral("SendReading"))) {
            const QStringList set = sets(reading);
            QCOMPARE(set.size(), 1);
            QVERIFY2(!set.first().isEmpty(), "an empty SendReading went out");
            const QStringList values = set.first().split(QLatin1Char(','));
            // Argument 1 announces how many rows the message holds, and must agree with the values
            // in it.
            QCOMPARE(reading.value(QStringLiteral("args")).toArray().at(1).toInt(), values.size());
            sent += values;
        }
        QStringList expected;
        for (int i = 0; i < Samples; ++i)
            expected << QString::number(100 + i);
        // A stopped upload may lack its last samples, but what went out must be an unbroken
        // beginning: with 10 values sent, 100 to 109 are expected.
        if (told == QLatin1String("stopped"))
            expected = expected.mid(0, sent.size()); // what went out before the stop, in order
        QCOMPARE(sent, expected);
        QTest::qWait(300);
        QCOMPARE(ended.size(), 1);
    }

    // The run ends before its readings were taken: what it stored goes out, then the stop.
    void runEndsBeforeTheFirstMessage()
    {
        UploadFixture f;
        CSetupInfo setup;
        QVERIFY(f.goLive(setup, 1));
        QList<int> keys { f.series(3, 0) };
        // Holding the answer to the start keeps the uploader from sending readings until the run
        // is over; its 250 samples then still have to arrive.
        f.script(QStringLiteral("StartExperiment"), QStringLiteral("hold"), QStringLiteral("s"));
        f.upload->StartUploadOnLineExp(keys);
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("StartExperiment")), 1, Patience);
        CDataBranch *series = f.data.GetDataBranch(keys.first());
        for (int i = 0; i < 250; ++i)
            series->AddSample(i, i);
        f.upload->FinishUploadOnLineExp();
        f.release(QStringLiteral("s"));
        QVERIFY(f.waitForStops(1));
        QCOMPARE(sum(f.readingCounts(QStringLiteral("exp-1"))), 250);
    }

    void liveUploadNeedsLoginAndSwitch_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("online");
        QTest::newRow("logged out") << false << true;
        QTest::newRow("live upload off") << true << false;
    }
    // A live upload without a login or with the switch off is not queued, and the matching finish
    // does nothing either. The flags are set directly, so no call to the platform is needed.
    void liveUploadNeedsLoginAndSwitch()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, online);
        UploadFixture f;
        CSetupInfo setup;
        setup.m_ActiveSensors = { nullptr };
        f.upload->m_loggedIn = loggedIn;
        f.upload->m_onlineUpload = online;
        QList<int> keys { f.series(3, 10) };
        f.upload->StartUploadOnLineExp(keys);
        f.upload->FinishUploadOnLineExp();
        {
            std::lock_guard<std::mutex> lock(f.upload->m_queue.m_packetsMutex);
            QVERIFY(f.upload->m_queue.m_packets.isEmpty());
            QVERIFY(!f.upload->m_queue.m_uploading);
        }
        QVERIFY(!f.upload->IsUploading());
    }

    // A stop sends StopExperiment once, after the reply awaited when it came; the run's later
    // end packet sends nothing more.
    void stopEndsTheExperimentOnce_data()
    {
        QTest::addColumn<bool>("duringReply");
        QTest::newRow("while gathering") << false;
        QTest::newRow("while a reply is awaited") << true;
    }
    // Stops a live upload, either gathering or waiting for a reply, then ends the run and repeats
    // the stop. One StopExperiment may come of all that, and a later upload must go through
    // untouched.
    void stopEndsTheExperimentOnce()
    {
        QFETCH(bool, duringReply);
        UploadFixture f;
        CSetupInfo setup;
        QVERIFY(f.goLive(setup, 1));
        QList<int> keys { f.series(3, 5) };
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        if (duringReply)
            f.script(QStringLiteral("SendReading"), QStringLiteral("hold"), QStringLiteral("r"));
        f.upload->StartUploadOnLineExp(keys);
        // The stop must find the upload under way; one still waiting its turn would end without a
        // StopExperiment.
        QTRY_VERIFY_WITH_TIMEOUT(f.upload->IsUploading(), Patience);
        if (duringReply)
            QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("SendReading")), 1, Patience);
        f.upload->StopUploading();
        QVERIFY(!f.upload->IsUploading());
        if (duringReply)
            f.release(QStringLiteral("r"));
        QVERIFY(f.waitForStops(1));
        // Both calls come too late and must neither send nor tell anything.
        f.upload->FinishUploadOnLineExp();
        f.upload->StopUploading();
        // A later upload goes through whole: everything due before it has been sent.
        QList<int> more { f.series(3, 7) };
        f.upload->StartUploadOffLineExp(&more);
        QVERIFY(f.waitForStops(2));
        // One stop for each upload. The two SendReading calls are the 5 readings sent before the
        // stop and the 7 of the later upload.
        QCOMPARE(f.count(QStringLiteral("StopExperiment")), 2);
        QCOMPARE(f.count(QStringLiteral("SendReading")), 2);
        QCOMPARE(f.readingCounts(QStringLiteral("exp-1")), QList<int> { 5 });
        QCOMPARE(f.readingCounts(QStringLiteral("exp-2")), QList<int> { 7 });
        QTRY_COMPARE_WITH_TIMEOUT(
            ends(ended), (QStringList { QStringLiteral("stopped"), QStringLiteral("done") }), Patience);
    }

    // A stop ends the uploads that wait their turn at once; the one under way after its
    // StopExperiment. A login waiting behind them is still answered.
    void stopEndsWaitingUploads()
    {
        // Three things stand in line: an upload held in its start, a second upload and a login.
        // The stop must remove the second, let the first close its experiment and leave the login
        // alone.
        UploadFixture f;
        QVERIFY(f.login());
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        f.script(QStringLiteral("StartExperiment"), QStringLiteral("hold"), QStringLiteral("s"));
        QList<int> first { f.series(3, 30) };
        QList<int> second { f.series(4, 30) };
        f.upload->StartUploadOffLineExp(&first);
        f.upload->StartUploadOffLineExp(&second);
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("StartExperiment")), 1, Patience);
        QSignalSpy replied(f.upload.get(), &XMLRPC::ValidationReplied);
        f.upload->Process(new XMLPacket(XMLPacket::Login));
        f.upload->StopUploading();
        // Checked without waiting: the end of the waiting upload is told within the call. The
        // first has an experiment being started and so needs the platform's answer before it can
        // be stopped.
        QCOMPARE(ends(ended), QStringList { QStringLiteral("stopped") });
        QVERIFY(f.upload->HasUploads());
        f.release(QStringLiteral("s"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, Patience);
        QCOMPARE(ends(ended), (QStringList { QStringLiteral("stopped"), QStringLiteral("stopped") }));
        QCOMPARE(f.count(QStringLiteral("StopExperiment")), 1);
        QCOMPARE(f.count(QStringLiteral("SendReading")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(replied.size(), 1, Patience);
        QVERIFY(replied.first().at(0).toBool());
        QVERIFY(!f.upload->HasUploads());
    }

    // Logging out stops the upload under way, which still ends its experiment on the platform.
    void logoutStopsTheUpload()
    {
        UploadFixture f;
        QVERIFY(f.login());
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        f.script(QStringLiteral("SendReading"), QStringLiteral("hold"), QStringLiteral("r"));
        // 30000 readings do not fit one message, so more are due when the logout comes; the count
        // below stays at 1 because none of them is sent.
        QList<int> keys { f.series(3, 30000) };
        f.upload->StartUploadOffLineExp(&keys);
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("SendReading")), 1, Patience);
        f.upload->DisableTerranode();
        QVERIFY(!f.upload->m_loggedIn);
        f.release(QStringLiteral("r"));
        QTRY_COMPARE_WITH_TIMEOUT(ends(ended), QStringList { QStringLiteral("stopped") }, Patience);
        QCOMPARE(f.count(QStringLiteral("SendReading")), 1);
        // The stop still carries the identifier, although the logout is to clear it from the
        // uploader.
        QCOMPARE(f.calls(QStringLiteral("StopExperiment")).value(0).value("args").toArray().at(0).toString(),
            QStringLiteral("exp-1"));
        QVERIFY(f.upload->m_experimentId.isEmpty());
    }

    // Stops with nothing under way must send nothing, and an upload queued while logged in must
    // run to its end after the login is gone.
    void stopWhileIdleOrLoggedOut()
    {
        UploadFixture f;
        f.upload->StopUploading();
        QVERIFY(f.login());
        f.upload->StopUploading();
        QList<int> keys { f.series(3, 5) };
        f.upload->DisableTerranode();
        f.upload->m_loggedIn = true; // an upload queued before the logout
        f.upload->StartUploadOffLineExp(&keys);
        f.upload->m_loggedIn = false;
        QVERIFY(f.waitForStops(1));
        f.upload->StopUploading();
        // The single StopExperiment is the one that ended the upload; the three calls of
        // StopUploading() added none.
        QCOMPARE(f.count(QStringLiteral("StopExperiment")), 1);
        QCOMPARE(f.readingCounts(QStringLiteral("exp-1")), QList<int> { 5 });
    }

    // A key that names no series ends the upload's data without a crash.
    void deletedSeriesEndsTheData()
    {
        UploadFixture f;
        QVERIFY(f.login());
        QList<int> keys { f.series(3, 50), f.series(4, 50) };
        // The start is held so that the series can be deleted before any of its readings are sent.
        f.script(QStringLiteral("StartExperiment"), QStringLiteral("hold"), QStringLiteral("s"));
        f.upload->StartUploadOffLineExp(&keys);
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("StartExperiment")), 1, Patience);
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        // Removing one of two series is enough: a row needs both, so not even the other one's 50
        // readings go out.
        f.data.DeleteDataBranch(keys.at(1));
        f.release(QStringLiteral("s"));
        QVERIFY(f.waitForStops(1));
        // No empty message goes out for it.
        QCOMPARE(f.readingCounts(QStringLiteral("exp-1")), QList<int> {});
        // Not all of it arrived: that is no success.
        QTRY_COMPARE_WITH_TIMEOUT(ends(ended),
            QStringList { QStringLiteral("failed: A series was removed before all its readings were sent.") },
            Patience);
    }

    // Logging out clears name, avatar, experiment and password but keeps the login name.
    void logoutForgetsTheAccount()
    {
        UploadFixture f;
        QVERIFY(f.login(QStringLiteral("ann"), QStringLiteral("secret")));
        QCOMPARE(f.upload->m_userName, QStringLiteral("Name of ann"));
        QCOMPARE(f.upload->m_avatarUrl, QStringLiteral("http://127.0.0.1/avatar.png"));
        f.upload->m_experimentId = QStringLiteral("exp-9");
        f.upload->DisableTerranode();
        QVERIFY(!f.upload->m_loggedIn);
        QVERIFY(f.upload->m_userName.isEmpty() && f.upload->m_avatarUrl.isEmpty());
        QVERIFY(f.upload->m_experimentId.isEmpty() && f.upload->m_password.isEmpty());
        QCOMPARE(f.upload->m_login, QStringLiteral("ann"));
    }

    // The column ok means accepted, network that the failure is a network error rather than a
    // refusal. A missing avatar is no reason to refuse; an answer of the wrong kind and fault 2
    // are refusals.
    void loginReplies_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("cause");
        QTest::newRow("struct without avatar") << "result" << QVariant(QVariantMap { { "name", "N" } }) << true << false
                                               << QString();
        QTest::newRow("not a struct") << "result" << QVariant(QStringLiteral("yes")) << false << false << QString();
        QTest::newRow("code 2") << "fault" << QVariant(2) << false << false << QString();
        // The login waits for an answer: a fault it does not know is one too.
        QTest::newRow("other fault") << "fault" << QVariant(8) << false << true
                                     << QStringLiteral("The server answered with the fault code 8.");
        QTest::newRow("closed port") << "" << QVariant() << false << true << QString();
    }
    void loginReplies()
    {
        QFETCH(QString, action);
        QFETCH(QVariant, value);
        QFETCH(bool, ok);
        QFETCH(bool, network);
        QFETCH(QString, cause);
        UploadFixture f;
        // An empty action stands for a port that was opened and closed again, so the connection is
        // refused and nothing is scripted.
        if (action.isEmpty()) {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
            closed.close();
            f.upload->setEndpoint({ url, Patience });
        } else {
            f.script(QStringLiteral("ValidateUser"), action, value);
        }
        QSignalSpy replied(f.upload.get(), &XMLRPC::ValidationReplied);
        f.upload->m_login = QStringLiteral("ann");
        f.upload->m_password = QStringLiteral("pw");
        // The login is started with a packet, as there is no dialog here; name and password have
        // to be set before it.
        f.upload->Process(new XMLPacket(XMLPacket::Login));
        QTRY_COMPARE_WITH_TIMEOUT(replied.size(), 1, Patience);
        QCOMPARE(replied.first().at(0).toBool(), ok);
        QCOMPARE(replied.first().at(1).toBool(), network);
        QCOMPARE(replied.first().at(2).toString(), cause);
        QCOMPARE(f.upload->m_loggedIn, ok);
        // The reply is deleted once its answer or fault was handled.
        QTRY_VERIFY_WITH_TIMEOUT(f.upload->m_client.findChildren<QNetworkReply *>().isEmpty(), Patience);
        QTest::qWait(100);
        QCOMPARE(replied.size(), 1);
        if (ok)
            QVERIFY(f.upload->m_avatarUrl.isEmpty());
    }

    // Quitting while the platform holds a call: the worker ends, nothing is told to a program
    // that is going, and the late answer finds nothing to call.
    void exitWhileACallIsAwaited()
    {
        UploadFixture f;
        QVERIFY(f.login());
        f.script(QStringLiteral("StartExperiment"), QStringLiteral("hold"), QStringLiteral("q"));
        QList<int> keys { f.series(3, 50) };
        f.upload->StartUploadOffLineExp(&keys);
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("StartExperiment")), 1, Patience);
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);
        // Must return with the worker thread already finished, although the platform has not
        // answered; the next line does not wait.
        f.upload->Exit();
        QVERIFY(f.upload->m_XmlRpcThread.isFinished());
        // A stop after Exit() has to do no harm and still tells nothing about the open upload.
        f.upload->StopUploading();
        QVERIFY(ended.isEmpty());
        // Destroyed before the release, since the reverse order would test an answer that still
        // has a receiver.
        f.upload.reset();
        f.release(QStringLiteral("q"));
        QTRY_COMPARE_WITH_TIMEOUT(f.count(QStringLiteral("StartExperiment")), 1, Patience);
        QTest::qWait(200);
        // Had the late answer been handled, readings would have followed the start.
        QCOMPARE(f.count(QStringLiteral("SendReading")), 0);
    }

    void exitEndsTheWorkerMidGathering()
    {
        UploadFixture f;
        CSetupInfo setup;
        QVERIFY(f.goLive(setup, 1));
        QList<int> keys { f.series(3, 0) };
        // The series is empty, so the worker has nothing to send and is waiting for samples when
        // Exit() comes.
        f.upload->StartUploadOnLineExp(keys);
        QTRY_VERIFY_WITH_TIMEOUT(f.upload->IsUploading(), Patience);
        f.upload->Exit();
        QVERIFY(f.upload->m_XmlRpcThread.isFinished());
        // Calling it twice is allowed: the second call must return and leave the uploader exited.
        f.upload->Exit();
        QVERIFY(f.upload->isExited());
    }
};

QUVARIN_TEST_MAIN(TestUploader)
#include "tst_uploader.moc"
