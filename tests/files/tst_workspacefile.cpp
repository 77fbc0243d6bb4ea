/*
 * Tests saving a workspace to a .swk file, reading it back, and choosing file names and readers on
 * the way. Each test starts from a new workspace manager, data manager and settings, with scripted
 * dialogs and prompts in place of real ones, and then drives the saver and loader singletons. To
 * keep reader and writer from merely agreeing with each other, files are also encoded and decoded
 * by a Python peer script that exchanges JSON items with the tests. The singletons outlive a
 * single test, so cleanup clears them after the windows and data are gone. Windows are often
 * deleted late, so counts are taken after the pending deletions have been flushed.
 */
#include "testmain.h"

#include "datarecordspeer.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"

#include "analysis/calculator.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspacefile.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksmanager.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using namespace quvarin::test;

namespace
{

// The list is in creation order, so last() is the newest window of the type. Tests rely on this to
// tell a window made by the loader from the graph that the manager opens by itself.
template <typename Window> QList<Window *> windowsOf(const CWindowsManager &manager)
{
    QList<Window *> found;
    for (QMdiSubWindow *sub : manager.subWindowList(QMdiArea::CreationOrder))
        if (auto *w = qobject_cast<Window *>(sub))
            found << w;
    return found;
}

// Objects released with deleteLater stay alive until an event loop handles the request, and no
// loop runs between the steps of a test. Delivering the deferred deletions by hand makes window
// counts, QPointer checks and the video window counter show the final state.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An empty result means that the script gave nothing, which callers check before they use the
// bytes. Items are written in the order of the array, so a test can put records where the saver
// would not.
QByteArray encodeWorkspace(const QJsonArray &items)
{
    return runPeerScript(QStringLiteral("workspace_file.py"), QStringLiteral("encode"),
        QJsonDocument(QJsonObject { { "items", items } }).toJson());
}

// If the script's output is not valid JSON, the parsed document is null and the object comes back
// empty. The items are then missing, so check isEmpty() first to get a clear failure instead of a
// string of misleading ones.
QJsonObject decodeWorkspace(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(
        runPeerScript(QStringLiteral("workspace_file.py"), QStringLiteral("decode"), bytes))
        .object();
}

QJsonObject window(int tag, const QString &title, const QRect &r)
{
    return { { "kind", "window" }, { "tag", tag }, { "title", title }, { "x", r.x() }, { "y", r.y() },
        { "width", r.width() }, { "height", r.height() } };
}

// Values in extra are merged over the plain header, for example a "format" that replaces the usual
// format text or a "skip" list of header entries to leave out.
QJsonObject header(const QJsonObject &extra = {})
{
    QJsonObject h { { "kind", "header" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        h.insert(it.key(), it.value());
    return h;
}

// The series keys are links and not contents: each series is a separate item with its own key, and
// may come before or after the run that lists it.
QJsonObject run(const QString &name, int key, const QJsonArray &seriesKeys)
{
    return { { "kind", "run" }, { "name", name }, { "key", key }, { "branch_keys", seriesKeys } };
}

// The x values are the sample indexes 0, 1, 2 and so on, one for each y, so both arrays have the
// same length. Three y values give x = 0, 1, 2.
QJsonObject series(const QString &name, int key, const QJsonArray &y)
{
    QJsonArray x;
    for (int i = 0; i < y.size(); ++i)
        x.append(double(i));
    return { { "kind", "series" }, { "name", name }, { "key", key }, { "x", x }, { "y", y } };
}

// The kinds of the decoded items that are window blocks or bare block tags, as their tags.
QList<int> blockTags(const QJsonObject &decoded)
{
    QList<int> tags;
    for (const QJsonValue &v : decoded.value("items").toArray()) {
        const QJsonObject item = v.toObject();
        const QString kind = item.value("kind").toString();
        if (kind == QLatin1String("window") || kind == QLatin1String("bare"))
            tags << item.value("tag").toInt();
    }
    return tags;
}

// A graph whose block writer fails after it has written part of its block.
class FailingGraph : public CGraphWindow
{
public:
    using CGraphWindow::CGraphWindow;
    int saveToFile(QDataStream *stream) override
    {
        CGraphWindow::saveToFile(stream);
        return 7;
    }
};

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, and init and
// cleanup run around every row, not just around every test function. Rows therefore cannot see
// each other's windows, data or files.
class TestWorkspaceFile : public QObject
{
    Q_OBJECT
private slots:
    // The manager comes up with one graph of its own after init(), which is why the expected graph
    // counts below are one higher than the number of graphs in a file. Settings and data are
    // created before the manager and destroyed after it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 900);
        m_documents = environment().home() + QStringLiteral("/Documents");
        // The lambda reads m_documents when it is called, so the data folder stays inside the test
        // environment's home. Tests replace it with one returning an empty list to act as a system
        // without a Documents location.
        m_manager->m_documentsLocations = [this] { return QStringList { m_documents }; };
        CPrompt::setBackend(&m_prompt);
        m_dialogs = std::make_unique<ScriptedFileDialog>();
        // The clock is fixed at 5 March 2026, 14:07:09. The date and time values in the written
        // header and the suggested name "Quvarin data 2026-03-05 14.07.09.swk" both come from it.
        saver()->m_clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
    }
    // The order matters: the windows go first, then their deferred deletions are delivered, and
    // only then are the data and settings released. The video counter is compared after that, when
    // each video window of the test must have been destroyed.
    void cleanup()
    {
        m_dialogs.reset();
        CPrompt::setBackend(nullptr);
        m_manager.reset();
        flushDeletes();
        m_data.reset();
        m_settings.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 0);
        // No test here expects a prompt, so one that was raised unnoticed during a save or load
        // makes the test fail at this point.
        QVERIFY(m_prompt.m_requests.isEmpty());
        m_prompt.reset();
    }

    // The first column picks a window set in the test body and the second lists the block tags
    // expected in file order. The manager's first graph counts too, so one ShowGraphWindow call
    // gives the two 1105 entries of the first row.
    void writtenFileLayout_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<QList<int>>("blocks");
        // The setup windows exist in every workspace, before the first graph: bare tags.
        QTest::newRow("two graphs and a table") << 0 << QList<int> { 1117, 1119, 1105, 1105, 1107 };
        // The body deletes the initial graph for this row. The calculator and meters windows leave
        // no block of their own, so just the two bare tags remain.
        QTest::newRow("calculator and meters only") << 1 << QList<int> { 1117, 1119 };
        // After the initial graph, the tags follow the order in which the body opens the windows:
        // notes 1109, video 1111, PDF 1121 and chart 1123.
        QTest::newRow("every saved kind") << 2 << QList<int> { 1117, 1119, 1105, 1109, 1111, 1121, 1123 };
    }
    // Saves with the real writer and inspects the result in two ways: raw bytes for the start of
    // the file, and the peer's decoded items for the rest. This catches a layout change even if
    // the loader was changed to match.
    void writtenFileLayout()
    {
        QFETCH(int, windows);
        QFETCH(QList<int>, blocks);
        if (windows == 0) {
            m_manager->ShowGraphWindow();
            m_manager->ShowTableWindow();
        } else if (windows == 1) {
            delete m_manager->m_pCurrentGraph.data();
            m_manager->ShowCalcWindow();
            m_manager->ShowMetersWindow();
        } else {
            m_manager->ShowNotesWindow();
            m_manager->ShowVideoWindow(true);
            m_manager->ShowPDFWindow();
            m_manager->m_pWorkbookWindow->loadPDF(QStringLiteral("/lab/sheet.pdf"));
            m_manager->ShowChartWindow();
        }
        m_settings->m_weatherData = 1;
        CDataFolder *first = m_data->CreateDataFolder();
        first->AddBranchKey(m_data->CreateDataBranch(-1, 1.0, 0, 0, first->m_Key));
        m_data->GetDataBranch(first->getFirstDataBranchKey())->AddSample(0, 21.5);
        m_data->CreateDataFolder(); // no series: not written

        const QString path = m_dir->filePath(QStringLiteral("layout.swk"));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), path), 0);
        // A path that already ends in .swk is used as it is, so no dialog may have been opened.
        QVERIFY(m_dialogs->m_requests.isEmpty());
        const QByteArray bytes = readAll(path);
        const QJsonObject decoded = decodeWorkspace(bytes);
        QVERIFY(!decoded.isEmpty());

        QCOMPARE(decoded.value("header_size").toInt(), 168);
        // The opening bytes as the format gives them: marker, format text, two reserved pairs.
        QByteArray head
            = QByteArray::fromHex("0000 00000022 0442 0435 0441 0442 0438 0440 043e 0432 0430 043d 0438 0435"
                                  " 0020 05d2 05d3 05e9 05d2 0001 0000001c");
        // Appends each character with its high byte first, the byte order of the other fields.
        // Both appends belong to the loop, as the comma joins them into one statement.
        for (QChar c : QStringLiteral("SORVANTA4 FILE"))
            head += char(c.unicode() >> 8), head += char(c.unicode() & 0xff);
        // The two reserved pairs take 10 bytes each, so head is 40 + 34 + 10 + 10 = 94 bytes long.
        // The comparison covers those and leaves the rest of the 168-byte header to the decoded
        // items.
        head += QByteArray::fromHex("0002 00000000 00000000 0003 00000000 00000000");
        QCOMPARE(bytes.left(head.size()).toHex(), head.toHex());
        // Byte 168 is the first one after the header, so these two bytes are the tag of the first
        // record, which the decoded items show to be the run.
        QCOMPARE(bytes.mid(168, 2).toHex(), QByteArray("000a"));

        const QJsonArray items = decoded.value("items").toArray();
        // Items 0 to 3 are the marker, the format text and the two reserved pairs compared above,
        // so the date starts at index 4. It is stored as day, month, year.
        QCOMPARE(items.at(4).toObject().value("values").toArray(), (QJsonArray { 5, 3, 2026 }));
        QCOMPARE(items.at(5).toObject().value("values").toArray(), (QJsonArray { 14, 7, 9 }));
        QCOMPARE(items.at(6).toObject().value("text").toString(), QStringLiteral("this is a comment"));
        // This is the m_weatherData value set before the save. The header ends with it, so the
        // first run follows at index 8.
        QCOMPARE(items.at(7).toObject().value("values").toArray(), QJsonArray { 1 });
        QCOMPARE(items.at(8).toObject().value("kind").toString(), QStringLiteral("run"));
        QCOMPARE(items.at(8).toObject().value("key").toInt(), first->m_Key);
        QCOMPARE(items.at(9).toObject().value("kind").toString(), QStringLiteral("series"));
        QCOMPARE(blockTags(decoded), blocks);
        // The path can be compared just in the row that opens a PDF window. In the other rows no
        // item has tag 1121 and the loop checks nothing.
        for (const QJsonValue &v : items) {
            const QJsonObject item = v.toObject();
            if (item.value("tag").toInt() == 1121)
                QCOMPARE(item.value("path").toString(), QStringLiteral("/lab/sheet.pdf"));
        }
    }

    // A full round trip: data, weather setting, titles, geometry and the PDF link are saved,
    // everything is emptied, and the loader has to restore it all with the same keys.
    void saveNewOpenGivesTheWorkspaceBack()
    {
        CDataFolder *runA = m_data->CreateDataFolder();
        const int seriesA = m_data->CreateDataBranch(-1, 0.5, 0, 0, runA->m_Key);
        runA->AddBranchKey(seriesA);
        for (int i = 0; i < 5; ++i)
            m_data->GetDataBranch(seriesA)->AddSample(i, i * 1.5);
        CDataFolder *runB = m_data->CreateDataFolder();
        const int seriesB = m_data->CreateDataBranch(-1, 1.0, 1, 0, runB->m_Key);
        runB->AddBranchKey(seriesB);
        m_data->GetDataBranch(seriesB)->AddSample(0, -3.25);
        // The keys are copied because the folders leave the data manager in CleanWorkspace; after
        // that, runA and runB must not be used any more.
        const QList<int> runKeys { runA->m_Key, runB->m_Key };
        m_settings->m_weatherData = 1;

        m_manager->m_pCurrentGraph->setWindowTitle(QStringLiteral("Temperature"));
        m_manager->m_pCurrentGraph->setGeometry(QRect(380, 0, 600, 400));
        m_manager->ShowTableWindow();
        m_manager->m_pTableWindow->setWindowTitle(QStringLiteral("Values"));
        m_manager->m_pTableWindow->setGeometry(QRect(40, 60, 300, 200));
        m_manager->ShowPDFWindow();
        m_manager->m_pWorkbookWindow->loadPDF(QStringLiteral("/gone/sheet.pdf"));
        m_manager->m_pWorkbookWindow->setGeometry(QRect(100, 120, 320, 340));

        const QString path = m_dir->filePath(QStringLiteral("lab.swk"));
        // The window was given /gone/sheet.pdf, and a file of the same name is put next to the
        // workspace. The loader can then find the document by its file name in the workspace's own
        // folder.
        QVERIFY(writeAll(m_dir->filePath(QStringLiteral("sheet.pdf")), "%PDF-1.4"));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), path), 0);
        QCOMPARE(saver()->m_CurrentFilePath, path);

        m_manager->CleanWorkspace();
        flushDeletes();
        // Reset to 0 so that the 1 expected after loading can have come from nowhere but the file.
        m_settings->m_weatherData = 0;
        QCOMPARE(m_data->GetNumDataFolders(), 0);

        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        QCOMPARE(loader()->m_CurrentFilePath, path);
        QCOMPARE(int(m_settings->m_weatherData), 1);
        QCOMPARE(m_data->GetNumDataFolders(), 2);
        for (int key : runKeys)
            QVERIFY2(m_data->GetDataFolder(key), qPrintable(QString::number(key)));
        QCOMPARE(m_data->GetDataBranch(seriesA)->m_Y.GetSize(), 5);
        // Sample 4 was added as 4 * 1.5 = 6.0. It is the last of the five, so both the length and
        // the end of the array have survived.
        QCOMPARE(m_data->GetDataBranch(seriesA)->GetYSample(4), 6.0);
        QCOMPARE(m_data->GetDataBranch(seriesB)->GetYSample(0), -3.25);

        // CleanWorkspace left one fresh graph; the file's windows come after it.
        const auto graphs = windowsOf<CGraphWindow>(*m_manager);
        QCOMPARE(graphs.size(), 2);
        QCOMPARE(graphs.last()->windowTitle(), QStringLiteral("Temperature"));
        QCOMPARE(graphs.last()->geometry(), QRect(380, 0, 600, 400));
        const auto tables = windowsOf<CTableWindow>(*m_manager);
        QCOMPARE(tables.size(), 1);
        QCOMPARE(tables.first()->windowTitle(), QStringLiteral("Values"));
        QCOMPARE(tables.first()->geometry(), QRect(40, 60, 300, 200));
        const auto documents = windowsOf<CWorkbookWindow>(*m_manager);
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.first()->m_workspacePath, path);
        // The document was not where the block said: the one beside the workspace is taken.
        QCOMPARE(documents.first()->m_pdfPath, m_dir->filePath(QStringLiteral("sheet.pdf")));
        QCOMPARE(documents.first()->geometry(), QRect(100, 120, 320, 340));
    }

    // Here runs and graphs are the totals in the workspace after loading, and graphTitle is the
    // title of the newest graph. A total of 1 with the title "Graph" therefore means that just the
    // initial graph is there and the file added none.
    void filesFromThePeer_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("graphs");
        QTest::addColumn<QString>("graphTitle");

        // The window comes before its data, the series before its run, and the header is third.
        // Each record is accepted where it stands, so the links between them must not need an
        // order.
        QTest::newRow("records in any order, no format text")
            << QJsonArray { window(1105, "First", QRect(0, 0, 200, 100)), series("T", 8, QJsonArray { 1, 2 }),
                   header(QJsonObject { { "skip", QJsonArray { 1 } } }), run("Run 1", 7, QJsonArray { 8 }) }
            << 0 << 1 << 2 << "First";
        // An unknown item is a two-byte tag and one more byte. The reader steps over both of them
        // and goes on, so the graph that follows is still made.
        QTest::newRow("unknown tag costs three bytes")
            << QJsonArray { header(), QJsonObject { { "kind", "unknown" }, { "tag", 4 }, { "byte", 0x44 } },
                   QJsonObject { { "kind", "unknown" }, { "tag", 0x7fff }, { "byte", 0 } },
                   window(1105, "After", QRect(0, 0, 200, 100)) }
            << 0 << 0 << 2 << "After";
        // One extra blank is enough for the format text to be refused with -3. Loading stops there
        // but nothing is undone: the run, series and graph read before the header stay, and the
        // run after it is not read.
        QTest::newRow("format text with a trailing blank") << QJsonArray { run("Kept", 3, QJsonArray { 4 }),
            series("T", 4, QJsonArray { 1 }), window(1105, "Kept", QRect(0, 0, 200, 100)),
            header(QJsonObject { { "format", "SORVANTA4 FILE " } }), run("Dropped", 5, QJsonArray {}) }
                                                           << -3 << 1 << 2 << "Kept";
        QJsonObject damaged = series("Damaged", 4, QJsonArray { 1, 2 });
        damaged.insert("damage", "array-start");
        // The broken array gives -5 and ends the load. The run read earlier stays, and the window
        // after the damage is not created.
        QTest::newRow("damaged series array") << QJsonArray { header(), run("Kept", 3, QJsonArray { 4 }),
            damaged, window(1105, "Never", QRect(0, 0, 200, 100)) }
                                              << -5 << 1 << 1 << "Graph";
        // Runs and series share one range of keys. Key 3 already belongs to the run "Kept", so the
        // series "Taken" with the same key ends the load with -7.
        QTest::newRow("series with a run's key") << QJsonArray { header(), run("Kept", 3, QJsonArray { 4 }),
            series("T", 4, QJsonArray { 1 }), series("Taken", 3, QJsonArray { 2 }),
            window(1105, "Never", QRect(0, 0, 200, 100)) } << -7 << 1 << 1 << "Graph";
        // The bytes are shortened in the test body. The window has been created and titled by the
        // time its end is found to be gone, so the graph stays although the result is -4.
        QTest::newRow("block cut before its end tag")
            << QJsonArray { header(), window(1105, "Cut", QRect(0, 0, 200, 100)) } << -4 << 0 << 2 << "Cut";
    }
    void filesFromThePeer()
    {
        QFETCH(QJsonArray, items);
        QFETCH(int, result);
        QFETCH(int, runs);
        QFETCH(int, graphs);
        QFETCH(QString, graphTitle);
        QByteArray bytes = encodeWorkspace(items);
        QVERIFY(!bytes.isEmpty());
        // Two bytes, the size of a tag, are cut off the end. The choice hangs on the expected
        // result, so a new row that expects -4 is shortened as well.
        if (result == -4)
            bytes.chop(2);
        const QString path = m_dir->filePath(QStringLiteral("peer.swk"));
        QVERIFY(writeAll(path, bytes));
        // A known old value shows that the loader itself sets the path: to the loaded file on
        // success, and to an empty string when reading fails.
        loader()->m_CurrentFilePath = QStringLiteral("stale");

        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), result);
        QCOMPARE(loader()->m_CurrentFilePath, result == 0 ? path : QString());
        QCOMPARE(m_data->GetNumDataFolders(), runs);
        const auto read = windowsOf<CGraphWindow>(*m_manager);
        QCOMPARE(read.size(), graphs);
        QCOMPARE(read.last()->windowTitle(), graphTitle);
    }

    // A file whose keys are the largest the reader takes: what is added to it gets keys that a
    // later save can write and the reader take back, so no series after them is lost.
    void keysAtTheLargestStoredKeySurviveLaterSaves()
    {
        const int largest = CDataManager::MaxStoredKey;
        // The run takes the second largest key and its series the largest one, so a new key made
        // by counting up from the highest in use would be out of range.
        const QByteArray bytes = encodeWorkspace({ header(), run("Edge", largest - 1, QJsonArray { largest }),
            series("Top", largest, QJsonArray { 1, 2 }) });
        QVERIFY(!bytes.isEmpty());
        const QString path = m_dir->filePath(QStringLiteral("edge.swk"));
        QVERIFY(writeAll(path, bytes));
        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), 0);

        CDataFolder *edge = m_data->GetDataFolder(largest - 1);
        QVERIFY(edge);
        edge->AddBranchKey(m_data->CreateDataBranch(-1, 1.0, 0, 0, edge->m_Key));
        CDataFolder *added = m_data->CreateDataFolder();
        added->m_Name = QStringLiteral("Added");
        added->AddBranchKey(m_data->CreateDataBranch(-1, 1.0, 0, 0, added->m_Key));
        // Five keys have to differ: the two runs, the series "Top" and the two series added here.
        // A set drops duplicates, so a size of 5 proves that no key was given twice.
        QSet<int> written { edge->m_Key, added->m_Key };
        for (const CDataFolder *run : { edge, added })
            for (int key : run->m_BranchKeys.Snapshot())
                written << key;
        QCOMPARE(written.size(), 5);
        const QString saved = m_dir->filePath(QStringLiteral("saved.swk"));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), saved), 0);

        // Emptying the data first keeps the second load from clashing with keys that are still in
        // use, and ensures that everything found below was read from saved.swk.
        m_data->ClearAllData();
        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), saved), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 2);
        QCOMPARE(m_data->GetNumDataBranches(), 3);
        QCOMPARE(m_data->GetDataFolderByIndex(1)->m_Name, QStringLiteral("Added"));
        for (int key : written)
            QVERIFY2(
                m_data->GetDataFolder(key) || m_data->GetDataBranch(key), qPrintable(QString::number(key)));
        QCOMPARE(m_data->GetDataBranch(largest)->m_Name, QStringLiteral("Top"));
    }

    // Series that name each other as derived series or error bars: the reader keeps the first
    // link of a loop and drops those to series that are not there, before any window reads them;
    // the file then exports and deletes like any other.
    void loopingLinksAreDroppedOnReading()
    {
        // A and B each name the other as child and as error bar, which closes two loops. Keys 7
        // and 9 belong to no series in the file. The run lists just series 1, so B hangs on A
        // alone.
        QJsonObject a = series("A", 1, QJsonArray { 1, 2 });
        a.insert("child_keys", QJsonArray { 2, 7 });
        a.insert("eb_keys", QJsonArray { 2 });
        QJsonObject b = series("B", 2, QJsonArray { 3 });
        b.insert("parent", 1);
        b.insert("child_keys", QJsonArray { 1 });
        b.insert("eb_keys", QJsonArray { 1, 9 });
        b.insert("eb_owner", 1);
        const QByteArray bytes = encodeWorkspace(
            { header(), run("Run 1", 0, QJsonArray { 1 }), a, b, window(1105, "G", QRect(0, 0, 200, 100)) });
        QVERIFY(!bytes.isEmpty());
        const QString path = m_dir->filePath(QStringLiteral("loop.swk"));
        QVERIFY(writeAll(path, bytes));
        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        CDataBranch *first = m_data->GetDataBranch(1);
        CDataBranch *second = m_data->GetDataBranch(2);
        QVERIFY(first && second);
        // A is read with its link to B kept and 7 dropped. B's links back to A would close the
        // loops, so both its lists end up empty, while its owner key still points to A.
        QCOMPARE(first->m_ChildKeys.Snapshot(), QVector<int> { 2 });
        QCOMPARE(first->m_ErrorBarKeys.Snapshot(), QVector<int> { 2 });
        QVERIFY(second->m_ChildKeys.Snapshot().isEmpty());
        QVERIFY(second->m_ErrorBarKeys.Snapshot().isEmpty());
        QCOMPARE(second->m_ErrorBarOwnerKey, 1);

        const QString mobile = m_dir->filePath(QStringLiteral("loop.qvd"));
        // The export asks for a target name, so the answer has to be queued before the call. The
        // path passed to it is that of the .swk file.
        m_dialogs->answer(mobile);
        QCOMPARE(saver()->exportToMobileFile(m_manager.get(), path), 0);
        // An exchange file with nothing but its version record is 8 bytes long, as used in the
        // dispatch test, so more than 8 means that content was written too.
        QVERIFY(readAll(mobile).size() > 8);
        // Both series have to go with the run, although it lists only series 1. Following the
        // links from A reaches B, and comes to an end since the loop was cut on reading.
        m_data->DeleteDataFolder(0);
        QCOMPARE(m_data->GetNumDataBranches(), 0);
    }

    // Every cut of a small file ends cleanly: 0 between top-level records, else -4.
    void fileCutAtEveryOffset()
    {
        const QByteArray bytes = encodeWorkspace({ header(), run("Run 1", 1, QJsonArray { 2 }),
            series("T", 2, QJsonArray { 1.5, 2.5 }), window(1105, "G", QRect(0, 0, 200, 100)),
            QJsonObject { { "kind", "bare" }, { "tag", 1117 } }, window(1121, "W", QRect(0, 0, 200, 100)) });
        QVERIFY(!bytes.isEmpty());
        // The peer reports the offsets at which a top-level record ends. A cut there leaves a
        // shorter but complete file and must give 0. The check that the full size is among them
        // guards against an empty list.
        QList<int> boundaries;
        for (const QJsonValue &v : decodeWorkspace(bytes).value("boundaries").toArray())
            boundaries << v.toInt();
        QVERIFY(boundaries.contains(bytes.size()));
        // loadWorkspaceFromDevice takes no manager, so the target that loadWorkspaceFromFile would
        // set has to be set by hand.
        loader()->m_pWorkspace = m_manager.get();
        // The upper bound is included, so the last pass reads the whole file.
        for (int cut = 0; cut <= bytes.size(); ++cut) {
            QByteArray part = bytes.left(cut);
            // QBuffer works on the array it is given and makes no copy. part is declared first so
            // that it outlives the buffer.
            QBuffer buffer(&part);
            buffer.open(QIODevice::ReadOnly);
            const int result = loader()->loadWorkspaceFromDevice(&buffer);
            QVERIFY2(result == (boundaries.contains(cut) ? 0 : -4),
                qPrintable(QStringLiteral("cut at %1 gave %2").arg(cut).arg(result)));
            // Each pass loads the same keys and windows again, so the workspace is emptied and the
            // old windows are really destroyed before the next cut.
            m_manager->clearWorkSpace();
            flushDeletes();
        }
    }

    // An empty start means that no dialog is expected, and an empty written means that no file may
    // appear. The <data> and <home> parts are filled in by the test body, since the folders are
    // known just at run time.
    void saveNaming_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dataFolder");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("written");

        const QString suggestion = QStringLiteral("<data>/Quvarin data 2026-03-05 14.07.09.swk");
        QTest::newRow("SWK in capitals, no dialog") << "lab.SWK" << true << "" << 0 << ""
                                                    << "lab.SWK";
        // A given name without the .swk ending is not used, not even as a suggestion: the dialog
        // opens with the dated name instead of "lab".
        QTest::newRow(".txt is dropped")
            << "lab.txt" << true << "chosen.swk" << 0 << suggestion << "chosen.swk";
        QTest::newRow("answer without swk") << "" << true << "run1" << 0 << suggestion << "run1.swk";
        // What counts is the end of the file name, in any letter case. "my.swk.bak", "x.swk/run2"
        // and "swkdemo" contain swk elsewhere and still get the ending, while "LESSON.SWK" stays
        // as typed.
        QTest::newRow("swk inside the answer's name")
            << "" << true << "my.swk.bak" << 0 << suggestion << "my.swk.bak.swk";
        QTest::newRow("swk only in a folder name")
            << "" << true << "x.swk/run2" << 0 << suggestion << "x.swk/run2.swk";
        QTest::newRow("swk without its dot") << "" << true << "swkdemo" << 0 << suggestion << "swkdemo.swk";
        QTest::newRow("answer in capitals") << "" << true << "LESSON.SWK" << 0 << suggestion << "LESSON.SWK";
        // With no data folder the dialog starts in the home folder and gets no suggested name.
        // Nothing is answered, so the save ends with -1.
        QTest::newRow("empty data folder") << "" << false << "" << -1 << "<home>"
                                           << "";
        QTest::newRow("cancelled") << "" << true << "" << -1 << suggestion << "";
    }
    void saveNaming()
    {
        QFETCH(QString, name);
        QFETCH(bool, dataFolder);
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, start);
        QFETCH(QString, written);
        // Made for every row, as the row that answers "x.swk/run2" needs the folder to exist. The
        // later listing asks for files alone, so this folder does not count as something written.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("x.swk")));
        if (!dataFolder)
            m_manager->m_documentsLocations = [] { return QStringList(); };
        if (!answer.isEmpty())
            m_dialogs->answer(m_dir->filePath(answer));
        const QString given = name.isEmpty() ? QString() : m_dir->filePath(name);

        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), given), result);
        if (start.isEmpty()) {
            QVERIFY(m_dialogs->m_requests.isEmpty());
        } else {
            QCOMPARE(m_dialogs->m_requests.size(), 1);
            const CFileDialog::Request &asked = m_dialogs->m_requests.first();
            QCOMPARE(asked.kind, CFileDialog::SaveName);
            QCOMPARE(asked.parent, m_manager.get());
            QCOMPARE(asked.caption, QStringLiteral("Save File"));
            QCOMPARE(asked.filter, QStringLiteral("swk Files (*.swk)"));
            QString expected = start;
            expected.replace(QStringLiteral("<data>"), m_documents + QStringLiteral("/Quvarin"));
            expected.replace(QStringLiteral("<home>"), QDir::homePath());
            QCOMPARE(asked.startPath, expected);
        }
        if (written.isEmpty()) {
            QCOMPARE(saver()->m_CurrentFilePath, QString());
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
        } else {
            QCOMPARE(saver()->m_CurrentFilePath, m_dir->filePath(written));
            // These are the first six bytes of the format: the marker's tag and its length of 34
            // bytes. They show that a workspace was written under the name and not just an empty
            // file.
            QVERIFY(readAll(m_dir->filePath(written)).startsWith(QByteArray::fromHex("000000000022")));
            // The open dialog's workspace filter lists what was written.
            m_dialogs->answer(QString());
            loader()->selectFile();
            // Entry 1 of the filter list is "Quvarin project file (*.swk)". Cutting at the bracket
            // and dropping the last character leaves "*.swk". QDir::match ignores letter case, so
            // it also accepts "lab.SWK".
            const QString filter = m_dialogs->m_requests.last().filter.section(QStringLiteral(";;"), 1, 1);
            const QString patterns = filter.section(QLatin1Char('('), 1).chopped(1);
            QVERIFY2(QDir::match(patterns.split(QLatin1Char(' ')), QFileInfo(written).fileName()),
                qPrintable(filter));
        }
    }

    // Passing the current path is a plain save and passing an empty one is a save under a new
    // name. The first call still asks because the current path is empty; the second then reuses
    // first.swk without a dialog.
    void saveAfterSaveAndSaveAs()
    {
        m_dialogs->answer(m_dir->filePath(QStringLiteral("first.swk")));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), saver()->m_CurrentFilePath), 0);
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), saver()->m_CurrentFilePath), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QCOMPARE(saver()->m_CurrentFilePath, m_dir->filePath(QStringLiteral("first.swk")));
        m_dialogs->answer(m_dir->filePath(QStringLiteral("second.swk")));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), QString()), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 2);
        QCOMPARE(saver()->m_CurrentFilePath, m_dir->filePath(QStringLiteral("second.swk")));
    }

    void invokedSave()
    {
        // Mode 3 is the weather mode, in which m_invokedSave makes the saver ask for a name even
        // when one is given. The given text then just provides the suggestion, with each slash
        // turned into a dash.
        m_settings->m_applicationMode = 3;
        saver()->m_invokedSave = true;
        // The weather start text holds the locale's date: its slashes cannot stand in a name.
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), QStringLiteral("5/3/2026 12.30.05")), -1);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QCOMPARE(m_dialogs->m_requests.first().startPath,
            m_documents + QStringLiteral("/Quvarin/Quvarin data 5-3-2026 12.30.05.swk"));
        // Cancelled, the invoked save is over: a named save writes without asking.
        QCOMPARE(
            saver()->saveWorkspaceToFile(m_manager.get(), m_dir->filePath(QStringLiteral("named.swk"))), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("named.swk"))));
        // A name typed without the extension gets it, as every save does.
        saver()->m_invokedSave = true;
        m_dialogs->answer(m_dir->filePath(QStringLiteral("weather")));
        // The existing named.swk is passed in, but the flag is set again, so the dialog decides
        // and the file becomes weather.swk. Success clears the flag just as cancelling did.
        QCOMPARE(
            saver()->saveWorkspaceToFile(m_manager.get(), m_dir->filePath(QStringLiteral("named.swk"))), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 2);
        QCOMPARE(saver()->m_CurrentFilePath, m_dir->filePath(QStringLiteral("weather.swk")));
        QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("weather.swk"))));
        QVERIFY(!saver()->m_invokedSave);

        // Outside weather mode the flag is dropped at once.
        m_settings->m_applicationMode = 1;
        saver()->m_invokedSave = true;
        QCOMPARE(
            saver()->saveWorkspaceToFile(m_manager.get(), m_dir->filePath(QStringLiteral("lab.swk"))), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 2);
        QVERIFY(!saver()->m_invokedSave);
    }

    // Saving over an existing file must be all or nothing: the old bytes stay until the new
    // content is complete.
    void failedSaveKeepsThePreviousFile()
    {
        const QString path = m_dir->filePath(QStringLiteral("kept.swk"));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), path), 0);
        const QByteArray before = readAll(path);
        QVERIFY(!before.isEmpty());

        auto *failing = new FailingGraph(m_manager.get(), Qt::SubWindow);
        m_manager->addSubWindow(failing);
        // More data makes the new content differ from the old, so equal bytes afterwards cannot
        // come from a save that happened to write the same thing.
        m_data->CreateDataFolder()->AddBranchKey(m_data->CreateDataBranch(-1, 1.0, 0, 0, 0));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), path), 7);
        QCOMPARE(readAll(path), before);
        // The workspace is still in the file saved before, under its name.
        QCOMPARE(saver()->m_CurrentFilePath, path);
        // A listing with one entry also shows that no half-written file was left beside the old
        // one.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { QStringLiteral("kept.swk") });

        // A folder that cannot be made: the file cannot be opened, and the name is not taken.
        QVERIFY(writeAll(m_dir->filePath(QStringLiteral("plain")), "x"));
        const QString unwritable = m_dir->filePath(QStringLiteral("plain/inside.swk"));
        QCOMPARE(saver()->saveWorkspaceToFile(m_manager.get(), unwritable), -2);
        QCOMPARE(saver()->m_CurrentFilePath, path);
        QCOMPARE(readAll(path), before);
    }

    void openDialog_data()
    {
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("data folder") << true;
        QTest::newRow("no Documents location") << false;
    }
    void openDialog()
    {
        QFETCH(bool, dataFolder);
        if (!dataFolder)
            m_manager->m_documentsLocations = [] { return QStringList(); };
        // Before the first load there is no parent.
        m_dialogs->answer(QStringLiteral("/somewhere/lab.swk"));
        QCOMPARE(loader()->selectFile(), QStringLiteral("/somewhere/lab.swk"));
        QCOMPARE(m_dialogs->m_requests.last().parent, nullptr);
        // The empty path makes the load fail with -1, but the loader has already noted the manager
        // by then. The next dialog therefore has it as its parent, even though nothing was loaded.
        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), QString()), -1);
        QCOMPARE(loader()->selectFile(), QString());
        const CFileDialog::Request &asked = m_dialogs->m_requests.last();
        QCOMPARE(asked.kind, CFileDialog::OpenName);
        QCOMPARE(asked.parent, m_manager.get());
        QCOMPARE(asked.caption, QStringLiteral("Load File"));
        QCOMPARE(asked.startPath, dataFolder ? m_documents + QStringLiteral("/Quvarin") : QDir::homePath());
        QCOMPARE(asked.filter,
            QStringLiteral("Quvarin files (*.swk *.qvd *.qvs);;Quvarin project file (*.swk);;"
                           "Quvarin mobile file (*.qvd);;Quvarin share file (*.qvs)"));
    }

    // The reader column names the code expected to handle the file. In currentPath, "path" stands
    // for the full path that was passed in, "stale" for the earlier value left untouched, and an
    // empty text for a path that was cleared.
    void dispatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("currentPath");

        QTest::newRow("empty path") << "" << -1 << "none"
                                    << "stale";
        QTest::newRow("missing file") << "missing.swk" << -2 << "none"
                                      << "stale";
        // The mobile reader is chosen when .qvd appears anywhere in the file name, so
        // "data.qvd.swk" goes there despite its ending. Folder names do not count, as the last row
        // shows with "x.qvd/lab.swk".
        QTest::newRow("qvd anywhere in the name") << "data.qvd.swk" << 0 << "mobile"
                                                  << "path";
        QTest::newRow("mobile reader fails") << "data.qvd" << -1 << "mobile"
                                             << "";
        // A share file that loads leaves the current path alone, unlike a mobile file, which
        // becomes the current one. If either reader fails, the path is cleared.
        QTest::newRow("share file in capitals") << "X.QVS" << 0 << "share"
                                                << "stale";
        QTest::newRow("share reader fails") << "x.qvs" << -1 << "share"
                                            << "";
        QTest::newRow("workspace in a folder named like x.qvd") << "x.qvd/lab.swk" << 0 << "workspace"
                                                                << "path";
    }
    void dispatch()
    {
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(QString, reader);
        QFETCH(QString, currentPath);
        const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);
        if (name != QLatin1String("missing.swk") && !name.isEmpty()) {
            QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("x.qvd")));
            // Exchange files: the version record alone, or bytes that are no exchange file.
            const QByteArray exchange = QByteArray::fromHex(result == 0 ? "0000020000000400" : "0100020000000400");
            QVERIFY(writeAll(path,
                reader == QLatin1String("workspace")
                    ? encodeWorkspace({ header(), window(1107, "From file", QRect(0, 0, 200, 100)) })
                    : exchange));
        }
        // Starting values that no load would produce by chance: 12 has to become -1 for the share
        // reader and stay 12 for all others.
        loader()->m_lastShareFolderKey = 12;
        loader()->m_CurrentFilePath = QStringLiteral("stale");
        CWorkbook opened;
        m_manager->m_pWorkbooksManager->m_pOpenedWorkbook = &opened;
        m_manager->ShowNotesWindow();
        // A QPointer turns null when its window is destroyed, which tells whether the loader
        // emptied the workspace. That can be read just after flushDeletes.
        QPointer<cnoteswindow> notes = m_manager->m_pNotesWindow.data();

        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), result);
        flushDeletes();
        QCOMPARE(loader()->m_pWorkspace.data(), m_manager.get());
        // A mobile file replaces the workspace: the notes window goes and the opened workbook is
        // forgotten, even in the row where reading then fails. Workspace and share files are added
        // to what is open.
        const bool emptied = reader == QLatin1String("mobile");
        QCOMPARE(notes.isNull(), emptied);
        QCOMPARE(m_manager->m_pWorkbooksManager->m_pOpenedWorkbook == nullptr, emptied);
        QCOMPARE(loader()->m_lastShareFolderKey, reader == QLatin1String("share") ? -1 : 12);
        QCOMPARE(windowsOf<CTableWindow>(*m_manager).size(), reader == QLatin1String("workspace") ? 1 : 0);
        QString expectedPath = currentPath;
        if (currentPath == QLatin1String("path"))
            expectedPath = path;
        QCOMPARE(loader()->m_CurrentFilePath, expectedPath);
    }

    // The loader outlives the workspaces it loads into: once the last one is gone, a load of a
    // file named at start-up and the open dialog no longer reach it.
    void workspaceGoneBeforeTheNextLoad()
    {
        const QString path = m_dir->filePath(QStringLiteral("lab.swk"));
        QVERIFY(writeAll(path, encodeWorkspace({ header(), window(1107, "Table", QRect(0, 0, 200, 100)) })));
        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        // The loader keeps a guarded pointer to the workspace, so destroying the manager sets it
        // to null and the loader needs no notice.
        m_manager.reset();
        flushDeletes();
        QVERIFY(loader()->m_pWorkspace.isNull());

        // No workspace to make the table in: the rest of the file cannot be read.
        QFile file(path);
        QCOMPARE(loader()->loadWorkspaceFromSWKFileParam(file), workspacefile::StreamEnded);
        m_dialogs->answer(QString());
        QCOMPARE(loader()->selectFile(), QString());
        QCOMPARE(m_dialogs->m_requests.last().parent, nullptr);
    }

    void videoBlockWithFourVideoWindowsOpen()
    {
        // The limit of four is reached here, so the block in the file cannot get a window of its
        // own.
        for (int i = 0; i < CWindowsManager::MaxVideoWindows; ++i)
            m_manager->ShowVideoWindow(true);
        const auto open = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(open.size(), 4);
        // The second window is made current, not the newest one. Finding the title "Pendulum" on
        // it shows that the block goes to the current video window and not to the first or last in
        // the list.
        m_manager->setActiveSubWindow(open.at(1));
        QCOMPARE(m_manager->m_pCurrentVideo.data(), open.at(1));
        const QString path = m_dir->filePath(QStringLiteral("video.swk"));
        QVERIFY(
            writeAll(path, encodeWorkspace({ header(), window(1111, "Pendulum", QRect(20, 40, 320, 240)) })));

        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        QCOMPARE(windowsOf<CVideoAnlysisWindow>(*m_manager), open);
        QCOMPARE(open.at(1)->windowTitle(), QStringLiteral("Pendulum"));
    }

    void blocksOfWindowsThatAreAlwaysThere()
    {
        const QString path = m_dir->filePath(QStringLiteral("bare.swk"));
        QVERIFY(writeAll(path,
            encodeWorkspace({ header(), QJsonObject { { "kind", "bare" }, { "tag", 1115 } },
                QJsonObject { { "kind", "bare" }, { "tag", 1119 } },
                QJsonObject { { "kind", "bare" }, { "tag", 1117 } },
                window(1123, "Chart", QRect(0, 0, 200, 100)) })));
        // The count is taken before loading so that the difference shows what the file added. The
        // three bare tags open nothing, and the chart accounts for the single new window.
        const int before = m_manager->subWindowList().size();
        QCOMPARE(loader()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        QCOMPARE(m_manager->subWindowList().size(), before + 1);
        QCOMPARE(windowsOf<CChartWindow>(*m_manager).size(), 1);
    }

    void dataFolderUnderDocuments()
    {
        const QString expected = m_documents + QStringLiteral("/Quvarin");
        // The folder may have been made by an earlier test in the same home, so it is removed
        // first. Its existence afterwards then proves that getSV4FolderPath creates it.
        QVERIFY(!QFileInfo::exists(expected) || QDir(expected).removeRecursively());
        m_manager->m_documentsLocations
            = [] { return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation); };
        // Checks that the real Documents location lies in the test's home, so that the folder made
        // below is not in a user's own Documents.
        QCOMPARE(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0), m_documents);
        QCOMPARE(m_manager->getSV4FolderPath(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        // Found again, not made again: what it holds stays.
        QVERIFY(writeAll(expected + QStringLiteral("/kept.swk"), "x"));
        QCOMPARE(m_manager->getSV4FolderPath(), expected);
        QVERIFY(QFileInfo::exists(expected + QStringLiteral("/kept.swk")));
        m_manager->m_documentsLocations = [] { return QStringList(); };
        QCOMPARE(m_manager->getSV4FolderPath(), QString());
    }

private:
    // The instance is fetched on each call and not kept in a member, since cleanup clears the
    // singletons between tests.
    CWorkspaceSaver *saver() { return CWorkspaceSaver::getInstance(); }
    CWorkspaceLoader *loader() { return CWorkspaceLoader::getInstance(); }

    // Replaced in the next init and not reset in cleanup, so the files of a test stay until the
    // following one starts.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_documents;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    std::unique_ptr<ScriptedFileDialog> m_dialogs;
    // The one helper that is not built anew for each test. init hands its address to CPrompt and
    // cleanup takes it back, then resets it for the next test.
    ScriptedPrompt m_prompt;
};

QUVARIN_TEST_MAIN(TestWorkspaceFile)
#include "tst_workspacefile.moc"
