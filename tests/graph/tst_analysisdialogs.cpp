// The analysis dialogs of the graph: curve fit (new fit and refit), statistics on the pool,
// averaging and the error-bar choice, driven through their own widgets against the real function
// library, history window and hub; review pictures.
#include "graphfixture.h"
#include "testmain.h"

#include "graph/averagedialog.h"
#include "graph/curvefitdialog.h"
#include "graph/errorbardialog.h"
#include "graph/statisticsdialog.h"
#include "ui_averagedialog.h"
#include "ui_curvefitdialog.h"
#include "ui_errorbardialog.h"
#include "ui_statisticsdialog.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"

#include <QDir>
#include <QStandardItemModel>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

using namespace quvarin::test;

namespace
{

// The path is taken from the folder of the executable, not from the working directory, so the
// pictures land in the same place wherever the test is started. initTestCase() creates the folder,
// and a save into a folder that does not exist fails.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// grab() renders the widget into a pixmap, so a dialog that was not shown can be pictured too, as
// errorBarCancelGivesMinusOne() does. A failing QVERIFY returns from this helper alone: the
// failure is recorded, but the calling test runs on.
void saveReview(QWidget *dialog, const QString &name)
{
    QVERIFY(dialog->grab().save(reviewFolder() + QLatin1Char('/') + name));
}

// The value depends on the sample number, not on time: line(100, 2.0, 1.0) gives 1, 3, 5 up to
// 199, whatever interval the series is then given. n = 0 gives an empty vector.
QVector<double> line(int n, double slope, double offset)
{
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y << slope * i + offset;
    return y;
}

// The product is formed in double, so a large index cannot overflow an int. squares(60) runs from
// 0 to 3481.
QVector<double> squares(int n)
{
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y << double(i) * i;
    return y;
}

// Curve fit > Polynomial, order 2, on the series, then OK.
void fitPolynomialOfOrder2(CurveFitDialog &dialog, int key)
{
    // The order of the steps matters. The order list is enabled by the user's choice of
    // Polynomial, so the model list gets its key first. Both lists start at entry 0, so one Down
    // each gives Polynomial and the second order entry. The second key is -1 for a new fit; the
    // refit tests pass the old fit's key and then its source.
    dialog.init();
    dialog.setSourceEditBranches(key, -1);
    dialog.show();
    QTest::keyClick(dialog.ui->curveFitCombo, Qt::Key_Down);
    QTest::keyClick(dialog.ui->orderCombo, Qt::Key_Down);
    QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);
}

// The workspace's side with a real history window.
class DialogHost : public FakeGraphHost
{
public:
    // Stays null until DialogBench has built its window.
    CHistoryWindow *historyWindow() const override { return m_history; }
    // Not owned: the window belongs to DialogBench::history.
    CHistoryWindow *m_history = nullptr;
};

// One workspace for one test: data model, host and history window. The member order carries the
// lifetime. The destructor body deletes the graphs first, then the members go in reverse order:
// history, host, and last the fixture, whose data manager the graphs point to.
struct DialogBench {
    GraphFixture f;
    DialogHost host;
    std::unique_ptr<CHistoryWindow> history;

    DialogBench()
    {
        // Built in the constructor body, when the fixture and the host are already there, and
        // handed to the host only after initWindow().
        history = std::make_unique<CHistoryWindow>();
        history->initWindow();
        host.m_history = history.get();
    }
    ~DialogBench()
    {
        // The host keeps QPointers, so a graph that was deleted earlier reads as null here, and
        // deleting null does nothing.
        for (const QPointer<CGraphWindow> &graph : qAsConst(host.m_graphs))
            delete graph.data();
    }
    CGraphWindow *graph()
    {
        // The test does not delete the graph it gets; the destructor above does. The graph has to
        // be given the fixture's data manager before plots of its series are added.
        CGraphWindow *g = host.newGraph();
        g->SetDataManager(f.data.get());
        return g;
    }
    // A graph showing the series, cursor 1 on sample `from` and cursor 2 on `to` (-1: none).
    CGraphWindow *graphWithCursors(int key, int from, int to)
    {
        // The cursor fields are written directly, without mouse events. Plot index 0 is the one
        // plot just added. With (key, 10, 50) both cursors stand on plot 0, at samples 10 and 50;
        // with to = -1 the second cursor's plot and index are both -1. The graph is made current
        // at the end because the dialog is given the host, not a graph.
        CGraphWindow *g = graph();
        g->AddPlot(GraphFixture::plot(key));
        g->m_cursorPlot = 0;
        g->m_cursorIndex = from;
        g->m_cursor2Plot = to >= 0 ? 0 : -1;
        g->m_cursor2Index = to;
        host.setCurrentGraph(g);
        return g;
    }
    // A key that has no entry gives an invalid index.
    bool inHistory(int key) const { return history->model()->indexOfKey(key).isValid(); }
    int historyParentOf(int key) const
    {
        // An absent key and a top-level entry both give 0 here, because an invalid index has no
        // data and an empty variant converts to 0. The tests therefore check inHistory() first and
        // compare the parent after it.
        const QModelIndex index = history->model()->indexOfKey(key);
        return index.parent().data(Qt::EditRole).toInt();
    }
};

