// Error bars, the spectrum hand-over, the colour sync and the share-to-compare view of the
// workspace manager, in the main window against the real graph, table, history and compare
// windows and the real function library; review picture of the compare layout.
#include "dialoganswerer.h"
#include "runcontrolfixture.h"
#include "workspacewindows.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/errorbardialog.h"
#include "graph/graphwindow.h"
#include "setup/setupwindow.h"
#include "ui_errorbardialog.h"
#include "views/comparewindow.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"
#include "views/tablecolumn.h"
#include "views/tablewindow.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <cmath>

using quvarin::test::DialogAnswerer;
using quvarin::test::RunControlFixture;
using quvarin::test::windowsOf;

namespace
{

// These are the defaults of newSeries(), so series made without further arguments match in sensor
// and rate. A test that needs a mismatch shifts one of them, such as kSensor + 1 or kRate + 1.
constexpr int kSensor = 3;
constexpr int kRate = 8;

// The path is relative to the test binary and not to the working directory. initTestCase() creates
// the folder, because saving a picture does not create missing directories.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Rises by one per sample, so both ends of the data are known: ramp(30, 4) runs from 4 to 33. The
// expected values in the tests are read off from this.
QVector<double> ramp(int n, double offset)
{
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y << offset + i;
    return y;
}

// Readings within the sensor's range, one run a little out of phase with the other.
QVector<double> wave(int n, double phase)
{
    QVector<double> y;
    // The values stay between 0.4 and 2.0. One period is 2 * pi * 12, about 75 samples, so a
    // series of 100 shows roughly one and a third waves.
    for (int i = 0; i < n; ++i)
        y << 1.2 + 0.8 * std::sin(i / 12.0 + phase);
    return y;
}

} // namespace

// Each test builds its runs and series straight in the data manager, then triggers one command,
// either by calling the manager or by emitting a hub signal. The outcome is read from the recorded
// prompts, from signal spies and from the state of the windows. Dialogs are answered by steps
// queued before the command is called.
class TestCompareCommands : public QObject
{
    Q_OBJECT

    RunControlFixture f;

    CWindowsManager &manager() { return f.manager(); }
    CDataManager *data() { return CDataManager::m_pDataManager; }
    // Looked up on each call, so it follows the manager's current graph. After a test has set that
    // pointer to null, this returns null as well, which is why plots are added before the pointer
    // is cleared.
    CGraphWindow *graph() { return manager().m_pCurrentGraph; }

