/*
 * Drives the history window's tree of runs and data series against a real data manager, windows
 * manager and signal hub, with message prompts answered by a script. init() builds a new workspace
 * before each test and cleanup() takes it down again. A test first creates data with makeRun(),
 * makeSeries() and makeDerived(), which add no rows. It then has the window list that data through
 * Restore(), insertFolder(), insertChild() or a hub signal, and reads the result back from the row
 * widgets with tree(), folderEditor() and branchEditor(). A rebuild replaces those widgets, so
 * editors are looked up again by key after one.
 */
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "dialoganswerer.h"
#include "scriptedprompt.h"
#include "shell/windowsmanager.h"
#include "stacklimit.h"
#include "views/historyroweditors.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTreeView>

#include <memory>

using quvarin::test::StackLimit;

namespace
{
// Resolved against the test binary's directory, so the result does not depend on the working
// directory. It needs a running application object, and the folder may not exist until
// reviewPicture() makes it.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Takes the first argument of each recorded emission, in the order of emission, which lets a test
// check both which keys were announced and in what sequence. It fits signals whose first argument
// is an int.
QList<int> keysOf(const QSignalSpy &spy)
{
    QList<int> keys;
    for (const QList<QVariant> &call : spy)
        keys << call.at(0).toInt();
    return keys;
}
} // namespace

