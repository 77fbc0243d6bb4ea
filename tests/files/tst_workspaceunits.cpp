// One unit for one series: a pressure run in kPa, its linear fit and its derivative show the
// same unit and prefix in every place that names a unit, in the workspace where they were made
// and after the saved workspace, mobile exchange file or share file is opened in a fresh one.
#include "paintrecorder.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "workspacewindows.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/graphexport.h"
#include "graph/graphproperties.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "shell/windowsmanager.h"
#include "views/meterswindow.h"
#include "views/tablecolumn.h"
#include "views/tabledelegate.h"
#include "views/tablewindow.h"

#include "ui_graphproperties.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using namespace quvarin::test;

namespace
{

// The catalogue record of a pressure sensor whose first measurement is in kPa.
constexpr int kPressureSensor = 41;

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The unit in the brackets right after a label's name: "Run 1-Pressure(kPa) f(x) = ..." gives
// kPa for the name "Run 1-Pressure". Null when the label does not start so.
QString bracketAfter(const QString &label, const QString &name)
{
    if (!label.startsWith(name))
        return QString();
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^\\(([^()]*)\\)")).match(label.mid(name.size()));
    return m.hasMatch() ? m.captured(1) : QString();
}

// A line of the graph's CSV export, split into its cells.
QStringList csvLine(const CGraphWindow &graph, int line)
{
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    graphexport::writeCsv(&csv, graph, QLocale::c());
    return QString::fromUtf8(csv.data()).section(QStringLiteral("\r\n"), line, line).split(QLatin1Char(','));
}

// The graph of a workspace that plots the series, and the plot's position in it.
CGraphWindow *graphShowing(const CWindowsManager &workspace, int key, int *plotIndex)
{
    for (CGraphWindow *graph : windowsOf<CGraphWindow>(workspace)) {
        for (int i = 0; i < graph->GetNumPlots(); ++i) {
            if (graph->GetPlot(i).m_key == key) {
                *plotIndex = i;
                return graph;
            }
        }
    }
    return nullptr;
}

} // namespace

class TestWorkspaceUnits : public QObject
{
    Q_OBJECT

    CSensorInfo m_catalogue;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSensorProperties> m_sensor;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;