    // Returns the key and not the folder, as newSeries() and the data manager address runs by key.
    // Leaving out the share name gives a run with an empty one.
    int newRun(const QString &name, const QString &shareName = QString())
    {
        CDataFolder *run = data()->CreateDataFolder();
        run->m_Name = name;
        run->m_ShareName = shareName;
        return run->m_Key;
    }
    // Sample i gets x = i, so a series of n readings spans 0 to n - 1 on the x axis. The returned
    // key is what the graph, table, history and compare windows are asked for.
    int newSeries(int runKey, const QString &name, const QVector<double> &y, int code = kSensor, int rate = kRate)
    {
        const int key = data()->CreateDataBranch(code, 1.0, 0, 0, runKey);
        // A series and its run are linked from both sides: the run key passed on creation, and the
        // key entered in the folder's own list. A negative run key makes a series that belongs to
        // no run, and there is no folder to enter it in.
        if (runKey >= 0)
            data()->GetDataFolder(runKey)->AddBranchKey(key);
        CDataBranch *s = data()->GetDataBranch(key);
        s->m_Name = name;
        s->m_Unit = QStringLiteral("°C");
        s->m_RateCode = rate;
        s->m_MeasurementIndex = 0;
        // The red part cycles through 0, 20, ... 180 and so stays a valid colour value for any
        // key. Keys ten apart share a colour.
        s->m_Color = QColor(20 * (key % 10), 90, 160);
        for (int i = 0; i < y.size(); ++i)
            s->AddSample(i, y.at(i));
        return key;
    }
    // Cursors 1 and 2 on the first plot of the current graph, as the toolbar places them.
    void plotWithCursors(int key)
    {
        // The plot has to be there before the cursors are switched on, since they are placed on
        // it. The closing checks make sure that the cursors sit on this very series, with the
        // second to the right of the first; the error-bar command takes its source from that
        // selection.
        QList<int> keys { key };
        graph()->resize(800, 500);
        graph()->show();
        graph()->AddPlotsFromKeyArray(keys);
        graph()->OnCursor();
        graph()->OnCursor2();
        int c1 = -1, c2 = -1, x = -1;
        QCOMPARE(graph()->GetCursorsInfo(c1, c2, x), key);
        QVERIFY(c1 > 0 && c2 > c1);
    }
    // Tests that compare positions in the history tree call this after making their series and
    // before the command, so that historyRow() can find the source series.
    void restoreHistory() { manager().m_pHistoryWindow->Restore(false); }
    QModelIndex historyRow(int key) { return manager().m_pHistoryWindow->model()->indexOfKey(key); }
    // The error-bar dialog of the next command, answered by the step.
    void answerErrorBar(DialogAnswerer &answerer, std::function<void(ErrorBarDialog *)> step)
    {
        // The step is copied into the answerer because it runs later, while the command has its
        // dialog open. References captured by the step must therefore outlive the command call.
        answerer.add([step](QDialog *dialog) { step(qobject_cast<ErrorBarDialog *>(dialog)); });
    }
    CCompareItem *compareRow(int position)
    {
        // The row widget is fetched from the list on each call. Ask again after a click instead of
        // keeping the pointer, as the toggle test does.
        QListWidget *list = manager().m_pCompareWindow->compareListWidget;
        return qobject_cast<CCompareItem *>(list->itemWidget(list->item(position)));
    }
    // Keys come in plot order, and tests compare the list as a whole, so a changed order fails as
    // well as a missing plot. A current graph is required.
    QList<int> plottedKeys()
    {
        QList<int> keys;
        graph()->GetPlotKeys(&keys);
        return keys;
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        QVERIFY(QDir().mkpath(reviewFolder()));
    }
    void init()
    {
        // The store is emptied after the fixture is up, so each test counts from nothing.
        // sharedRunWithoutSeriesIsPassedOver() relies on this: the first series it makes must get
        // key 0.
        f.setUp(CLogicManager::DravionType, false);
        data()->ClearAllData();
    }
    void cleanup() { f.tearDown(); }

    void errorBarNeedsASelectedPlot_data()
    {
        // The two rows are the two ways to have no selection: no graph at all, and a graph that
        // holds a plot but has no cursor on it.
        QTest::addColumn<bool>("withGraph");
        QTest::newRow("no current graph") << false;
        QTest::newRow("graph without cursor") << true;
    }
    void errorBarNeedsASelectedPlot()
    {
        QFETCH(bool, withGraph);
        const int run = newRun(QStringLiteral("Run 1"));
        const int key = newSeries(run, QStringLiteral("Temperature"), ramp(50, 0));
        QList<int> keys { key };
        graph()->AddPlotsFromKeyArray(keys);
        if (!withGraph)
            manager().m_pCurrentGraph = nullptr;
        const int before = data()->GetNumDataBranches();
        // No step is queued, so the answerer serves only as a counter here: m_seen staying at 0
        // shows that the command stopped before opening its dialog.
        DialogAnswerer answerer;
        QSignalSpy created(f.hub(), &CSorvantaSignals::newFunctionData);

        manager().onErrorBar();
        // Gives anything the command may have posted a chance to run, so the checks for no dialog
        // and no new series also cover delayed work.
        QCoreApplication::processEvents();

        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        const CPrompt::Request box = f.m_prompt.m_requests.first();
        QCOMPARE(box.kind, CPrompt::About);
        QCOMPARE(box.title, QStringLiteral("Error"));
        // Only the start of the text is fixed, up to the empty line; the explanation after it may
        // change without failing the test.
        QVERIFY2(box.text.startsWith(QStringLiteral("Please select plot.\n\n")), qPrintable(box.text));
        QCOMPARE(f.m_prompt.m_parents.first(), &manager());
        QCOMPARE(answerer.m_seen, 0);
        QCOMPARE(data()->GetNumDataBranches(), before);
        QCOMPARE(created.count(), 0);
    }

