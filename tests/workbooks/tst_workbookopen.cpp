/*
 * Checks that opening a downloaded workbook fills its record from the index and setup files on
 * disk, and that the hub hears of the opening in order. Each test starts from an emptied
 * configuration folder, on which init() builds settings, hub and manager. downloaded() lays
 * index.json and workbook.json in m_folder and returns a record that carries only the id, so the
 * later open call has to find the files through that id. The cases run from good files through
 * missing and unparsable ones to paths that lead out of the store.
 */
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include <QTemporaryDir>

#include <memory>

using namespace quvarin::test;

// A workbook's index and setup files read from real files into its record, and the opening
// announced on the hub.
class TestWorkbookOpen : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    // Taken from m_manager anew in each init(), so it must not be used once cleanup() has reset
    // the manager.
    CWorkbooksCache *c = nullptr;
    QString m_folder;

    // A downloaded workbook "d1" whose index names the setup file in its folder.
    CWorkbook *downloaded(const QByteArray &setup)
    {
        writeFile(m_folder + "/workbook.json", setup);
        writeFile(m_folder + "/index.json",
            QJsonDocument(
                QJsonObject { { "assets", m_folder + "/assets" }, { "doc_file", m_folder + "/doc.pdf" },
                    { "json_file", m_folder + "/workbook.json" } })
                .toJson());
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "d1";
        return w;
    }