    // A fresh workspace, as after a restart of the program, with the pressure sensor set up.
    void openWorkspace()
    {
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 900);
        m_setup = std::make_unique<CSetupInfo>();
        m_setup->m_SelectedSensors << m_sensor.get();
        m_setup->m_ActiveSensors << m_sensor.get();
    }
    void closeWorkspace()
    {
        m_setup.reset();
        m_manager.reset();
        flushDeletes();
        m_data.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

    // A pressure run plotted as a run start plots it, then its linear fit and its derivative
    // over a cursor range, made by the workspace's analysis commands. The keys in that order.
    QList<int> recordPressureRun()
    {
        CDataFolder *run = m_data->CreateDataFolder();
        const int pressure = m_data->CreateDataBranch(kPressureSensor, 0.1, 0, 0, run->m_Key);
        run->AddBranchKey(pressure);
        CDataBranch *series = m_data->GetDataBranch(pressure);
        series->m_RateCode = 7; // a sample every 0.1 s
        for (int i = 0; i < 60; ++i)
            series->AddSample(i, 101.3 + 0.05 * i);
        CGraphWindow *graph = m_manager->m_pCurrentGraph;
        graph->StartRunning();
        graph->EndRunning();

        auto selectRange = [graph] {
            graph->SelectCursorPlot(0, false, nullptr);
            graph->m_cursorIndex = 10;
            graph->SelectCursor2Plot(nullptr, false);
            graph->m_cursor2Index = 40;
        };
        selectRange();
        m_manager->onLinearCurveFitFunc();
        selectRange();
        m_manager->onDerivativeMathFunc();
        QList<int> keys { pressure };
        graph->GetPlotKeys(&keys);
        keys.removeAll(pressure);
        keys.prepend(pressure);

        m_manager->ShowTableWindow();
        for (const int key : qAsConst(keys))
            m_manager->m_pTableWindow->addColumnByKey(key, nullptr);
        return keys;
    }

    // The unit one place of the workspace shows for the series.
    QString unitAt(const QString &place, int key)
    {
        const CDataBranch *series = m_data->GetDataBranch(key);
        if (!series)
            return QStringLiteral("<no series>");
        if (place == QLatin1String("table header")) {
            for (const CTableWindow *table : windowsOf<CTableWindow>(*m_manager)) {
                for (const CTableColumn *column : table->columns()) {
                    if (column->m_Key == key)
                        return bracketAfter(
                            CTableDelegate_Header::headerText(*column, false).section(QLatin1Char('\n'), 1),
                            column->m_Name);
                }
            }
            return QStringLiteral("<no column>");
        }
        if (place == QLatin1String("meters")) {
            CMetersWindow meters;
            return bracketAfter(meters.cb_sensors->itemText(0), series->m_Name + QLatin1Char(' '));
        }

        int plotIndex = -1;
        CGraphWindow *graph = graphShowing(*m_manager, key, &plotIndex);
        if (!graph)
            return QStringLiteral("<no plot>");
        const CGraphPlot plot = graph->GetPlot(plotIndex);
        if (place == QLatin1String("legend")) {
            graph->m_leftScaleIndex = plot.m_scaleIndex;
            PaintRecorder rec(graph->size());
            QPainter painter(&rec);
            graph->DrawLegend(&painter);
            return rec.texts.isEmpty() ? QString() : bracketAfter(rec.texts.first().text, plot.m_name);
        }
        if (place == QLatin1String("scale chooser")) {
            graph->BuildScaleCombos();
            const int row = graph->m_comboScaleIndexes.indexOf(plot.m_scaleIndex);
            return bracketAfter(graph->m_pLeftScaleCombo->itemText(row), plot.m_name);
        }
        if (place.startsWith(QLatin1String("properties"))) {
            CGraphProperties dialog;
            dialog.Init(graph);
            dialog.ui->plotsComboBox->setCurrentIndex(plotIndex);
            if (place == QLatin1String("properties unit box"))
                return dialog.ui->unitComboBox->currentText();
            return bracketAfter(dialog.ui->plotsComboBox->itemText(plotIndex), plot.m_name + QLatin1Char(' '));
        }
        if (place == QLatin1String("CSV header")) {
            const QStringList header = csvLine(*graph, 0);
            return header.value(plotIndex + 1).isEmpty() ? QStringLiteral("<no column>")
                                                         : bracketAfter(header.value(plotIndex + 1), plot.m_name);
        }
        if (place == QLatin1String("cursor read-out")) {
            graph->SelectCursorPlot(plotIndex, false, nullptr);
            const QRegularExpressionMatch m
                = QRegularExpression(QStringLiteral("  y=[-+]?[0-9.]+(?:E[-+][0-9]+)?(\\S*)")).match(graph->cursor1Text());
            return m.hasMatch() ? m.captured(1) : QStringLiteral("<no read-out>");
        }
        return QStringLiteral("<unknown place>");
    }

    void dropRunOnGraph(const CDataFolder *run)
    {
        QVERIFY(run);
        QList<int> keys;
        m_data->GetAllFolderAssociatedKeys(run->m_Key, keys);
        QStringList items { run->m_Name };
        for (const int key : qAsConst(keys))
            items << QString::number(key);
        QMimeData mime;
        mime.setText(items.join(QLatin1Char(',')));
        QDropEvent event(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject *>(m_manager->m_pCurrentGraph.data())->event(&event);
        QVERIFY(event.isAccepted());
    }

    QStringList unitsAt(const QString &place, const QList<int> &keys)
    {
        QStringList units;
        for (const int key : keys)
            units << unitAt(place, key);
        return units;
    }

private slots:
    void initTestCase() { m_catalogue.LoadSensorInfo(); }
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_sensor = std::make_unique<CSensorProperties>();
        m_sensor->m_SensorIndex = kPressureSensor;
        m_sensor->setDeafultMeasurements();
        m_sensor->GetMeasurement(0)->m_bActive = true;
        CPrompt::setBackend(&m_prompt);
        openWorkspace();
    }
    void cleanup()
    {
        CPrompt::setBackend(nullptr);
        closeWorkspace();
        m_sensor.reset();
        m_settings.reset();
    }

    // Rows: the place, how the workspace is carried to the fresh one, and the units of the
    // pressure series, its fit and its derivative there (empty where the place names none).
    void sameUnitBeforeSavingAndAfterReopening_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("units");
        const QStringList kilo { "kPa", "kPa", "kPa/s" };
        QTest::newRow("legend") << "legend"
                                << "swk" << kilo;
        QTest::newRow("scale chooser") << "scale chooser"
                                       << "swk" << kilo;
        QTest::newRow("properties list") << "properties list"
                                         << "swk" << kilo;
        QTest::newRow("properties unit box") << "properties unit box"
                                             << "swk" << QStringList { "k", "k", "k" };
        QTest::newRow("CSV header") << "CSV header"
                                    << "swk" << kilo;
        QTest::newRow("cursor read-out") << "cursor read-out"
                                         << "swk" << kilo;
        QTest::newRow("table header") << "table header"
                                      << "swk" << kilo;
        QTest::newRow("meters") << "meters"
                                << "swk" << QStringList { "kPa" };
        QTest::newRow("exchange file") << "legend"
                                       << "qvd" << kilo;
        QTest::newRow("share file") << "legend"
                                    << "qvs" << kilo;
    }
    void sameUnitBeforeSavingAndAfterReopening()
    {
        QFETCH(QString, place);
        QFETCH(QString, file);
        QFETCH(QStringList, units);
        QList<int> keys = recordPressureRun();
        QCOMPARE(keys.size(), 3);
        QStringList names;
        for (const int key : qAsConst(keys))
            names << m_data->GetDataBranch(key)->m_Name;
        keys = keys.mid(0, units.size());
        QCOMPARE(unitsAt(place, keys), units);
        // The fit's column also carries its equation, before saving and after reopening.
        auto fitColumn = [this](int key) {
            int plotIndex = -1;
            const CGraphWindow *graph = graphShowing(*m_manager, key, &plotIndex);
            return graph ? csvLine(*graph, 0).value(plotIndex + 1) : QString();
        };
        const QString fitHeader = place == QLatin1String("CSV header") ? fitColumn(keys.value(1)) : QString();
        if (!fitHeader.isEmpty())
            QVERIFY2(fitHeader.contains(QLatin1String("f(x) =")), qPrintable(fitHeader));

        const QString path = m_dir.filePath(QStringLiteral("lesson.") + file);
        ScriptedFileDialog dialog;
        CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
        if (file == QLatin1String("swk")) {
            QCOMPARE(saver->saveWorkspaceToFile(m_manager.get(), path), 0);
        } else if (file == QLatin1String("qvd")) {
            dialog.answer(path);
            QCOMPARE(saver->exportToMobileFile(m_manager.get(), QString()), 0);
        } else {
            QCOMPARE(saver->saveShareFile(m_manager.get(), path, QStringLiteral("Group 1"),
                         m_data->GetDataFolderByBranch(keys.first())),
                0);
        }
        closeWorkspace();
        openWorkspace();
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        // A mobile exchange file opens no graph: its run is dragged from the history onto one.
        if (file == QLatin1String("qvd"))
            dropRunOnGraph(m_data->GetLastDataFolder());

        // The files carry series by name; exchange and share files give them new keys.
        QList<int> all;
        for (int i = 0; i < m_data->GetNumDataFolders(); ++i)
            m_data->GetAllFolderAssociatedKeys(m_data->GetDataFolderByIndex(i)->m_Key, all);
        QList<int> reopened;
        for (const QString &name : qAsConst(names).mid(0, keys.size())) {
            int found = -1;
            for (const int key : qAsConst(all)) {
                if (found < 0 && m_data->GetDataBranch(key)->m_Name == name)
                    found = key;
            }
            reopened << found;
        }
        QCOMPARE(unitsAt(place, reopened), units);
        if (!fitHeader.isEmpty())
            QCOMPARE(fitColumn(reopened.value(1)), fitHeader);
        if (file == QLatin1String("swk") && place == QLatin1String("legend")) {
            // The reopened lesson as a person sees it: the pressure on the left scale, its fit on
            // the right, the table below.
            int plotIndex = -1;
            CGraphWindow *graph = graphShowing(*m_manager, reopened.first(), &plotIndex);
            graph->setGeometry(0, 0, 1000, 560);
            if (CTableWindow *table = windowsOf<CTableWindow>(*m_manager).value(0))
                table->setGeometry(0, 560, 1000, 300);
            m_manager->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
            QTest::qWait(100);
            graph->m_leftScaleIndex = graph->GetPlot(plotIndex).m_scaleIndex;
            graphShowing(*m_manager, reopened.at(1), &plotIndex);
            graph->m_rightScaleIndex = graph->GetPlot(plotIndex).m_scaleIndex;
            graph->RepaintGraph(0);
            QTest::qWait(100);
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(m_manager->grab().save(folder + QStringLiteral("/workspace_units_reopened.png")));
        }
    }

    // A prefix picked in the graph properties is what the graph's places show, before saving and
    // after reopening, and the exported values follow it.
    void aChosenPrefixSurvivesReopening()
    {
        const int pressure = recordPressureRun().first();
        int plotIndex = -1;
        CGraphWindow *graph = graphShowing(*m_manager, pressure, &plotIndex);
        QVERIFY(graph);
        {
            CGraphProperties dialog;
            dialog.Init(graph);
            dialog.ui->plotsComboBox->setCurrentIndex(plotIndex);
            dialog.ui->unitComboBox->setCurrentIndex(0);
            dialog.on_buttonBox_accepted();
        }
        const QStringList places { "legend", "scale chooser", "properties list", "CSV header", "cursor read-out" };
        const QStringList pascal { "Pa", "Pa", "Pa", "Pa", "Pa" };
        auto check = [&] {
            QStringList units;
            for (const QString &place : places)
                units << unitAt(place, pressure);
            QCOMPARE(units, pascal);
            CGraphWindow *shown = graphShowing(*m_manager, pressure, &plotIndex);
            QCOMPARE(csvLine(*shown, 1).value(plotIndex + 1), QStringLiteral("101300"));
        };
        check();
        if (QTest::currentTestFailed())
            return;
        const QString path = m_dir.filePath(QStringLiteral("chosen.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), path), 0);
        closeWorkspace();
        openWorkspace();
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        check();
    }
};

QUVARIN_TEST_MAIN(TestWorkspaceUnits)
#include "tst_workspaceunits.moc"