    // One offer per run: its first series of the selected one's sensor and rate.
    void errorBarOffersOneSeriesPerRun_data()
    {
        QTest::addColumn<bool>("otherRunsMatch");
        QTest::newRow("three runs, two match") << true;
        QTest::newRow("no other run matches") << false;
    }
    void errorBarOffersOneSeriesPerRun()
    {
        QFETCH(bool, otherRunsMatch);
        const int run1 = newRun(QStringLiteral("Run 1"));
        const int selected = newSeries(run1, QStringLiteral("Temperature"), ramp(40, 0));
        newSeries(run1, QStringLiteral("Temperature again"), ramp(40, 1));
        // Run 2: the first of its matching series is offered.
        const int run2 = newRun(QStringLiteral("Run 2"));
        // In the row without a match, run 2 holds sensor codes 4, 5 and 5, and run 3 holds code 3
        // at rate 9. Nothing there equals code 3 at rate 8, so the selected series is the only
        // offer left.
        const int otherCode = otherRunsMatch ? kSensor : kSensor + 2;
        newSeries(run2, QStringLiteral("Light"), ramp(40, 0), kSensor + 1);
        const int match2 = newSeries(run2, QStringLiteral("T2"), ramp(40, 2), otherCode);
        newSeries(run2, QStringLiteral("T2 again"), ramp(40, 3), otherCode);
        // Run 3: same sensor at another rate.
        newRun(QStringLiteral("Run 3"));
        newSeries(data()->GetLastDataFolder()->m_Key, QStringLiteral("Other rate"), ramp(40, 4), kSensor, kRate + 1);
        plotWithCursors(selected);
        restoreHistory();
        const int before = data()->GetNumDataBranches();

        // The values are copied out inside the step, while the dialog is open. The starting values
        // are chosen to be wrong for a check below: -1 is no source key, and true contradicts the
        // row without a match.
        QList<Ui::RunItem> offered;
        int source = -1;
        bool averageOffered = true;
        DialogAnswerer answerer;
        answerErrorBar(answerer, [&](ErrorBarDialog *dialog) {
            offered = dialog->m_runs;
            source = dialog->m_sourceKey;
            // Whether a single entry of a combo box is enabled is kept by its item model, and a
            // QComboBox uses a QStandardItemModel unless given another.
            auto *model = qobject_cast<QStandardItemModel *>(dialog->ui->errorbarTypeComboBox->model());
            averageOffered = model->item(ErrorBarDialog::RunsAverage)->isEnabled();
            dialog->ui->cancelPushButton->click();
        });
        QSignalSpy annotations(f.hub(), &CSorvantaSignals::AddFunctionAnnotation);
        manager().onErrorBar();

        QCOMPARE(answerer.m_seen, 1);
        QCOMPARE(source, selected);
        QList<int> keys;
        QStringList names;
        for (const Ui::RunItem &item : offered) {
            keys << item.dataKey;
            names << item.runName;
        }
        // Each matching run contributes one entry, so run 1's second series and "T2 again" must be
        // absent. Averaging needs a second run: with two offers the entry is enabled, with one it
        // is disabled.
        if (otherRunsMatch) {
            QCOMPARE(keys, (QList<int> { selected, match2 }));
            QCOMPARE(names, (QStringList { QStringLiteral("Run 1"), QStringLiteral("Run 2") }));
            QVERIFY(averageOffered);
        } else {
            QCOMPARE(keys, QList<int> { selected });
            QVERIFY(!averageOffered);
        }
        // Cancelled: nothing made.
        QCOMPARE(data()->GetNumDataBranches(), before);
        QCOMPARE(annotations.count(), 0);
    }