private slots:
    void init()
    {
        // The folder goes before the settings, hub and manager exist, so none of them can read
        // what an earlier test left there.
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        c = m_manager->m_pCache;
        c->init();
        m_folder = c->m_downloadFolder + "/d1";
    }

    void cleanup()
    {
        // Reverse order of init(): the manager goes while the hub and the settings it was built
        // after still exist.
        m_manager.reset();
        m_hub.reset();
        m_settings.reset();
    }

    void setupFile_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QList<int>>("numbers"); // view types, rate, samples, x axis, sampling type
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("videos");
        // Both ends of the minute are counted: 60 seconds at one per second give 60 * 1 + 1 = 61
        // samples. The empty object in "sensors" still counts as a sensor, hence two of them.
        QTest::newRow("a minute at one per second") << QByteArray(
            "[{\"view_types\": 5, \"sampling_rate\": 6, \"duration\": 60, \"xaxis_sensor_index\": 2, "
            "\"sampling_type\": 0, \"sensors\": [{\"sensor_id\": 7, \"measurement_id\": 1, "
            "\"display_name\": \"Force\", \"num_sensors\": 2}, {}], "
            "\"videos\": [{\"file\": \"clip.mp4\", \"title\": \"Clip\"}]}]")
                                                    << QList<int> { 5, 6, 61, 2, 0 } << 2 << 1;
        // 10 seconds at 100 per second give 1001 samples. An x axis of -1 is kept as it stands,
        // while the absent "view_types" reads 0.
        QTest::newRow("ten seconds at 100 per second")
            << QByteArray("[{\"sampling_rate\": 10, \"duration\": 10, \"xaxis_sensor_index\": -1}]")
            << QList<int> { 0, 10, 1001, -1, 0 } << 0 << 0;
        QTest::newRow("manual sampling, x axis missing")
            << QByteArray("[{\"sampling_rate\": 6, \"duration\": 5, \"sampling_type\": 1}]")
            << QList<int> { 0, 6, 6, 0, 1 } << 0 << 0;
        // Asked of the function rather than written as a number: a setup without usable content
        // must give the same count as rate 0 and duration 0.
        const int none = CWorkbooksManager::secondsToNumSamples(0, 0);
        QTest::newRow("not JSON") << QByteArray("[{\"view_types\": 3") << QList<int> { 0, 0, none, 0, 0 } << 0
                                  << 0;
        QTest::newRow("not an array")
            << QByteArray("{\"view_types\": 3}") << QList<int> { 0, 0, none, 0, 0 } << 0 << 0;
        QTest::newRow("empty array") << QByteArray("[]") << QList<int> { 0, 0, none, 0, 0 } << 0 << 0;
    }

    void setupFile()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QList<int>, numbers);
        QFETCH(int, sensors);
        QFETCH(int, videos);
        CWorkbook *w = downloaded(setup);
        // Leftovers of an earlier opening. Rows that expect no sensors or videos thereby prove
        // that even an unreadable setup empties both lists, rather than leaving them as they were.
        w->m_sensors = { { "old", 1, 1, 1 } };
        w->m_videos = { { "old.mp4", "Old" } };
        w->m_measurements = { WorkbookMeasurement(4) };
        m_manager->openWorkbookData(w);
        QCOMPARE(w->m_assetsFolder, m_folder + "/assets");
        QCOMPARE(w->m_docFile, m_folder + "/doc.pdf");
        QCOMPARE(w->m_jsonFile, m_folder + "/workbook.json");
        QCOMPARE((QList<int> {
                     w->m_viewTypes, w->m_rateCode, w->m_numSamples, w->m_xAxisSensor, w->m_samplingType }),
            numbers);
        QCOMPARE(w->m_sensors.size(), sensors);
        QCOMPARE(w->m_videos.size(), videos);
        // The measurement list comes from elsewhere.
        QCOMPARE(w->m_measurements, QList<WorkbookMeasurement> { WorkbookMeasurement(4) });
        // Only the first row has sensors. Its last one comes from the empty object, whose missing
        // fields read as empty text and zeros.
        if (sensors) {
            QCOMPARE(w->m_sensors.first(), (WorkbookSensor { "Force", 7, 1, 2 }));
            QCOMPARE(w->m_sensors.last(), (WorkbookSensor { "", 0, 0, 0 }));
            QCOMPARE(w->m_videos.first(), (WorkbookVideo { "clip.mp4", "Clip" }));
        }
    }

    void missingAndInvalidFiles()
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "d1";
        w->m_docFile = "kept.pdf";
        w->m_rateCode = 9;
        // No index: the record is unchanged.
        m_manager->openWorkbookData(w);
        QCOMPARE(w->m_docFile, QString("kept.pdf"));
        // An index that does not parse empties the three paths and reads no setup.
        writeFile(m_folder + "/index.json", "{nope");
        m_manager->openWorkbookData(w);
        QVERIFY(w->m_docFile.isEmpty() && w->m_jsonFile.isEmpty() && w->m_assetsFolder.isEmpty());
        QCOMPARE(w->m_rateCode, 9);
        // A setup file that is missing keeps the setup fields.
        writeFile(m_folder + "/index.json",
            QJsonDocument(QJsonObject { { "json_file", m_folder + "/gone.json" } }).toJson());
        m_manager->openWorkbookData(w);
        QCOMPARE(w->m_jsonFile, m_folder + "/gone.json");
        QCOMPARE(w->m_rateCode, 9);
    }

    void pathsOutsideTheStoreReadEmpty()
    {
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        // A real, readable setup file: were the link followed, the rate would become 3 instead of
        // staying 9.
        writeFile(outside.filePath("workbook.json"), "[{\"sampling_rate\": 3}]");
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QFile::link(outside.path(), m_folder + "/link"));
        // Three ways out of the store: a plain outside path, a climb by "..", and a path that
        // looks inside the workbook's folder but passes through a link.
        writeFile(m_folder + "/index.json",
            QJsonDocument(
                QJsonObject { { "assets", outside.path() }, { "doc_file", m_folder + "/../../../../doc.pdf" },
                    { "json_file", m_folder + "/link/workbook.json" } })
                .toJson());
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "d1";
        w->m_rateCode = 9;
        m_manager->openWorkbookData(w);
        QVERIFY(w->m_assetsFolder.isEmpty());
        QVERIFY(w->m_docFile.isEmpty());
        QVERIFY(w->m_jsonFile.isEmpty());
        QCOMPARE(w->m_rateCode, 9);
    }

    void indexAtAGivenPath()
    {
        CWorkbook *w = downloaded("[{\"view_types\": 2}]");
        // With index.json renamed away, a view type of 2 can only have come through the path that
        // is handed in.
        QVERIFY(QFile::rename(m_folder + "/index.json", m_folder + "/other.json"));
        m_manager->openWorkbookDataJson(w, m_folder + "/other.json");
        QCOMPARE(w->m_viewTypes, 2);
    }

    void openingRaisesConnectThenOpen()
    {
        QStringList events;
        connect(m_hub.get(), qOverload<>(&CSorvantaSignals::ConnectLogger), this, [&] {
            events << "connect";
            // Listeners to the connect signal may already ask for the opened workbook, so it has
            // to be set before the signal is raised.
            QVERIFY(m_manager->m_pOpenedWorkbook);
        });
        connect(m_hub.get(), &CSorvantaSignals::WorkbookOpen, this, [&] { events << "open"; });
        CWorkbook *w = downloaded("[{}]");
        m_manager->openWorkbook(w);
        QCOMPARE(events, (QStringList { "connect", "open" }));
        QCOMPARE(m_manager->m_pOpenedWorkbook, w);
        m_manager->clearOpenedWorkbook();
        QVERIFY(!m_manager->m_pOpenedWorkbook);
    }
};

QUVARIN_TEST_MAIN(TestWorkbookOpen)
#include "tst_workbookopen.moc"