// Gives one key for each emission, in order. Comparing the result with a one-element list thus
// also checks that the signal came exactly once.
QList<int> firstArguments(const QSignalSpy &spy)
{
    QList<int> keys;
    for (const QList<QVariant> &call : spy)
        keys << call.at(0).toInt();
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, and runs a slot once
// for each row of the _data slot of the same name. Each test builds its own dialogs, and a
// DialogBench where the dialog needs a host, so no test relies on the series or graphs of another.
// ErrorBarDialog needs no host and is fed with runs directly.
class TestAnalysisDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots. mkpath() also succeeds when the folder is already there, so
    // repeated runs pass.
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    // ---- Curve fit --------------------------------------------------------------------------

    void fitParametersFollowTheModelTable_data()
    {
        // Each row maps an entry of the model list and an entry of the order list to the fit's
        // arguments. For Polynomial the expected order is the entry plus 2, one more than the
        // degree: entry 1 is degree 2 and gives 3. The other models give 2 whatever the order
        // entry is, which is why Linear is tried with entry 4 and Power with entry 3. The kinds
        // are written as numbers, so a renumbering shows up here.
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("orderEntry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("c");
        QTest::addColumn<int>("order");
        QTest::newRow("linear") << 0 << 4 << 27 << 0.0 << 2;
        QTest::newRow("polynomial 1") << 1 << 0 << 29 << 1.0 << 2;
        QTest::newRow("polynomial 2") << 1 << 1 << 29 << 1.0 << 3;
        QTest::newRow("polynomial 3") << 1 << 2 << 29 << 1.0 << 4;
        QTest::newRow("polynomial 6") << 1 << 5 << 29 << 1.0 << 7;
        QTest::newRow("power") << 2 << 3 << 30 << 0.0 << 2;
        QTest::newRow("exponential") << 3 << 0 << 31 << 0.0 << 2;
    }
    void fitParametersFollowTheModelTable()
    {
        QFETCH(int, model);
        QFETCH(int, orderEntry);
        // A static function of the two list positions, so the table is checked without a dialog or
        // any data.
        const CurveFitDialog::FitParameters fit = CurveFitDialog::fitParameters(model, orderEntry);
        QFETCH(int, kind);
        QCOMPARE(int(fit.kind), kind);
        QCOMPARE(fit.a, 1.0);
        QCOMPARE(fit.b, 1.0);
        QFETCH(double, c);
        QCOMPARE(fit.c, c);
        QFETCH(int, order);
        QCOMPARE(fit.order, order);
    }

    void curveFitFormAndOrderList()
    {
        // The form has a fixed size: equal minimum and maximum keep the user from resizing it, and
        // the buttons are pinned to the pixel. Both keys are -1 until setSourceEditBranches() is
        // called.
        DialogBench b;
        CurveFitDialog dialog(nullptr, &b.host);
        dialog.init();
        QCOMPARE(dialog.objectName(), QStringLiteral("CurveFitDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Curve Fit"));
        QCOMPARE(dialog.minimumSize(), QSize(487, 222));
        QCOMPARE(dialog.maximumSize(), QSize(487, 222));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.ui->okButton->geometry(), QRect(246, 180, 75, 31));
        QCOMPARE(dialog.ui->cancelButton->geometry(), QRect(165, 180, 75, 31));
        QStringList models;
        for (int i = 0; i < dialog.ui->curveFitCombo->count(); ++i)
            models << dialog.ui->curveFitCombo->itemText(i);
        QCOMPARE(models, (QStringList { "Linear", "Polynomial", "Power", "Exponential" }));
        QCOMPARE(dialog.ui->orderCombo->count(), 6);
        QCOMPARE(dialog.m_editKey, -1);
        QCOMPARE(dialog.m_sourceKey, -1);

        // Chosen by the user: enabled for Polynomial only.
        dialog.show();
        // Linear is the first entry, so the order list starts disabled.
        QVERIFY(!dialog.ui->orderCombo->isEnabled());
        QComboBox *models_ = dialog.ui->curveFitCombo;
        QTest::keyClick(models_, Qt::Key_Down);
        QCOMPARE(models_->currentIndex(), 1);
        QVERIFY(dialog.ui->orderCombo->isEnabled());
        QTest::keyClick(models_, Qt::Key_Down);
        QVERIFY(!dialog.ui->orderCombo->isEnabled());
        QTest::keyClick(models_, Qt::Key_Up);
        QVERIFY(dialog.ui->orderCombo->isEnabled());
        QTest::keyClick(models_, Qt::Key_Up);
        QVERIFY(!dialog.ui->orderCombo->isEnabled());
        // Chosen by program: the list does not follow.
        models_->setCurrentIndex(1);
        // A QComboBox emits activated() for a choice made by the user but not for
        // setCurrentIndex(). The list stood at Linear after the two Up keys, so this was a real
        // change of entry, and still the order list stays disabled. Code that sets the model
        // itself cannot count on the order list to follow.
        QVERIFY(!dialog.ui->orderCombo->isEnabled());
    }

    void curveFitFitsBetweenTheCursors()
    {
        DialogBench b;
        // The values are 1, 3, 5 and so on, a shape that a polynomial of degree 2 can follow
        // exactly.
        const int key = b.f.series(CGraphWindow::DerivedCode, line(100, 2.0, 1.0));
        b.graphWithCursors(key, 10, 50);
        // Restore() puts the series already in the data model into the tree, so that the new fit
        // finds its source there and can go below it.
        b.history->Restore(true);
        // The signal carries three keys: the new series, its source, and the X series of the
        // graph, or -1 when there is none. The spy must exist before OK is clicked, as it records
        // only what is emitted after it was made.
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);

        CurveFitDialog dialog(nullptr, &b.host);
        fitPolynomialOfOrder2(dialog, key);

        QCOMPARE(created.size(), 1);
        const int newKey = created.at(0).at(0).toInt();
        QCOMPARE(created.at(0).at(1).toInt(), key);
        QCOMPARE(created.at(0).at(2).toInt(), -1);
        CDataBranch *fit = b.f.branch(newKey);
        QVERIFY(fit);
        QCOMPARE(fit->m_FunctionKind, int(CFunctions::KindPolynomialRegression));
        QCOMPARE(fit->m_SensorIndex, int(CGraphWindow::FitCode));
        // X samples are sample numbers here. The fit covers the cursors' range with both ends in
        // it, from 10 to 50, not the whole series of 100.
        QCOMPARE(fit->GetXSample(0), 10.0);
        QCOMPARE(fit->GetLastXSample(), 50);
        QVERIFY(b.inHistory(newKey));
        QCOMPARE(b.historyParentOf(newKey), key);
        QVERIFY(!dialog.isVisible());
        // OK ends the dialog with 0, which is not QDialog::Accepted, and Cancel with -1. Code that
        // opens this dialog must compare with these numbers.
        QCOMPARE(dialog.result(), 0);

        // Cancel changes nothing.
        CurveFitDialog cancelled(nullptr, &b.host);
        cancelled.init();
        cancelled.show();
        // Counted after the first fit, so any further series would come from the cancelled dialog.
        const int series = b.f.data->GetNumDataBranches();
        QTest::mouseClick(cancelled.ui->cancelButton, Qt::LeftButton);
        QCOMPARE(cancelled.result(), -1);
        QCOMPARE(b.f.data->GetNumDataBranches(), series);
        QCOMPARE(created.size(), 1);
    }

    // Without cursor 1 the refusal says which step is missing on this graph.
    void curveFitWithoutCursorAsksForAPlot_data()
    {
        // Without a cursor the first sentence of the message is the same in both rows; what
        // follows depends on whether the graph has a plot. The texts are compared whole, so a
        // change of wording has to be made here too.
        QTest::addColumn<bool>("plotted");
        QTest::addColumn<QString>("text");
        QTest::newRow("one plot, Cursor off")
            << true
            << "Please select plot.\n\nTurn on Cursor in the graph's toolbar, or click the plot you want. The "
               "analysis uses that plot from the Cursor to the Second Cursor, or all of it without a Second Cursor.";
        QTest::newRow("no plot")
            << false
            << "Please select plot.\n\nThe graph shows no measurement yet: run an experiment or drag a measurement "
               "from the History onto the graph, then turn on Cursor in the graph's toolbar.";
    }
    void curveFitWithoutCursorAsksForAPlot()
    {
        QFETCH(bool, plotted);
        QFETCH(QString, text);
        DialogBench b;
        const int key = b.f.series(CGraphWindow::DerivedCode, line(30, 1.0, 0.0));
        // Made with graph() and not with graphWithCursors(), so no cursor has been placed on it.
        CGraphWindow *g = b.graph();
        if (plotted)
            g->AddPlot(GraphFixture::plot(key));
        b.host.setCurrentGraph(g);
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);

        CurveFitDialog dialog(nullptr, &b.host);
        dialog.init();
        dialog.show();
        QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);
        QCOMPARE(b.f.prompt.m_requests.size(), 1);
        QCOMPARE(b.f.prompt.m_requests.at(0).kind, CPrompt::About);
        QCOMPARE(b.f.prompt.m_requests.at(0).title, QStringLiteral("Error"));
        QCOMPARE(b.f.prompt.m_requests.at(0).text, text);
        // After the refusal the dialog stays open: the user can turn the cursor on and press OK
        // again.
        QVERIFY(dialog.isVisible());
        QCOMPARE(created.size(), 0);
    }

    void curveFitClosesWhenNothingIsCreated()
    {
        DialogBench b;
        // The series is empty but the cursor is set, so the dialog gets past the cursor check and
        // it is the fit itself that yields nothing. The dialog then closes with -1, the same
        // result as Cancel, and leaves no series behind.
        const int key = b.f.series(CGraphWindow::DerivedCode, {});
        b.graphWithCursors(key, 0, -1);
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);
        const int series = b.f.data->GetNumDataBranches();

        CurveFitDialog dialog(nullptr, &b.host);
        dialog.init();
        dialog.show();
        QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), -1);
        QCOMPARE(created.size(), 0);
        QCOMPARE(b.f.data->GetNumDataBranches(), series);
    }

    // A fit of S over 10..50 fitted again with another model replaces the old one everywhere.
    void curveFitRefitReplacesTheOldFit()
    {
        // Two graphs show the old fit, and only one of them is current. Neither has a cursor
        // placed on it, so the range of the new fit can come only from the old fit.
        DialogBench b;
        const int source = b.f.series(CGraphWindow::DerivedCode, line(100, 2.0, 1.0));
        const int xSeries = b.f.series(CGraphWindow::DerivedCode, line(100, 1.0, 0.0));
        // The old fit is made through the function library, without the dialog. 10 and 50 are its
        // first and last sample, the two -1 stand where the X-Y test below passes its X series,
        // and the closing 1, 1, 0 and 2 are the values the model table gives for Linear.
        CDataBranch *oldFit = b.f.host.m_functions.QuickFunctions(
            CFunctions::KindLinearRegression, source, false, 10, 50, -1, false, -1, 1, 1, 0, {}, {}, 2);
        QVERIFY(oldFit);
        // The key is copied now because the refit deletes this series: after OK the pointer oldFit
        // must not be used any more.
        const int oldKey = oldFit->m_Key;
        // A colour picked by hand, so finding it on the new fit shows that it was carried over
        // from the old one.
        const QColor oldColor(200, 30, 120);
        oldFit->m_Color = oldColor;

        // The old fit lies before the X plot: removing it moves the X plot's index.
        CGraphWindow *current = b.graph();
        current->AddPlot(GraphFixture::plot(oldKey));
        current->AddPlot(GraphFixture::plot(source));
        current->AddPlot(GraphFixture::plot(xSeries));
        CGraphPlot x = current->GetPlot(2);
        // The X plot is set up by hand in three places that must agree: the plot given to
        // SetXPlot(), the graph type, and the index 2 of the plot in the list.
        current->SetXPlot(&x, false, 2);
        current->m_graphType = CGraphWindow::XYGraph;
        current->m_xPlotIndex = 2;
        b.host.setCurrentGraph(current);
        CGraphWindow *other = b.graph();
        // Here the old fit comes after its source, the reverse of the current graph, so its
        // removal is checked at both positions.
        other->AddPlot(GraphFixture::plot(source));
        other->AddPlot(GraphFixture::plot(oldKey));
        b.history->Restore(true);
        QVERIFY(b.inHistory(oldKey));

        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);
        QSignalSpy deleted(GraphFixture::hub(), &CSorvantaSignals::dataKeyIsDeleted);
        CurveFitDialog dialog(nullptr, &b.host);
        dialog.init();
        // The key of the fit to replace comes first, then the key of the series it was made from.
        dialog.setSourceEditBranches(oldKey, source);
        dialog.show();
        QTest::keyClick(dialog.ui->curveFitCombo, Qt::Key_Down);
        // Two keys from Linear: the first reaches Polynomial, the second Power.
        QTest::keyClick(dialog.ui->curveFitCombo, Qt::Key_Down);
        QCOMPARE(dialog.ui->curveFitCombo->currentText(), QStringLiteral("Power"));
        QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);

        QCOMPARE(created.size(), 1);
        const int newKey = created.at(0).at(0).toInt();
        QCOMPARE(created.at(0).at(1).toInt(), source);
        // The current graph is an X-Y graph, so its X series is reported in place of the -1 seen
        // for a graph over time.
        QCOMPARE(created.at(0).at(2).toInt(), xSeries);
        CDataBranch *fit = b.f.branch(newKey);
        QVERIFY(fit);
        QCOMPARE(fit->m_FunctionKind, int(CFunctions::KindPowerRegression));
        // The range of the old fit is kept although the model has changed.
        QCOMPARE(fit->GetXSample(0), 10.0);
        QCOMPARE(fit->GetLastXSample(), 50);
        QCOMPARE(fit->m_Color, oldColor);

        // Gone from the data model, the graphs and the history; other windows were told.
        QCOMPARE(firstArguments(deleted), QList<int> { oldKey });
        QVERIFY(!b.f.branch(oldKey));
        // The source must drop the key from its child and error-bar lists too, or it would go on
        // naming a series that no longer exists.
        QVERIFY(!b.f.branch(source)->m_ChildKeys.Snapshot().contains(oldKey));
        QVERIFY(!b.f.branch(source)->m_ErrorBarKeys.Snapshot().contains(oldKey));
        QCOMPARE(current->GetPlotIndexByKey(oldKey), -1);
        QCOMPARE(other->GetPlotIndexByKey(oldKey), -1);
        QCOMPARE(current->m_xPlotIndex, current->GetPlotIndexByKey(xSeries));
        // The plots were old fit 0, source 1, X 2. Without the old fit the source is 0 and X is 1.
        // The comparison above would also hold if both sides were -1; this one rules that out.
        QCOMPARE(current->m_xPlotIndex, 1);
        QVERIFY(!b.inHistory(oldKey));
        QVERIFY(b.inHistory(newKey));
        QCOMPARE(b.historyParentOf(newKey), source);
        QVERIFY(!dialog.isVisible());
    }

    // A fit on an X-Y graph fitted again is the fit against the graph's X, not against time: S is
    // 3·X + 2 with X = n², so only the fit against X goes through every sample.
    void curveFitRefitOnAnXYGraphFitsAgainstX()
    {
        DialogBench b;
        QVector<double> values;
        for (int i = 0; i < 60; ++i)
            values << 3.0 * i * i + 2.0;
        // The values are 3·n² + 2, and the X series below holds n², so the source is a straight
        // line over X and a parabola over time.
        const int source = b.f.series(CGraphWindow::DerivedCode, values);
        const int xSeries = b.f.series(CGraphWindow::DerivedCode, squares(60));
        // The old fit is a Power fit made against the X series, whose key is passed twice here
        // where the fit over time in the test before has -1.
        CDataBranch *oldFit = b.f.host.m_functions.QuickFunctions(CFunctions::KindPowerRegression, source,
            false, 10, 50, xSeries, false, xSeries, 1, 1, 0, {}, {}, 2);
        QVERIFY(oldFit);
        const int oldKey = oldFit->m_Key;
        CGraphWindow *graph = b.graph();
        graph->AddPlot(GraphFixture::plot(oldKey));
        graph->AddPlot(GraphFixture::plot(source));
        graph->AddPlot(GraphFixture::plot(xSeries));
        CGraphPlot x = graph->GetPlot(2);
        graph->SetXPlot(&x, false, 2);
        graph->m_graphType = CGraphWindow::XYGraph;
        graph->m_xPlotIndex = 2;
        b.host.setCurrentGraph(graph);
        b.history->Restore(true);

        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);
        CurveFitDialog dialog(nullptr, &b.host);
        dialog.init();
        dialog.setSourceEditBranches(oldKey, source);
        dialog.show();
        // The list starts at Linear although the old fit is a Power fit. OK without a choice
        // therefore changes the model, which this test makes use of.
        QCOMPARE(dialog.ui->curveFitCombo->currentText(), QStringLiteral("Linear"));
        QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);

        QCOMPARE(created.size(), 1);
        QCOMPARE(created.at(0).at(2).toInt(), xSeries);
        CDataBranch *fit = b.f.branch(created.at(0).at(0).toInt());
        QVERIFY(fit);
        QCOMPARE(fit->m_FunctionKind, int(CFunctions::KindLinearRegression));
        // Without this check an empty fit would pass, since the loop below would have nothing to
        // compare.
        QVERIFY(fit->m_Y.GetSize() > 0);
        for (int i = 0; i < fit->m_Y.GetSize(); ++i) {
            // n is the sample number in the source, not the position i in the fit, which counts
            // from 0. For n = 10 the expected value is 3·100 + 2 = 302. The tolerance is relative,
            // a billionth of the value, because the values grow with n².
            const int n = int(fit->GetXSample(i));
            const double expected = 3.0 * n * n + 2.0;
            QVERIFY2(std::abs(fit->m_Y.GetAt(i) - expected) <= 1e-9 * expected,
                qPrintable(QStringLiteral("sample %1: %2, expected %3")
                               .arg(n)
                               .arg(fit->m_Y.GetAt(i))
                               .arg(expected)));
        }
    }

    void curveFitReview()
    {
        // Makes a picture for a person to look at; what is checked is that the dialog appears and
        // the file is written. Two Down keys in the order list choose order 3.
        DialogBench b;
        CurveFitDialog dialog(nullptr, &b.host);
        dialog.init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(dialog.ui->curveFitCombo, Qt::Key_Down);
        QTest::keyClick(dialog.ui->orderCombo, Qt::Key_Down);
        QTest::keyClick(dialog.ui->orderCombo, Qt::Key_Down);
        saveReview(&dialog, QStringLiteral("curvefit_dialog_polynomial.png"));
    }

    // ---- Statistics -------------------------------------------------------------------------

    void statisticsShowsTheFormats_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("texts"); // average, median, stdev, min, max, sum, area, samples, rate
        // A single sample: the deviation and the area are 0. Numbers are shown with six
        // significant digits, so 1234567 becomes 1.23457e+06. The rate is the inverse of the
        // interval, 1 / 0.5 = 2.
        QTest::newRow("large sum") << QVector<double> { 1234567.0 } << 0.5
                                   << QStringList { "1.23457e+06", "1.23457e+06", "0", "1.23457e+06", "1.23457e+06",
                                          "1.23457e+06", "0", "1", "2 Samples per second" };
        // Trailing zeros are not shown: 0.0000123 reads 1.23e-05 and not 1.23000e-05.
        QTest::newRow("small value") << QVector<double> { 0.0000123 } << 1.0
                                     << QStringList { "1.23e-05", "1.23e-05", "0", "1.23e-05", "1.23e-05", "1.23e-05",
                                            "0", "1", "1 Samples per second" };
        // The deviation divides by the number of samples: the squared distances from 2.5 add up to
        // 5, and the root of 5 / 4 is 1.11803. The area is the sum of the samples after the first
        // times the interval, (2 + 3 + 4) · 0.1 = 0.9. The rate is 1 / 0.1 = 10.
        QTest::newRow("four") << QVector<double> { 1, 2, 3, 4 } << 0.1
                              << QStringList { "2.5", "2.5", "1.11803", "1", "4", "10", "0.9", "4",
                                     "10 Samples per second" };
    }
    void statisticsShowsTheFormats()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, interval);
        QFETCH(QStringList, texts);
        DialogBench b;
        const int key = b.f.series(CGraphWindow::DerivedCode, values, interval, 0, QStringLiteral("Force"));
        b.f.data->GetDataFolder(b.f.runKey)->m_Name = QStringLiteral("Run 7");

        StatisticsDialog dialog(nullptr, &b.host);
        // Minimum and maximum both 0 make a QProgressBar show a moving busy sign instead of a
        // percentage, since the progress of the computation is not known.
        QCOMPARE(dialog.ui->progressBar->minimum(), 0);
        QCOMPARE(dialog.ui->progressBar->maximum(), 0);
        // From sample 0, with -1 as the end for the whole series: the row with four values expects
        // a count of 4.
        dialog.init(key, 0, -1);
        dialog.show();
        // The figures are computed on a pool thread and reach the dialog through the event loop.
        // This macro keeps the loop running while it waits, for at most 20 seconds; a plain check
        // here would come too early.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.ui->resultGrid->isHidden(), 20000);
        QVERIFY(dialog.ui->progressBar->isHidden());
        const QStringList shown { dialog.ui->averageLabel->text(), dialog.ui->medianLabel->text(),
            dialog.ui->stdevLabel->text(), dialog.ui->minLabel->text(), dialog.ui->maxLabel->text(),
            dialog.ui->sumLabel->text(), dialog.ui->areaLabel->text(), dialog.ui->samplesLabel->text(),
            dialog.ui->rateLabel->text() };
        // The order is the one noted at the texts column of the data slot.
        QCOMPARE(shown, texts);
        // Which series the figures describe: its run, name and unit.
        QVERIFY(!dialog.ui->seriesLabel->isHidden());
        QCOMPARE(dialog.ui->seriesLabel->text(), QStringLiteral("Run 7: Force (u)"));
        if (QByteArray(QTest::currentDataTag()) == "four") {
            // The labels' new sizes reach the layout through the event loop.
            QCoreApplication::processEvents();
            saveReview(&dialog, QStringLiteral("statistics_dialog.png"));
        }

        QTest::mouseClick(dialog.ui->closeButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
    }

    // A catalogue series carries its prefix in its unit text: every read-out shows the prefix once.
    void catalogueUnitsShowTheirPrefixOnce_data()
    {
        QTest::addColumn<int>("measurement");
        QTest::addColumn<QString>("statisticsTitle");
        QTest::addColumn<QString>("scaleTitle");
        QTest::addColumn<QString>("cursorText");
        QTest::addColumn<QString>("areaText");
        // The number is the position of the measurement in the catalogue record: 0 is bar, 1 is
        // atm and 2 is Pa. The expected texts show bar with the prefix m, Pa with k, and atm with
        // none.
        QTest::newRow("kilo") << 2 << "Run 7: Pressure (kPa)" << "Pressure(kPa)" << "Pressure x=1s  y=101kPa "
                              << "Area = 2.5 (kPa*s)";
        QTest::newRow("milli") << 0 << "Run 7: Pressure (mbar)" << "Pressure(mbar)" << "Pressure x=1s  y=101mbar "
                               << "Area = 2.5 (mbar*s)";
        QTest::newRow("none") << 1 << "Run 7: Pressure (atm)" << "Pressure(atm)" << "Pressure x=1s  y=101atm "
                              << "Area = 2.5 (atm*s)";
    }
    void catalogueUnitsShowTheirPrefixOnce()
    {
        QFETCH(int, measurement);
        DialogBench b;
        // The record is searched for by its name and its three units, so the test does not depend
        // on its place in the catalogue. The rows rely on exactly this order of units.
        const int record = GraphFixture::pickRecord([](const CSensorParametersInfo &r) {
            return r.m_name == QLatin1String("Pressure") && r.usedMeasurements() == 3
                && r.m_measurements[0].m_unit == QLatin1String("bar") && r.m_measurements[1].m_unit == QLatin1String("atm")
                && r.m_measurements[2].m_unit == QLatin1String("Pa");
        });
        QVERIFY(record >= 0);
        CDataFolder *run = b.f.data->GetDataFolder(b.f.runKey);
        run->m_Name = QStringLiteral("Run 7");
        // The link is made in both directions: the series is created with the key of its run, and
        // the run then gets the key of the series.
        const int key = b.f.data->CreateDataBranch(record, 1.0, 0, measurement, b.f.runKey);
        run->AddBranchKey(key);
        // A timed run of one sample a second: its graph reads X in seconds.
        b.f.branch(key)->m_RateCode = 6;
        // Gives 100, 101, 102 and 103. Sample 1 is the 101 that the cursor text shows below.
        for (int i = 0; i < 4; ++i)
            b.f.branch(key)->AddSample(i, 100.0 + i);

        StatisticsDialog dialog(nullptr, &b.host);
        dialog.init(key, 0, -1);
        QFETCH(QString, statisticsTitle);
        // The title is there as soon as init() returns; it does not wait for the computation.
        QCOMPARE(dialog.ui->seriesLabel->text(), statisticsTitle);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.ui->resultGrid->isHidden(), 20000);
        if (QByteArray(QTest::currentDataTag()) == "kilo") {
            dialog.show();
            QCoreApplication::processEvents();
            saveReview(&dialog, QStringLiteral("statistics_dialog_kpa.png"));
        }

        CGraphWindow *graph = b.graph();
        QList<int> keys { key };
        graph->AddPlotsFromKeyArray(keys);
        QFETCH(QString, scaleTitle);
        QCOMPARE(graph->GetPlot(0).nameWithUnit(), scaleTitle);
        // The cursor is placed by writing its fields, so its X and Y must be given as well: sample
        // 1 of a series with one sample a second is at 1 s with the value 101.
        graph->m_cursorPlot = 0;
        graph->m_cursorIndex = 1;
        graph->m_cursorX = 1.0;
        graph->m_cursorY = 101.0;
        QFETCH(QString, cursorText);
        QCOMPARE(graph->cursor1Text(), cursorText);
        QFETCH(QString, areaText);
        QCOMPARE(graph->areaText(2.5), areaText);
    }

    // The series' lock held by the test holds the computation back on its pool thread.
    void statisticsWaitsForTheResult()
    {
        DialogBench b;
        const int key = b.f.series(CGraphWindow::DerivedCode, { 1, 2, 3 }, 1.0);
        // The mutex is not recursive, so while it is held this thread must not call anything that
        // locks the samples of this series, or the test would wait for itself.
        std::unique_lock<std::mutex> hold(b.f.branch(key)->m_Y.m_mutex);
        StatisticsDialog dialog(nullptr, &b.host);
        dialog.init(key, 0, -1);
        dialog.show();
        QTest::qWait(100);
        QVERIFY(!dialog.ui->progressBar->isHidden());
        QVERIFY(dialog.ui->resultGrid->isHidden());
        // Must come before the wait below: with the lock still held the result could not arrive,
        // and the wait would run into its time limit.
        hold.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.ui->resultGrid->isHidden(), 20000);
        QCOMPARE(dialog.ui->averageLabel->text(), QStringLiteral("2"));
    }

    void statisticsClosedBeforeTheResult()
    {
        DialogBench b;
        const int key = b.f.series(CGraphWindow::DerivedCode, { 1, 2, 3 }, 1.0);
        const int series = b.f.data->GetNumDataBranches();
        {
            // The lock lives in a block of its own and is declared before the dialog. The dialog
            // is closed and destroyed while the computation is still held back, and the lock is
            // released only at the end of the block.
            std::unique_lock<std::mutex> hold(b.f.branch(key)->m_Y.m_mutex);
            auto dialog = std::make_unique<StatisticsDialog>(nullptr, &b.host);
            dialog->init(key, 0, -1);
            dialog->show();
            QTest::mouseClick(dialog->ui->closeButton, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
            dialog.reset();
        }
        // The computation ends after its dialog is gone; nobody shows its result.
        QThreadPool::globalInstance()->waitForDone();
        // Delivers whatever the finished computation has posted, so a result still aimed at the
        // destroyed dialog would show up here and not in a later test.
        QCoreApplication::processEvents();
        QCOMPARE(b.f.data->GetNumDataBranches(), series);
    }

    // ---- Averaging --------------------------------------------------------------------------

    void averageEnablingBySampleCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<bool>>("enabled"); // minimal, low, medium, high, custom
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("customText");
        const QList<bool> all { true, true, true, true, true };
        // The upper limit of the points is a quarter of the samples, rounded down: 100 gives 25,
        // 10 gives 2 and 4 gives 1. Below 4 samples that is 0, which the text shows, while the box
        // itself keeps 1 because its minimum is 1. High needs 4 samples, and an empty series
        // leaves Minimal alone enabled.
        QTest::newRow("0") << 0 << QList<bool> { true, false, false, false, false } << 1 << "Custom  (0 - 0)";
        QTest::newRow("2") << 2 << QList<bool> { true, true, true, false, true } << 1 << "Custom  (0 - 0)";
        QTest::newRow("3") << 3 << QList<bool> { true, true, true, false, true } << 1 << "Custom  (0 - 0)";
        QTest::newRow("4") << 4 << all << 1 << "Custom  (0 - 1)";
        QTest::newRow("10") << 10 << all << 2 << "Custom  (0 - 2)";
        QTest::newRow("100") << 100 << all << 25 << "Custom  (0 - 25)";
    }
    void averageEnablingBySampleCount()
    {
        QFETCH(int, n);
        QFETCH(QList<bool>, enabled);
        DialogBench b;
        const int key = b.f.series(CGraphWindow::DerivedCode, squares(n), 1.0, 0, QStringLiteral("Speed"));
        AverageDialog dialog(nullptr, &b.host);
        QCOMPARE(dialog.size(), QSize(400, 300));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Averaging"));
        dialog.init(key, 0, -1);
        QCOMPARE(dialog.ui->nameEdit->text(), QStringLiteral("Average(Speed)"));
        const QList<bool> shown { dialog.ui->minimalRadioButton->isEnabled(), dialog.ui->lowRadioButton->isEnabled(),
            dialog.ui->mediumRadioButton->isEnabled(), dialog.ui->highRadioButton->isEnabled(),
            dialog.ui->customRadioButton->isEnabled() };
        QCOMPARE(shown, enabled);
        QCOMPARE(dialog.ui->pointsCombo->minimum(), 1);
        QFETCH(int, maximum);
        QCOMPARE(dialog.ui->pointsCombo->maximum(), maximum);
        QFETCH(QString, customText);
        QCOMPARE(dialog.ui->customRadioButton->text(), customText);
        // Minimal's settings, nothing checked, the points box disabled.
        QCOMPARE(dialog.m_window, 2);
        QCOMPARE(dialog.ui->pointsCombo->value(), 1);
        QVERIFY(!dialog.ui->pointsCombo->isEnabled());
        for (QRadioButton *button : dialog.findChildren<QRadioButton *>())
            QVERIFY(!button->isChecked());
        if (n == 100) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            saveReview(&dialog, QStringLiteral("average_dialog.png"));
        }
    }

    void averageWindows_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("points"); // typed into the points box after the clicks; 0: none
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("pointsEnabled");
        QTest::addColumn<int>("pointsShown");
        // Minimal is the special case: the box shows 1 but the window is 2, a sample and the next
        // one. For the others the window is twice the points plus one: 2 gives 5, 5 gives 11, 20
        // gives 41, and the typed 3 gives 7.
        QTest::newRow("ok at once") << QStringList() << 0 << 2 << false << 1;
        QTest::newRow("low") << QStringList { "low" } << 0 << 5 << false << 2;
        QTest::newRow("medium") << QStringList { "medium" } << 0 << 11 << false << 5;
        QTest::newRow("high") << QStringList { "high" } << 0 << 41 << false << 20;
        QTest::newRow("custom 3") << QStringList { "custom" } << 3 << 7 << true << 3;
        // The last click decides: Medium after Custom sets its own points and disables the box
        // again.
        QTest::newRow("custom then medium") << QStringList { "custom", "medium" } << 0 << 11 << false << 5;
        QTest::newRow("high then minimal") << QStringList { "high", "minimal" } << 0 << 2 << false << 1;
    }
    void averageWindows()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, points);
        QFETCH(int, window);
        DialogBench b;
        // With 200 samples the limit is 50 points, so every choice in the table is allowed and
        // none is cut down. The squares make averages over different windows differ, so a wrong
        // window would show.
        const int key = b.f.series(CGraphWindow::DerivedCode, squares(200), 1.0, 0, QStringLiteral("Height"));
        b.history->Restore(true);
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);

        AverageDialog dialog(nullptr, &b.host);
        dialog.init(key, 0, -1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString &name : qAsConst(clicks)) {
            // On its indicator: a radio button takes clicks only on the indicator and its text.
            auto *button = dialog.findChild<QRadioButton *>(name + QStringLiteral("RadioButton"));
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            // Catches a click that missed the indicator, which would leave the earlier choice in
            // place.
            QVERIFY(button->isChecked());
        }
        if (points > 0) {
            // The old number is selected first so that the typed digits replace it; otherwise they
            // would be added to it.
            dialog.ui->pointsCombo->selectAll();
            QTest::keyClicks(dialog.ui->pointsCombo, QString::number(points));
        }
        QFETCH(bool, pointsEnabled);
        QCOMPARE(dialog.ui->pointsCombo->isEnabled(), pointsEnabled);
        QFETCH(int, pointsShown);
        QCOMPARE(dialog.ui->pointsCombo->value(), pointsShown);
        QTest::mouseClick(dialog.ui->OKButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());

        QCOMPARE(created.size(), 1);
        const int newKey = created.at(0).at(0).toInt();
        QCOMPARE(created.at(0).at(1).toInt(), key);
        QCOMPARE(created.at(0).at(2).toInt(), -1);
        CDataBranch *average = b.f.branch(newKey);
        QVERIFY(average);
        QCOMPARE(average->m_Name, QStringLiteral("Average(Height)"));
        QCOMPARE(average->m_Y.GetSize(), 200);
        CDataBranch *source = b.f.branch(key);
        // Samples at both ends, where the window reaches past the series, and some in between. The
        // expected values come from the same library function, so what is checked is that the
        // dialog passes on the right window, not the arithmetic of the average.
        for (int i : { 0, 1, 50, 120, 199 })
            QCOMPARE(average->GetYSample(i), CFunctions::FunctionAverage(&source->m_Y, i, window));
        QVERIFY(b.inHistory(newKey));
        QCOMPARE(b.historyParentOf(newKey), key);
    }

    // A run with lost samples: each window averages the samples that came; one with none is a
    // gap of the average too.
    void averageOverLostSamples()
    {
        DialogBench b;
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // NaN marks a lost sample. With a window of 2 the pairs give: (gap, 2) is 2, (2, 4) is 3,
        // (4, gap) is 4, (gap, gap) stays a gap, (gap, 10) is 10, (10, 12) is 11, and the last
        // sample stands alone with 12.
        const int key = b.f.series(CGraphWindow::DerivedCode, { gap, 2, 4, gap, gap, 10, 12 }, 0.1, 0,
                                   QStringLiteral("Pressure"));
        b.history->Restore(true);
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);

        AverageDialog dialog(nullptr, &b.host);
        dialog.init(key, 0, -1);
        dialog.show();
        QTest::mouseClick(dialog.ui->OKButton, Qt::LeftButton);

        QCOMPARE(created.size(), 1);
        CDataBranch *average = b.f.branch(created.at(0).at(0).toInt());
        QVERIFY(average);
        // Minimal: the sample and the next one.
        const QVector<double> expected { 2, 3, 4, gap, 10, 11, 12 };
        const QVector<double> shown = average->m_Y.Snapshot();
        QCOMPARE(shown.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            // NaN is not equal to itself, so a gap has to be tested with isnan(). The other values
            // are small whole numbers, and exact comparison is right for them.
            QVERIFY2(std::isnan(expected.at(i)) ? std::isnan(shown.at(i)) : shown.at(i) == expected.at(i),
                     qPrintable(QStringLiteral("[%1] = %2").arg(i).arg(shown.at(i))));
        }
        QVERIFY(b.f.prompt.texts().isEmpty());
    }

    // A polynomial fit over lost samples: the equation of the samples that came, R² of them, and
    // the curve through the gap.
    void curveFitOverLostSamples()
    {
        DialogBench b;
        const double gap = std::numeric_limits<double>::quiet_NaN();
        QVector<double> y;
        for (int i = 0; i < 30; ++i) {
            const double t = i * 0.5;
            // This is (t - 1)², with t in seconds and not in samples, because the series has an
            // interval of 0.5. The equation expected below is in t as well.
            y << t * t - 2 * t + 1;
        }
        // The lost samples include the very first one, where cursor 1 stands, and three in a row
        // in the middle.
        for (int i : { 0, 11, 12, 13 })
            y[i] = gap;
        const int key = b.f.series(CGraphWindow::DerivedCode, y, 0.5);
        b.graphWithCursors(key, 0, 29);
        b.history->Restore(true);
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);

        CurveFitDialog dialog(nullptr, &b.host);
        fitPolynomialOfOrder2(dialog, key);

        QCOMPARE(created.size(), 1);
        CDataBranch *fit = b.f.branch(created.at(0).at(0).toInt());
        QVERIFY(fit);
        QCOMPARE(fit->m_Description, QStringLiteral("f(x) = +1X^2-2X+1 ,  RI = 1"));
        const QVector<double> curve = fit->m_Y.Snapshot();
        QCOMPARE(curve.size(), 30);
        // Sample 0 and sample 12 were lost, so their values come from the fitted curve: 1 at t = 0
        // and 25 at t = 6. Sample 29 is the end, 182.25 at t = 14.5. A gap left in the curve would
        // fail too, since a comparison with NaN is false.
        for (int i : { 0, 12, 29 }) {
            const double t = i * 0.5;
            QVERIFY2(std::fabs(curve.at(i) - (t * t - 2 * t + 1)) < 1e-2,
                     qPrintable(QStringLiteral("[%1] = %2").arg(i).arg(curve.at(i))));
        }
        QVERIFY(b.f.prompt.texts().isEmpty());
    }

    void averageTooFewSamplesAndCancel()
    {
        DialogBench b;
        // One sample is too few even for the smallest window of 2. Unlike the error-bar dialog,
        // this one closes after its message.
        const int key = b.f.series(CGraphWindow::DerivedCode, { 5.0 }, 1.0);
        b.history->Restore(true);
        QSignalSpy created(GraphFixture::hub(), &CSorvantaSignals::newFunctionData);
        const int series = b.f.data->GetNumDataBranches();

        AverageDialog dialog(nullptr, &b.host);
        dialog.init(key, 0, -1);
        dialog.show();
        QTest::mouseClick(dialog.ui->OKButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(b.f.prompt.texts(), QStringList { QStringLiteral("Too few samples.") });
        QCOMPARE(created.size(), 0);
        QCOMPARE(b.f.data->GetNumDataBranches(), series);
        // No entry was added below the series in the history.
        QCOMPARE(b.history->model()->rowCount(b.history->model()->indexOfKey(key)), 0);

        AverageDialog cancelled(nullptr, &b.host);
        cancelled.init(key, 0, -1);
        cancelled.show();
        QTest::mouseClick(cancelled.ui->cancelButton, Qt::LeftButton);
        QCOMPARE(cancelled.result(), -1);
        QCOMPARE(created.size(), 0);
        QCOMPARE(b.f.data->GetNumDataBranches(), series);
    }

    // ---- Error bars -------------------------------------------------------------------------

    void errorBarViewFollowsTheType()
    {
        ErrorBarDialog dialog;
        QCOMPARE(dialog.size(), QSize(509, 393));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Error Bar"));
        QCOMPARE(dialog.ui->errorbarTypeComboBox->count(), 2);
        QCOMPARE(dialog.ui->errorbarTypeComboBox->itemText(0), QStringLiteral("Percentage"));
        QCOMPARE(dialog.ui->errorbarTypeComboBox->itemText(1), QStringLiteral("Runs Average and STDEV"));
        // The lower limit is a negative number so close to zero that it amounts to 0, and the
        // upper one is the largest double. The validator therefore does not keep the user from
        // typing 100.5; the limit of 100 is checked when OK is pressed.
        QCOMPARE(dialog.m_pValidator->bottom(), -2.2250738585072014e-308);
        QCOMPARE(dialog.m_pValidator->top(), 1.7976931348623157e308);
        QCOMPARE(dialog.m_pValidator->decimals(), 3);
        QCOMPARE(dialog.ui->aboveLineEdit->validator(), dialog.m_pValidator);
        QCOMPARE(dialog.ui->belowLineEdit->validator(), dialog.m_pValidator);

        // Asks isHidden() and not isVisible(), because this dialog is not shown, and the children
        // of a window that is not shown all count as not visible. The percentage fields and the
        // runs list take turns: one group is hidden when the other is not.
        auto percentageShown = [&dialog](bool shown) {
            for (QWidget *w : QList<QWidget *> { dialog.ui->abobeLabel, dialog.ui->belowLabel,
                     dialog.ui->aboveLineEdit, dialog.ui->belowLineEdit })
                QCOMPARE(!w->isHidden(), shown);
            QCOMPARE(dialog.ui->runsLabel->isHidden(), shown);
            QCOMPARE(dialog.ui->runsListWidget->isHidden(), shown);
        };
        QCOMPARE(dialog.m_errorBarType, 0);
        percentageShown(true);
        dialog.ui->errorbarTypeComboBox->setCurrentIndex(1);
        QCOMPARE(dialog.m_errorBarType, 1);
        percentageShown(false);
        dialog.ui->errorbarTypeComboBox->setCurrentIndex(0);
        QCOMPARE(dialog.m_errorBarType, 0);
        percentageShown(true);
        // Any other type leaves the view.
        dialog.m_errorBarType = 5;
        // Called directly with a type the list does not offer. Neither group is switched, so the
        // percentage view of the last choice remains.
        dialog.switchErrorBarType();
        percentageShown(true);
    }

    void errorBarRunList_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("runsTypeEnabled");
        // Exactly one run disables the runs type. With no runs at all the list stays empty and the
        // type stays enabled, and the check on OK refuses it.
        QTest::newRow("none") << 0 << true;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("three") << 3 << true;
    }
    void errorBarRunList()
    {
        QFETCH(int, runs);
        ErrorBarDialog dialog;
        for (int i = 0; i < runs; ++i)
            dialog.addRunItem(10 + i, QStringLiteral("Run %1").arg(i + 1));
        dialog.m_sourceKey = 10;
        dialog.buildRunsList();
        QListWidget *list = dialog.ui->runsListWidget;
        // One row more than there are runs, because "All Runs" comes first; row i is thus run i.
        // With no runs that row is missing too.
        QCOMPARE(list->count(), runs == 0 ? 0 : runs + 1);
        if (runs > 0) {
            QCOMPARE(list->item(0)->text(), QStringLiteral("All Runs"));
            QCOMPARE(list->item(0)->checkState(), Qt::Checked);
            QVERIFY(list->item(0)->flags() & Qt::ItemIsEnabled);
            QVERIFY(list->item(0)->flags() & Qt::ItemIsUserCheckable);
        }
        for (int i = 1; i < list->count(); ++i) {
            QCOMPARE(list->item(i)->text(), QStringLiteral("Run %1").arg(i));
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
            // While "All Runs" is checked the single runs cannot be changed, though they keep
            // their check boxes.
            QVERIFY(!(list->item(i)->flags() & Qt::ItemIsEnabled));
            QVERIFY(list->item(i)->flags() & Qt::ItemIsUserCheckable);
        }
        auto *model = qobject_cast<QStandardItemModel *>(dialog.ui->errorbarTypeComboBox->model());
        QFETCH(bool, runsTypeEnabled);
        QCOMPARE(bool(model->item(1)->flags() & Qt::ItemIsEnabled), runsTypeEnabled);

        // With fewer than two runs the runs type always ends in the warning.
        if (runs >= 2)
            return;
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        // Setting the entry from code also works when it is disabled, which a user could not
        // choose in the row with one run.
        dialog.ui->errorbarTypeComboBox->setCurrentIndex(1);
        dialog.show();
        QTest::mouseClick(dialog.ui->okPushButton, Qt::LeftButton);
        // Put back before the checks below, since a failing check leaves the function at once and
        // the backend would go on pointing to the local prompt.
        CPrompt::setBackend(previous);
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("Please select at least 2 runs for this operation.") });
        QVERIFY(dialog.isVisible());
    }

    void errorBarTwoRuns()
    {
        ErrorBarDialog dialog;
        dialog.addRunItem(21, QStringLiteral("Run 1"));
        dialog.addRunItem(22, QStringLiteral("Run 2"));
        dialog.m_sourceKey = 22;
        dialog.buildRunsList();
        dialog.ui->errorbarTypeComboBox->setCurrentIndex(1);
        QListWidget *list = dialog.ui->runsListWidget;
        // With three runs this frees the other runs. With two, both are needed to reach the
        // minimum of 2, so both stay checked and locked.
        list->item(0)->setCheckState(Qt::Unchecked);
        for (int i : { 1, 2 }) {
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
            QVERIFY(!(list->item(i)->flags() & Qt::ItemIsEnabled));
        }
        dialog.show();
        QTest::mouseClick(dialog.ui->okPushButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_selectedRunKeys, (QList<int> { 21, 22 }));
    }

    void errorBarThreeRuns()
    {
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        ErrorBarDialog dialog;
        dialog.addRunItem(31, QStringLiteral("Run 1"));
        dialog.addRunItem(32, QStringLiteral("Run 2"));
        dialog.addRunItem(33, QStringLiteral("Run 3"));
        // The series belongs to the second run, so row 2 is the one that must stay locked.
        dialog.m_sourceKey = 32;
        dialog.buildRunsList();
        dialog.show();
        QComboBox *type = dialog.ui->errorbarTypeComboBox;
        QTest::keyClick(type, Qt::Key_Down);
        QCOMPARE(dialog.m_errorBarType, 1);
        QListWidget *list = dialog.ui->runsListWidget;

        // Unchecking "All Runs" frees the other runs; the series' own run stays chosen.
        list->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(list->item(1)->flags() & Qt::ItemIsEnabled);
        QVERIFY(!(list->item(2)->flags() & Qt::ItemIsEnabled));
        QVERIFY(list->item(3)->flags() & Qt::ItemIsEnabled);
        saveReview(&dialog, QStringLiteral("errorbar_dialog_runs.png"));
        // With rows 1 and 3 unchecked the series' own run is left alone, one run where two are
        // needed.
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(3)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(dialog.ui->okPushButton, Qt::LeftButton);
        QCOMPARE(prompt.m_requests.size(), 1);
        QCOMPARE(prompt.m_requests.at(0).title, QString());
        QCOMPARE(prompt.m_requests.at(0).text, QStringLiteral("Please select at least 2 runs for this operation."));
        QVERIFY(dialog.isVisible());
        // The refusal leaves the check marks as the user set them.
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);

        // One more run is enough.
        list->item(3)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.ui->okPushButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_selectedRunKeys, (QList<int> { 32, 33 }));

        // "All Runs" checked again disables the runs and chooses all of them.
        dialog.show();
        list->item(0)->setCheckState(Qt::Checked);
        for (int i : { 1, 2, 3 })
            QVERIFY(!(list->item(i)->flags() & Qt::ItemIsEnabled));
        // The mark of run 1 is still off, and yet its key 31 is among the chosen ones below: a
        // checked "All Runs" outweighs the single marks. The list of keys is also built afresh on
        // each OK, or the 32 and 33 from before would appear twice.
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        QTest::mouseClick(dialog.ui->okPushButton, Qt::LeftButton);
        QCOMPARE(dialog.m_selectedRunKeys, (QList<int> { 31, 32, 33 }));
        CPrompt::setBackend(previous);
    }

    void errorBarPercentages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("above");
        QTest::addColumn<QStringList>("messages");
        const QString belowMessage = QStringLiteral("Below percentage value must contain a number between 0 and 100");
        const QString aboveMessage = QStringLiteral("Above percentage value must contain a number between 0 and 100");
        // Both limits, 0 and 100, are themselves allowed.
        QTest::newRow("bounds") << "C" << "0" << "100" << QStringList();
        QTest::newRow("fraction") << "C" << "12.5" << "7.25" << QStringList();
        QTest::newRow("below too large") << "C" << "100.5" << "10" << QStringList { belowMessage };
        QTest::newRow("above too large") << "C" << "10" << "100.5" << QStringList { aboveMessage };
        // Both fields are empty but there is one message: the value below is checked first, and
        // its failure ends the check.
        QTest::newRow("empty below first") << "C" << "" << "" << QStringList { belowMessage };
        QTest::newRow("empty above") << "C" << "5" << "" << QStringList { aboveMessage };
        // The validator lets the comma through under the German locale, but the value is then read
        // with a decimal point and so counts as no number.
        QTest::newRow("decimal comma") << "de_DE" << "12,5" << "10" << QStringList { belowMessage };
    }
    void errorBarPercentages()
    {
        QFETCH(QString, locale);
        QFETCH(QString, below);
        QFETCH(QString, above);
        QFETCH(QStringList, messages);
        // A default-constructed QLocale is a copy of the current default, so it has to be taken
        // before setDefault() on the next line. The locale is set before the dialog exists because
        // widgets take it up when they are built.
        const QLocale previousLocale;
        QLocale::setDefault(QLocale(locale));
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        {
            ErrorBarDialog dialog;
            dialog.show();
            // Typed through the validator, as the user types.
            QTest::keyClicks(dialog.ui->belowLineEdit, below);
            QTest::keyClicks(dialog.ui->aboveLineEdit, above);
            // Shows that the validator accepted each typed character. Without this check a refused
            // character could make a row pass or fail for the wrong reason.
            QCOMPARE(dialog.ui->belowLineEdit->text(), below);
            QTest::mouseClick(dialog.ui->okPushButton, Qt::LeftButton);
            QCOMPARE(prompt.texts(), messages);
            for (const CPrompt::Request &request : qAsConst(prompt.m_requests)) {
                QCOMPARE(request.title, QStringLiteral("Error Bar"));
                QCOMPARE(request.kind, CPrompt::Warning);
            }
            // The dialog stays open exactly when there was a message, so the user can correct the
            // value.
            QCOMPARE(dialog.isVisible(), !messages.isEmpty());
            QCOMPARE(dialog.ui->aboveLineEdit->text(), above);
            if (messages.isEmpty()) {
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
                QCOMPARE(dialog.m_belowPercent, below.toDouble());
                QCOMPARE(dialog.m_abovePercent, above.toDouble());
            }
        }
        // The dialog is gone by now, as it lived in the block above, so nothing still uses the
        // local prompt when the earlier backend comes back.
        CPrompt::setBackend(previous);
        QLocale::setDefault(previousLocale);
    }

    void errorBarCancelGivesMinusOne()
    {
        ErrorBarDialog dialog;
        dialog.addRunItem(1, QStringLiteral("Run 1"));
        dialog.buildRunsList();
        QTest::keyClicks(dialog.ui->belowLineEdit, QStringLiteral("10"));
        saveReview(&dialog, QStringLiteral("errorbar_dialog_percentage.png"));
        // exec() does not return until the dialog ends, so the click is queued beforehand and runs
        // when the dialog's own event loop starts.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.ui->cancelPushButton, Qt::LeftButton); });
        QCOMPARE(dialog.exec(), 0);
        // A cancelled dialog reports type -1, so a caller that looks only at the type can tell it
        // from 0 for percentage and 1 for runs.
        QCOMPARE(dialog.m_errorBarType, -1);
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// after the class; without it the Q_OBJECT members would have no definition.
QUVARIN_TEST_MAIN(TestAnalysisDialogs)
#include "tst_analysisdialogs.moc"