    void errorBarByPercentageCoversTheWholeSeries()
    {
        const int run = newRun(QStringLiteral("Run 1"));
        const int selected = newSeries(run, QStringLiteral("Temperature"), ramp(60, 10));
        plotWithCursors(selected);
        restoreHistory();
        DialogAnswerer answerer;
        // The percentages are typed as key presses and so pass through the line edits as a user's
        // input would. The keys add to whatever a field already holds, so the expected 10 and 5
        // also depend on both fields starting empty.
        answerErrorBar(answerer, [](ErrorBarDialog *dialog) {
            QTest::keyClicks(dialog->ui->aboveLineEdit, QStringLiteral("10"));
            QTest::keyClicks(dialog->ui->belowLineEdit, QStringLiteral("5"));
            dialog->ui->okPushButton->click();
        });
        QSignalSpy created(f.hub(), &CSorvantaSignals::newFunctionData);
        QSignalSpy annotations(f.hub(), &CSorvantaSignals::AddFunctionAnnotation);

        manager().onErrorBar();

        QCOMPARE(created.count(), 1);
        // The signal carries the new series first and the series it was computed from second.
        const int barsKey = created.first().at(0).toInt();
        QCOMPARE(created.first().at(1).toInt(), selected);
        QCOMPARE(created.first().at(2).toInt(), -1);
        CDataBranch *bars = data()->GetDataBranch(barsKey);
        QVERIFY(bars);
        QCOMPARE(bars->m_SensorIndex, int(CDataManager::AnalysisSensor));
        QCOMPARE(bars->m_ErrorBarKind, 0);
        QCOMPARE(bars->m_ErrorBarText, QStringLiteral("Temperature"));
        // The cursors do not narrow it.
        QCOMPARE(bars->m_Y.GetSize(), 60);
        // The first reading is 10, and 10 % above it gives 11. The lower side is not compared
        // here.
        QCOMPARE(bars->m_ErrorBarUpper.GetAt(0), 11.0);
        // The new series hangs beside its source in the history tree, not below it: both have the
        // same parent.
        QCOMPARE(historyRow(barsKey).parent(), historyRow(selected));
        QCOMPARE(annotations.count(), 1);
        QCOMPARE(annotations.first().at(0).toInt(), barsKey);
        // The dash in this text is U+2013, not a hyphen, and the comparison is exact.
        QCOMPARE(annotations.first().at(1).toString(),
            QString::fromUtf8("Error Bar \u2013 Percentage top:10% bottom:5%"));
        QCOMPARE(annotations.first().at(2).toInt(), -1);
        // Every graph took the new series.
        QVERIFY(graph()->GetPlotIndexByKey(barsKey) != -1);
    }