// The history window in a workspace of its own, against the real data model and hub.
class TestHistoryWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first init(), so the widgets the tests build later all take this font.
    void initTestCase()
    {
        // Painted text and elided captions: one font on every machine.
        QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"), QStringLiteral("DejaVu Sans"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        // Starts with a cleared flag, so a test that finds it set knows that its own steps set it.
        m_manager->setHasDataToSave(false);
        m_history = m_manager->m_pHistoryWindow;
        m_hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        // Questions are answered Yes unless a test queues another answer in m_answers, as
        // deletingRuns() does.
        m_prompt = std::make_unique<ScriptedPrompt>(QMessageBox::Yes);
        CPrompt::setBackend(m_prompt.get());
    }
    void cleanup()
    {
        // The backend is a plain pointer to the object m_prompt owns. It is unhooked here because
        // the next init() destroys that object when it assigns a new one.
        CPrompt::setBackend(nullptr);
        // Reverse of the order in init(): the manager with its windows goes first, while the data
        // and the settings still exist.
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
    }

    void modelFollowsTheItemModelRules()
    {
        CHistoryTreeModel model;
        // Watches the model from here on and checks its structure and signals at each change; a
        // broken rule is reported as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.insertRows(0, 2));
        QVERIFY(model.setData(model.index(0, 0), 11, Qt::EditRole));
        QVERIFY(model.setData(model.index(1, 0), 12, Qt::EditRole));
        // A plain index stays right here because the rows added below go under this run and do not
        // shift it.
        const QModelIndex run = model.index(1, 0);
        QVERIFY(model.insertRows(0, 1, run));
        QVERIFY(model.insertRows(1, 1, run));
        QVERIFY(model.setData(model.index(0, 0, run), 21, Qt::EditRole));
        const QModelIndex series = model.index(0, 0, run);
        QCOMPARE(model.parent(series), run);
        QCOMPARE(model.parent(run), QModelIndex());
        QCOMPARE(model.rowCount(run), 2);
        QCOMPARE(model.columnCount(run), 1);
        // An invalid parent would stand for the root, whose row 0 exists. So this holds only if
        // index(0, 1) comes back as a real index in column 1 and is then refused as a parent.
        QVERIFY(!model.index(0, 0, model.index(0, 1)).isValid());
        QVERIFY(!model.index(2, 0, run).isValid());

        QCOMPARE(model.data(series, Qt::DisplayRole), QVariant(21));
        QCOMPARE(model.data(series, Qt::EditRole), QVariant(21));
        QVERIFY(!model.data(series, Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        // Values are written through the edit role alone; the display role shows the same key but
        // refuses a write.
        QVERIFY(!model.setData(series, 99, Qt::DisplayRole));
        QCOMPARE(model.indexOfKey(21), series);
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
        QCOMPARE(model.flags(series),
            Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        // The row is flagged as draggable, yet the model hands out no drag data. The text of a
        // drag comes from the row editors, see dragTextsFollowTheKeyLists().
        QVERIFY(!model.mimeData({ series }));
        QCOMPARE(model.mimeTypes(), QStringList { QStringLiteral("application/vnd.text.list") });

        // Out of range: refused, nothing announced.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // The run has two children, so a row can be inserted at 0 to 2 and position 3 is refused.
        // Removing two rows from row 1 would reach row 2, which does not exist. Removing zero rows
        // counts as a success but must still emit nothing.
        QVERIFY(!model.insertRows(-1, 1, run));
        QVERIFY(!model.insertRows(3, 1, run));
        QVERIFY(!model.removeRows(-1, 1, run));
        QVERIFY(!model.removeRows(1, 2, run));
        QVERIFY(model.removeRows(0, 0, run));
        QCOMPARE(inserted.count() + removed.count(), 0);

        // Removing a row takes its subtree and its keys.
        QVERIFY(model.removeRows(1, 1));
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!model.indexOfKey(21).isValid());
        QVERIFY(!model.indexOfKey(12).isValid());
        QCOMPARE(model.indexOfKey(11), model.index(0, 0));
    }

    void itemOperationsKeepTheirBounds()
    {
        // Works on bare items without a model, so positions and counts are checked with no index
        // or signal in between.
        HistoryTreeItem root(0);
        QVERIFY(!root.insertChildren(-1, 1));
        // The root is still empty, so the one valid place to insert is 0.
        QVERIFY(!root.insertChildren(1, 1));
        QVERIFY(root.insertChildren(0, 3));
        QCOMPARE(root.childCount(), 3);
        QVERIFY(!root.child(0)->data().isValid());
        QVERIFY(!root.child(-1));
        QVERIFY(!root.child(3));
        QCOMPARE(root.childNumber(), 0);
        // The pointer is kept across the changes below to show that an item stays the same object
        // while its position is worked out afresh: it is child 2 now, and 3 after one item goes in
        // at the front.
        HistoryTreeItem *last = root.child(2);
        QVERIFY(root.insertChildren(0, 1));
        QCOMPARE(last->childNumber(), 3);
        QCOMPARE(last->parentItem(), &root);
        QVERIFY(!root.removeChildren(-1, 1));
        // Four children exist, and three from position 2 would need a fifth, so the call is
        // refused as a whole and nothing is removed.
        QVERIFY(!root.removeChildren(2, 3));
        QVERIFY(root.removeChildren(1, 0));
        // Takes the two items in front, which moves the kept one from position 3 to 1. It must not
        // be in the removed range itself, as it is read again below.
        QVERIFY(root.removeChildren(0, 2));
        QCOMPARE(root.childCount(), 2);
        QCOMPARE(last->childNumber(), 1);
        QCOMPARE(root.columnCount(), 1);
    }

    void unknownKeysLeaveTheTreeAlone()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        QVERIFY(m_history->insertFolder(run->m_Key, true).isValid());
        QVERIFY(!m_history->insertFolder(9999, true).isValid());
        // The series exists in the data, but there is no row 9999 to put it under. It does not
        // show below "Run 1" either, since insertFolder() adds the row of the run without its
        // series.
        QVERIFY(!m_history->insertChild(9999, makeSeries(run, QStringLiteral("A"))).isValid());
        QCOMPARE(tree(), QStringLiteral("Run 1[]"));
    }

    void laterSeriesStandOnTopAndDerivedOnesUnderTheirSource()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(run, QStringLiteral("A"), QStringLiteral("°C"));
        const int b = makeSeries(run, QStringLiteral("B"));
        const int c = makeDerived(a, QStringLiteral("C"));
        const int d = makeDerived(c, QStringLiteral("D"));
        m_history->insertFolder(run->m_Key, true);
        m_history->insertChild(run->m_Key, a);
        m_history->insertChild(run->m_Key, b);
        m_history->insertChild(a, c);
        // Each insertChild() names the row to stand under and the key to add, so a source has to
        // be listed before the series derived from it.
        const QModelIndex dRow = m_history->insertChild(c, d);
        QCOMPARE(tree(), QStringLiteral("Run 1[B,A (°C)[C[D]]]"));
        // D holds no key of the run itself. The name is found by following the parent keys from D
        // to C to A and on to the run.
        QCOMPARE(branchEditor(d)->folderName(), QStringLiteral("Run 1"));
        QCOMPARE(branchEditor(a)->caption(), QStringLiteral("A (°C)"));
        QVERIFY(m_manager->hasDataToSave());
        // The source of the last row stands open.
        QVERIFY(m_history->treeView()->isExpanded(dRow.parent()));
    }

    // A screen reader reads each row by the name its widget shows, not by the key it holds.
    void rowsReadTheirNamesToAScreenReader()
    {
        showHistory();
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int temperature = makeSeries(run, QStringLiteral("Temperature"), QStringLiteral("°C"));
        makeSeries(run, QStringLiteral("Light"));
        makeDerived(temperature, QStringLiteral("Linear(Temperature)"));
        m_history->Restore(true);
        // The view's accessible children cover the rows that are laid out, and rows below a
        // collapsed parent are not.
        m_history->treeView()->expandAll();

        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(m_history->treeView());
        QVERIFY(tree);
        QStringList names;
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface *row = tree->child(i);
            // The interface may give null or a header cell for some positions, so the role picks
            // out the tree rows.
            if (row && row->role() == QAccessible::TreeItem)
                names << row->text(QAccessible::Name);
        }
        QCOMPARE(names,
            (QStringList { "Run 1", "Light", "Temperature (°C)", "Linear(Temperature)" }));
        QCOMPARE(m_history->model()->data(m_history->model()->indexOfKey(temperature), Qt::AccessibleTextRole),
            QVariant(QStringLiteral("Temperature (°C)")));
        // The key stays what the row holds for everything else.
        QCOMPARE(m_history->model()->data(m_history->model()->indexOfKey(temperature), Qt::DisplayRole),
            QVariant(temperature));
    }

    void restoreListsEachParentsSeriesInReverse()
    {
        CDataFolder *first = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(first, QStringLiteral("A"));
        makeSeries(first, QStringLiteral("B"));
        const int c = makeDerived(a, QStringLiteral("C"));
        makeDerived(a, QStringLiteral("E"));
        makeDerived(c, QStringLiteral("D"));
        CDataFolder *second = makeRun(QStringLiteral("Run 2"));
        makeRun(QStringLiteral("Run 3"));
        // Made after "Run 3" but put into "Run 2": a series is listed by the run it belongs to,
        // whatever the order of creation.
        const int f = makeSeries(second, QStringLiteral("F"));
        QSignalSpy updates(m_hub, &CSorvantaSignals::UpdateHistory);

        m_history->Restore(true);
        // New rows go in at the top of their parent, so creation order A, B reads B,A and C, E
        // under A reads E,C. The runs themselves keep their order, and one without series still
        // gets a row.
        const QString expected = QStringLiteral("Run 1[B,A[E,C[D]]],Run 2[F],Run 3[]");
        QCOMPARE(tree(), expected);
        // A rebuild announces the changed history once, however many rows it puts in.
        QCOMPARE(updates.count(), 1);
        QCOMPARE(branchEditor(f)->folderName(), QStringLiteral("Run 2"));

        // A second rebuild gives the same tree, and so do the single-branch calls.
        m_history->Restore(true);
        QCOMPARE(tree(), expected);
        m_history->Clean();
        QVERIFY(m_history->isEmpty());
        // Clearing a tree that is already empty has to work as well.
        m_history->Clean();
        for (CDataFolder *run : { first, second }) {
            m_history->insertFolder(run->m_Key, true);
            // Walks the series in the run's own list, which makeDerived() does not add to.
            // RestoreBranch() brings the derived ones along, and "Run 3" is missing from the
            // result because this loop leaves it out.
            for (int i = 0; i < run->GetNumberBranches(); ++i)
                m_history->RestoreBranch(run->m_Key, m_data->GetDataBranch(run->m_BranchKeys.GetAt(i)), true);
        }
        QCOMPARE(tree(), QStringLiteral("Run 1[B,A[E,C[D]]],Run 2[F]"));
    }

    void newFolderAddsTheNewestRun()
    {
        // With no run in the data there is nothing to add, so the tree stays empty and the save
        // flag stays cleared.
        m_history->newFolder();
        QVERIFY(m_history->isEmpty());
        QVERIFY(!m_manager->hasDataToSave());

        makeRun(QStringLiteral("Run 1"));
        CDataFolder *run = makeRun(QStringLiteral("Run 2"));
        const int a = makeSeries(run, QStringLiteral("A"));
        makeSeries(run, QStringLiteral("B"));
        makeDerived(a, QStringLiteral("C"));
        QSignalSpy updates(m_hub, &CSorvantaSignals::UpdateHistory);
        m_history->newFolder();
        // The last created run alone is added: "Run 1" is not listed, and C is missing because
        // newFolder() lists the run's direct series without the derived ones.
        QCOMPARE(tree(), QStringLiteral("Run 2[B,A]"));
        QVERIFY(m_manager->hasDataToSave());
        QCOMPARE(updates.count(), 1);
        // The row of a new run starts with delete disabled; in the tests below it is enabled by
        // the end of the run or of the download.
        QVERIFY(!folderEditor(run->m_Key)->deleteButton()->isEnabled());
    }

    void downloadOfNewDataAddsTheRunAndRebuilds()
    {
        showHistory();
        // Twelve runs do not fit into the 260 pixel high window, which gives the tree a scroll bar
        // to check.
        for (int r = 0; r < 12; ++r)
            makeSeries(makeRun(QStringLiteral("Run %1").arg(r + 1)), QStringLiteral("A"));
        m_history->Restore(false);
        CDataFolder *fresh = makeRun(QStringLiteral("Downloaded"));
        makeSeries(fresh, QStringLiteral("A"));

        // With false the download brought new data. The row of the run is there when the call
        // returns, but its delete button stays off until later work from the event loop, so the
        // next check has to wait.
        m_hub->SignalLoggerDownloadFinshed(false);
        QCOMPARE(m_history->model()->rowCount(), 13);
        QVERIFY(!folderEditor(fresh->m_Key)->deleteButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(allRunsDeletable(), 10000);
        // allRunsDeletable() is also true for an empty tree, so the count is checked again to make
        // sure that the runs are really listed.
        QCOMPARE(m_history->model()->rowCount(), 13);
        QScrollBar *bar = m_history->treeView()->verticalScrollBar();
        // Before the layout is done the maximum is 0, and a value of 0 would then pass as the
        // bottom. Waiting for a real range first gives the next line a meaning.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void downloadOfTheStoredRunOnlyScrolls()
    {
        showHistory();
        for (int r = 0; r < 12; ++r)
            makeSeries(makeRun(QStringLiteral("Run %1").arg(r + 1)), QStringLiteral("A"));
        m_history->Restore(false);
        // Begins at the top, so that ending at the bottom can only come from the signal below.
        m_history->treeView()->scrollToTop();
        QSignalSpy updates(m_hub, &CSorvantaSignals::UpdateHistory);

        // With true the downloaded run is already stored: no row is added and no history change
        // announced, but the view still scrolls to the end.
        m_hub->SignalLoggerDownloadFinshed(true);
        QScrollBar *bar = m_history->treeView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 10000);
        QCOMPARE(m_history->model()->rowCount(), 12);
        QCOMPARE(updates.count(), 0);
        // The row editors themselves take the end of a download as the end of a run.
        QVERIFY(allRunsDeletable());
    }

    void dragTextsFollowTheKeyLists()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int s3 = makeSeries(run, QStringLiteral("A"));
        const int s7 = makeSeries(run, QStringLiteral("B"));
        const int s5 = makeDerived(s3, QStringLiteral("C"));
        const int s9 = makeDerived(s5, QStringLiteral("D"));
        CDataFolder *empty = makeRun(QStringLiteral("Empty run"));
        m_history->Restore(true);

        // Builds the expected text: the name of the run, then the keys, separated by commas. The
        // name is fixed, so this fits rows of "Run 1" alone.
        const auto keys = [](std::initializer_list<int> list) {
            QStringList parts { QStringLiteral("Run 1") };
            for (int key : list)
                parts << QString::number(key);
            return parts.join(QLatin1Char(','));
        };
        // The keys go depth first in order of creation, each source before its derived series: s3,
        // then s5 and s9 from it, then s7. This is not the order of the rows, where s7 stands on
        // top.
        QCOMPARE(folderEditor(run->m_Key)->dragText(), keys({ s3, s5, s9, s7 }));
        QCOMPARE(branchEditor(s3)->dragText(), keys({ s3, s5, s9 }));
        QCOMPARE(branchEditor(s7)->dragText(), keys({ s7 }));
        QCOMPARE(branchEditor(s9)->dragText(), keys({ s9 }));
        // A run without series gives its bare name, with no comma after it.
        QCOMPARE(folderEditor(empty->m_Key)->dragText(), QStringLiteral("Empty run"));

        // A renamed run keeps the name its row was built with until the next rebuild.
        run->m_Name = QStringLiteral("Renamed");
        QCOMPARE(folderEditor(run->m_Key)->dragText(), keys({ s3, s5, s9, s7 }));
        QCOMPARE(branchEditor(s7)->dragText(), keys({ s7 }));
        m_history->Restore(true);
        QVERIFY(folderEditor(run->m_Key)->dragText().startsWith(QStringLiteral("Renamed,")));
    }

    void deletingASeriesTakesItsDerivedSeriesDeepestFirst()
    {
        showHistory();
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int keep = makeSeries(run, QStringLiteral("Keep"));
        const int s = makeSeries(run, QStringLiteral("S"));
        const int c1 = makeDerived(s, QStringLiteral("C1"));
        const int c2 = makeDerived(s, QStringLiteral("C2"));
        const int g = makeDerived(c1, QStringLiteral("G"));
        m_history->Restore(true);
        m_manager->setHasDataToSave(false);
        QSignalSpy deleted(m_hub, &CSorvantaSignals::dataKeyIsDeleted);
        QSignalSpy updates(m_hub, &CSorvantaSignals::UpdateHistory);
        QSignalSpy removed(m_history->model(), &QAbstractItemModel::rowsRemoved);

        // The click asks its question and gets the scripted Yes while it is being handled, so the
        // series are gone when the call returns.
        QTest::mouseClick(branchEditor(s)->deleteButton(), Qt::LeftButton);
        // Derived series go from the last to the first, and each goes after those derived from it.
        // S has C1 and C2, so C2 goes first, then G, which hangs on C1, then C1 and at last S.
        QCOMPARE(keysOf(deleted), (QList<int> { c2, g, c1, s }));
        // One history change is announced for each of the four deleted series, while the tree
        // drops the whole branch in a single removal.
        QCOMPARE(updates.count(), 4);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(tree(), QStringLiteral("Run 1[Keep]"));
        for (int key : { s, c1, c2, g })
            QVERIFY(!m_data->GetDataBranch(key));
        QCOMPARE(run->m_BranchKeys.Snapshot(), QVector<int> { keep });
        QVERIFY(m_manager->hasDataToSave());

        QCOMPARE(m_prompt->m_requests.size(), 1);
        const CPrompt::Request &asked = m_prompt->m_requests.first();
        QCOMPARE(asked.kind, CPrompt::Question);
        QCOMPARE(asked.title, QStringLiteral("Quvarin"));
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to delete this data?"));
        QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        // The default button is No, so a stray Return key does not delete data.
        QCOMPARE(asked.defaultButton, QMessageBox::No);
        // Lets the event loop run once, so that events posted by the deletion are delivered while
        // the workspace still exists.
        QTest::qWait(0);
    }

    // Series that name each other as derived series (a damaged file, the data model's own links
    // unchecked): the drag texts list each series once and deleting one takes the loop, each
    // deletion announced once, deepest first.
    void derivedSeriesThatLoopEnd()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(run, QStringLiteral("A"));
        const int b = makeDerived(a, QStringLiteral("B"));
        const int c = makeDerived(b, QStringLiteral("C"));
        // The first argument is the derived series and the second its source. These two links
        // close the loops A to B to C to A and B to C to B, so a walk that does not remember the
        // keys it has visited would not end.
        QVERIFY(m_data->AddChildBranch(a, c));
        QVERIFY(m_data->AddChildBranch(b, c));
        m_history->Restore(true);
        const QString all = QStringLiteral("Run 1,%1,%2,%3").arg(a).arg(b).arg(c);
        QCOMPARE(folderEditor(run->m_Key)->dragText(), all);
        QCOMPARE(branchEditor(a)->dragText(), all);

        QSignalSpy deleted(m_hub, &CSorvantaSignals::dataKeyIsDeleted);
        QTest::mouseClick(branchEditor(a)->deleteButton(), Qt::LeftButton);
        // The walk goes down from A to B to C and stops where C points back to keys already taken.
        // Deleting from the deep end then gives C, B, A.
        QCOMPARE(keysOf(deleted), (QList<int> { c, b, a }));
        QCOMPARE(m_data->GetNumDataBranches(), 0);
        QVERIFY(run->m_BranchKeys.Snapshot().isEmpty());
        QTest::qWait(0);
    }

    void aRebuildWhileDeletingIsSafe()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(run, QStringLiteral("A"));
        makeDerived(a, QStringLiteral("C"));
        makeSeries(run, QStringLiteral("B"));
        CDataFolder *other = makeRun(QStringLiteral("Run 2"));
        makeSeries(other, QStringLiteral("D"));
        m_history->Restore(true);
        // A receiver that rebuilds the tree on every announced deletion.
        connect(m_hub, &CSorvantaSignals::dataKeyIsDeleted, m_history, [this]() { m_history->Restore(true); });

        QTest::mouseClick(branchEditor(a)->deleteButton(), Qt::LeftButton);
        QCOMPARE(tree(), QStringLiteral("Run 1[B],Run 2[D]"));
        // The editor is looked up anew here, since the rebuilds of the first deletion replaced the
        // widgets.
        QTest::mouseClick(folderEditor(run->m_Key)->deleteButton(), Qt::LeftButton);
        QCOMPARE(tree(), QStringLiteral("Run 2[D]"));
        QTest::qWait(0);
    }

    void deletingRuns()
    {
        showHistory();
        CDataFolder *first = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(first, QStringLiteral("A"));
        const int c = makeDerived(a, QStringLiteral("C"));
        const int b = makeSeries(first, QStringLiteral("B"));
        CDataFolder *second = makeRun(QStringLiteral("Run 2"));
        // Copied now because the run object must not be read once the run is deleted; firstKey
        // below is kept for the same reason.
        const int secondKey = second->m_Key;
        makeSeries(second, QStringLiteral("D"));
        m_history->Restore(true);
        m_manager->setHasDataToSave(false);
        QSignalSpy deleted(m_hub, &CSorvantaSignals::dataKeyIsDeleted);
        QSignalSpy updates(m_hub, &CSorvantaSignals::UpdateHistory);

        // No: nothing changes.
        m_prompt->m_answers << QMessageBox::No;
        QTest::mouseClick(folderEditor(first->m_Key)->deleteButton(), Qt::LeftButton);
        QCOMPARE(tree(), QStringLiteral("Run 1[B,A[C]],Run 2[D]"));
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 2);

        const int firstKey = first->m_Key;
        QTest::mouseClick(folderEditor(firstKey)->deleteButton(), Qt::LeftButton);
        // The run's series are taken in the order of its list, each after its derived ones: C
        // before A, then B. Unlike the deletion of a single series, deleting a run announces no
        // UpdateHistory.
        QCOMPARE(keysOf(deleted), (QList<int> { c, a, b }));
        QCOMPARE(updates.count(), 0);
        QCOMPARE(tree(), QStringLiteral("Run 2[D]"));
        QVERIFY(!m_data->GetDataFolder(firstKey));
        QCOMPARE(m_data->GetNumDataBranches(), 1);
        QVERIFY(m_manager->hasDataToSave());
        QTest::qWait(0);

        // The last run: nothing is left to save.
        QTest::mouseClick(folderEditor(secondKey)->deleteButton(), Qt::LeftButton);
        QVERIFY(m_history->isEmpty());
        QCOMPARE(m_data->GetNumDataFolders(), 0);
        QVERIFY(!m_manager->hasDataToSave());
        QTest::qWait(0);
    }

    void deleteButtonsFollowTheRun()
    {
        CDataFolder *old = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(old, QStringLiteral("A"));
        m_history->Restore(true);
        QVERIFY(allDeleteButtons(true));

        CDataFolder *running = makeRun(QStringLiteral("Run 2"));
        const int b = makeSeries(running, QStringLiteral("B"));
        // No logger is connected in this test, so the flag is set by hand before the start is
        // announced.
        m_manager->m_runInProgress = true;
        m_hub->SignalLoggerStartedRun();
        // The start signal itself added the row of the newest run with its series; no Restore()
        // was called after that run was made.
        QCOMPARE(tree(), QStringLiteral("Run 1[A],Run 2[B]"));
        QVERIFY(allDeleteButtons(false));
        QVERIFY(!folderEditor(old->m_Key)->shareButton()->isEnabled());
        // Rows made during the run start disabled too.
        m_history->insertChild(a, makeDerived(a, QStringLiteral("C")));
        QVERIFY(allDeleteButtons(false));

        m_hub->SignalLoggerExperimentEnd();
        // The end of the run clears the manager's flag, so the test does not have to.
        QVERIFY(!m_manager->m_runInProgress);
        QVERIFY(allDeleteButtons(true));
        QVERIFY(branchEditor(b)->deleteButton()->isEnabled());

        // The flag stays false this time: the signal alone has to disable the buttons, and the end
        // of a download enables them just as the end of a run does.
        m_hub->SignalLoggerStartedRun();
        QVERIFY(!folderEditor(running->m_Key)->deleteButton()->isEnabled());
        m_hub->SignalLoggerDownloadFinshed(true);
        QVERIFY(allDeleteButtons(true));
    }

    // A start that made no run of its own (a calibration's) lists nothing again: each run is
    // listed once, with its own series.
    void startWithoutNewRunListsNothing()
    {
        CDataFolder *first = makeRun(QStringLiteral("Run 1"));
        makeSeries(first, QStringLiteral("A"));
        m_history->Restore(true);
        CDataFolder *second = makeRun(QStringLiteral("Run 2"));
        makeSeries(second, QStringLiteral("B"));
        // The newest run has no row yet, so this start adds it.
        m_hub->SignalLoggerStartedRun();
        QCOMPARE(tree(), QStringLiteral("Run 1[A],Run 2[B]"));
        m_hub->SignalCalibrationRunStarted();
        // The newest run is still "Run 2", which already has a row. Adding the newest run blindly
        // at each start would list it a second time.
        m_hub->SignalLoggerStartedRun();
        m_hub->SignalLoggerExperimentEnd();
        QCOMPARE(tree(), QStringLiteral("Run 1[A],Run 2[B]"));
    }

    void shareButtonFollowsTheRunsSeries()
    {
        CDataFolder *single = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(single, QStringLiteral("A"));
        CDataFolder *two = makeRun(QStringLiteral("Run 2"));
        makeSeries(two, QStringLiteral("B"));
        makeSeries(two, QStringLiteral("C"));
        m_history->Restore(true);
        DataFolderEditor *singleRow = folderEditor(single->m_Key);
        // isHidden() tells whether the button itself was hidden, so it also works here, where the
        // window is not shown. The button is offered for a run with a single series and hidden for
        // one with two.
        QVERIFY(!singleRow->shareButton()->isHidden());
        QVERIFY(singleRow->shareButton()->isEnabled());
        QVERIFY(folderEditor(two->m_Key)->shareButton()->isHidden());

        QSignalSpy shared(m_hub, &CSorvantaSignals::ShareDataFolder);
        {
            // The workspace's share command opens its group dialog, cancelled here.
            quvarin::test::DialogAnswerer answerer;
            QTest::mouseClick(singleRow->shareButton(), Qt::LeftButton);
            QCOMPARE(answerer.m_titles, QStringList { QStringLiteral("Share to Compare") });
        }
        QCOMPARE(keysOf(shared), QList<int> { single->m_Key });

        // A derived series: the end of a run still shows it, the next history change hides it.
        m_history->insertChild(a, makeDerived(a, QStringLiteral("Fit")));
        m_hub->SignalLoggerExperimentEnd();
        QVERIFY(!singleRow->shareButton()->isHidden());
        m_hub->SignalUpdateHistory();
        QVERIFY(singleRow->shareButton()->isHidden());

        // While a run goes on it shows, disabled.
        CDataFolder *third = makeRun(QStringLiteral("Run 3"));
        makeSeries(third, QStringLiteral("D"));
        m_history->insertFolder(third->m_Key, true);
        // The row reads this flag when the history change arrives; no start signal is sent here.
        m_manager->m_runInProgress = true;
        m_hub->SignalUpdateHistory();
        QVERIFY(!folderEditor(third->m_Key)->shareButton()->isHidden());
        QVERIFY(!folderEditor(third->m_Key)->shareButton()->isEnabled());
        m_manager->m_runInProgress = false;
    }

    // Columns are the typed text, how the edit ends, and the name expected afterwards. Where the
    // expected name is "Run 1", the edit must change nothing: an empty text is dropped, and typing
    // the old name does not count as a change.
    void renamingARun_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("name");
        QTest::newRow("new name, Return") << QStringLiteral("Pendulum") << true << QStringLiteral("Pendulum");
        QTest::newRow("new name, focus lost") << QStringLiteral("Pendulum") << false << QStringLiteral("Pendulum");
        QTest::newRow("empty") << QString() << true << QStringLiteral("Run 1");
        QTest::newRow("unchanged") << QStringLiteral("Run 1") << false << QStringLiteral("Run 1");
    }
    void renamingARun()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(QString, name);
        showHistory();
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        makeSeries(run, QStringLiteral("A"));
        m_history->Restore(true);
        m_manager->setHasDataToSave(false);
        DataFolderEditor *row = folderEditor(run->m_Key);
        // The click below aims at the place of the label, which is known once the row has been
        // laid out and shown.
        QTRY_VERIFY(row->isVisible());
        QSignalSpy saved(m_hub, &CSorvantaSignals::HasNewDataToSave);

        // The click goes to the row and not to the label, as the row decides from the position
        // whether a rename starts. The editor is created by this click.
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->captionLabel()->geometry().center());
        QLineEdit *edit = row->captionEditor();
        QVERIFY(edit);
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("Run 1"));
        QCOMPARE(edit->geometry().width(), row->captionLabel()->width() + 30);

        edit->setText(typed);
        if (byReturn) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // Sent straight to the editor, so the test does not depend on the window system really
            // moving the focus.
            QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(edit, &focusOut);
        }
        QVERIFY(edit->isHidden());
        QCOMPARE(run->m_Name, name);
        QCOMPARE(row->captionLabel()->text(), name);
        // Worked out from the expected name. "Pendulum" must emit the signal once and set the save
        // flag; "Run 1" must do neither, whichever way the edit ended.
        const bool changed = name != QStringLiteral("Run 1");
        QCOMPARE(saved.count(), changed ? 1 : 0);
        QCOMPARE(m_manager->hasDataToSave(), changed);
    }

    void pressesOnTheIconsStartDragsNotRenames()
    {
        showHistory();
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(run, QStringLiteral("A"));
        m_history->Restore(true);
        DataFolderEditor *row = folderEditor(run->m_Key);
        QTRY_VERIFY(row->isVisible());
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, row->folderIcon()->geometry().center());
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, row->folderIcon()->geometry().center());
        // A click on the caption creates the editor, so its absence shows that the press on the
        // icon did not begin a rename.
        QVERIFY(!row->captionEditor());
        DataBranchEditor *seriesRow = branchEditor(a);
        QTest::mousePress(
            seriesRow, Qt::LeftButton, Qt::NoModifier, seriesRow->sensorIconLabel()->geometry().center());
        QTest::mouseRelease(
            seriesRow, Qt::LeftButton, Qt::NoModifier, seriesRow->sensorIconLabel()->geometry().center());
        // Nothing of the data or the tree changes when a drag ends.
        QCOMPARE(tree(), QStringLiteral("Run 1[A]"));
        QCOMPARE(run->m_Name, QStringLiteral("Run 1"));
    }

    void cropRebuildsTheTree()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(run, QStringLiteral("A"));
        for (int i = 0; i < 10; ++i)
            m_data->GetDataBranch(a)->AddSample(i, i * i);
        m_history->Restore(true);
        QSignalSpy updates(m_hub, &CSorvantaSignals::UpdateHistory);

        // Nothing is called on the window here: the crop makes the tree rebuild itself. The new
        // series belongs to the same run and stands above A, being the later one.
        const int crop = m_data->CropDataBranch(a, 2, 5);
        QVERIFY(m_history->model()->indexOfKey(crop).isValid());
        QCOMPARE(tree(), QStringLiteral("Run 1[crop of A,A]"));
        QCOMPARE(updates.count(), 1);
        // A rebuild after a crop leaves run rows without delete until the run ends.
        QVERIFY(!folderEditor(run->m_Key)->deleteButton()->isEnabled());

        // Once the window is gone, a crop no longer reaches it.
        delete m_history.data();
        QVERIFY(m_data->CropDataBranch(a, 0, 1) > 0);
    }

    void longCaptionsAreElidedWithTheWholeCaptionInTheToolTip()
    {
        showHistory();
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const QString longName = QStringLiteral("Temperature of the water bath in the left beaker, measured twice");
        const int a = makeSeries(run, longName, QStringLiteral("°C"));
        m_history->Restore(true);
        m_history->treeView()->expandAll();
        DataBranchEditor *row = branchEditor(a);
        const QString caption = longName + QStringLiteral(" (°C)");
        QLabel *label = row->captionLabel();
        QTRY_VERIFY(row->isVisible());
        // The label is elided to its current width, which settles with the layout, so both sides
        // are worked out again until they agree.
        QTRY_COMPARE(label->text(), label->fontMetrics().elidedText(caption, Qt::ElideRight, label->width()));
        // A wide enough label would pass the comparison above with its full text; the ellipsis
        // proves that the caption was really cut.
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QCOMPARE(plainToolTip(label), caption);
    }

    void namesWithMarkupShowAsText()
    {
        showHistory();
        const QString runName = QStringLiteral("<b>Run</b> & <i>1</i>");
        const QString seriesName = QStringLiteral("<img src=x> a < b & c");
        CDataFolder *run = makeRun(runName);
        const int a = makeSeries(run, seriesName);
        m_history->Restore(true);
        m_history->treeView()->expandAll();
        DataFolderEditor *row = folderEditor(run->m_Key);
        // With automatic detection the label would draw this name as formatted text and swallow
        // the tags.
        QCOMPARE(row->captionLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(row->captionLabel()->text(), runName);
        QLabel *label = branchEditor(a)->captionLabel();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QTRY_COMPARE(label->text(), seriesName);
        // The tool tip is rich text, so the name has to be escaped in it. Put in raw, the img tag
        // would turn into an image and be missing from the plain text.
        QCOMPARE(plainToolTip(label), seriesName);
    }

    void staleKeysAndBrokenChainsDoNotHang()
    {
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        const int a = makeSeries(run, QStringLiteral("A"));
        const int c = makeDerived(a, QStringLiteral("C"));
        m_history->Restore(true);

        // A loop in the chain of sources: the row still goes in, with no run name.
        CDataBranch *loose = m_data->GetDataBranch(m_data->CreateDataBranch(-1, 1, 0, 0, -1));
        CDataBranch *other = m_data->GetDataBranch(m_data->CreateDataBranch(-1, 1, 0, 0, loose->m_Key));
        // The two loose series are now each other's parent, and C is hung below them. The way up
        // from D runs C, loose, other, loose and so on without reaching a run, so the search for
        // the name has to notice the loop and give an empty one.
        loose->m_ParentKey = other->m_Key;
        m_data->GetDataBranch(c)->m_ParentKey = loose->m_Key;
        const int d = makeDerived(c, QStringLiteral("D"));
        QVERIFY(m_history->insertChild(c, d).isValid());
        QCOMPARE(branchEditor(d)->folderName(), QString());

        // Keys without series in the run's list, before and after a real one.
        run->m_BranchKeys.Add(424242);
        CDataFolder *stale = makeRun(QStringLiteral("Run 2"));
        stale->m_BranchKeys.Add(515151);
        makeSeries(stale, QStringLiteral("B"));
        stale->m_BranchKeys.Add(525252);
        m_history->Restore(true);
        QTest::mouseClick(folderEditor(stale->m_Key)->deleteButton(), Qt::LeftButton);
        QTest::mouseClick(folderEditor(run->m_Key)->deleteButton(), Qt::LeftButton);
        QVERIFY(m_history->isEmpty());
        QCOMPARE(m_data->GetNumDataFolders(), 0);
        QTest::qWait(0);
    }

    // A chain of derived series deeper than the call stack holds a recursion (each series
    // derives the next, as a file may give them): rebuilt, added branch by branch and cleared,
    // each series stands under its source, the deepest one still named for its run.
    void longChainOfDerivedSeries()
    {
        constexpr int Length = 4000;
        CDataFolder *run = makeRun(QStringLiteral("Run 1"));
        QList<int> chain { makeSeries(run, QStringLiteral("S")) };
        for (int i = 1; i < Length; ++i) {
            // Each new series takes the one before it as its source. With the first one made above
            // this gives 4000 levels, linked both by parent key and by child list.
            const int key = m_data->CreateDataBranch(-1, 1.0, 0, 0, chain.last());
            m_data->AddChildBranch(key, chain.last());
            chain.append(key);
        }
        // Walks down in a loop, because tree() calls itself for each level and would go 4000 calls
        // deep. Each row must have exactly one child, that child must be the row the model finds
        // for the key, and the last row must have none.
        const auto checkChain = [&] {
            CHistoryTreeModel *model = m_history->model();
            QModelIndex row = model->indexOfKey(run->m_Key);
            for (int key : std::as_const(chain)) {
                if (model->rowCount(row) != 1)
                    return false;
                row = model->index(0, 0, row);
                if (row != model->indexOfKey(key))
                    return false;
            }
            return model->rowCount(row) == 0
                && branchEditor(chain.last())->folderName() == QStringLiteral("Run 1");
        };
        {
            // 256 KiB shared by 4000 levels leaves about 65 bytes for each, less than a nested
            // call would need, so a rebuild that recursed would overflow here. The limit covers
            // this block; the check after it runs without it.
            StackLimit stack(256 * 1024);
            QVERIFY(stack.isActive());
            m_history->Restore(true);
        }
        QVERIFY(checkChain());
        {
            StackLimit stack(256 * 1024);
            m_history->Clean();
            m_history->insertFolder(run->m_Key, true);
            // The first series is enough: the rest of the chain is derived from it and comes
            // along.
            m_history->RestoreBranch(run->m_Key, m_data->GetDataBranch(chain.first()), true);
        }
        QVERIFY(checkChain());
        {
            StackLimit stack(256 * 1024);
            // Removing the rows has to work without recursion too, as one row takes all levels
            // below it with it.
            m_history->Clean();
        }
        QVERIFY(m_history->isEmpty());
    }

    void closingOnlyHides()
    {
        showHistory();
        makeSeries(makeRun(QStringLiteral("Run 1")), QStringLiteral("A"));
        m_history->Restore(true);
        QVERIFY(m_history->close());
        // Carries out deletions that are still pending. A window set to delete itself on close
        // would be gone after this, and the pointer below would be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_history);
        QVERIFY(m_history->isHidden());
        QVERIFY(!m_history->m_isVisible);
        QCOMPARE(tree(), QStringLiteral("Run 1[A]"));
    }

    void changeEventsAreIgnoredInWeatherMode()
    {
        m_settings->m_applicationMode = 3;
        // An event starts out accepted, so finding it not accepted proves that the window ignored
        // it. In mode 0 the same event has to stay accepted.
        QEvent inWeather(QEvent::LocaleChange);
        QApplication::sendEvent(m_history, &inWeather);
        QVERIFY(!inWeather.isAccepted());
        m_settings->m_applicationMode = 0;
        QEvent inLab(QEvent::LocaleChange);
        QApplication::sendEvent(m_history, &inLab);
        QVERIFY(inLab.isAccepted());
    }

    void reviewPicture()
    {
        showHistory(QSize(380, 420));
        CDataFolder *first = makeRun(QStringLiteral("Run 1"));
        const int t = makeSeries(first, QStringLiteral("Temperature"), QStringLiteral("°C"));
        makeSeries(first, QStringLiteral("Relative humidity of the greenhouse air"), QStringLiteral("%"));
        const int fit = makeDerived(t, QStringLiteral("Linear fit of Temperature"));
        makeDerived(fit, QStringLiteral("Derivative of the linear fit"));
        CDataFolder *second = makeRun(QStringLiteral("Pendulum"));
        makeSeries(second, QStringLiteral("Distance"), QStringLiteral("m"));
        m_history->Restore(true);
        m_history->treeView()->expandAll();
        // Gives layout and painting time to finish before the picture is taken.
        QTest::qWait(400);

        const QImage image = m_history->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/history.png")));
        // Checked after saving, so the picture is there to look at even when a row turns out not
        // to be visible.
        for (int key : { t, fit })
            QTRY_VERIFY(branchEditor(key)->isVisible());
        QVERIFY(folderEditor(second->m_Key)->isVisible());
    }

private:
    // Creates the run in the data alone. Its row appears once a test asks the window for it or
    // sends a signal that does.
    CDataFolder *makeRun(const QString &name)
    {
        CDataFolder *run = m_data->CreateDataFolder();
        run->m_Name = name;
        return run;
    }
    // Links both ways: the series names the run as its parent and the run lists the key. The way
    // up to the run's name uses the first link, and listing the series of a run uses the second.
    int makeSeries(CDataFolder *run, const QString &name, const QString &unit = QString())
    {
        const int key = m_data->CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_Name = name;
        series->m_Unit = unit;
        return key;
    }
    // Hangs the series on its source and leaves the run's own list alone, so a derived series is
    // reached through its source and not through the run directly.
    int makeDerived(int source, const QString &name)
    {
        const int key = m_data->CreateDataBranch(CDataManager::OnLineFunctionSensor, 1.0, -1, -1, source);
        m_data->AddChildBranch(key, source);
        m_data->GetDataBranch(key)->m_Name = name;
        return key;
    }
    void showHistory(const QSize &size = QSize(380, 260))
    {
        m_manager->resize(1000, 700);
        m_manager->show();
        m_manager->ShowHistoryWindow(true);
        m_history->resize(size);
        // A failure here marks the test as failed but returns from this helper alone; the calling
        // test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    }
    // A key without a row gives an invalid index and so a null widget. The pointer is good until
    // the row is removed or the tree rebuilt.
    QWidget *rowWidget(int key) const
    {
        return m_history->treeView()->indexWidget(m_history->model()->indexOfKey(key));
    }
    // Null when the key belongs to a series, just as branchEditor() is null for the key of a run.
    DataFolderEditor *folderEditor(int key) const { return qobject_cast<DataFolderEditor *>(rowWidget(key)); }
    DataBranchEditor *branchEditor(int key) const { return qobject_cast<DataBranchEditor *>(rowWidget(key)); }
    // The tree as the row captions show it: "run[series[derived]],run[...]".
    QString tree(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList rows;
        CHistoryTreeModel *model = m_history->model();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            QWidget *widget = m_history->treeView()->indexWidget(index);
            QString text;
            // A run gets its brackets even when empty, as in "Run 3[]", while a series gets them
            // only when something is derived from it, as in "A[C]". A row without an editor leaves
            // an empty text, so it shows up as a gap in the comparison.
            if (auto *run = qobject_cast<DataFolderEditor *>(widget))
                text = run->captionLabel()->text() + QLatin1Char('[') + tree(index) + QLatin1Char(']');
            else if (auto *series = qobject_cast<DataBranchEditor *>(widget))
                text = series->caption() + (model->rowCount(index) ? QLatin1Char('[') + tree(index) + QLatin1Char(']') : QString());
            rows << text;
        }
        return rows.join(QLatin1Char(','));
    }
    // Goes depth first, each row before the rows below it, and takes in collapsed rows too because
    // it walks the model and not the screen.
    QList<QWidget *> allRowWidgets(const QModelIndex &parent = QModelIndex()) const
    {
        QList<QWidget *> widgets;
        for (int row = 0; row < m_history->model()->rowCount(parent); ++row) {
            const QModelIndex index = m_history->model()->index(row, 0, parent);
            widgets << m_history->treeView()->indexWidget(index) << allRowWidgets(index);
        }
        return widgets;
    }
    // Compares the delete buttons at all levels, runs and derived series included. One button in
    // the other state is enough for false, so a false result does not mean that they all differ.
    bool allDeleteButtons(bool enabled) const
    {
        for (QWidget *widget : allRowWidgets()) {
            auto *run = qobject_cast<DataFolderEditor *>(widget);
            auto *series = qobject_cast<DataBranchEditor *>(widget);
            QPushButton *button = run ? run->deleteButton() : series->deleteButton();
            if (button->isEnabled() != enabled)
                return false;
        }
        return true;
    }
    // Looks at the top level, where the runs stand. A row without its editor counts as not
    // deletable, so the check can be polled while the tree is being rebuilt.
    bool allRunsDeletable() const
    {
        for (int row = 0; row < m_history->model()->rowCount(); ++row) {
            auto *run = qobject_cast<DataFolderEditor *>(
                m_history->treeView()->indexWidget(m_history->model()->index(row, 0)));
            if (!run || !run->deleteButton()->isEnabled())
                return false;
        }
        return true;
    }
    // Reads the rich text of the tool tip back as plain text, so that escaped characters such as
    // "&lt;" compare equal to the name as it was typed.
    static QString plainToolTip(const QLabel *label)
    {
        QTextDocument document;
        document.setHtml(label->toolTip());
        return document.toPlainText();
    }

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // The manager owns the window. This pointer turns null when the window is deleted, which
    // closingOnlyHides() uses to see that it survived.
    QPointer<CHistoryWindow> m_history;
    // Not owned here; init() fetches it again for each test, after the manager is set up.
    CSorvantaSignals *m_hub = nullptr;
};

// Supplies the main function that runs the class. As the class stands in a source file and not in
// a header, its generated meta-object code has to be included below.
QUVARIN_TEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
