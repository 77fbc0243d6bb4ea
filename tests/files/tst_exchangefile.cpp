// The mobile exchange and share files: the writers against a python3 parser, the reader on
// python3-made files (also hostile ones), the share check and the old versions' readers.
#include "testmain.h"

#include "datarecordspeer.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "shell/windowsmanager.h"
#include "views/viewwindows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace quvarin::test;

namespace
{

// versionCheck compares this text character for character, so the \r\n and the space that follows
// it are part of the expected message.
const QString kVersionWarning = QStringLiteral("Sorry, this file is not supported by your version of Quvarin.\r\n Try "
                                               "upgrading to the most recent version of Quvarin and try again");

// Counts the subwindows whose class is Window or derives from it; qobject_cast gives null for the
// rest. Hidden subwindows count too, because subWindowList() does not look at visibility. Tests of
// graphs take a count first and compare against it, so a graph that is there from the start does
// no harm.
template <typename Window> int countOf(const CWindowsManager &manager)
{
    int n = 0;
    for (QMdiSubWindow *sub : manager.subWindowList())
        n += qobject_cast<Window *>(sub) ? 1 : 0;
    return n;
}

// Hands the description to the python script as JSON and returns the bytes it produces. The
// command selects the kind of file: encode for a current one, hostile for a damaged one, legacy1
// and legacy2 for the old layouts.
QByteArray peer(const QString &command, const QJsonObject &description)
{
    return runPeerScript(QStringLiteral("exchange_file.py"), command, QJsonDocument(description).toJson());
}

// Lets the python parser read the bytes, so the writer is judged by a second implementation and
// not by the reader of the same program. If the answer is not valid JSON, the document is null and
// the result an empty object, which callers check with isEmpty().
QJsonObject decode(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(runPeerScript(QStringLiteral("exchange_file.py"), QStringLiteral("decode"), bytes))
        .object();
}

QJsonArray numbers(const QVector<double> &values)
{
    QJsonArray a;
    for (double v : values)
        a.append(v);
    return a;
}

// Keeps the tags in the order the parser lists them, so that comparing the result with a list
// tests the record order as well as the presence of the records.
QList<int> tagsOf(const QJsonObject &series)
{
    QList<int> tags;
    for (const QJsonValue &v : series.value("tags").toArray())
        tags << v.toInt();
    return tags;
}

// A share file of one run with two series (one when single).
QJsonObject oneShareRun(const QString &share, const QString &notes = QString(), bool single = false)
{
    // The same share text goes into each series. An empty one gives checkShareFile its file
    // without a share text.
    QJsonArray series { QJsonObject { { "name", "Temp" }, { "unit", "C" }, { "share", share },
        { "x", QJsonArray { 0, 1, 2 } }, { "y", QJsonArray { 20.5, 21, 21.5 } } } };
    if (!single)
        series.append(QJsonObject { { "name", "Second" }, { "share", share }, { "x", QJsonArray { 0 } },
            { "y", QJsonArray { 1 } } });
    return { { "base", "friend" }, { "notes", notes },
        { "runs", QJsonArray { QJsonObject { { "name", "Theirs" }, { "series", series } } } } };
}

} // namespace

// Tests the saver and the loader from both sides: files from the saver are decoded by the python
// script, and files from the script are read by the loader. QtTest runs initTestCase() once, and
// init() and cleanup() around each test and each data row, so a row starts with its own directory,
// data manager and windows. A slot ending in _data supplies the rows for the slot of the same
// name. The scripted dialog and prompt stand in for the user, so their answers must be set before
// the call that asks.
class TestExchangeFile : public QObject
{
    Q_OBJECT

    CWorkspaceSaver *saver() { return CWorkspaceSaver::getInstance(); }
    CWorkspaceLoader *loader() { return CWorkspaceLoader::getInstance(); }
    QString pathOf(const QString &name) { return m_dir->filePath(name); }

    // Builds a series with the sample positions 0, 1, 2 and so on as x. With a negative parentKey
    // it becomes one of the run's own series; otherwise it hangs below the given series and run is
    // not used.
    CDataBranch *addSeries(CDataFolder *run, const QString &name, const QVector<double> &y, int parentKey = -1)
    {
        // The owner's key is given at creation, but the owner must also be told of the new key.
        // The two branches below do that, for a run and for a parent series.
        const int key = m_data->CreateDataBranch(-1, 1.0, 0, 0, parentKey < 0 ? run->m_Key : parentKey);
        if (parentKey < 0)
            run->AddBranchKey(key);
        else
            m_data->AddChildBranch(key, parentKey);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_Name = name;
        for (int i = 0; i < y.size(); ++i)
            series->AddSample(i, y.at(i));
        return series;
    }

    // Runs are made through m_data, and the order of these calls is the order in which
    // mobileFileLayout expects them in the file.
    CDataFolder *addRun(const QString &name)
    {
        CDataFolder *run = m_data->CreateDataFolder();
        run->m_Name = name;
        return run;
    }

    // Reads the bytes as an opened exchange file.
    int load(const QByteArray &bytes, const QString &name = QStringLiteral("in.qvs"))
    {
        // The bytes go through a real file because the loader takes an open QFile. A second call
        // with the same name replaces the first file.
        const QString path = pathOf(name);
        // 99 is none of the results the tests expect, so a failed write of the input cannot pass
        // for an answer of the loader.
        if (!writeAll(path, bytes))
            return 99;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The loader opens graphs and notes in this workspace, so it has to be set before reading.
        // The legacy tests call the loader without load() and therefore set it themselves.
        loader()->m_pWorkspace = m_manager.get();
        return loader()->loadWorkspaceFromQvdFile_new(file);
    }

    // A catalogue record whose logger id leads back to it.
    int roundTripIndex()
    {
        // An id of 0 means no catalogue record, so it is passed over. The lookup back must give
        // the same index: if two records shared an id, the loader could return the other one and
        // the comparison with m_SensorIndex would fail. The result is -1 if no record qualifies.
        for (int i = 71; i < CSensorInfo::kNumSensors; ++i) {
            const int id = CSensorInfo::getDravionSensorID(i);
            if (id != 0 && m_catalogue->GetIndexbyID(id) == i)
                return i;
        }
        return -1;
    }

private slots:
    // The catalogue is loaded once for the whole run. cleanup() leaves it alone, and
    // roundTripIndex() looks ids up in it.
    void initTestCase()
    {
        m_catalogue = std::make_unique<CSensorInfo>();
        m_catalogue->LoadSensorInfo();
    }