    void errorBarAverageOfRuns()
    {
        const int run1 = newRun(QStringLiteral("Run 1"));
        const int selected = newSeries(run1, QStringLiteral("Temperature"), ramp(30, 0));
        const int run2 = newRun(QStringLiteral("Run 2"));
        const int other = newSeries(run2, QStringLiteral("Temperature"), ramp(30, 4));
        plotWithCursors(selected);
        restoreHistory();
        QList<int> chosen;
        DialogAnswerer answerer;
        answerErrorBar(answerer, [&chosen](ErrorBarDialog *dialog) {
            dialog->ui->errorbarTypeComboBox->setCurrentIndex(ErrorBarDialog::RunsAverage);
            dialog->ui->okPushButton->click();
            // Read after the click, so this is the selection OK was pressed with. The step ticks
            // no run itself, so both runs must be chosen as soon as the type is switched to the
            // average.
            chosen = dialog->m_selectedRunKeys;
        });
        QSignalSpy created(f.hub(), &CSorvantaSignals::newFunctionData);
        QSignalSpy annotations(f.hub(), &CSorvantaSignals::AddFunctionAnnotation);

        manager().onErrorBar();

        QCOMPARE(chosen, (QList<int> { selected, other }));
        QCOMPARE(created.count(), 1);
        const int averageKey = created.first().at(0).toInt();
        QCOMPARE(created.first().at(1).toInt(), selected);
        CDataBranch *average = data()->GetDataBranch(averageKey);
        QVERIFY(average);
        QCOMPARE(average->m_SensorIndex, int(CDataManager::OnLineFunctionSensor));
        QCOMPARE(average->m_ErrorBarKind, 1);
        // The series name has the U+2013 dash, while the annotation text checked below has a plain
        // hyphen. Both are compared exactly, so changing one does not cover the other.
        QCOMPARE(average->m_Name, QString::fromUtf8("Error Bar \u2013 Average Runs STDEV"));
        // The first readings of the two runs are 0 and 4, so their mean is 2.
        QCOMPARE(average->m_Y.GetAt(0), 2.0);
        // Built from the source's name, its unit in brackets, and the names of the averaged runs
        // joined by a comma without a space.
        QCOMPARE(average->m_ErrorBarText, QString::fromUtf8("Temperature(°C) Run 1,Run 2"));
        QCOMPARE(historyRow(averageKey).parent(), historyRow(selected));
        QCOMPARE(annotations.count(), 1);
        QCOMPARE(annotations.first().at(0).toInt(), averageKey);
        QCOMPARE(annotations.first().at(1).toString(),
            QStringLiteral("Error Bar - Average Runs and STDEV, runs:Run 1,Run 2"));
    }

    void errorBarOfAnotherTypeDoesNothing()
    {
        const int run = newRun(QStringLiteral("Run 1"));
        const int selected = newSeries(run, QStringLiteral("Temperature"), ramp(30, 0));
        plotWithCursors(selected);
        const int before = data()->GetNumDataBranches();
        DialogAnswerer answerer;
        answerErrorBar(answerer, [](ErrorBarDialog *dialog) {
            // The type is set on the dialog directly, without the combo box, and the dialog is
            // then accepted. The command thus gets a valid answer with a type it does not handle,
            // and it has to leave the data and the annotations as they were.
            dialog->m_errorBarType = 2;
            dialog->accept();
        });
        QSignalSpy annotations(f.hub(), &CSorvantaSignals::AddFunctionAnnotation);
        manager().onErrorBar();
        QCOMPARE(answerer.m_seen, 1);
        QCOMPARE(data()->GetNumDataBranches(), before);
        QCOMPARE(annotations.count(), 0);
    }

    // Always a new graph window, also when an empty one is there.
    void fourierResultOpensItsOwnGraph()
    {
        const int run = newRun(QStringLiteral("Run 1"));
        const int frequencies = newSeries(run, QStringLiteral("Frequency"), ramp(16, 0), CDataManager::AnalysisSensor);
        const int spectrum = newSeries(run, QStringLiteral("FFT"), ramp(16, 1), CDataManager::SpectrumSensor);
        data()->GetDataBranch(spectrum)->m_LinkedKeys.Add(frequencies);
        const QList<CGraphWindow *> before = windowsOf<CGraphWindow>(manager());
        QCOMPARE(before.size(), 1);
        QCOMPARE(before.first()->GetNumPlots(), 0);

        // No event processing follows the emit, so the checks require the box and the new window
        // to be there by the time it returns.
        emit f.hub()->newFourierFunctionData(spectrum, frequencies);

        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        const CPrompt::Request box = f.m_prompt.m_requests.first();
        QCOMPARE(box.kind, CPrompt::Information);
        QCOMPARE(box.title, QString());
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The sentences are separated by 47 and 48 spaces. They are built by count because the
        // text is compared exactly and a wrong number could not be seen in a literal.
        QCOMPARE(box.text,
            QStringLiteral("Your data will now create a Fourier Transform graph.") + QString(47, QLatin1Char(' '))
                + QStringLiteral("The FFT is applied to a 0.1-second segment of the range.")
                + QString(48, QLatin1Char(' '))
                + QStringLiteral("Clicking on a point before selecting the FFT sets this point as the starting "
                                 "point; otherwise, the middle of the range is used."));
        // The parent of this box is the main window, whereas the error-bar box belongs to the
        // manager. The cast gives both sides of the comparison the same pointer type.
        QCOMPARE(f.m_prompt.m_parents.first(), static_cast<QWidget *>(f.m_window.get()));
        const QList<CGraphWindow *> after = windowsOf<CGraphWindow>(manager());
        QCOMPARE(after.size(), 2);
        // The older graph is expected first in the list and the new one last. The old one stays
        // empty although it could have taken the spectrum.
        QCOMPARE(after.first()->GetNumPlots(), 0);
        QVERIFY(after.last()->GetPlotIndexByKey(spectrum) != -1);
    }

