#include "dialoganswerer.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include "analysis/functions.h"
#include "analysis/functionsdialog.h"
#include "analysis/timingwizard.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/averagedialog.h"
#include "graph/curvefitdialog.h"
#include "graph/graphwindow.h"
#include "graph/statisticsdialog.h"
#include "shell/windowsmanager.h"
#include "ui_functionsdialog.h"
#include "ui_statisticsdialog.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <functional>
#include <memory>

using quvarin::test::DialogAnswerer;

namespace
{

using Command = void (CWindowsManager::*)();

Command commandNamed(const QString &name)
{
    static const QHash<QString, Command> commands {
        { "linear", &CWindowsManager::onLinearCurveFitFunc },
        { "quadratic", &CWindowsManager::onQuadraticCurveFitFunc },
        { "derivative", &CWindowsManager::onDerivativeMathFunc },
        { "integral", &CWindowsManager::onIntegralMathFunc },
        { "slope", &CWindowsManager::onSlopeFunc },
        { "area", &CWindowsManager::onAreaFunc },
        { "curve fit", &CWindowsManager::onCurveFitFunc },
        { "statistics", &CWindowsManager::onStatisticsFunc },
        { "averaging", &CWindowsManager::onAveragingFunc },
    };
    return commands.value(name);
}

// While it lives, runs `step` once on the modal dialog of that type as soon as it is up: first
// from a zero-delay timer, so inside the dialog's exec, then every 10 ms until it comes. A modal
// dialog of another type is rejected and its class recorded.
template <typename Dialog> class WhenModal : public QObject
{
public:
    explicit WhenModal(std::function<void(Dialog *)> step)
        : m_step(std::move(step))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<Dialog *>(modal)) {
                m_dialog = dialog;
                m_seen = true;
                m_step(dialog);
                return;
            }
            if (auto *other = qobject_cast<QDialog *>(modal)) {
                m_unexpected << QString::fromLatin1(other->metaObject()->className());
                other->reject();
            }
            m_timer.start(10);
        });
        m_timer.start(0);
    }

    // The dialog it met; null again once that is destroyed.
    QPointer<Dialog> m_dialog;
    bool m_seen = false;
    QStringList m_unexpected;

private:
    std::function<void(Dialog *)> m_step;
    QTimer m_timer;
};

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

} // namespace