    // Sets up in order of dependence: the directory that the later paths use, then settings and
    // data, then the windows that show the data. cleanup() takes them down the other way round.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 900);
        // Puts the documents folder inside the temporary directory, so default file names do not
        // depend on the machine. The lambda reads m_dir when it is called, not now.
        m_manager->m_documentsLocations = [this] { return QStringList { m_dir->path() }; };
        // Message boxes go to m_prompt from here on, where a test can read their text and no box
        // waits for a user.
        CPrompt::setBackend(&m_prompt);
        m_dialogs = std::make_unique<ScriptedFileDialog>();
        // A fixed clock makes the time stamp in suggested file names predictable. It has to be set
        // for each test because cleanup() clears the saver.
        saver()->m_clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
    }
    // The windows go before the data they show. Objects released with deleteLater() survive until
    // the event loop gets to them, so their deletion is forced here while m_data still exists.
    void cleanup()
    {
        m_dialogs.reset();
        CPrompt::setBackend(nullptr);
        m_manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_data.reset();
        m_settings.reset();
        // Saver and loader are reached through getInstance() and not owned by this class, so they
        // must be cleared explicitly to keep one test's path, clock or workspace out of the next.
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
        // m_prompt is a plain member that lives through all tests. Requests left in it would upset
        // tests that compare the full list or look at the first one.
        m_prompt.reset();
    }

    // Every run in order (an empty one too), series groups depth first, the fields as the tables give them.
    void mobileFileLayout()
    {
        // With a real catalogue record the sensor id in the file can be compared with a known
        // number other than 0.
        const int catalogued = roundTripIndex();
        QVERIFY(catalogued >= 0);
        addRun(QStringLiteral("Empty"));
        CDataFolder *run = addRun(QStringLiteral("Lab run"));
        // The NoValue sample in the middle must be written to y and yet stay out of the minimum
        // and maximum, which are expected as -2.0 and 1.5.
        CDataBranch *parent = addSeries(run, QStringLiteral("Pressure"), { 1.5, CDataBranch::NoValue, -2.0 });
        parent->m_SensorIndex = catalogued;
        parent->m_MeasurementIndex = 2;
        parent->m_UnitPrefix = -3;
        parent->m_Unit = QStringLiteral("kPa");
        parent->m_RateCode = 6;
        parent->m_Systolic = 120.0f;
        parent->m_Diastolic = 80.5f;
        parent->m_MeanArterial = 93.25f;
        parent->m_Pulse = 72;
        // Added below Pressure and before the two series that follow, it shows that a child is
        // written directly after its parent, at index 1.
        addSeries(run, QStringLiteral("Child"), { 4 }, parent->m_Key);
        // One series has no samples and a negative measurement index; the next has only NoValue
        // samples and a sensor index without a catalogue record. The loop at the end expects 0 for
        // both fields in both series.
        addSeries(run, QStringLiteral("No values"), {})->m_MeasurementIndex = -4;
        addSeries(run, QStringLiteral("Markers"), { CDataBranch::NoValue, CDataBranch::NoValue })->m_SensorIndex = 20481;

        // The handed-in path and the chosen file differ on purpose. The suggestion must be lab.qvd
        // and the base name in the file lab, although the file itself is written as other
        // name.qvd.
        saver()->m_CurrentFilePath = pathOf(QStringLiteral("lab.swk"));
        const QString chosen = pathOf(QStringLiteral("other name.qvd"));
        // The export asks for the name while it runs, so the answer has to be queued first.
        m_dialogs->answer(chosen);
        QCOMPARE(saver()->exportToMobileFile(m_manager.get(), saver()->m_CurrentFilePath), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        const CFileDialog::Request request = m_dialogs->m_requests.first();
        QCOMPARE(request.kind, CFileDialog::SaveName);
        QCOMPARE(request.startPath, pathOf(QStringLiteral("lab.qvd")));
        QCOMPARE(request.caption, QStringLiteral("Save Export File"));
        QCOMPARE(request.filter, QStringLiteral("Quvarin Mobile Files (*.qvd)"));

        const QByteArray bytes = readAll(chosen);
        // The version record, low byte first: two bytes of tag 0, four bytes of length 2, two
        // bytes of version 4.
        QCOMPARE(bytes.left(8).toHex(), QByteArray("0000020000000400"));
        const QJsonObject file = decode(bytes);
        QVERIFY2(!file.isEmpty(), "the parser rejected the file");
        QCOMPARE(file.value("base").toString(), QStringLiteral("lab"));
        const QJsonArray runs = file.value("runs").toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).toObject().value("name").toString(), QStringLiteral("Empty"));
        // A run without series keeps its place in the mobile file, whereas a share file of such a
        // run is refused; see nothingToWrite.
        QVERIFY(runs.at(0).toObject().value("series").toArray().isEmpty());
        const QJsonArray series = runs.at(1).toObject().value("series").toArray();
        QCOMPARE(series.size(), 4);
        // These twelve records are expected for a series in this order. A series with blood
        // pressure values carries four more at the end, 1013 to 1016; Child has none and must
        // match the plain list exactly.
        const QList<int> plain { 1009, 804, 800, 802, 1011, 810, 812, 813, 806, 807, 808, 809 };
        const QJsonObject p = series.at(0).toObject();
        QCOMPARE(tagsOf(p), plain + (QList<int> { 1013, 1014, 1015, 1016 }));
        QCOMPARE(p.value("name").toString(), QStringLiteral("Pressure"));
        QCOMPARE(p.value("sensor_id").toInt(), CSensorInfo::getDravionSensorID(catalogued));
        QCOMPARE(p.value("measurement").toInt(), 2);
        QCOMPARE(p.value("prefix").toInt(), -3);
        QCOMPARE(p.value("rate").toInt(), 6);
        QCOMPARE(p.value("unit").toString(), QStringLiteral("kPa"));
        QCOMPARE(p.value("special").toInt(), 0);
        QCOMPARE(p.value("y").toArray(), (QJsonArray { 1.5, CDataBranch::NoValue, -2.0 }));
        QCOMPARE(p.value("x").toArray(), (QJsonArray { 0, 1, 2 }));
        QCOMPARE(p.value("min").toDouble(), -2.0);
        QCOMPARE(p.value("max").toDouble(), 1.5);
        QCOMPARE(p.value("systolic").toDouble(), 120.0);
        QCOMPARE(p.value("diastolic").toDouble(), 80.5);
        QCOMPARE(p.value("mean").toDouble(), 93.25);
        QCOMPARE(p.value("pulse").toInt(), 72);
        // The child follows its parent, unmarked.
        QCOMPARE(series.at(1).toObject().value("name").toString(), QStringLiteral("Child"));
        QCOMPARE(tagsOf(series.at(1).toObject()), plain);
        for (int i : { 2, 3 }) {
            const QJsonObject s = series.at(i).toObject();
            // Minimum above maximum is the sign of an empty range. Both the series without samples
            // and the one with only NoValue samples must give it.
            QCOMPARE(s.value("min").toDouble(), 9999999.0);
            QCOMPARE(s.value("max").toDouble(), -9999999.0);
            // No catalogue record: id 0; a negative measurement index: 0.
            QCOMPARE(s.value("sensor_id").toInt(), 0);
            QCOMPARE(s.value("measurement").toInt(), 0);
        }
        QVERIFY(series.at(2).toObject().value("x").toArray().isEmpty());
    }

    // Derived series that name each other (a damaged workspace read before its links were
    // checked): every series is written once, depth first, in the share and the mobile file.
    void derivedSeriesThatLoopAreWrittenOnce()
    {
        // The first argument of AddChildBranch is the child, the second its parent. A holds B and
        // B holds C, and the next three calls put A below C, A below itself, and B below A a
        // second time. The data manager accepts all three, so a plain depth-first walk over the
        // children would not end.
        CDataFolder *run = addRun(QStringLiteral("Loop"));
        CDataBranch *a = addSeries(run, QStringLiteral("A"), { 1 });
        CDataBranch *b = addSeries(run, QStringLiteral("B"), { 2 }, a->m_Key);
        CDataBranch *c = addSeries(run, QStringLiteral("C"), { 3 }, b->m_Key);
        QVERIFY(m_data->AddChildBranch(a->m_Key, c->m_Key));
        QVERIFY(m_data->AddChildBranch(a->m_Key, a->m_Key));
        QVERIFY(m_data->AddChildBranch(b->m_Key, a->m_Key));
        const QString share = pathOf(QStringLiteral("loop.qvs"));
        QCOMPARE(saver()->saveShareFile(m_manager.get(), share, QStringLiteral("Group"), run), 0);
        const QString mobile = pathOf(QStringLiteral("loop.qvd"));
        m_dialogs->answer(mobile);
        // The mobile export covers the whole workspace and takes its file name from the dialog,
        // while the share export above was given both the run and the path. Both must list the
        // series as A, B, C.
        QCOMPARE(saver()->exportToMobileFile(m_manager.get(), QString()), 0);
        for (const QString &path : { share, mobile }) {
            const QJsonArray series = decode(readAll(path)).value("runs").toArray().at(0).toObject().value("series").toArray();
            QStringList names;
            for (const QJsonValue &v : series)
                names << v.toObject().value("name").toString();
            QCOMPARE(names, (QStringList { "A", "B", "C" }));
        }
    }

    // The worked size of a share file, and the share text on the run's own groups only.
    void shareFileLayout()
    {
        CDataFolder *run = addRun(QStringLiteral("Alpha"));
        CDataBranch *first = addSeries(run, QStringLiteral("Temp"), { 1, 2 });
        first->m_Unit = QStringLiteral("C");
        addSeries(run, QStringLiteral("Child"), { 3, 4 }, first->m_Key);
        const QString path = pathOf(QStringLiteral("mates.qvs"));
        QCOMPARE(saver()->saveShareFile(m_manager.get(), path, QStringLiteral("Group"), run), 0);
        const QByteArray bytes = readAll(path);
        const QJsonObject file = decode(bytes);
        QVERIFY(!file.isEmpty());
        // For a share file the base name comes from the file itself, here mates.qvs, because
        // saveShareFile gets no other name.
        QCOMPARE(file.value("base").toString(), QStringLiteral("mates"));
        const QJsonArray series = file.value("runs").toArray().at(0).toObject().value("series").toArray();
        QCOMPARE(series.size(), 2);
        // The share text, 1017, has to come before the other records of the run's own series. The
        // child below starts directly with 1009.
        QCOMPARE(tagsOf(series.at(0).toObject()).mid(0, 2), (QList<int> { 1017, 1009 }));
        QCOMPARE(series.at(0).toObject().value("share").toString(), QStringLiteral("Group"));
        QCOMPARE(tagsOf(series.at(1).toObject()).first(), 1009);
        // 8 version bytes, 1, 11, 10, then one group: 8, 1017, 1009, 804, 800, 802, 1011, 810,
        // 812, 813, two array groups of 2 values, 808, 809.
        const int group = 6 + (10 + 5) + 10 + 10 + (10 + 4) + 10 + 10 + (10 + 1) + 7 + 10 + 2 * (6 + 10 + 6 + 16) + 14 + 14;
        // The child differs from the first group in three places: no share text (15 bytes less),
        // an empty unit instead of one letter (1 less), and a name of five letters instead of four
        // (1 more). The first group is 207 bytes, so this one is 192.
        const int childGroup = group - (10 + 5) - (10 + 1) + (10 + 5) - (10 + 4) + 10;
        // A record header takes 6 bytes, and a text adds a 4-byte length and its characters: mates
        // and Alpha take 15 each. The sum is 8 + 15 + 15 + 6 + 207 + 192 = 443 bytes. A change to
        // any record in the layout shows up here.
        QCOMPARE(bytes.size(), 8 + (10 + 5) + (10 + 5) + 6 + group + childGroup);
    }

    void suggestedNames_data()
    {
        // handed is the workspace path given to the export, answer the name picked in the dialog,
        // suggested the name the dialog must open with, and written the file that must exist
        // afterwards. An @ in suggested stands for the workspace folder, which is known only at
        // run time.
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("handed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("written");
        // The workspace extension is replaced whatever its case: Trial.SWK becomes Trial.qvd.
        QTest::newRow("mobile, saved workspace") << false << "/lab/Trial.SWK" << "a.qvd" << "/lab/Trial.qvd" << "a.qvd";
        // Only the extension may change; the swk at the start of the name has to stay.
        QTest::newRow("mobile, name starting with swk")
            << false << "/lab/swkdemo.swk" << "d.qvd" << "/lab/swkdemo.qvd" << "d.qvd";
        // Without a .swk extension the path is suggested as it is, even with swk as a folder name.
        // The answer b.QVD counts as having its extension, so nothing is appended.
        QTest::newRow("mobile, swk only in the folder")
            << false << "/swk/trial" << "b.QVD" << "/swk/trial" << "b.QVD";
        QTest::newRow("mobile, nothing saved") << false << ""
                                               << "c"
                                               << "@/Quvarin data 2026-03-05 14.07.09.qvd"
                                               << "c.qvd";
        // The name ends in the letters qvd but has no dot before them, so the extension is still
        // added: mobileqvd.qvd.
        QTest::newRow("mobile, qvd without its dot") << false << ""
                                                     << "mobileqvd"
                                                     << "@/Quvarin data 2026-03-05 14.07.09.qvd"
                                                     << "mobileqvd.qvd";
        // With no workspace path the suggestion is built from the share text, the series name and
        // the time. The two spaces after "on" belong to the expected text.
        QTest::newRow("share, no name") << true << ""
                                        << "shared"
                                        << "@/Group for Temp on  2026-03-05 14.07.09.qvs"
                                        << "shared.qvs";
        // A foreign extension is kept and the right one added after it, not put in its place.
        QTest::newRow("share, another extension") << true << ""
                                                  << "shared.txt"
                                                  << "@/Group for Temp on  2026-03-05 14.07.09.qvs"
                                                  << "shared.txt.qvs";
        QTest::newRow("share, named") << true << "/lab/x.swk" << "shared.qvs" << "/lab/x.qvs" << "shared.qvs";
    }
    void suggestedNames()
    {
        QFETCH(bool, share);
        QFETCH(QString, handed);
        QFETCH(QString, answer);
        QFETCH(QString, suggested);
        QFETCH(QString, written);
        CDataFolder *run = addRun(QStringLiteral("R"));
        addSeries(run, QStringLiteral("Temp"), { 1 });
        // answer is a bare file name; pathOf() puts it in the temporary directory so that nothing
        // is written elsewhere.
        m_dialogs->answer(pathOf(answer));
        const int result = share ? saver()->exportToShareFile(m_manager.get(), handed, QStringLiteral("Group"), run->m_Key)
                                 : saver()->exportToMobileFile(m_manager.get(), handed);
        QCOMPARE(result, 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QCOMPARE(m_dialogs->m_requests.first().startPath,
            QString(suggested).replace(QLatin1Char('@'), m_manager->getSV4FolderPath()));
        QVERIFY(QFileInfo::exists(pathOf(written)));
        // baseName() stops at the first dot, so for shared.txt.qvs the expected base is shared,
        // not shared.txt.
        const QJsonObject file = decode(readAll(pathOf(written)));
        // Record 1: the handed-in name's base for a mobile file, the file's own for a share file.
        QCOMPARE(file.value("base").toString(),
            share ? QFileInfo(written).baseName() : handed.isEmpty() ? QString() : QFileInfo(handed).baseName());
        if (share)
            QCOMPARE(m_dialogs->m_requests.first().filter, QStringLiteral("Quvarin Share Files (*.qvs)"));
    }

    // Nothing is written without a name, without a run or without series.
    void nothingToWrite()
    {
        CDataFolder *empty = addRun(QStringLiteral("Empty"));
        // A run without series and a key that belongs to no run are both refused before the dialog
        // opens, which the empty request list proves.
        QCOMPARE(saver()->exportToShareFile(m_manager.get(), QString(), QStringLiteral("G"), empty->m_Key), -1);
        QCOMPARE(saver()->exportToShareFile(m_manager.get(), QString(), QStringLiteral("G"), 4711), -1);
        QVERIFY(m_dialogs->m_requests.isEmpty());
        // saveShareFile is also called directly by other tests, without the checks of the export,
        // so it has to turn down an empty run and a null run itself.
        QCOMPARE(saver()->saveShareFile(m_manager.get(), pathOf(QStringLiteral("e.qvs")), QStringLiteral("G"), empty), -1);
        QCOMPARE(saver()->saveShareFile(m_manager.get(), pathOf(QStringLiteral("n.qvs")), QStringLiteral("G"), nullptr), -1);
        // An empty answer is a cancelled dialog. The export then returns -1, the same result as
        // for nothing to write.
        m_dialogs->answer(QString());
        QCOMPARE(saver()->exportToMobileFile(m_manager.get(), QString()), -1);
        // No file at all may remain, neither a target nor a temporary one.
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    }

    // A write that fails midway reports -2 and leaves the previous file as it was.
    void failedWriteKeepsThePreviousFile()
    {
        CDataFolder *run = addRun(QStringLiteral("Big"));
        // 20000 values of 8 bytes make 160000 bytes for one array alone, far above the 4096 bytes
        // allowed below, so the write is sure to fail partway.
        addSeries(run, QStringLiteral("Many"), QVector<double>(20000, 1.0));
        const QString path = pathOf(QStringLiteral("kept.qvs"));
        const QByteArray previous("previous contents");
        QVERIFY(writeAll(path, previous));
        // A file-size limit makes the writes fail, also for root.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again. SIGXFSZ is ignored meanwhile, because by default it ends the process;
        // ignored, it lets the write fail with an error that the saver can report.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = saver()->saveShareFile(m_manager.get(), path, QStringLiteral("G"), run);
        // Limit and handler are put back before the result is compared. A failing QCOMPARE leaves
        // the function at once, and the small limit would then spoil the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(result, -2);
        QCOMPARE(readAll(path), previous);
        // The old file must be the single entry: a partly written temporary file may not stay
        // beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { QStringLiteral("kept.qvs") });
        // A folder that does not exist is reported like a failed write, with -2.
        QCOMPARE(saver()->saveShareFile(m_manager.get(), pathOf(QStringLiteral("no/such/folder.qvs")),
                     QStringLiteral("G"), run),
            -2);
    }

    // Every series field comes back; a mobile file opens no window.
    void readsEverySeriesField()
    {
        const int catalogued = roundTripIndex();
        const int id = CSensorInfo::getDravionSensorID(catalogued);
        // The pressures have fractions to show two things: the fields keep them as float, and the
        // annotation text cuts them.
        const QJsonObject pressure { { "name", "Pressure" }, { "unit", "mmHg" }, { "sensor_id", id },
            { "measurement", 3 }, { "prefix", -2 }, { "rate", 6 }, { "x", QJsonArray { 0, 0.5 } },
            { "y", QJsonArray { 118.25, -9999999.0 } }, { "systolic", 120.7 }, { "diastolic", 80.2 },
            { "mean", 93.9 }, { "pulse", 72 } };
        const QJsonObject description { { "base", "lab" },
            { "runs",
                QJsonArray { QJsonObject { { "name", "First" }, { "series", QJsonArray { pressure } } },
                    QJsonObject { { "name", "Second" },
                        { "series",
                            QJsonArray { QJsonObject { { "name", "A" }, { "special", 1 } },
                                QJsonObject { { "name", "B" }, { "sensor_id", 0 } } } } } } } };
        const int graphs = countOf<CGraphWindow>(*m_manager);
        QCOMPARE(load(peer(QStringLiteral("encode"), description), QStringLiteral("in.qvd")), 0);
        // Graphs and notes belong to share files. This file has no share text, so the number of
        // graphs must not change and m_ShareName stays empty.
        QCOMPARE(countOf<CGraphWindow>(*m_manager), graphs);
        QCOMPARE(m_data->GetNumDataFolders(), 2);
        CDataFolder *first = m_data->GetDataFolderByIndex(0);
        CDataFolder *second = m_data->GetDataFolderByIndex(1);
        QCOMPARE(first->m_Name, QStringLiteral("First"));
        QCOMPARE(second->m_Name, QStringLiteral("Second"));
        QVERIFY(first->m_ShareName.isEmpty());
        QCOMPARE(second->GetNumberBranches(), 2);
        CDataBranch *s = first->GetDataBranch(0);
        QVERIFY(s);
        QCOMPARE(s->m_Name, QStringLiteral("Pressure"));
        QCOMPARE(s->m_Unit, QStringLiteral("mmHg"));
        QCOMPARE(s->m_SensorID, id);
        QCOMPARE(s->m_SensorIndex, catalogued);
        QCOMPARE(s->m_MeasurementIndex, 3);
        QCOMPARE(int(s->m_UnitPrefix), -2);
        QCOMPARE(s->m_RateCode, 6);
        QCOMPARE(s->m_Interval, 1.0);
        QCOMPARE(s->m_X.Snapshot(), (QVector<double> { 0, 0.5 }));
        // -9999999.0 is an ordinary number to the reader here and must come back unchanged.
        QCOMPARE(s->m_Y.Snapshot(), (QVector<double> { 118.25, -9999999.0 }));
        QCOMPARE(s->m_Systolic, 120.7f);
        QCOMPARE(s->m_Diastolic, 80.2f);
        QCOMPARE(s->m_MeanArterial, 93.9f);
        QCOMPARE(int(s->m_Pulse), 72);
        // The text cuts the fractions and does not round: 120.7 gives 120, 80.2 gives 80 and 93.9
        // gives 93. The space after bpm is part of the text.
        QCOMPARE(s->m_AnnotationText,
            QStringLiteral("Systolic Pressure:  120 mmHg\nDiastolic Pressure:  80 mmHg\nMAP (Mean Arterial Pressure):  "
                           "93 mmHg\nPulse:  72 bpm "));
        // 1009 = 1 before 802 = 0: the id decides (no record carries 0).
        QCOMPARE(second->GetDataBranch(0)->m_SensorIndex, -1);
        QCOMPARE(second->GetDataBranch(1)->m_SensorIndex, -1);
    }

    void specialSeriesAndPulse_data()
    {
        // order lists the records of the series in the order they are written, since the result
        // depends on which comes last. pulse is the value of record 1016, and catalogueWins tells
        // whether the sensor index comes from the id in 802 or from the mark in 1009.
        QTest::addColumn<QJsonArray>("order");
        QTest::addColumn<int>("pulse");
        QTest::addColumn<bool>("catalogueWins");
        // 802 comes last and decides the sensor. The pulse is 0, so no annotation is made,
        // although a systolic pressure of 120.7 was read.
        QTest::newRow("1009 then 802") << QJsonArray { 1009, 802, 1013, 1016 } << 0 << true;
        // Here 1009 comes last and sets the index to 20480, whatever the id said.
        QTest::newRow("802 then 1009") << QJsonArray { 802, 1009, 1013, 1016 } << 72 << false;
        // The text is made when the pulse record is read. At that point the systolic pressure is
        // still 0, and reading 1013 afterwards does not change the text.
        QTest::newRow("pulse before pressures") << QJsonArray { 1016, 1013, 802 } << 60 << true;
    }
    void specialSeriesAndPulse()
    {
        QFETCH(QJsonArray, order);
        QFETCH(int, pulse);
        QFETCH(bool, catalogueWins);
        const int catalogued = roundTripIndex();
        const QJsonObject s { { "special", 1 }, { "sensor_id", CSensorInfo::getDravionSensorID(catalogued) },
            { "systolic", 120.7 }, { "pulse", pulse }, { "order", order } };
        QCOMPARE(load(peer(QStringLiteral("encode"), QJsonObject { { "runs", QJsonArray { QJsonObject {
                                                         { "name", "R" }, { "series", QJsonArray { s } } } } } }),
                     QStringLiteral("in.qvd")),
            0);
        CDataBranch *series = m_data->GetLastDataFolder()->GetDataBranch(0);
        QCOMPARE(series->m_SensorIndex, catalogueWins ? catalogued : 20480);
        const QString firstLine = series->m_AnnotationText.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(firstLine,
            pulse == 0                  ? QString()
                : order.first() == 1016 ? QStringLiteral("Systolic Pressure:  0 mmHg")
                                        : QStringLiteral("Systolic Pressure:  120 mmHg"));
    }

    // Pressures from a damaged file that no int holds are shown cut, not cast.
    void pressuresBeyondTheIntRange()
    {
        // Built from single records, so the values need not make sense. 3e9 is above the largest
        // int, 2147483647, and the hex bytes are a float that is not a number; casting either to
        // int is undefined in C++. The pulse comes last and is not 0, because reading it makes the
        // text.
        const QJsonArray records { QJsonObject { { "tag", 10 }, { "container", true } },
            QJsonObject { { "tag", 8 }, { "container", true } }, QJsonObject { { "tag", 1013 }, { "float", 3e9 } },
            QJsonObject { { "tag", 1014 }, { "hex", "0000c07f" } }, QJsonObject { { "tag", 1015 }, { "float", -0.5 } },
            QJsonObject { { "tag", 1016 }, { "short", 1 } } };
        QCOMPARE(load(peer(QStringLiteral("encode"), QJsonObject { { "records", records } }), QStringLiteral("p.qvd")), 0);
        const QStringList lines = m_data->GetLastDataFolder()->GetDataBranch(0)->m_AnnotationText.split(QLatin1Char('\n'));
        // -0.5 is cut towards zero and must appear as 0, without a minus sign. The pulse line is
        // left out of the comparison.
        QCOMPARE(lines.mid(0, 3),
            (QStringList { QStringLiteral("Systolic Pressure:  3000000000 mmHg"),
                QStringLiteral("Diastolic Pressure:  nan mmHg"),
                QStringLiteral("MAP (Mean Arterial Pressure):  0 mmHg") }));
    }

    void versionCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("warned");
        // Record 0 is there but holds a version other than 4: the user is warned.
        QTest::newRow("version 5") << QByteArray::fromHex("0000020000000500") << -1 << true;
        // Without record 0 at the start, or without any bytes, the file is refused silently; the
        // version warning would make no sense.
        QTest::newRow("not record 0") << QByteArray::fromHex("0100020000000400") << -1 << false;
        QTest::newRow("empty") << QByteArray() << -1 << false;
        // The header is whole but the version is missing, which is handled like a wrong version.
        QTest::newRow("six bytes") << QByteArray::fromHex("000002000000") << -1 << true;
        // One byte of the version is enough: the low byte 04 is there, and the missing high byte
        // counts as 0.
        QTest::newRow("seven bytes, version 4") << QByteArray::fromHex("00000200000004") << 0 << false;
        // The length says ffffffff, yet the file is accepted, because the version is read from its
        // fixed place behind the header.
        QTest::newRow("length field not looked at") << QByteArray::fromHex("0000ffffffff0400") << 0 << false;
    }
    void versionCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(bool, warned);
        QCOMPARE(load(bytes), result);
        QCOMPARE(m_prompt.texts(), warned ? QStringList { kVersionWarning } : QStringList());
        if (warned) {
            QCOMPARE(m_prompt.m_requests.first().kind, CPrompt::Warning);
            QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Quvarin"));
        }
        // Holds for the accepted rows too: a file with only a version is valid and creates no run.
        QCOMPARE(m_data->GetNumDataFolders(), 0);
    }

    // Fixed steps ignore the length, containers 1002-1007 and unknown tags are passed over.
    void stepsContainersAndUnknownTags()
    {
        // A container is just a header here, so stepping over 1003 and 1007 leads straight to the
        // records inside them. The unknown tag 4242 is passed by its own length of 3. If any step
        // were wrong, the following records would be read from the wrong place and the checks
        // below would fail.
        const QJsonArray records { QJsonObject { { "tag", 11 }, { "text", "Run" } },
            QJsonObject { { "tag", 10 }, { "container", true } }, QJsonObject { { "tag", 1003 }, { "container", true } },
            QJsonObject { { "tag", 8 }, { "container", true } },
            // 1011 says 99 bytes, moves on 10.
            QJsonObject { { "tag", 1011 }, { "length", 99 }, { "hex", "05000000" } },
            QJsonObject { { "tag", 4242 }, { "length", 3 }, { "hex", "abcdef" } },
            QJsonObject { { "tag", 801 }, { "text", "10 sec" } }, QJsonObject { { "tag", 811 }, { "int", 0 } },
            QJsonObject { { "tag", 808 }, { "double", 1.0 } }, QJsonObject { { "tag", 800 }, { "text", "Named" } },
            QJsonObject { { "tag", 1007 }, { "container", true } }, QJsonObject { { "tag", 807 }, { "array", QJsonArray { 7, 8 } } },
            QJsonObject { { "tag", 800 }, { "length", 9 }, { "hex", "05000000416200ffff" } } };
        QCOMPARE(load(peer(QStringLiteral("encode"), QJsonObject { { "records", records } })), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 1);
        CDataBranch *series = m_data->GetLastDataFolder()->GetDataBranch(0);
        // Record 1011 claims 99 bytes but has 4, a header and an int making 10 in all. That the
        // later records are found shows that the claimed length was not used.
        QCOMPARE(series->m_MeasurementIndex, 5);
        // The second 800 record replaces the name Named. It announces 5 bytes: A, b, a zero and
        // two more, and only the part before the zero becomes the name.
        QCOMPARE(series->m_Y.Snapshot(), (QVector<double> { 7, 8 }));
        // A text ends at its first zero byte.
        QCOMPARE(series->m_Name, QStringLiteral("Ab"));
    }

    // A share file: one shared run, a new graph plotting it and the notes.
    void shareFileOpensGraphAndNotes()
    {
        // init() may leave a graph open, so the new one is found by comparing counts.
        const int graphs = countOf<CGraphWindow>(*m_manager);
        QCOMPARE(load(peer(QStringLiteral("encode"), oneShareRun(QStringLiteral("Class 7b"), QStringLiteral("<b>hi</b>")))), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 1);
        CDataFolder *run = loader()->lastShareFolder();
        QVERIFY(run);
        QCOMPARE(run->m_ShareName, QStringLiteral("Class 7b"));
        QCOMPARE(run->m_Name, QStringLiteral("Theirs"));
        QCOMPARE(countOf<CGraphWindow>(*m_manager), graphs + 1);
        // The new graph must be the current one and visible, with one plot for each of the two
        // series.
        QVERIFY(!m_manager->m_pCurrentGraph->isHidden());
        QCOMPARE(m_manager->m_pCurrentGraph->GetNumPlots(), 2);
        QCOMPARE(countOf<cnoteswindow>(*m_manager), 1);
        // The run is looked up when asked: null once it is gone.
        m_data->DeleteDataFolder(run->m_Key);
        QVERIFY(!loader()->lastShareFolder());
    }

    // The pending run name carries over from one file to the next.
    void pendingRunNameCarries()
    {
        // Loads two files in a row with the same loader. The first leaves the run name Carried
        // behind.
        QCOMPARE(load(peer(QStringLiteral("encode"), QJsonObject { { "runs", QJsonArray { QJsonObject { { "name", "Carried" } } } } }),
                     QStringLiteral("a.qvd")),
            0);
        // The run in this file has a null name, so the loader falls back on the name it still
        // holds from the file before.
        QCOMPARE(load(peer(QStringLiteral("encode"), QJsonObject { { "runs", QJsonArray { QJsonObject { { "name", QJsonValue() } } } } }),
                     QStringLiteral("b.qvd")),
            0);
        QCOMPARE(m_data->GetNumDataFolders(), 2);
        QCOMPARE(m_data->GetLastDataFolder()->m_Name, QStringLiteral("Carried"));
    }

    void hostileFiles_data()
    {
        // kind names the damage that the python script builds in. A result of -4 means the reader
        // met a record it could not read in full; 0 means it reached the end.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("negative length") << "negative-length" << -4;
        QTest::newRow("huge count") << "huge-count" << -4;
        QTest::newRow("negative count") << "negative-count" << -4;
        QTest::newRow("huge string length at the end") << "huge-string-at-end" << -4;
        QTest::newRow("cut record header") << "header-cut" << -4;
        QTest::newRow("records before any run") << "records-before-run" << 0;
    }
    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        // However the file is damaged, reading may open neither graph nor notes and show no
        // message; the caller learns of it through the result.
        const int graphs = countOf<CGraphWindow>(*m_manager);
        QCOMPARE(load(peer(QStringLiteral("hostile"), QJsonObject { { "kind", kind } })), result);
        QCOMPARE(countOf<CGraphWindow>(*m_manager), graphs);
        QCOMPARE(countOf<cnoteswindow>(*m_manager), 0);
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(m_data->GetNumDataFolders(), 1);
        CDataFolder *run = m_data->GetLastDataFolder();
        // Records that come before a run have nowhere to go and are dropped. Reading goes on, and
        // the run that follows gets its one series.
        if (kind == QLatin1String("records-before-run")) {
            QCOMPARE(run->m_Name, QStringLiteral("Late"));
            QCOMPARE(run->GetNumberBranches(), 1);
            QCOMPARE(run->GetDataBranch(0)->m_Name, QStringLiteral("kept"));
            QVERIFY(run->m_ShareName.isEmpty());
        } else {
            // What was read before the damage stays; the end step did not run.
            QCOMPARE(run->GetDataBranch(0)->m_Y.Snapshot(), (QVector<double> { 2, 3 }));
            QVERIFY(run->m_ShareName.isEmpty());
        }
        // The count is far larger than the data, and the one value really present is kept. The
        // reader must therefore go by the bytes left and not reserve memory by the count.
        if (kind == QLatin1String("huge-count"))
            QCOMPARE(run->GetDataBranch(1)->m_Y.Snapshot(), QVector<double> { 5.5 });
    }

    // A small share file cut at every byte: a cut inside a record is damage, never a window.
    void cutAtEveryOffset()
    {
        const QByteArray whole = peer(QStringLiteral("encode"), oneShareRun(QStringLiteral("G")));
        QVERIFY(!whole.isEmpty());
        // Offsets where a record may end: after the 8 version bytes, at the end of the file, and
        // at the start of each record as listed by the python parser.
        QSet<int> boundaries { 8, int(whole.size()) };
        for (const QJsonValue &v : decode(whole).value("records").toArray())
            boundaries << v.toObject().value("offset").toInt();
        // Counted once for all cuts, so the cleaning at the end of the loop has to bring the
        // number of graphs back to this value.
        const int graphs = countOf<CGraphWindow>(*m_manager);
        for (int n = 0; n < whole.size(); ++n) {
            const int result = load(whole.left(n));
            // Cut at 6 the version is missing: -1. At 7 and 8 it can be read and nothing follows:
            // 0. At 9 the next record's header is cut: -4. Further on, a cut at the start of a
            // record looks like a shorter but whole file and gives 0.
            const int expected = n < 7 ? -1 : n < 8 || boundaries.contains(n) ? 0 : -4;
            // The offset goes into the message, since the loop would otherwise not tell which cut
            // failed.
            QVERIFY2(result == expected, qPrintable(QStringLiteral("cut at %1 gave %2").arg(n).arg(result)));
            // Limited to failed reads: a cut between two records is a valid share file and may
            // open a graph.
            if (result != 0)
                QCOMPARE(countOf<CGraphWindow>(*m_manager), graphs);
            // Does the work of cleanup() between two cuts: windows closed, their pending deletions
            // carried out, the data cleared and the warnings of short files forgotten.
            m_manager->CleanWorkspace();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_data->ClearAllData();
            m_prompt.reset();
        }
    }

    void checkShareFile_data()
    {
        // The results are 1 when the shared series fits the open data, 0 when it does not or the
        // file is no usable share file, and -2 when there is no file. outputs tells whether sensor
        // and measurement are filled in.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mySensor");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("outputs");
        QTest::newRow("fits the open data") << "share" << -1 << 1 << true;
        // The file is fine but does not fit. The two values are still handed out, so the caller
        // can name the sensor that is needed.
        QTest::newRow("another sensor") << "share" << 20481 << 0 << true;
        QTest::newRow("no share text") << "mobile" << -1 << 0 << false;
        QTest::newRow("damaged") << "damaged" << -1 << 0 << false;
        QTest::newRow("missing") << "missing" << -1 << -2 << false;
    }
    void checkShareFile()
    {
        QFETCH(QString, file);
        QFETCH(int, mySensor);
        QFETCH(int, result);
        QFETCH(bool, outputs);
        CDataFolder *mine = addRun(QStringLiteral("Mine"));
        CDataBranch *series = addSeries(mine, QStringLiteral("Temp"), { 1 });
        series->m_SensorIndex = mySensor;
        series->m_MeasurementIndex = 0;
        QByteArray bytes = peer(QStringLiteral("encode"),
            oneShareRun(file == QLatin1String("mobile") ? QString() : QStringLiteral("G"), QString(), true));
        // Three bytes less cut the last record in the middle, which makes the file damaged and not
        // just shorter.
        if (file == QLatin1String("damaged"))
            bytes.chop(3);
        const QString path = pathOf(QStringLiteral("check.qvs"));
        if (file != QLatin1String("missing"))
            QVERIFY(writeAll(path, bytes));
        const int graphs = countOf<CGraphWindow>(*m_manager);
        const int keys = m_data->nextKey();
        // 777 is neither of the values the check hands out, so an untouched variable can be told
        // from a written one.
        int sensor = 777;
        int measurement = 777;
        // The check has to read the file to answer, but it may leave nothing behind: no window, no
        // run or series beyond the user's own, and no last share folder.
        QCOMPARE(loader()->checkShareFile(m_manager.get(), path, &sensor, &measurement), result);
        QCOMPARE(sensor, outputs ? -1 : 777);
        QCOMPARE(measurement, outputs ? 0 : 777);
        QCOMPARE(countOf<CGraphWindow>(*m_manager), graphs);
        QCOMPARE(countOf<cnoteswindow>(*m_manager), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 1);
        QCOMPARE(m_data->GetNumDataBranches(), 1);
        QVERIFY(!loader()->lastShareFolder());
        // The check may use up keys while it reads, but the counter must not go back, or a key
        // could be given out twice.
        QVERIFY(m_data->nextKey() >= keys);
    }

    void legacyVersion2()
    {
        // The first series has its rate as text, the second as a number, so both ways of storing
        // it are covered. "Every 100 ms sec" contains 100 and sec and therefore becomes code 10
        // with an interval of 0.01.
        const QJsonObject d { { "notes", "note text" },
            { "runs",
                QJsonArray { QJsonObject { { "series",
                    QJsonArray { QJsonObject { { "name", "Old" }, { "unit", "V" }, { "rate_text", "Every 100 ms sec" },
                        { "prefix", 2 }, { "x", QJsonArray { 0, 1 } }, { "y", QJsonArray { 4.5, 5.5 } } },
                        QJsonObject { { "name", "Rated" }, { "rate", 6 } } } } } } } };
        QByteArray bytes = peer(QStringLiteral("legacy2"), d);
        QVERIFY(!bytes.isEmpty());
        loader()->m_pWorkspace = m_manager.get();
        const int graphs = countOf<CGraphWindow>(*m_manager);
        // The old readers take the bytes directly, so load() and its version check are not
        // involved.
        QCOMPARE(loader()->loadQvdFileVersion_2(bytes, 0), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 1);
        CDataFolder *run = m_data->GetLastDataFolder();
        QCOMPARE(run->GetNumberBranches(), 2);
        CDataBranch *old = run->GetDataBranch(0);
        QCOMPARE(old->m_Name, QStringLiteral("Old"));
        QCOMPARE(old->m_Unit, QStringLiteral("V"));
        QCOMPARE(old->m_RateCode, 10);
        QCOMPARE(old->m_Interval, 0.01);
        QCOMPARE(int(old->m_UnitPrefix), 2);
        QCOMPARE(old->m_Y.Snapshot(), (QVector<double> { 4.5, 5.5 }));
        QCOMPARE(run->GetDataBranch(1)->m_RateCode, 6);
        // The old format has no share text here, yet it opens a graph with both series and the
        // notes, unlike a mobile file of version 4.
        QCOMPARE(countOf<CGraphWindow>(*m_manager), graphs + 1);
        QCOMPARE(m_manager->m_pCurrentGraph->GetNumPlots(), 2);
        QCOMPARE(countOf<cnoteswindow>(*m_manager), 1);
    }

    void legacyVersion1()
    {
        // The umlaut checks that the old text encoding is turned into the right character. The
        // rate text 1 min becomes code 4 with 60 seconds.
        const QJsonObject s1 { { "name", "Köln" }, { "unit", "m/s" }, { "rate_text", "1 min" }, { "prefix", 1 },
            { "x", QJsonArray { 0, 1, 2 } }, { "y", QJsonArray { 1.5, 2.5, -3 } } };
        // x is empty while y has one value: the two arrays are stored separately and need not be
        // equally long.
        const QJsonObject s2 { { "name", "Back" }, { "back_reference", true }, { "x", QJsonArray {} },
            { "y", QJsonArray { 8 } } };
        const QJsonObject d { { "notes", "old notes" },
            { "runs", QJsonArray { QJsonObject { { "series", QJsonArray { s1, s2 } } } } } };
        QByteArray bytes = peer(QStringLiteral("legacy1"), d);
        QVERIFY(!bytes.isEmpty());
        loader()->m_pWorkspace = m_manager.get();
        QCOMPARE(loader()->loadQvdFileVersion_1(bytes, 0), 0);
        CDataFolder *run = m_data->GetLastDataFolder();
        QVERIFY(run);
        QCOMPARE(run->GetNumberBranches(), 2);
        CDataBranch *first = run->GetDataBranch(0);
        QCOMPARE(first->m_Name, QStringLiteral("Köln"));
        QCOMPARE(first->m_Unit, QStringLiteral("m/s"));
        QCOMPARE(first->m_RateCode, 4);
        QCOMPARE(first->m_Interval, 60.0);
        QCOMPARE(int(first->m_UnitPrefix), 1);
        QCOMPARE(first->m_X.Snapshot(), (QVector<double> { 0, 1, 2 }));
        QCOMPARE(first->m_Y.Snapshot(), (QVector<double> { 1.5, 2.5, -3 }));
        QCOMPARE(run->GetDataBranch(1)->m_Name, QStringLiteral("Back"));
        QCOMPARE(run->GetDataBranch(1)->m_Y.Snapshot(), QVector<double> { 8 });
        QCOMPARE(m_manager->m_pCurrentGraph->GetNumPlots(), 2);
        QCOMPARE(countOf<cnoteswindow>(*m_manager), 1);
        QVERIFY(m_prompt.m_requests.isEmpty());

        // An array without its marker: the box, and reading stops.
        m_data->ClearAllData();
        // Reuses the runs of the first file, so the missing marker is what makes the difference.
        // The message box appears once, and the series made before the failure stays with an empty
        // x.
        QByteArray cut = peer(QStringLiteral("legacy1"), QJsonObject { { "no_marker", true }, { "runs", d.value("runs") } });
        QVERIFY(loader()->loadQvdFileVersion_1(cut, 0) != 0);
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Quvarin"));
        QVERIFY(m_prompt.m_requests.first().text.contains(QStringLiteral("mailto:support@quvarin.invalid")));
        QCOMPARE(m_data->GetLastDataFolder()->GetDataBranch(0)->m_X.GetSize(), 0);
        m_prompt.reset();
    }

    void rateTexts_data()
    {
        // Interval is the time between samples in seconds, so 500 per second gives 1/500 = 0.002.
        // The texts overlap: 500 contains 50 and 100 contains 10, so a search for parts of the
        // text has to try the longer number first.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("interval");
        QTest::newRow("hour") << "Every 1 hour" << 1 << 3600.0;
        QTest::newRow("30 min") << "30 min" << 2 << 1800.0;
        QTest::newRow("10 min") << "10 min" << 3 << 600.0;
        QTest::newRow("1 min") << "1 min" << 4 << 60.0;
        QTest::newRow("100,000") << "100,000 / sec" << 14 << 0.00001;
        QTest::newRow("10,000") << "10,000 / sec" << 13 << 0.0001;
        QTest::newRow("1,000") << "1,000 / sec" << 12 << 0.001;
        QTest::newRow("500") << "500 / sec" << 11 << 0.002;
        QTest::newRow("100") << "100 / sec" << 10 << 0.01;
        QTest::newRow("50") << "50 / sec" << 9 << 0.02;
        QTest::newRow("25") << "25 / sec" << 8 << 0.04;
        QTest::newRow("10 sec is the old table's 0.1 s") << "10 / sec" << 5 << 0.1;
        QTest::newRow("1 sec") << "1 / sec" << 6 << 1.0;
        // A bare number counts only together with sec; otherwise the rate is unknown, with code 0
        // and an interval of 1.0.
        QTest::newRow("numbers without sec") << "100" << 0 << 1.0;
        QTest::newRow("nothing") << "" << 0 << 1.0;
    }
    void rateTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(double, interval);
        // Both start at -1, a value in none of the rows, so the function must write them even when
        // it recognises nothing.
        int gotCode = -1;
        double gotInterval = -1;
        CWorkspaceLoader::FixQuvarRateCode(text, &gotCode, &gotInterval);
        QCOMPARE(gotCode, code);
        QCOMPARE(gotInterval, interval);
    }

    // What the writer writes the reader gives back, children as ordinary series of the run.
    void writeThenRead()
    {
        CDataFolder *run = addRun(QStringLiteral("Round"));
        CDataBranch *parent = addSeries(run, QStringLiteral("P"), { 1, 2, 3 });
        parent->m_Unit = QStringLiteral("N");
        parent->m_RateCode = 6;
        addSeries(run, QStringLiteral("C"), { -1 }, parent->m_Key);
        const QString path = pathOf(QStringLiteral("round.qvs"));
        QCOMPARE(saver()->saveShareFile(m_manager.get(), path, QStringLiteral("Team"), run), 0);
        // The original run has to go first. Otherwise the checks could find it instead of the one
        // read from the file.
        m_data->ClearAllData();
        QCOMPARE(load(readAll(path)), 0);
        CDataFolder *back = loader()->lastShareFolder();
        QVERIFY(back);
        QCOMPARE(back->m_Name, QStringLiteral("Round"));
        QCOMPARE(back->m_ShareName, QStringLiteral("Team"));
        // The file keeps no parent for a series: C was a child when written and comes back as the
        // second series of the run.
        QCOMPARE(back->GetNumberBranches(), 2);
        QCOMPARE(back->GetDataBranch(0)->m_Y.Snapshot(), (QVector<double> { 1, 2, 3 }));
        QCOMPARE(back->GetDataBranch(0)->m_Unit, QStringLiteral("N"));
        QCOMPARE(back->GetDataBranch(1)->m_Name, QStringLiteral("C"));
        QCOMPARE(back->GetDataBranch(1)->m_MeasurementIndex, 0);
    }

private:
    std::unique_ptr<CSensorInfo> m_catalogue;
    // Not reset in cleanup(); the next init() replaces it, which removes the old directory with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    // Declared after m_data, so even if cleanup() did not run, the windows would be destroyed
    // before the data.
    std::unique_ptr<CWindowsManager> m_manager;
    std::unique_ptr<ScriptedFileDialog> m_dialogs;
    ScriptedPrompt m_prompt;
};

QUVARIN_TEST_MAIN(TestExchangeFile)
#include "tst_exchangefile.moc"