    void colourSyncReachesEveryGraphAndTable()
    {
        const int run = newRun(QStringLiteral("Run 1"));
        const int key = newSeries(run, QStringLiteral("Temperature"), ramp(20, 0));
        // With the graph that is already open this makes two graphs and two tables. In each pair
        // at most one window is the current one, so a sync that reached only the current windows
        // would fail below.
        manager().ShowTableWindow();
        manager().ShowGraphWindow();
        manager().ShowTableWindow();
        const QList<CGraphWindow *> graphs = windowsOf<CGraphWindow>(manager());
        const QList<CTableWindow *> tables = windowsOf<CTableWindow>(manager());
        QCOMPARE(graphs.size(), 2);
        QCOMPARE(tables.size(), 2);
        for (CGraphWindow *g : graphs) {
            QList<int> keys { key };
            g->AddPlotsFromKeyArray(keys);
        }
        for (CTableWindow *t : tables)
            QVERIFY(t->addColumnByKey(key, nullptr));

        const QColor recoloured(Qt::darkMagenta);
        // Only the stored series is recoloured. Plots and table columns keep colour fields of
        // their own, and syncDataColors() has to carry the change over to them.
        data()->GetDataBranch(key)->m_Color = recoloured;
        manager().syncDataColors();

        for (CGraphWindow *g : graphs)
            QCOMPARE(g->GetPlot(g->GetPlotIndexByKey(key)).m_color, recoloured);
        for (CTableWindow *t : tables) {
            // Without this flag a table that lacks the column would pass, since nothing in it
            // would have been compared.
            bool found = false;
            for (CTableColumn *column : t->columns()) {
                if (column->m_Key == key) {
                    QCOMPARE(column->m_Color, recoloured);
                    found = true;
                }
            }
            QVERIFY(found);
        }
    }

    void compareViewLayout_data()
    {
        QTest::addColumn<bool>("withGraph");
        QTest::newRow("current graph") << true;
        QTest::newRow("no current graph") << false;
    }
    void compareViewLayout()
    {
        QFETCH(bool, withGraph);
        const int own = newRun(QStringLiteral("Run 1"), QStringLiteral("My experiment"));
        newSeries(own, QStringLiteral("Temperature"), wave(100, 0.0));
        const int shared = newRun(QStringLiteral("Run 2"), QStringLiteral("Class 7b"));
        newSeries(shared, QStringLiteral("Temperature"), wave(100, 0.7));
        // A manager of an odd height: the thirds are truncated.
        f.m_window->resize(1300, 900);
        QCoreApplication::processEvents();
        // One more pixel of window height turns an even manager height into an odd one, and the
        // check below confirms it. Events are processed after each resize so that the layout has
        // been applied before the height is read.
        if (manager().height() % 2 == 0) {
            f.m_window->resize(1300, 901);
            QCoreApplication::processEvents();
        }
        const int w = manager().width();
        const int h = manager().height();
        QCOMPARE(h % 2, 1);
        // Truncation may leave a strip uncovered: a height of 841 gives 560 for the setup window
        // and 280 for the compare window below it, 840 in total. The expected values must use the
        // same arithmetic as the layout, or they differ by a pixel.
        const int twoThirds = int(h / 3.0 + h / 3.0);
        // Shown first, so that finding it hidden later is the work of the compare command and not
        // its initial state.
        manager().m_pHistoryWindow->show();
        CGraphWindow *existing = graph();
        if (!withGraph)
            manager().m_pCurrentGraph = nullptr;
        const int graphsBefore = windowsOf<CGraphWindow>(manager()).size();

        emit f.hub()->ShowCompare();
        QPointer<CCompareWindow> compare = manager().m_pCompareWindow;
        QVERIFY(compare);
        // The second request must keep the window of the first. The QPointer would turn null if
        // that window were destroyed, so a replacement cannot pass unnoticed.
        emit f.hub()->ShowCompare();

        QCOMPARE(manager().m_pCompareWindow.data(), compare.data());
        QCOMPARE(windowsOf<CCompareWindow>(manager()).size(), 1);
        QCOMPARE(compare->m_pManager, &manager());
        const Qt::WindowFlags flags = compare->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint) && flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(compare->compareListWidget->count(), 2);