// The analysis commands of the workspace on a real data model, real graph windows whose cursors
// are placed through their own calls, the real function library and history, and a scripted
// prompt. Run A holds the analysed series and an X series; run B, the last run, one series.
class TestAnalysisCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    ScriptedPrompt m_prompt;
    int m_runA = -1;
    int m_runB = -1;
    int m_curve = -1;
    int m_xSeries = -1;
    int m_other = -1;

    CGraphWindow *graph() const { return m_manager->m_pCurrentGraph; }
    CHistoryWindow *history() const { return m_manager->m_pHistoryWindow; }

    int addSeries(int runKey, const QString &name, int code, int count, const std::function<double(int)> &value)
    {
        const int key = m_data->CreateDataBranch(code, 0.1, 0, 0, runKey);
        m_data->GetDataFolder(runKey)->AddBranchKey(key);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_Name = name;
        series->m_Unit = QStringLiteral("°C");
        series->m_Color = Qt::blue;
        for (int i = 0; i < count; ++i)
            series->AddSample(i, value(i));
        return key;
    }
    int addRun(const QString &name)
    {
        CDataFolder *run = m_data->CreateDataFolder();
        run->m_Name = name;
        return run->m_Key;
    }

    // The curve on the current graph, against time or against the X series.
    void plotCurve(bool xy)
    {
        QList<int> keys { m_curve };
        if (xy)
            keys << m_xSeries;
        graph()->AddPlotsFromKeyArray(keys);
        if (xy)
            graph()->OnXScaleComboChanged(2);
    }
    // Cursor 1 on the first plot at sample 10, and cursor 2 at sample 40 when asked.
    void placeCursors(bool second)
    {
        graph()->SelectCursorPlot(0, false, nullptr);
        graph()->m_cursorIndex = 10;
        if (second) {
            graph()->SelectCursor2Plot(nullptr, false);
            graph()->m_cursor2Index = 40;
        }
    }
    QModelIndex rowOf(int key) const { return history()->model()->indexOfKey(key); }

    // Analysis > Math functions > Fourier Transform of the current graph's first plot, as the
    // user chooses it: returns the spectrum series.
    int fourierTransform()
    {
        placeCursors(false);
        QSignalSpy spectra(m_manager->m_pSignals, &CSorvantaSignals::newFourierFunctionData);
        WhenModal<FunctionsDialog> answer([](FunctionsDialog *dialog) {
            QComboBox *list = dialog->ui->FunctionCombo;
            const int fourier = list->findText(QStringLiteral("Fourier Transform"));
            list->setCurrentIndex(fourier);
            emit list->activated(fourier);
            QTest::mouseClick(dialog->ui->OkButton, Qt::LeftButton);
        });
        m_manager->onMathFunc();
        return spectra.size() == 1 ? spectra.first().at(0).toInt() : -1;
    }
    // The logger records a run of one series, started as a run or as a download: returns the
    // series' key.
    int loggerRecords(const QString &name, bool download)
    {
        const int run = addRun(name);
        const int key = addSeries(run, QStringLiteral("Pressure"), 5, 30, [](int i) { return 100.0 + i; });
        CSorvantaSignals *hub = m_manager->m_pSignals;
        if (download) {
            hub->SignalLoggerDownloadStarted();
            hub->SignalLoggerDownloadFinshed(true);
        } else {
            hub->SignalUserStartedRun();
            hub->SignalLoggerStartedRun();
            hub->SignalLoggerExperimentEnd();
        }
        return key;
    }
    QList<CGraphWindow *> graphs() const
    {
        QList<CGraphWindow *> found;
        for (QMdiSubWindow *sub : m_manager->subWindowList(QMdiArea::CreationOrder))
            if (auto *window = qobject_cast<CGraphWindow *>(sub))
                found << window;
        return found;
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_prompt.reset();
        CPrompt::setBackend(&m_prompt);

        m_runA = addRun(QStringLiteral("Run A"));
        m_curve = addSeries(m_runA, QStringLiteral("Temperature"), 5, 60,
            [](int i) { return 0.02 * i * i - 0.5 * i + 3.0 + 0.3 * std::sin(i); });
        m_xSeries = addSeries(m_runA, QStringLiteral("Distance"), 7, 60, [](int i) { return 1.0 + 0.5 * i; });
        m_runB = addRun(QStringLiteral("Run B"));
        m_other = addSeries(m_runB, QStringLiteral("Light"), 9, 60, [](int i) { return i % 7; });
        history()->Restore(false);
        QVERIFY(graph());
    }
    void cleanup()
    {
        CPrompt::setBackend(nullptr);
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
    }

    // Without a graph, or with no plot (or for the area, no second cursor) selected, each
    // command answers with its about box and creates and opens nothing; a checkable action
    // that triggered it is left unchecked, and a direct call without an action answers alike.
    void guards_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("cursors");
        QTest::addColumn<QString>("text");
        const QString select = QStringLiteral("Please select plot.");
        const QString two = QStringLiteral("Please place two cursors on a plot.");
        for (const char *name : { "linear", "quadratic", "derivative", "integral", "slope", "area", "curve fit",
                 "statistics", "averaging" }) {
            QTest::addRow("%s, no graph", name) << name << -1 << select;
        }
        for (const char *name : { "linear", "quadratic", "derivative", "integral", "slope", "statistics",
                 "averaging" }) {
            QTest::addRow("%s, no plot selected", name) << name << 0 << select;
        }
        QTest::newRow("area, no plot selected") << "area" << 0 << two;
        QTest::newRow("area, one cursor") << "area" << 1 << two;
    }
    void guards()
    {
        QFETCH(QString, command);
        QFETCH(int, cursors);
        QFETCH(QString, text);
        if (cursors < 0) {
            delete graph();
            QVERIFY(!m_manager->m_pCurrentGraph);
        } else {
            plotCurve(false);
            if (cursors > 0)
                placeCursors(cursors > 1);
        }
        const bool checkable = command == QLatin1String("slope") || command == QLatin1String("area");
        QAction action;
        action.setCheckable(checkable);
        connect(&action, &QAction::triggered, m_manager.get(), commandNamed(command));
        const int seriesBefore = m_data->GetNumDataBranches();
        QSignalSpy created(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::newFunctionData);
        DialogAnswerer dialogs;

        action.trigger();
        (m_manager.get()->*commandNamed(command))();

        QCOMPARE(m_prompt.m_requests.size(), 2);
        for (const CPrompt::Request &request : qAsConst(m_prompt.m_requests)) {
            QCOMPARE(request.kind, CPrompt::About);
            QCOMPARE(request.title, QStringLiteral("Error"));
            QVERIFY2(request.text.startsWith(text), qPrintable(request.text)); // then the step to take
        }
        QVERIFY(!action.isChecked());
        QCOMPARE(m_data->GetNumDataBranches(), seriesBefore);
        QCOMPARE(created.count(), 0);
        QCOMPARE(dialogs.m_seen, 0);
        if (graph()) {
            QVERIFY(!graph()->m_bSlopeMode);
            QVERIFY(!graph()->m_bAreaMode);
        }
    }

    // Each quick command derives one series of the selected one through the library, with the
    // cursor range (end -1 with one cursor) and the graph's X series, enters it in the history
    // under the selected series and announces it once; only the linear fit then shows the last
    // run expanded.
    void quickCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("xy");
        QTest::addColumn<bool>("second");
        QTest::addColumn<bool>("expandsLastRun");
        QTest::newRow("linear, time, two cursors") << "linear" << 27 << false << true << true;
        QTest::newRow("linear, XY, one cursor") << "linear" << 27 << true << false << true;
        QTest::newRow("quadratic, time, one cursor") << "quadratic" << 28 << false << false << false;
        QTest::newRow("quadratic, XY, two cursors") << "quadratic" << 28 << true << true << false;
        QTest::newRow("derivative, time, two cursors") << "derivative" << 6 << false << true << false;
        QTest::newRow("derivative, XY, one cursor") << "derivative" << 6 << true << false << false;
        QTest::newRow("integral, time, one cursor") << "integral" << 13 << false << false << false;
        QTest::newRow("integral, XY, two cursors") << "integral" << 13 << true << true << false;
    }
    void quickCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(bool, xy);
        QFETCH(bool, second);
        QFETCH(bool, expandsLastRun);
        plotCurve(xy);
        placeCursors(second);
        const int xKey = xy ? m_xSeries : -1;
        QCOMPARE(graph()->GetXAxisKey(), xy ? m_xSeries : -1);
        history()->treeView()->collapseAll();
        const int seriesBefore = m_data->GetNumDataBranches();
        QSignalSpy created(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::newFunctionData);

        (m_manager.get()->*commandNamed(command))();

        QCOMPARE(m_prompt.m_requests.size(), 0);
        QCOMPARE(m_data->GetNumDataBranches(), seriesBefore + 1);
        QCOMPARE(created.count(), 1);
        const int newKey = created.at(0).at(0).toInt();
        QCOMPARE(created.at(0).at(1).toInt(), m_curve);
        QCOMPARE(created.at(0).at(2).toInt(), xKey);
        CDataBranch *result = m_data->GetDataBranch(newKey);
        QVERIFY(result);
        QCOMPARE(result->m_ParentKey, m_curve);
        QCOMPARE(result->m_FunctionKind, kind);
        QVERIFY(m_data->GetDataBranch(m_curve)->m_ChildKeys.Snapshot().contains(newKey));

        const QModelIndex row = rowOf(newKey);
        QVERIFY(row.isValid());
        QCOMPARE(row.parent(), rowOf(m_curve));
        QCOMPARE(history()->treeView()->isExpanded(rowOf(m_runB)), expandsLastRun);

        // The same library call with the arguments the command is meant to pass gives the
        // same series.
        const int end = second ? 40 : -1;
        CDataBranch *expected = m_manager->m_functions.QuickFunctions(short(kind), m_curve, false, 10, end, xKey,
            xKey != 0, xKey, 1.0, 1.0, 0.0, QString(), QString(), 2);
        QVERIFY(expected);
        QCOMPARE(result->m_Name, expected->m_Name);
        QCOMPARE(result->m_X.Snapshot(), expected->m_X.Snapshot());
        QCOMPARE(result->m_Y.Snapshot(), expected->m_Y.Snapshot());
    }

    // When the library creates nothing (a single sample), nothing else happens either.
    void quickCommandWithoutResult_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *name : { "linear", "quadratic", "derivative", "integral" })
            QTest::newRow(name) << name;
    }
    void quickCommandWithoutResult()
    {
        QFETCH(QString, command);
        const int single = addSeries(m_runB, QStringLiteral("Single"), 5, 1, [](int) { return 4.0; });
        history()->Restore(false);
        QList<int> keys { single };
        graph()->AddPlotsFromKeyArray(keys);
        graph()->SelectCursorPlot(0, false, nullptr);
        QCOMPARE(graph()->m_cursorIndex, 0);
        const int seriesBefore = m_data->GetNumDataBranches();
        const int rowsBefore = history()->model()->rowCount(rowOf(single));
        QSignalSpy created(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::newFunctionData);

        (m_manager.get()->*commandNamed(command))();

        QCOMPARE(m_data->GetNumDataBranches(), seriesBefore);
        QCOMPARE(created.count(), 0);
        QCOMPARE(history()->model()->rowCount(rowOf(single)), rowsBefore);
        QCOMPARE(graph()->GetNumPlots(), 1);
        // No "select plot" answer: the library speaks for itself.
        for (const CPrompt::Request &request : qAsConst(m_prompt.m_requests))
            QVERIFY(!request.text.startsWith(QStringLiteral("Please select plot.")));
    }

    void manualCurveFitDoesNothing()
    {
        plotCurve(false);
        placeCursors(true);
        const int seriesBefore = m_data->GetNumDataBranches();
        DialogAnswerer dialogs;
        m_manager->onManualCurveFitFunc();
        QCOMPARE(m_data->GetNumDataBranches(), seriesBefore);
        QCOMPARE(m_prompt.m_requests.size(), 0);
        QCOMPARE(dialogs.m_seen, 0);
    }

    // Slope with cursor 1 and area with both cursors switch the read-out on and off again,
    // and the triggering action stays as the user set it.
    void readOutsToggle()
    {
        plotCurve(false);
        placeCursors(true);
        QAction slope;
        slope.setCheckable(true);
        connect(&slope, &QAction::triggered, m_manager.get(), &CWindowsManager::onSlopeFunc);
        QAction area;
        area.setCheckable(true);
        connect(&area, &QAction::triggered, m_manager.get(), &CWindowsManager::onAreaFunc);

        slope.trigger();
        area.trigger();
        QVERIFY(graph()->m_bSlopeMode);
        QVERIFY(graph()->m_bAreaMode);
        QVERIFY(slope.isChecked());
        QVERIFY(area.isChecked());
        slope.trigger();
        area.trigger();
        QVERIFY(!graph()->m_bSlopeMode);
        QVERIFY(!graph()->m_bAreaMode);
        // Called directly, without an action.
        m_manager->onSlopeFunc();
        m_manager->onAreaFunc();
        QVERIFY(graph()->m_bSlopeMode);
        QVERIFY(graph()->m_bAreaMode);
        QCOMPARE(m_prompt.m_requests.size(), 0);
    }

    // Curve fit opens without a selection (-1, -1), with the selected series and, for a fit
    // result, with the series it was made from.
    void curveFitDialog_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("nothing selected") << "none";
        QTest::newRow("a series") << "series";
        QTest::newRow("a fit result") << "fit";
    }
    void curveFitDialog()
    {
        QFETCH(QString, selection);
        plotCurve(false);
        int editKey = -1;
        int sourceKey = -1;
        if (selection != QLatin1String("none")) {
            placeCursors(true);
            editKey = m_curve;
        }
        if (selection == QLatin1String("fit")) {
            m_manager->onLinearCurveFitFunc();
            // The new fit's plot carries cursor 1 now.
            const int fitKey = m_data->GetDataBranch(m_curve)->m_ChildKeys.GetAt(0);
            QCOMPARE(m_data->GetDataBranch(fitKey)->m_SensorIndex, int(CDataManager::AnalysisSensor));
            int c1 = -1, c2 = -1, x = -1;
            QCOMPARE(graph()->GetCursorsInfo(c1, c2, x), fitKey);
            editKey = fitKey;
            sourceKey = m_curve;
        }
        int seenEdit = -2, seenSource = -2;
        WhenModal<CurveFitDialog> answer([&](CurveFitDialog *dialog) {
            seenEdit = dialog->m_editKey;
            seenSource = dialog->m_sourceKey;
            dialog->reject();
        });
        m_manager->onCurveFitFunc();
        QVERIFY(answer.m_seen);
        QVERIFY(answer.m_unexpected.isEmpty());
        QCOMPARE(seenEdit, editKey);
        QCOMPARE(seenSource, sourceKey);
        // Built for the one call.
        QVERIFY(!answer.m_dialog);
    }

    // Statistics and averaging open on the selected series and the cursor range.
    void rangeDialogs_data()
    {
        QTest::addColumn<bool>("second");
        QTest::newRow("two cursors") << true;
        QTest::newRow("one cursor") << false;
    }
    void rangeDialogs()
    {
        QFETCH(bool, second);
        plotCurve(false);
        placeCursors(second);
        const int end = second ? 40 : -1;

        QString samples;
        {
            WhenModal<StatisticsDialog> answer([&](StatisticsDialog *dialog) {
                const bool ready = QTest::qWaitFor([dialog] { return dialog->ui->resultGrid->isVisible(); }, 30000);
                samples = ready ? dialog->ui->samplesLabel->text() : QStringLiteral("no result");
                dialog->reject();
            });
            m_manager->onStatisticsFunc();
            QVERIFY(answer.m_seen);
            QVERIFY(answer.m_unexpected.isEmpty());
            QVERIFY(!answer.m_dialog);
        }
        const CStatisticsInfo info = m_manager->m_functions.FunctionStatistics(m_curve, 10, end);
        QVERIFY(info.m_Count > 0);
        QCOMPARE(samples, QString::number(info.m_Count));

        int key = -2, start = -2, last = -2;
        WhenModal<AverageDialog> answer([&](AverageDialog *dialog) {
            key = dialog->m_key;
            start = dialog->m_start;
            last = dialog->m_end;
            dialog->reject();
        });
        m_manager->onAveragingFunc();
        QVERIFY(answer.m_seen);
        QVERIFY(answer.m_unexpected.isEmpty());
        QVERIFY(!answer.m_dialog);
        QCOMPARE(key, m_curve);
        QCOMPARE(start, 10);
        QCOMPARE(last, end);
        QCOMPARE(m_prompt.m_requests.size(), 0);
    }

    // The Functions dialog opens on a graph whose X axis allows functions; a manual X axis whose
    // values do not rise, or no graph at all, gets the refusal instead.
    void functionsDialog_data()
    {
        QTest::addColumn<QString>("graphState");
        QTest::addColumn<bool>("opens");
        QTest::newRow("time graph") << "time" << true;
        QTest::newRow("rising manual X") << "rising" << true;
        QTest::newRow("manual X not rising") << "falling" << false;
        QTest::newRow("no graph") << "none" << false;
    }
    void functionsDialog()
    {
        QFETCH(QString, graphState);
        QFETCH(bool, opens);
        if (graphState == QLatin1String("none")) {
            delete graph();
        } else if (graphState == QLatin1String("time")) {
            plotCurve(false);
            placeCursors(true);
        } else {
            const bool rising = graphState == QLatin1String("rising");
            const int manualX = addSeries(m_runA, QStringLiteral("X"), CDataManager::ManualXSensor, 60,
                [rising](int i) { return rising || i != 30 ? double(i) : 0.0; });
            QList<int> keys { m_curve, manualX };
            graph()->AddPlotsFromKeyArray(keys);
            graph()->OnXScaleComboChanged(2);
            QCOMPARE(graph()->XAxisFuntionsAreLegal(), rising);
        }
        int g1 = -2;
        WhenModal<FunctionsDialog> answer([&](FunctionsDialog *dialog) {
            g1 = dialog->m_G1Key;
            dialog->reject();
        });
        m_manager->onMathFunc();
        QVERIFY(answer.m_unexpected.isEmpty());
        QCOMPARE(answer.m_seen, opens);
        if (opens) {
            QVERIFY(!answer.m_dialog);
            QCOMPARE(m_prompt.m_requests.size(), 0);
            // The dialog reads the selection itself.
            QCOMPARE(g1, graphState == QLatin1String("time") ? m_curve : -1);
            return;
        }
        QCOMPARE(m_prompt.m_requests.size(), 1);
        const CPrompt::Request request = m_prompt.m_requests.first();
        QCOMPARE(request.kind, CPrompt::Critical);
        QCOMPARE(request.title, QString());
        QCOMPARE(request.text, QStringLiteral("Sorry, but Quvarin cannot display any functions on the collected data"));
        QVERIFY(request.buttons == QMessageBox::Ok);
    }

    // A spectrum window keeps its spectrum: the next run or download goes to the graph it
    // went to before the transform, which the commands then act on. With that graph closed
    // the run gets a graph of its own; the spectrum of a later run is a window of its own too.
    void runsAfterAFourierTransform_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("closeMain");
        QTest::addColumn<bool>("secondSpectrum");
        QTest::newRow("run") << false << false << false;
        QTest::newRow("download") << true << false << false;
        QTest::newRow("run, main graph closed") << false << true << false;
        QTest::newRow("download, main graph closed") << true << true << false;
        QTest::newRow("spectrum of the second run") << false << false << true;
    }
    void runsAfterAFourierTransform()
    {
        QFETCH(bool, download);
        QFETCH(bool, closeMain);
        QFETCH(bool, secondSpectrum);
        CGraphWindow *main = graph();
        plotCurve(false);
        const int spectrum = fourierTransform();
        QVERIFY(spectrum >= 0);
        QCOMPARE(graphs().size(), 2);
        QPointer<CGraphWindow> spectrumWindow = graphs().last();
        QVERIFY(spectrumWindow->GetPlotIndexByKey(spectrum) != -1);
        QCOMPARE(graph(), spectrumWindow.data());
        if (closeMain) {
            main->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(graphs().size(), 1);
        }

        const int recorded = loggerRecords(QStringLiteral("Run 2"), download);
        QVERIFY(spectrumWindow);
        QCOMPARE(spectrumWindow->GetPlotIndexByKey(recorded), -1);
        QVERIFY(spectrumWindow->GetPlotIndexByKey(spectrum) != -1);
        QVERIFY(spectrumWindow->m_bLocked);
        QCOMPARE(spectrumWindow->GetXAxisKey(), m_data->GetDataBranch(spectrum)->m_LinkedKeys.GetAt(0));
        QList<CGraphWindow *> shown;
        for (CGraphWindow *window : graphs())
            if (window->GetPlotIndexByKey(recorded) != -1)
                shown << window;
        QCOMPARE(shown.size(), 1);
        if (!closeMain)
            QCOMPARE(shown.first(), main);
        QVERIFY(!shown.first()->m_bLocked);
        QCOMPARE(graph(), shown.first());
        QCOMPARE(graphs().size(), 2);
        if (!secondSpectrum)
            return;

        // The spectrum of the new run opens beside the first; the next run still goes to the graph.
        shown.first()->SelectCursorPlot(shown.first()->GetPlotIndexByKey(recorded), false, nullptr);
        shown.first()->m_cursorIndex = 5;
        const int second = fourierTransform();
        QVERIFY(second >= 0);
        QCOMPARE(graphs().size(), 3);
        QVERIFY(graphs().last()->GetPlotIndexByKey(second) != -1);
        const int third = loggerRecords(QStringLiteral("Run 3"), false);
        QVERIFY(main->GetPlotIndexByKey(third) != -1);
        QVERIFY(graphs().at(1)->GetPlotIndexByKey(spectrum) != -1);
        QVERIFY(graphs().last()->GetPlotIndexByKey(second) != -1);
        QCOMPARE(graphs().last()->GetPlotIndexByKey(third), -1);
    }

    // A spectrum made in the share-to-compare view keeps its spectrum too: the runs switched on
    // and off, and the view laid out again for another shared file, are the compare graph's.
    void compareViewAfterAFourierTransform()
    {
        m_manager->resize(1280, 800);
        m_data->GetDataFolder(m_runA)->m_ShareName = QStringLiteral("Group A");
        m_data->GetDataFolder(m_runB)->m_ShareName = QStringLiteral("Group B");
        CGraphWindow *compare = graph();
        emit m_manager->m_pSignals->ShowCompare();
        QCOMPARE(compare->GetNumPlots(), 2);
        const int spectrum = fourierTransform();
        QVERIFY(spectrum >= 0);
        QPointer<CGraphWindow> spectrumWindow = graphs().last();
        QVERIFY(spectrumWindow != compare);
        const QRect spectrumPlace = spectrumWindow->geometry();

        m_data->GetDataBranch(m_other)->m_bCompareVisible = false;
        m_manager->updateCompareGraph();
        QCOMPARE(compare->GetPlotIndexByKey(m_other), -1);
        QVERIFY(compare->GetPlotIndexByKey(m_curve) != -1);
        m_data->GetDataBranch(m_other)->m_bCompareVisible = true;
        emit m_manager->m_pSignals->ShowCompare();
        QVERIFY(compare->GetPlotIndexByKey(m_other) != -1);
        QCOMPARE(compare->geometry(), QRect(380, 0, 900, 800));

        QVERIFY(spectrumWindow);
        QCOMPARE(spectrumWindow->geometry(), spectrumPlace);
        QCOMPARE(spectrumWindow->GetPlotIndexByKey(m_other), -1);
        QCOMPARE(spectrumWindow->GetPlotIndexByKey(m_curve), -1);
        QVERIFY(spectrumWindow->GetPlotIndexByKey(spectrum) != -1);
    }

    // The photogate wizard opens whatever is selected, even with no graph.
    void photogateWizard_data()
    {
        QTest::addColumn<QString>("graphState");
        QTest::newRow("selection") << "selection";
        QTest::newRow("nothing selected") << "empty";
        QTest::newRow("no graph") << "none";
    }
    void photogateWizard()
    {
        QFETCH(QString, graphState);
        if (graphState == QLatin1String("none")) {
            delete graph();
        } else if (graphState == QLatin1String("selection")) {
            plotCurve(false);
            placeCursors(true);
        }
        bool visible = false;
        WhenModal<TimingWizard> answer([&](TimingWizard *wizard) {
            visible = wizard->isVisible();
            // Its own Cancel: the wizard ignores a plain reject.
            wizard->onCancel();
        });
        m_manager->onPhotogateFunc();
        QVERIFY(answer.m_seen);
        QVERIFY(visible);
        QVERIFY(answer.m_unexpected.isEmpty());
        QVERIFY(!answer.m_dialog);
        QCOMPARE(m_prompt.m_requests.size(), 0);
    }

    // The workspace after a linear fit of the cursor range, with the history showing it.
    void linearFitPicture()
    {
        m_manager->setFrameShape(QFrame::NoFrame);
        m_manager->resize(1280, 800);
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        m_manager->ShowHistoryWindow(true);
        history()->setGeometry(0, 0, 380, 800);
        graph()->setGeometry(380, 0, 900, 800);
        graph()->show();
        plotCurve(false);
        placeCursors(true);
        m_manager->onLinearCurveFitFunc();
        QCOMPARE(graph()->GetNumPlots(), 2);
        // The fit's scale is titled in the unit of the series it fits.
        const QString fitTitle = graph()->m_pRightScaleCombo->currentText();
        QVERIFY2(fitTitle.startsWith(QStringLiteral("Linear(Temperature)")), qPrintable(fitTitle));
        QVERIFY2(fitTitle.endsWith(QStringLiteral("(°C)")), qPrintable(fitTitle));
        // The graph relayouts 20 ms after a resize.
        QTest::qWait(100);
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(m_manager->grab().save(reviewFolder() + QStringLiteral("/analysis_linear_fit.png")));
    }
};

QUVARIN_TEST_MAIN(TestAnalysisCommands)
#include "tst_analysiscommands.moc"