        // What counts is the current graph, not whether any graph is open: with the pointer
        // cleared a new window is made although the old one still exists.
        QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), graphsBefore + (withGraph ? 0 : 1));
        QVERIFY(graph());
        QCOMPARE(graph() == existing, withGraph);
        QVERIFY(manager().m_pHistoryWindow->isHidden());
        CMinimalSetupWindow *minimal = manager().m_pSetupWindow->m_pMinimalSetupWindow;
        QCOMPARE(minimal->geometry(), QRect(0, 0, CWindowsManager::ColumnWidth, twoThirds));
        // isHidden() reports the widget's own state and does not depend on whether its parents are
        // on screen, as isVisible() would.
        QVERIFY(!minimal->isHidden());
        QVERIFY(manager().m_pSetupWindow->m_pFullSetupWindow->isHidden());
        QCOMPARE(manager().m_pSetupWindow->m_pFullSetupWindow->pos(), QPoint(0, 0));
        QCOMPARE(compare->geometry(), QRect(0, twoThirds, CWindowsManager::ColumnWidth, int(h / 3.0)));
        QVERIFY(!compare->isHidden());
        QCOMPARE(graph()->geometry(), QRect(CWindowsManager::ColumnWidth, 0, w - CWindowsManager::ColumnWidth, h));
        QVERIFY(!graph()->isHidden());
        QVERIFY(manager().inCompareMode());
        QVERIFY(graph()->m_pShareButton->isHidden());
        QCOMPARE(graph()->GetNumPlots(), 2);

        if (withGraph) {
            // Pending layout and paint events are handled first so that the picture shows the
            // finished arrangement. Only the row with a current graph writes it.
            QCoreApplication::processEvents();
            QVERIFY(manager().grab().save(reviewFolder() + QStringLiteral("/share_to_compare_layout.png")));
        }
    }

    // Each run toggled off and on again through its row of the compare window.
    void compareRowsToggleTheirRun_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("own run") << 0;
        QTest::newRow("first shared run") << 1;
        QTest::newRow("last shared run") << 2;
    }
    void compareRowsToggleTheirRun()
    {
        QFETCH(int, position);
        QList<int> firstKeys;
        const QStringList shares { QStringLiteral("My experiment"), QStringLiteral("Group A"), QStringLiteral("Group B") };
        for (int i = 0; i < shares.size(); ++i) {
            const int run = newRun(QStringLiteral("Run %1").arg(i + 1), shares.at(i));
            // Every run gets two series, and only the first of each is expected in the compare
            // graph. The second is there to show that it is left out.
            firstKeys << newSeries(run, QStringLiteral("Temperature"), ramp(80, 10 * i));
            newSeries(run, QStringLiteral("Second"), ramp(80, 5));
        }
        emit f.hub()->ShowCompare();
        QCOMPARE(plottedKeys(), firstKeys);

        CCompareItem *row = compareRow(position);
        QVERIFY(row && row->viewPushButton->isChecked());
        row->viewPushButton->click();
        QVERIFY(!data()->GetDataBranch(firstKeys.at(position))->m_bCompareVisible);
        QList<int> without = firstKeys;
        without.removeAt(position);
        QCOMPARE(plottedKeys(), without);

        compareRow(position)->viewPushButton->click();
        QVERIFY(data()->GetDataBranch(firstKeys.at(position))->m_bCompareVisible);
        // After switching back on, the test asks only for three plots with this one among them.
        // Where the plot returns in the order is left open.
        QCOMPARE(plottedKeys().size(), 3);
        QVERIFY(graph()->GetPlotIndexByKey(firstKeys.at(position)) != -1);
    }

    // A shared run without series stands for no key at all; key 0 here is another run's series.
    void sharedRunWithoutSeriesIsPassedOver()
    {
        // Made before anything else and without a run, so that it gets key 0. Further down it is
        // put into a run by hand, which takes both links: the folder's key list and the series'
        // parent key.
        const int keyZero = newSeries(-1, QStringLiteral("Not compared"), ramp(30, 100));
        QCOMPARE(keyZero, 0);
        newRun(QStringLiteral("Empty"), QStringLiteral("Group A"));
        const int shared = newRun(QStringLiteral("Run 2"), QStringLiteral("Group B"));
        const int compared = newSeries(shared, QStringLiteral("Temperature"), ramp(30, 0));
        const int own = newRun(QStringLiteral("Own"));
        data()->GetDataFolder(own)->AddBranchKey(keyZero);
        data()->GetDataBranch(keyZero)->m_ParentKey = own;

        emit f.hub()->ShowCompare();

        QCOMPARE(plottedKeys(), QList<int> { compared });
        // A run without series still has its row, so there are three rows for one plot. The row of
        // the empty run comes first, and its button is disabled as there is nothing to show or
        // hide.
        QCOMPARE(manager().m_pCompareWindow->compareListWidget->count(), 3);
        QVERIFY(!compareRow(0)->viewPushButton->isEnabled());
    }

    void compareGraphRescalesToItsRuns()
    {
        const int run = newRun(QStringLiteral("Run 1"), QStringLiteral("Group A"));
        // Not a catalogue sensor: no catalogue range caps the scale.
        const int key = newSeries(run, QStringLiteral("Result"), ramp(200, 50), CDataManager::AnalysisSensor);
        emit f.hub()->ShowCompare();
        QCOMPARE(plottedKeys(), QList<int> { key });
        // Zoomed away; the next pass brings the whole run back into view.
        graph()->m_xMin = 0.0;
        graph()->m_xMax = 3.0;
        const int scale = graph()->GetPlot(0).m_scaleIndex;
        QVERIFY(scale >= 0 && scale < graph()->m_scales.size());
        graph()->m_scales[scale].m_min = -1.0;
        graph()->m_scales[scale].m_max = 1.0;
        manager().updateCompareGraph();
        QVERIFY(graph()->m_xMax >= 199.0);
        QVERIFY(graph()->m_scales.at(scale).m_min <= 50.0);
        QVERIFY(graph()->m_scales.at(scale).m_max >= 249.0);
    }

    void compareGraphWithoutGraphOnlySwitchesTheMode()
    {
        const int run = newRun(QStringLiteral("Run 1"), QStringLiteral("Group A"));
        newSeries(run, QStringLiteral("Temperature"), ramp(20, 0));
        manager().m_pCurrentGraph = nullptr;
        manager().updateCompareGraph();
        // The mode is switched on even though there is no graph to fill. The graph windows still
        // open are not used as a substitute and stay empty.
        QVERIFY(manager().inCompareMode());
        for (CGraphWindow *g : windowsOf<CGraphWindow>(manager()))
            QCOMPARE(g->GetNumPlots(), 0);
    }
};

QUVARIN_TEST_MAIN(TestCompareCommands)
#include "tst_comparecommands.moc"
