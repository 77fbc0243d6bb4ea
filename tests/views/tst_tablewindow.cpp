/*
 * Drives real table windows through run starts, live samples, downloads, video playback, drops,
 * editing, fonts, printing and saving, and checks the columns, rows, texts and pixels that come
 * out. init() builds new settings, data manager, windows manager and one open table, m_table, for
 * every test function or data row, and cleanup() takes them down again. The tests fill the data
 * manager with addRun() and addSeries(), then call the table directly or raise a signal on the
 * hub, in some cases from a second thread, and read the result back from models, delegates and
 * columns. Scripted backends answer prompts and font choices, so nothing waits for a user.
 * Printing and fixture tests start outside programs, and some tests save pictures to a review
 * folder.
 */
#include "paintrecorder.h"
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "datarecordspeer.h"
#include "files/workspaceloader.h"
#include "graph/graphwindow.h"
#include "scriptedprompt.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "views/fontprompt.h"
#include "views/printtabledialog.h"
#include "views/tablecolumn.h"
#include "views/tabledelegate.h"
#include "views/tablemodel.h"
#include "views/tablewindow.h"

#include "ui_dialog_printtable.h"
#include "ui_tablewindow.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolBar>

#include <memory>
#include <thread>

namespace
{
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Hands back the raw standard output of the script for this kind of fixture. A script that cannot
// start, runs past 60 seconds or ends with a nonzero exit code gives an empty array, so a caller
// has to check isEmpty() before it parses the bytes.
QByteArray fixture(const QString &kind)
{
    QProcess python;
    python.start(quvarin::test::python(), { quvarin::test::supportFile(QStringLiteral("table_block.py")), kind });
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QByteArray();
    return python.readAllStandardOutput();
}

// The exit code is not looked at here, in contrast to fixture(): a tool that fails still returns
// what it printed. A null string means it did not start or did not finish within 60 seconds.
// Callers therefore check the text itself, or that the expected file exists.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Answers the font chooser for the user.
class ScriptedFontPrompt : public CFontPrompt
{
public:
    bool choose(QWidget *, const QFont &initial, QFont *chosen) override
    {
        // The offered font is noted before the answer is decided, so a refused choice records it
        // too. On refusal *chosen stays untouched and false is returned, as when a user cancels.
        m_initial = initial;
        if (!m_accept)
            return false;
        *chosen = m_font;
        return true;
    }
    // The one prompt object serves all tests of the class and init() does not reset it, so a test
    // that sets this to false has to set it back to true.
    bool m_accept = true;
    QFont m_font;
    QFont m_initial;
};
} // namespace

// The table window in a workspace of its own, against the real data model, setup and hub.
class TestTableWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Where the first family is not installed, Qt takes DejaVu Sans for it. Text sizes then
        // come from the same family that the tests name when they set fonts themselves.
        QFont::insertSubstitution(QStringLiteral("Helvetica [Cronyx]"), QStringLiteral("DejaVu Sans"));
        // Saving an image does not create missing folders, so the folder has to exist before the
        // first test writes a picture.
        QDir().mkpath(reviewFolder());
        // The pause is a static of the class, so setting it once holds for all tables made later.
        // liveDataFromAWorkerThreadScrollsAndPausesOnPress() waits for auto scroll to come back
        // after this time.
        CTableWindow::s_ScrollPauseMs = 300;
    }
    // Settings and data manager come before the windows manager, and the table comes last because
    // newTable() needs an initialised manager. QtTest calls this before each data row as well, so
    // rows share no runs, columns or current table.
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1000, 800);
        m_hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        m_prompt = std::make_unique<ScriptedPrompt>(QMessageBox::Yes);
        CPrompt::setBackend(m_prompt.get());
        CFontPrompt::setBackend(&m_fonts);
        // The setup belongs to the manager's setup window when there is one; otherwise the test
        // makes its own. m_setup is a borrowed pointer in both cases, and m_ownSetup stays empty
        // in the first.
        m_setup = m_manager->m_pSetupWindow ? m_manager->m_pSetupWindow->getSetupInfo() : nullptr;
        if (!m_setup) {
            m_ownSetup = std::make_unique<CSetupInfo>();
            m_setup = m_ownSetup.get();
        }
        // 300 differs from the 100 rows of a table that was never started, so a row count shows
        // whether StartRunning() took the size from the setup. The calibration flag has to be off,
        // since a table does not start while it is set.
        m_setup->m_NumberOfSamples = 300;
        m_setup->m_bCalibrationRun = false;
        m_table = newTable();
    }
    // Runs after a failed test too, where QCOMPARE or QVERIFY left the function early. So whatever
    // a test normally undoes in its last lines has to be undone here as well.
    void cleanup()
    {
        CFontPrompt::setBackend(nullptr);
        CPrompt::setBackend(nullptr);
        // The list can hold the address of a sensor on a test's stack that is gone by now. It is
        // emptied while m_setup is still valid, because the setup may belong to the manager
        // deleted next.
        if (m_setup)
            m_setup->m_SelectedSensors.clear();
        // The windows go first, so that data, setup and settings are still there while they are
        // being destroyed. The prompt backends were unset above, so nothing asks through them
        // during this.
        m_manager.reset();
        m_ownSetup.reset();
        m_data.reset();
        m_settings.reset();
    }

    void runStartSizesTheGridAndTakesTheSetupColours()
    {
        CSensorProperties sensor;
        // Sensor 5 on port 0 with one measurement matches the three series added below as sensor
        // 5, measurement 0. That match is how the colour set here reaches all three columns.
        sensor.m_SensorIndex = 5;
        sensor.m_Port = 0;
        auto *measurement = new CMeasurementSetup;
        measurement->m_Color = QColor(200, 10, 10);
        sensor.replaceMeasurements({ measurement });
        // The list stores the address of a local object, so it has to be emptied before the
        // function returns. The last line does so, and cleanup() covers an early exit.
        m_setup->m_SelectedSensors.append(&sensor);
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        for (int i = 0; i < 3; ++i)
            addSeries(runFolder, 5, 0, 0.1, 7);
        CTableWindow *other = newTable();
        // Opening a second table can change which one is current, so the pointer is set by hand.
        // The outcome then does not hang on window activation.
        m_manager->m_pCurrentTable = m_table;

        m_table->StartRunning();
        QVERIFY(m_table->isRunning());
        // The grid is wider than its content: 50 columns although three series exist. The 300 rows
        // come from the setup's number of samples, as the series are still empty.
        QCOMPARE(m_table->bodyModel()->columnCount(), 50);
        QCOMPARE(m_table->bodyModel()->rowCount(), 300);
        QCOMPARE(m_table->headerModel()->columnCount(), 50);
        QCOMPARE(m_table->columns().size(), 3);
        for (CTableColumn *column : m_table->columns())
            QCOMPARE(column->m_Color, QColor(200, 10, 10));
        QVERIFY(!m_table->toolBar()->isEnabled());
        // columnAt() counts the sample number column as 0 and the time column as 1, while
        // columns() holds data columns alone. So columnAt(2) is the same column as
        // columns().at(0).
        QCOMPARE(m_table->columnAt(1)->m_Name, QStringLiteral("Time(s)"));

        // Starting one table must leave the others as they were: no columns and the initial 100
        // rows.
        QVERIFY(!other->isRunning());
        QCOMPARE(other->columns().size(), 0);
        QCOMPARE(other->bodyModel()->rowCount(), 100);

        m_table->EndRunning();
        QVERIFY(!m_table->isRunning());
        QVERIFY(m_table->toolBar()->isEnabled());
        m_setup->m_SelectedSensors.clear();
    }

    // Work Space > Table in the lab layout: the table opens at the right of the graph's column,
    // as tall as the column, and the graph ends where it begins, keeping every tool button in
    // view; a click on the graph leaves the tables in view.
    void aTableOpensBesideTheGraphAndStaysInView_data()
    {
        QTest::addColumn<QSize>("workspace");
        // ownWidth says whether the table must be exactly 450 wide. In the smaller workspace it is
        // enough that it is no narrower than its minimum size hint.
        QTest::addColumn<bool>("ownWidth");
        QTest::newRow("laptop") << QSize(1280, 700) << false;
        QTest::newRow("wide screen") << QSize(1800, 900) << true;
    }
    void aTableOpensBesideTheGraphAndStaysInView()
    {
        QFETCH(QSize, workspace);
        QFETCH(bool, ownWidth);
        // The first table of the workspace.
        m_table->close();
        // Closing a table only schedules its deletion. Sending the deferred delete events here
        // destroys it at once, so the table opened below really is the first one; the pointer is
        // then cleared because it would dangle.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_table = nullptr;
        m_manager->resize(workspace);
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        m_manager->InitWindowsArrangement();
        CGraphWindow *graph = m_manager->m_pCurrentGraph;
        QVERIFY(graph);
        // The arranged graph starts at x 380 and takes the rest of the width and the full height.
        // In the 1280 by 700 workspace that is 900 by 700.
        QCOMPARE(graph->geometry(), QRect(380, 0, workspace.width() - 380, workspace.height()));

        m_manager->onOpenTableWindow();
        CTableWindow *table = m_manager->m_pTableWindow;
        QVERIFY(table);
        const QSize view = m_manager->viewport()->size();
        // A rectangle's right() is x + width - 1, so width() - 2 leaves one pixel free at the
        // edge, and the bottom is treated the same way.
        QCOMPARE(table->geometry().topRight(), QPoint(view.width() - 2, 0));
        QCOMPARE(table->geometry().bottom(), view.height() - 2);
        // The graph must end on the pixel before the table. With a view 1800 wide, the table's
        // right edge is 1798 and its width 450, so it starts at 1349; the graph is then 969 wide
        // and ends at 380 + 969 - 1 = 1348.
        QCOMPARE(graph->geometry(), QRect(380, 0, table->x() - 380, workspace.height()));
        if (ownWidth)
            QCOMPARE(table->width(), 450);
        QVERIFY(table->width() >= table->minimumSizeHint().width());
        // The toolbar has to be laid out for the graph's new width first. A tool button that does
        // not fit is hidden by the toolbar, which is what the visibility check below would catch.
        QCoreApplication::processEvents();
        QToolBar *tools = graph->findChild<QToolBar *>();
        QVERIFY(tools);
        for (QAction *action : tools->actions())
            QVERIFY2(tools->widgetForAction(action)->isVisible(), qPrintable(action->text()));

        // A second table stands over the first, reaching up to the graph, 20 px in from the right
        // and the bottom; the graph is left as it is.
        const QRect graphBeside = graph->geometry();
        m_manager->onOpenTableWindow();
        CTableWindow *second = m_manager->m_pTableWindow;
        QVERIFY(second != table);
        QCOMPARE(graph->geometry(), graphBeside);
        // Both corners given to QRect are inclusive. The first table ends at width() - 2, so 20 px
        // further in is width() - 22, and the left edge is the pixel after the graph's last one.
        QCOMPARE(second->geometry(),
            QRect(QPoint(graph->geometry().right() + 1, 0), QPoint(view.width() - 22, view.height() - 22)));

        // The click goes to the widget inside the graph's window if it has one, because that
        // widget is what receives a user's mouse event.
        QTest::mouseClick(graph->widget() ? graph->widget() : graph, Qt::LeftButton, Qt::NoModifier,
            QPoint(graph->width() / 2, graph->height() / 2));
        QTRY_COMPARE(m_manager->activeSubWindow(), static_cast<QMdiSubWindow *>(graph));
        // The visible region covers the whole window only if no other window lies over it, so this
        // shows that the activated graph did not cover the table.
        QCOMPARE(second->visibleRegion().boundingRect(), second->rect());
        if (QByteArray(QTest::currentDataTag()) == "laptop") {
            QCoreApplication::processEvents();
            QVERIFY(m_manager->grab().save(reviewFolder() + QStringLiteral("/table_beside_graph.png")));
        }
    }

    // Work Space > Table on recorded data: the last run with its derived series, in the colours
    // the graph shows, under a header and a time column.
    void aTableOpenedAfterARunShowsIt()
    {
        // The earlier run has a series of its own, so a table that gathered all runs instead of
        // the last would show an extra key below.
        addSeries(addRun(QStringLiteral("Run 1")), 6, 0, 0.1, 7, 20);
        CDataFolder *last = addRun(QStringLiteral("Run 2"));
        const int a = addSeries(last, 5, 0, 0.1, 7, 250);
        const int b = addSeries(last, 6, 0, 0.1, 7, 40);
        // The fit is created with series b as its parent and is entered in b's child list, not in
        // the run's own list. The table has to go down through a series' children to find it, and
        // places it right after b in the key order.
        const int fit = m_data->CreateDataBranch(CDataManager::AnalysisSensor, 0.1, 0, 0, b);
        m_data->GetDataBranch(b)->m_ChildKeys.Add(fit);
        m_data->GetDataBranch(fit)->AddSample(0, 1);
        m_data->GetDataBranch(fit)->m_Name = QStringLiteral("Linear fit");
        m_data->GetDataBranch(a)->m_Color = QColor(10, 120, 30);
        // Remembered before the table opens, so the later checks show both that the column took
        // this colour and that opening the table did not recolour the series.
        const QColor bColour = m_data->GetDataBranch(b)->m_Color;

        m_manager->onOpenTableWindow();
        CTableWindow *table = m_manager->m_pTableWindow;
        QVERIFY(table != m_table);
        QCOMPARE(m_manager->m_pCurrentTable.data(), table);
        QList<int> keys;
        for (const CTableColumn *column : table->columns())
            keys << column->m_Key;
        QCOMPARE(keys, (QList<int> { a, b, fit }));
        QCOMPARE(table->columns().at(0)->m_Color, QColor(10, 120, 30));
        QCOMPARE(table->columns().at(1)->m_Color, bColour);
        QCOMPARE(m_data->GetDataBranch(b)->m_Color, bColour);
        QCOMPARE(table->columns().at(0)->m_RunName, QStringLiteral("Run 2"));
        // The longest series decides the row count: 250 samples against 40 and 1.
        QCOMPARE(table->bodyModel()->rowCount(), 250);
        QCOMPARE(table->columnAt(1)->m_Name, QStringLiteral("Time(s)"));
        QVERIFY(!table->isRunning());

        m_manager->show();
        table->resize(640, 420);
        QTRY_VERIFY_WITH_TIMEOUT(table->isVisible(), 20000);
        QCoreApplication::processEvents();
        const QImage picture = table->grab().toImage();
        QVERIFY(picture.save(reviewFolder() + QStringLiteral("/table_opened_after_run.png")));
        QTableView *header = table->headerView();
        const QImage headerImage = header->grab().toImage();
        const QRect time = header->visualRect(table->headerModel()->index(0, 1));
        // The point lies 3 px inside the cell's lower left corner, away from its border and from
        // the caption, so it shows the plain band colour.
        QCOMPARE(QColor(headerImage.pixel(time.left() + 3, time.bottom() - 3)), QColor(168, 168, 168));
        // addSeries() stores i + 1 as the value of sample i, so row 1 reads 2.
        QCOMPARE(table->bodyDelegate()->getDataText(1, 0), CTableDelegate::valueText(2));
    }

    // The models report the texts the delegates paint, cell for cell, so a screen reader reads
    // what the user sees: index, time and values from the first row, the captions above.
    void modelsReadAsPainted()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, 5, 0, 0.5, 7, 4);
        m_manager->onOpenTableWindow();
        CTableWindow *table = m_manager->m_pTableWindow;
        QCOMPARE(table->columns().size(), 1);
        // Paints one cell into a recorder that keeps the drawn strings instead of pixels, and
        // joins them with blanks. The painter is ended before the recorded texts are read.
        const auto painted = [](const QStyledItemDelegate *delegate, const QModelIndex &index) {
            quvarin::test::PaintRecorder recorder(QSize(400, 200));
            QPainter painter(&recorder);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 300, 120);
            delegate->paint(&painter, option, index);
            painter.end();
            QStringList texts;
            for (const quvarin::test::PaintRecorder::Text &text : recorder.texts)
                texts << text.text;
            return texts.join(QLatin1Char(' '));
        };
        CTableModel *body = table->bodyModel();
        // The series has four samples and the table one data column, so rows 4 and 5 and column 3
        // lie outside the data. Empty cells must agree between model and delegate as well.
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column) {
                const QModelIndex index = body->index(row, column);
                const QString shown = painted(table->bodyDelegate(), index);
                QCOMPARE(body->data(index).toString(), shown);
                QCOMPARE(body->data(index, Qt::AccessibleTextRole).toString(), shown);
            }
        // Row numbers shown to the user count from 1, while the model's rows count from 0.
        QCOMPARE(body->data(body->index(0, 0)).toString(), QStringLiteral("1"));
        QCOMPARE(body->data(body->index(1, 1)).toString(), table->bodyDelegate()->getTimeColumnTextByRow(1));
        QCOMPARE(body->data(body->index(1, 2)).toString(), table->bodyDelegate()->getDataText(1, 0));
        QVERIFY(!body->data(body->index(1, 2)).toString().isEmpty());
        CTableModel *header = table->headerModel();
        QCOMPARE(header->data(header->index(0, 0)).toString(), QString());
        QCOMPARE(header->data(header->index(0, 1)).toString(), QStringLiteral("Time(s)"));
        const QString caption = header->data(header->index(0, 2)).toString();
        QVERIFY2(caption.startsWith(QStringLiteral("Run 1 ")) && caption.contains(m_data->GetDataBranch(key)->m_Name),
                 qPrintable(caption));
    }

    // A derivative's name holds blanks, brackets and a slash: its header shows it whole, with
    // its unit, in the column as added.
    void derivedSeriesHeaderShowsTheWholeName()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, 5, 0, 0.5, 7, 4);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_SensorIndex = 20480; // a series an analysis function made
        series->m_Name = QStringLiteral("d(Pressure) / dt");
        series->m_Unit = QStringLiteral("kPa/s");
        QVERIFY(m_table->addColumnByKey(key, nullptr));
        m_table->show();
        m_table->resize(640, 480);
        QCoreApplication::processEvents();
        const QModelIndex index = m_table->headerModel()->index(0, 2);
        QCOMPARE(
            m_table->headerModel()->data(index).toString(), QStringLiteral("Run 1 d(Pressure) / dt(kPa/s)"));
        quvarin::test::PaintRecorder recorder(QSize(1000, 300));
        QPainter painter(&recorder);
        QStyleOptionViewItem option;
        // The cell is moved to the origin but keeps the size the view gives this column; that is
        // why the table was shown and laid out first. A name shortened to fit would show up in the
        // recorded texts.
        option.rect = QRect(QPoint(0, 0), m_table->headerView()->visualRect(index).size());
        m_table->headerDelegate()->paint(&painter, option, index);
        painter.end();
        QStringList texts;
        for (const quvarin::test::PaintRecorder::Text &text : recorder.texts)
            texts << text.text;
        // The model joins run name and series name with a blank, but the delegate draws them as
        // separate texts. So the painted name with its unit is looked for on its own.
        QVERIFY2(texts.contains(QStringLiteral("d(Pressure) / dt(kPa/s)")),
            qPrintable(texts.join(QLatin1Char('|'))));
    }

    // The table opened last fills at the next run start, though nothing activated it.
    void aTableOpenAtRunStartFillsWithoutAClick()
    {
        m_manager->onOpenTableWindow();
        CTableWindow *table = m_manager->m_pTableWindow;
        QCOMPARE(table->columns().size(), 0);
        // This is the premise of the test: the window's state has no active flag, so the table
        // cannot have become current through activation.
        QCOMPARE(table->windowState(), Qt::WindowNoState);
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, 5, 0, 1, 7);
        // The signal is raised in another thread, and join() only says that raising it is over.
        // The table may handle it later in this thread's event loop, so the start is waited for
        // instead of being checked at once.
        std::thread logger([this] { m_hub->SignalLoggerStartedRun(); });
        logger.join();
        QTRY_VERIFY_WITH_TIMEOUT(table->isRunning(), 20000);
        QCOMPARE(table->columns().size(), 1);
        QCOMPARE(table->columns().first()->m_Key, key);
        QVERIFY(!m_table->isRunning());
        QCOMPARE(m_table->columns().size(), 0);
        m_data->GetDataBranch(key)->AddSample(0, 4.5);
        // Raised in the table's own thread, the signal is handled before the call returns, so the
        // new value can be read on the next line without waiting.
        m_hub->SignalLoggerNewDataArrived();
        QCOMPARE(table->bodyDelegate()->getDataText(0, 0), CTableDelegate::valueText(4.5));
        m_hub->SignalLoggerExperimentEnd();
        QVERIFY(!table->isRunning());
    }

    void timeCaptionFollowsTheLastSeries_data()
    {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("caption");
        QTest::newRow("manual sampling") << 5 << 0 << QStringLiteral("Samples");
        // Either condition is enough for the caption "Samples": a rate of 0, or the video tracking
        // sensor even with a nonzero rate. The enumerator is cast because the column was declared
        // as int and QtTest checks each value's type.
        QTest::newRow("video tracking") << int(CDataManager::VideoTrackingSensor) << 7 << QStringLiteral("Samples");
        QTest::newRow("timed") << 5 << 7 << QStringLiteral("Time(s)");
    }
    void timeCaptionFollowsTheLastSeries()
    {
        QFETCH(int, sensor);
        QFETCH(int, rate);
        addSeries(addRun(QStringLiteral("Run 1")), sensor, 0, 1, rate);
        m_manager->m_pCurrentTable = m_table;
        m_table->StartRunning();
        QTEST(m_table->columnAt(1)->m_Name, "caption");
    }

    void nothingStartsInCalibrationOrWeatherMode()
    {
        addSeries(addRun(QStringLiteral("Run 1")), 5, 0, 1, 7);
        m_manager->m_pCurrentTable = m_table;
        // The two conditions are tried one at a time. The flag is taken back before the mode is
        // set, so the second refusal can only be due to the mode.
        m_setup->m_bCalibrationRun = true;
        m_table->StartRunning();
        QVERIFY(!m_table->isRunning());
        m_setup->m_bCalibrationRun = false;
        m_settings->m_applicationMode = 3;
        m_table->StartRunning();
        QVERIFY(!m_table->isRunning());
    }

    void liveDataFromAWorkerThreadScrollsAndPausesOnPress()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, 5, 0, 1, 7);
        m_manager->m_pCurrentTable = m_table;
        m_manager->show();
        m_table->show();
        m_table->resize(450, 500);
        // The number of visible rows is known once the view has been laid out, and the scroll
        // positions below are worked out from it.
        QTRY_VERIFY_WITH_TIMEOUT(m_table->getCurrentVisibleRowsCount() > 0, 20000);
        // Set before the start, since StartRunning() sizes the grid from it. 1000 rows for 500
        // samples shows that the scroll range below follows the samples and not the grid.
        m_setup->m_NumberOfSamples = 1000;
        std::thread logger([this] { m_hub->SignalLoggerStartedRun(); });
        logger.join();
        QTRY_VERIFY_WITH_TIMEOUT(m_table->isRunning(), 20000);

        CDataBranch *series = m_data->GetDataBranch(key);
        // All samples are added before the one signal is raised, and the thread is joined before
        // this one touches the series. So the two threads do not use the series at the same time.
        std::thread writer([this, series] {
            for (int i = 0; i < 500; ++i)
                series->AddSample(i, i * 0.5);
            m_hub->SignalLoggerNewDataArrived();
        });
        writer.join();
        QScrollBar *bar = m_table->bodyView()->verticalScrollBar();
        QTRY_COMPARE_WITH_TIMEOUT(bar->maximum(), 500, 20000);
        const int visible = m_table->getCurrentVisibleRowsCount();
        QVERIFY(visible > 0);
        // Auto scroll puts the newest sample on the last visible row. With 20 rows visible the bar
        // stands at 480 after 500 samples.
        QCOMPARE(bar->value(), 500 - visible);

        m_table->onVerticalSliderPressed();
        QVERIFY(!m_table->isAutoScroll());
        // With auto scroll off, another sample must leave the bar where the user put it. The table
        // turns auto scroll on again by itself after the pause set in initTestCase().
        bar->setValue(0);
        series->AddSample(500, 1);
        m_table->UpdateNewData();
        QCOMPARE(bar->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_table->isAutoScroll(), 20000);
        // The end of the pause does not move the bar; the next update does. There are 501 samples
        // by then, so with 20 visible rows the bar goes to 481.
        m_table->UpdateNewData();
        QCOMPARE(bar->value(), 501 - visible);

        std::thread end([this] { m_hub->SignalLoggerExperimentEnd(); });
        end.join();
        QTRY_VERIFY_WITH_TIMEOUT(!m_table->isRunning(), 20000);
    }

    void downloadRefillsOnlyTheCurrentTable()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int a = addSeries(runFolder, 5, 0, 1, 7, 250);
        addSeries(runFolder, 6, 0, 1, 7, 40);
        CTableWindow *other = newTable();
        m_manager->m_pCurrentTable = m_table;
        // As at a run start, the signal comes from a second thread and is handled later, so the
        // columns are waited for. Once they are there, the 250 rows follow from the longer of the
        // two series.
        std::thread logger([this] { m_hub->SignalLoggerDownloadFinshed(false); });
        logger.join();
        QTRY_COMPARE_WITH_TIMEOUT(m_table->columns().size(), 2, 20000);
        QCOMPARE(m_table->bodyModel()->rowCount(), 250);
        QCOMPARE(m_table->columns().first()->m_Key, a);
        QCOMPARE(m_table->columns().first()->m_Color, m_data->GetDataBranch(a)->m_Color);
        // The second table is open but not current, so the download must not fill it.
        QCOMPARE(other->columns().size(), 0);
    }

    void errorBarSeriesMakeTwoColumns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("percentage") << 0 << QStringLiteral("Above") << QStringLiteral("Below");
        QTest::newRow("deviation") << 1 << QStringLiteral("Average") << QStringLiteral("STDEV");
    }
    void errorBarSeriesMakeTwoColumns()
    {
        QFETCH(int, kind);
        const int key = addSeries(addRun(QStringLiteral("Run 1")), 5, 0, 1, 7, 3);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_Name = QStringLiteral("Force");
        series->m_ErrorBarText = QStringLiteral("10%");
        series->m_ErrorBarKind = kind;
        series->addErrorBarValues(1, 2);
        QVERIFY(m_table->addColumnByKey(key, nullptr));
        QCOMPARE(m_table->columns().size(), 2);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QCOMPARE(m_table->columns().at(0)->m_Name, first + QStringLiteral(" Force 10%"));
        QCOMPARE(m_table->columns().at(1)->m_Name, second + QStringLiteral(" Force 10%"));
        // A column's kind tells both the series' kind and the half of the pair: series kind 0
        // gives columns 0 and 1, series kind 1 gives 2 and 3. For kind 1 the "Average" column is
        // therefore 2 and "STDEV" is 3.
        QCOMPARE(m_table->columns().at(0)->m_ErrorBarKind, kind == 0 ? 0 : 2);
        QCOMPARE(m_table->columns().at(1)->m_ErrorBarKind, kind == 0 ? 1 : 3);
        // No series has this key, so the table refuses it and says so with false.
        QVERIFY(!m_table->addColumnByKey(key + 1000, nullptr));
    }

    void videoAnalysisAndPlayback()
    {
        CDataFolder *video = addRun(QStringLiteral("Video"));
        // An ordinary series in the same run shows that video analysis picks the tracked series
        // alone: one column is expected, not two.
        addSeries(video, 5, 0, 1, 7, 10);
        const int tracked = addSeries(video, CDataManager::VideoTrackingSensor, 0, 1, 7, 10);
        m_manager->m_pCurrentTable = m_table;
        m_hub->SignalVideoAnalysisStart(video->m_Key);
        QVERIFY(m_table->isRunning());
        QCOMPARE(m_table->columns().size(), 1);
        QCOMPARE(m_table->columns().first()->m_Key, tracked);
        QCOMPARE(m_table->columnAt(1)->m_Name, QStringLiteral("Samples"));
        m_hub->SignalVideoAnalysisStop();
        QVERIFY(!m_table->isRunning());

        // The current table shows another run: refilled, but not following this playback.
        CDataFolder *other = addRun(QStringLiteral("Other"));
        addSeries(other, 5, 0, 1, 7, 10);
        // A current table that shows another run is refilled at this start but does not follow the
        // playback.
        m_hub->SignalVideoPlaybackStart(other->m_Key);
        QVERIFY(!m_table->isVideoSync());
        QCOMPARE(m_table->columns().size(), 1);
        QCOMPARE(m_data->GetDataFolderByBranch(m_table->columns().first()->m_Key), other);
        m_hub->SignalVideoPlaybackStop();
        // The table now holds this run's series from the first start, so the same signal turns
        // following on this time.
        m_hub->SignalVideoPlaybackStart(other->m_Key);
        QVERIFY(m_table->isVideoSync());

        // A non-current table showing the run follows the playback and hides rows past the sample.
        CTableWindow *follower = newTable();
        // Opening the follower may have made it current. Setting the pointer back makes it the
        // non-current table this part is about.
        m_manager->m_pCurrentTable = m_table;
        m_manager->show();
        follower->show();
        follower->resize(450, 500);
        // More than five visible rows are needed so that sample 4 is in view without scrolling;
        // the scroll bar is expected to stay at 0 below.
        QTRY_VERIFY_WITH_TIMEOUT(follower->getCurrentVisibleRowsCount() > 5, 20000);
        follower->insertAllFolderBranches(video->m_Key);
        // Remembered before the playback starts, because a table that already shows the run must
        // keep its columns and not be refilled.
        const int shown = follower->columns().size();
        m_hub->SignalVideoPlaybackStart(video->m_Key);
        QVERIFY(follower->isVideoSync());
        QCOMPARE(follower->columns().size(), shown);
        m_hub->SignalVideoPlaybackSample(4);
        QCOMPARE(follower->bodyDelegate()->m_PlaybackRowLimit, 4);
        QCOMPARE(follower->bodyView()->verticalScrollBar()->value(), 0);
        m_hub->SignalVideoPlaybackStop();
        // -1 means that no rows are held back; during playback the limit is the current sample.
        QCOMPARE(follower->bodyDelegate()->m_PlaybackRowLimit, -1);
        QVERIFY(!follower->isVideoSync());
    }

    void columnsSyncSwitchAndDelete()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int a = addSeries(runFolder, 5, 0, 1, 7, 3);
        const int b = addSeries(runFolder, 6, 0, 1, 7, 3);
        m_table->insertAllFolderBranches(runFolder->m_Key);
        // The column keeps its own copy of the colour, so changing the series has no effect on the
        // table until syncColumnsColor() copies it over.
        m_data->GetDataBranch(a)->m_Color = QColor(1, 2, 3);
        m_table->syncColumnsColor();
        QCOMPARE(m_table->columns().at(0)->m_Color, QColor(1, 2, 3));

        // Positions count all table columns, so 2 and 3 are the first and second data column.
        m_table->onSwitchTableColumns(2, 3);
        QCOMPARE(m_table->columns().at(0)->m_Key, b);
        // Position 1 is the time column and 9 lies past the last column. Both calls must change
        // nothing, so b is still first afterwards.
        m_table->onSwitchTableColumns(1, 3);
        m_table->onSwitchTableColumns(2, 9);
        QCOMPARE(m_table->columns().at(0)->m_Key, b);

        // Cleared first, so the flag found set below can only come from the table's answer to the
        // deleted key. The series itself stays in the data manager; the signal alone makes the
        // table drop its column.
        m_manager->setHasDataToSave(false);
        emit m_hub->dataKeyIsDeleted(a);
        QCOMPARE(m_table->columns().size(), 1);
        QVERIFY(m_manager->hasDataToSave());
    }

    void editingThroughTheBodyView()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, 5, 0, 1, 7, 4);
        m_table->addColumnByKey(key, nullptr);
        m_manager->show();
        m_table->show();
        m_manager->setHasDataToSave(false);
        QTableView *body = m_table->bodyView();
        // Row 2 of the first data column holds 3, and the view opens its editor as a child line
        // edit, which is how it is found.
        body->edit(m_table->bodyModel()->index(2, 2));
        auto *editor = body->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("3"));
        editor->setText(QStringLiteral("7.5"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate commits after the Return key event has been dealt with, so the new
        // value is waited for. It must arrive in the series and not just in the table.
        QTRY_COMPARE_WITH_TIMEOUT(m_data->GetDataBranch(key)->m_Y.GetAt(2), 7.5, 20000);
        QVERIFY(m_manager->hasDataToSave());

        QTest::mouseClick(m_table->form()->btn_toggleToolBar, Qt::LeftButton);
        QVERIFY(!m_table->toolBar()->isVisible());
        QTest::mouseClick(m_table->form()->btn_toggleToolBar, Qt::LeftButton);
        QVERIFY(m_table->toolBar()->isVisible());
    }

    void closingTheCurrentTableHandsOver()
    {
        CTableWindow *other = newTable();
        m_manager->m_pCurrentTable = m_table;
        m_table->onTableWindowStateChanged(Qt::WindowNoState, Qt::WindowActive | Qt::WindowMaximized);
        m_manager->m_pCurrentTable = other;
        // With another table current, a change to active and maximized together does not take
        // over, whereas the plain active state two lines below does.
        m_table->onTableWindowStateChanged(Qt::WindowNoState, Qt::WindowActive | Qt::WindowMaximized);
        QCOMPARE(m_manager->m_pCurrentTable.data(), other);
        m_table->onTableWindowStateChanged(Qt::WindowNoState, Qt::WindowActive);
        QCOMPARE(m_manager->m_pCurrentTable.data(), m_table);
        // A guarded pointer turns null when the window is destroyed. The current table must pass
        // to the other one during close() already, before the deletion is carried out.
        QPointer<CTableWindow> closing = m_table;
        m_table->close();
        QCOMPARE(m_manager->m_pCurrentTable.data(), other);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closing);
        // Later code uses m_table, so it has to point at the window that is still alive.
        m_table = other;
    }

    void blockRoundTrip()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, 5, 0, 1, 7, 12);
        m_table->addColumnByKey(key, nullptr);
        CTableColumn *column = m_table->columns().first();
        column->m_Color = QColor(9, 8, 7);
        column->m_ErrorBarKind = 1;
        column->setColumnFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold, true));
        column->setColumnWidth(333);
        m_table->columnAt(0)->setColumnFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        QByteArray bytes;
        {
            // The inner block ends the stream before the bytes are used.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QCOMPARE(m_table->saveToFile(&out), 0);
        }
        CTableWindow *loaded = newTable();
        QDataStream in(bytes.mid(2)); // past the begin tag the workspace reader takes
        QCOMPARE(loaded->loadFromFile(&in), 0);
        QCOMPARE(loaded->columns().size(), 1);
        const CTableColumn *back = loaded->columns().first();
        QCOMPARE(back->m_Key, key);
        QCOMPARE(back->m_Name, column->m_Name);
        QCOMPARE(back->m_RunName, QStringLiteral("Run 1"));
        QCOMPARE(back->m_Color, QColor(9, 8, 7));
        QCOMPARE(back->m_ErrorBarKind, 1);
        QCOMPARE(back->getColumnFont().pointSize(), 14);
        QVERIFY(back->getColumnFont().bold());
        QVERIFY(back->getColumnFont().italic());
        // The width is not kept: the column comes back as wide as its header needs in its font.
        const int needed = loaded->calcColumnCellSizeByFontAndTextLength(QFontMetrics(back->getColumnFont()), 2).width()
                           + CTableWindow::ScreenWidthMargin;
        // The 333 set above is gone after loading. The expected width is the larger of the base
        // width and what the header needs in its 14 point bold italic font, plus the margin.
        QCOMPARE(back->getColumnWidth(), std::max(CTableColumn::COLUMN_CELL_BASE_WIDTH, needed));
        QCOMPARE(loaded->headerView()->columnWidth(2), back->getColumnWidth());
        QVERIFY(!loaded->columnAt(1)->m_Icon.isNull());
        const QFontMetrics metrics(loaded->columnAt(0)->getColumnFont());
        // The sample number column is as wide as its largest number: twelve samples make it "12",
        // measured in the 20 point font saved for column 0, plus 30.
        QCOMPARE(loaded->columnAt(0)->getColumnWidth(), metrics.horizontalAdvance(QStringLiteral("12")) + 30);
        QCOMPARE(loaded->bodyModel()->rowCount(), 12);

        // The cut counts from the start of the whole block, begin tag included. So 2 leaves an
        // empty stream, the half breaks off in the middle, and size() - 1 lacks the last byte.
        // Each must be reported as truncated.
        for (int cut : { 2, bytes.size() / 2, bytes.size() - 1 }) {
            CTableWindow *cutTable = newTable();
            QDataStream part(bytes.mid(2, cut - 2));
            QCOMPARE(cutTable->loadFromFile(&part), CSorvantaWindow::LoadTruncated);
        }
    }

    void blockFromPythonBytesAndTheColumnLimit()
    {
        // The bytes come from a script and not from saveToFile(), so a mistake made alike in
        // saving and loading would not go unnoticed here.
        const QByteArray bytes = fixture(QStringLiteral("block"));
        QVERIFY(!bytes.isEmpty());
        QDataStream in(bytes.mid(2));
        QCOMPARE(m_table->loadFromFile(&in), 0);
        QCOMPARE(m_table->columns().size(), 2);
        QCOMPARE(m_table->columns().at(0)->m_Name, QStringLiteral("Light"));
        QCOMPARE(m_table->columns().at(0)->m_Color, QColor(200, 0, 0));
        QCOMPARE(m_table->columns().at(1)->m_ErrorBarKind, 0);
        QCOMPARE(m_table->columns().at(1)->getColumnFont().style(), QFont::StyleItalic);
        QCOMPARE(m_table->columnAt(1)->getColumnFont().pointSize(), 11);

        QByteArray endless;
        QDataStream out(&endless, QIODevice::WriteOnly);
        // The loop runs to the limit inclusive and so writes one column more than allowed. The
        // block is otherwise complete, with its end tag, and has no begin tag since the reader
        // starts after that. The reader keeps the allowed columns and reports truncation.
        for (int i = 0; i <= CTableWindow::MaxDataColumns; ++i)
            out << qint16(CTableWindow::TagDataColumn) << qint16(CTableColumn::TagEnd);
        out << qint16(CTableWindow::TagBlockEnd);
        CTableWindow *flooded = newTable();
        QDataStream flood(endless);
        QCOMPARE(flooded->loadFromFile(&flood), CSorvantaWindow::LoadTruncated);
        QCOMPARE(flooded->columns().size(), CTableWindow::MaxDataColumns);
    }

    void printDialogLimits()
    {
        Dialog_printTable *dialog = m_table->printDialog();
        Ui::Dialog_printTable *ui = dialog->form();
        // An empty table has no lines to print, so the dialog opens with both buttons disabled.
        m_table->on_btn_print_clicked();
        QVERIFY(!ui->btn_print->isEnabled());
        QVERIFY(!ui->btn_preview->isEnabled());
        dialog->close();

        addSeries(addRun(QStringLiteral("Run 1")), 5, 0, 1, 7, 120);
        m_table->insertAllFolderBranches(m_data->GetLastDataFolder()->m_Key);
        m_table->on_btn_print_clicked();
        QVERIFY(ui->RB_printLines->isChecked());
        QCOMPARE(ui->LE_fromLine->text(), QStringLiteral("1"));
        QCOMPARE(ui->LE_toLine->text(), QStringLiteral("120"));
        QVERIFY(ui->btn_print->isEnabled());
        ui->LE_toLine->setText(QStringLiteral("20"));
        // setText() does not raise editingFinished, so the test raises it to have the dialog take
        // in the new number.
        emit ui->LE_toLine->editingFinished();
        ui->LE_fromLine->setText(QStringLiteral("50"));
        emit ui->LE_fromLine->editingFinished();
        // The first line was raised to 50 while the last stood at 20. The dialog lifts the last
        // line to match, so the range is never upside down: 50 to 50.
        QCOMPARE(ui->LE_toLine->text(), QStringLiteral("50"));
        QCOMPARE(dialog->getFromLineToPrint(), 50);
        QCOMPARE(dialog->getToLineToPrint(), 50);
        ui->RB_printAll->setChecked(true);
        QVERIFY(!ui->LE_fromLine->isEnabled());
        // With everything to be printed the fields keep their 50 but no longer count; the range is
        // the whole table, 1 to 120.
        QCOMPARE(dialog->getFromLineToPrint(), 1);
        QCOMPARE(dialog->getToLineToPrint(), 120);
        dialog->close();
    }

    void printingToPdf()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int key = addSeries(runFolder, -1, 0, 1, 7, 200);
        m_data->GetDataBranch(key)->m_Name = QStringLiteral("Light");
        // Without a unit the header reads "Light()", which is the text looked for on the pages
        // below.
        m_data->GetDataBranch(key)->m_Unit.clear();
        m_table->insertAllFolderBranches(runFolder->m_Key);
        m_table->columns().first()->setColumnFont(QFont(QStringLiteral("DejaVu Sans"), 48));
        // Printing caps the font size: 48 points come back as 36. The column then gets 10 points
        // for the printout itself.
        QCOMPARE(CTableWindow::getRestrictedFont(m_table->columns().first()->getColumnFont()).pointSize(), 36);
        m_table->columns().first()->setColumnFont(QFont(QStringLiteral("DejaVu Sans"), 10));

        m_table->on_btn_print_clicked();
        Ui::Dialog_printTable *ui = m_table->printDialog()->form();
        ui->LE_fromLine->setText(QStringLiteral("3"));
        emit ui->LE_fromLine->editingFinished();
        ui->LE_toLine->setText(QStringLiteral("150"));
        emit ui->LE_toLine->editingFinished();
        // The chosen lines have to outlast the closed dialog, because on_print() is called
        // afterwards and prints 3 to 150.
        m_table->printDialog()->close();

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
        printToPdf(pdf);

        const QString info = run(QStringLiteral("pdfinfo"), { pdf });
        const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
        const int pages = pagesLine.match(info).captured(1).toInt();
        QVERIFY2(pages >= 2, qPrintable(info));
        const QString first = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), QStringLiteral("-f"),
                                                                 QStringLiteral("1"), QStringLiteral("-l"),
                                                                 QStringLiteral("1"), pdf, QStringLiteral("-") });
        const QString second = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), QStringLiteral("-f"),
                                                                  QStringLiteral("2"), QStringLiteral("-l"),
                                                                  QStringLiteral("2"), pdf, QStringLiteral("-") });
        QVERIFY2(first.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("Page 1")), qPrintable(first));
        QVERIFY2(second.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("Page 2")), qPrintable(second));
        QVERIFY(first.contains(QStringLiteral("Light()")));
        QVERIFY(first.contains(QStringLiteral("Time(s)")));
        // A table that fits the page's width has its header on the first page and not on the
        // second.
        QVERIFY(!second.contains(QStringLiteral("Light()")));
        // Numbers start at 1 and times at 0, so the third row reads 3 and then 2. The pattern is
        // tied to the start of a line; without that, a row such as 13 could match. Row 2, with
        // time 1, lies before the chosen range and must be missing.
        const QRegularExpression rowThree(QStringLiteral("(^|\\n)\\s*3\\s+2\\s"));
        QVERIFY2(first.contains(rowThree), qPrintable(first));
        QVERIFY(!first.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*2\\s+1\\s"))));
        const QString all = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        // The same at the other end: row 150 with time 149 is the last one printed, and row 151
        // must not appear.
        QVERIFY(all.contains(QRegularExpression(QStringLiteral("\\n\\s*150\\s+149\\s"))));
        QVERIFY(!all.contains(QRegularExpression(QStringLiteral("\\n\\s*151\\s+150\\s"))));

        const QString picture = reviewFolder() + QStringLiteral("/table_print_page1");
        // With -singlefile the tool adds no page number to the name, so the picture can be found
        // under the given name plus .png.
        run(QStringLiteral("pdftoppm"), { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, picture });
        QVERIFY(QFile::exists(picture + QStringLiteral(".png")));
    }

    // A table wider than the page: every column goes on some page, its header and values whole,
    // each page with the sample number and time beside them.
    void printingWideTable()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        for (int k = 0; k < 12; ++k) {
            const int key = addSeries(runFolder, -1, 0, 1, 7);
            CDataBranch *series = m_data->GetDataBranch(key);
            series->m_Name = QStringLiteral("Pressureprobe%1").arg(k + 1);
            series->m_Unit = QStringLiteral("kPa");
            for (int i = 0; i < 30; ++i)
                series->AddSample(i, 1000000 * (k + 1) + 4321 + i);
        }
        m_table->insertAllFolderBranches(runFolder->m_Key);
        QCOMPARE(m_table->columns().size(), 12);
        m_table->on_btn_print_clicked();
        m_table->printDialog()->form()->RB_printAll->setChecked(true);
        m_table->printDialog()->close();

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
        printToPdf(pdf);

        const QString info = run(QStringLiteral("pdfinfo"), { pdf });
        const int pages
            = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages >= 2, qPrintable(info));
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = run(QStringLiteral("pdftotext"),
                { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-") });
            // Every page is told by its number and keeps the rows' numbers and times.
            QVERIFY2(text.contains(QStringLiteral("Page %1").arg(page)), qPrintable(text));
            all += text;
        }
        // Splitting at white space leaves whole words. A header or value cut at a page edge would
        // come out as two shorter words and fail the lookups below.
        const auto words = all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (int k = 0; k < 12; ++k) {
            const QString header = QStringLiteral("Pressureprobe%1(kPa)").arg(k + 1);
            QVERIFY2(words.contains(header), qPrintable(header + QLatin1Char('\n') + all));
            // The first and the last of the 30 samples stand for the column. The value is first
            // compared with the plain number, so a text shortened or rounded by the delegate could
            // not pass merely by being printed the same way.
            for (const int i : { 0, 29 }) {
                const QString value = m_table->bodyDelegate()->getDataText(i, k);
                QVERIFY2(value.startsWith(QString::number(1000000 * (k + 1) + 4321 + i)), qPrintable(value));
                QVERIFY2(words.contains(value), qPrintable(value + QLatin1Char('\n') + all));
            }
        }
        // The further pages start with the header of their own columns.
        QVERIFY2(all.count(QStringLiteral("Time(s)")) >= 2, qPrintable(all));
        const QString picture = reviewFolder() + QStringLiteral("/table_print_wide_page2");
        run(QStringLiteral("pdftoppm"),
            { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-singlefile"),
                pdf, picture });
        QVERIFY(QFile::exists(picture + QStringLiteral(".png")));
    }

    void drops()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int a = addSeries(runFolder, 5, 0, 1, 7, 5);
        // This series differs from the first in its interval, 2 against 1. The one after it has
        // the same interval but is a video series, and b matches the first in both.
        const int slow = addSeries(runFolder, 5, 0, 2, 7, 5);
        const int video = addSeries(runFolder, CDataManager::VideoTrackingSensor, 0, 1, 7, 5);
        const int b = addSeries(runFolder, 6, 0, 1, 7, 8);
        m_table->show();
        QVERIFY(dragEnter(QStringLiteral("Run 1,%1").arg(a))); // empty table
        // The text is the run's name followed by keys. "abc", the empty entry and -3 name no
        // series and are passed over, so one column is added.
        QCOMPARE(drop(QStringLiteral("Run 1,%1,abc,,-3").arg(a)), 1);
        QCOMPARE(m_table->columns().size(), 1);
        QCOMPARE(m_data->GetDataBranch(a)->m_Color, m_table->columns().first()->m_Color);
        // The table holds a timed series with interval 1 by now, so neither another interval nor a
        // video series may join it.
        QVERIFY(!dragEnter(QStringLiteral("Run 1,%1").arg(slow)));
        QVERIFY(!dragEnter(QStringLiteral("Run 1,%1").arg(video)));
        QVERIFY(dragEnter(QStringLiteral("Run 1,x,%1").arg(b)));
        // Series a is in the table already, so the drop adds b alone. The rows grow from 5 to 8
        // with the longer series.
        QCOMPARE(drop(QStringLiteral("Run 1,%1,%2").arg(a).arg(b)), 1);
        QCOMPARE(m_table->columns().size(), 2);
        QCOMPARE(m_table->bodyModel()->rowCount(), 8);

        m_manager->m_pCurrentTable = m_table;
        m_table->StartRunning();
        // A running table refuses a drag even for a series it accepted before.
        QVERIFY(!dragEnter(QStringLiteral("Run 1,%1").arg(b)));
    }

    // A series from a workspace or a share file whose first X lies far out shows its samples
    // from row 0: a first X of 2e9 made the view's header length overflow, and 1e8 took a
    // hundred million rows.
    void firstXFarOutFromFiles_data()
    {
        QTest::addColumn<bool>("shareFile");
        QTest::addColumn<double>("firstX");
        QTest::newRow("workspace, 2e9") << false << 2e9;
        QTest::newRow("workspace, 1e8") << false << 1e8;
        // This value lies outside the range of int on the negative side, while the others are
        // large positive ones.
        QTest::newRow("workspace, beyond int") << false << -1e12;
        QTest::newRow("share file, 2e9") << true << 2e9;
    }
    void firstXFarOutFromFiles()
    {
        QFETCH(bool, shareFile);
        QFETCH(double, firstX);
        // Three samples one apart, so the table needs just three rows wherever the first X lies.
        const QJsonArray x { firstX, firstX + 1, firstX + 2 };
        if (shareFile) {
            const QJsonObject series { { "name", "Far" }, { "share", "Group" }, { "x", x }, { "y", QJsonArray { 1, 2, 3 } } };
            const QJsonObject file { { "base", "friend" },
                { "runs", QJsonArray { QJsonObject { { "name", "Theirs" }, { "series", QJsonArray { series } } } } } };
            // The share file is made by a script from this description, so reading it goes through
            // the real loader, the shared folder it fills and a drop onto the table.
            const QByteArray bytes = quvarin::test::runPeerScript(
                QStringLiteral("exchange_file.py"), QStringLiteral("encode"), QJsonDocument(file).toJson());
            QVERIFY(!bytes.isEmpty());
            QTemporaryDir dir;
            QFile share(dir.filePath(QStringLiteral("far.qvs")));
            QVERIFY(share.open(QIODevice::ReadWrite));
            share.write(bytes);
            CWorkspaceLoader *loader = CWorkspaceLoader::getInstance();
            // The loader is a shared instance, so it has to be pointed at this test's manager
            // before it loads.
            loader->m_pWorkspace = m_manager.get();
            QCOMPARE(loader->loadWorkspaceFromQvdFile_new(share), 0);
            CDataFolder *read = loader->lastShareFolder();
            QVERIFY(read);
            m_table->show();
            // A drop names the run and then the key. The key is the one the series got on loading,
            // so it is asked of the folder that was read.
            const QString text = QStringLiteral("Theirs,%1").arg(read->getFirstDataBranchKey());
            QVERIFY(dragEnter(text));
            QCOMPARE(drop(text), 1);
            CWorkspaceLoader::clear();
        } else {
            CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
            const int key = addSeries(runFolder, 5, 0, 1, 7);
            for (int i = 0; i < x.size(); ++i)
                m_data->GetDataBranch(key)->AddSample(x.at(i).toDouble(), i + 1);
            m_table->addColumnByKey(key, nullptr);
            QByteArray bytes;
            {
                QDataStream out(&bytes, QIODevice::WriteOnly);
                QCOMPARE(m_table->saveToFile(&out), 0);
            }
            // The loaded table takes the place of the saved one, so both branches end with the
            // checks below on m_table.
            m_table = newTable();
            QDataStream in(bytes.mid(2)); // past the begin tag the workspace reader takes
            QCOMPARE(m_table->loadFromFile(&in), 0);
        }
        QCOMPARE(m_table->bodyModel()->rowCount(), 3);
        QCOMPARE(m_table->bodyDelegate()->getDataText(0, 0), QStringLiteral("1"));
        QCOMPARE(m_table->bodyDelegate()->getDataText(2, 0), QStringLiteral("3"));
    }

    void headerDragOutAsksToRemove()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        const int a = addSeries(runFolder, 5, 0, 1, 7, 5);
        m_data->GetDataBranch(a)->m_Name = QStringLiteral("Light");
        m_table->addColumnByKey(a, nullptr);
        // The caller owns the returned data. Columns 1 and 3, the time column and the one past the
        // data, give null because there is no series to drag.
        std::unique_ptr<QMimeData> mime(m_table->headerDragData(2));
        QCOMPARE(mime->text(), QStringLiteral("Light,Run 1"));
        QVERIFY(!m_table->headerDragData(1));
        QVERIFY(!m_table->headerDragData(3));

        // The queued answer is used first, so this removal is refused. With the queue empty the
        // prompt falls back to Yes, and the second removal goes through.
        m_prompt->m_answers << QMessageBox::No;
        m_table->removeColumnFromTable(2);
        QCOMPARE(m_prompt->texts(), QStringList { QStringLiteral("Remove column?") });
        QCOMPARE(m_table->columns().size(), 1);
        // A header dropped back on its own window adds nothing and asks nothing.
        m_table->show();
        // Header text is the series' name and then the run's, where a drop expects a run's name
        // and then keys. "Run 1" is no key, so nothing is added.
        QCOMPARE(drop(mime->text()), 0);
        QCOMPARE(m_prompt->texts().size(), 1);
        m_table->removeColumnFromTable(2);
        QCOMPARE(m_table->columns().size(), 0);
    }

    void contextMenusAndToolTips()
    {
        // The name looks like markup on purpose. The tool tip is rich text, so the name has to be
        // escaped in it; otherwise the document below would give back a bold "Run" without the
        // tags.
        CDataFolder *runFolder = addRun(QStringLiteral("<b>Run</b>"));
        const int a = addSeries(runFolder, 5, 0, 1, 7, 5);
        CDataBranch *series = m_data->GetDataBranch(a);
        series->m_Name = QStringLiteral("Light");
        series->m_Unit.clear();
        m_table->addColumnByKey(a, nullptr);
        CTableModel *model = m_table->bodyModel();
        // The sample number column can change its font but cannot be removed. An invalid index, or
        // an empty grid column such as 4, gives no entries.
        QCOMPARE(m_table->contextMenuEntries(model->index(0, 0)), QStringList { QStringLiteral("Change Column Font") });
        QCOMPARE(m_table->contextMenuEntries(model->index(0, 2)),
                 (QStringList { QStringLiteral("Change Column Font"), QStringLiteral("Remove Column") }));
        QVERIFY(m_table->contextMenuEntries(QModelIndex()).isEmpty());
        QVERIFY(m_table->contextMenuEntries(model->index(0, 4)).isEmpty());

        QCOMPARE(m_table->headerToolTip(0), QString());
        QCOMPARE(m_table->headerToolTip(1), QStringLiteral("Time"));
        QTextDocument shown;
        shown.setHtml(m_table->headerToolTip(2));
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Run</b>\nLight"));
        series->m_Unit = QStringLiteral("lx");
        // The column holds its own copy of the unit from when it was added, so both copies are
        // changed. With a unit the tool tip gains brackets; without one it had none.
        m_table->columns().first()->m_Unit = QStringLiteral("lx");
        shown.setHtml(m_table->headerToolTip(2));
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Run</b>\nLight(lx)"));
    }

    void fonts()
    {
        CDataFolder *runFolder = addRun(QStringLiteral("Run 1"));
        m_table->addColumnByKey(addSeries(runFolder, 5, 0, 1, 7, 5), nullptr);
        m_table->addColumnByKey(addSeries(runFolder, 6, 0, 1, 7, 5), nullptr);
        m_table->show();
        const int before = m_table->columnAt(0)->m_CellHeight;
        QFont large(QStringLiteral("DejaVu Sans"), 30);
        m_table->changeColumnFont(2, large);
        // The expected height is two lines of the enlarged font, and all columns share it, number
        // and time included, since they form one row.
        const int raised = 2 * QFontMetrics(m_table->columnAt(2)->getColumnFont()).height();
        QVERIFY(raised > before);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(m_table->columnAt(c)->m_CellHeight, raised);
        QCOMPARE(m_table->bodyView()->rowHeight(0), raised);
        m_table->changeColumnFont(3, QFont(QStringLiteral("DejaVu Sans"), 6));
        // A smaller font in another column must not lower the shared height, which column 2 still
        // needs.
        QCOMPARE(m_table->columnAt(0)->m_CellHeight, raised);

        m_fonts.m_font = QFont(QStringLiteral("DejaVu Sans"), 16);
        m_table->on_btn_font_clicked();
        const QFontMetrics metrics(m_table->columnAt(0)->getColumnFont());
        for (int c = 2; c < 4; ++c) {
            // The font button sets the font of all data columns at once, and each column's width
            // is worked out anew from its own header in that font.
            QCOMPARE(m_table->columnAt(c)->getColumnFont().pointSize(), 16);
            const QSize size = m_table->calcColumnCellSizeByFontAndTextLength(metrics, c);
            QCOMPARE(m_table->columnAt(c)->getColumnWidth(), size.width() + 30);
        }
        // A cancelled choice must leave the 16 points as they are. The answer is set back
        // afterwards because later tests use the same prompt object.
        m_fonts.m_accept = false;
        m_table->on_btn_font_clicked();
        QCOMPARE(m_table->columnAt(2)->getColumnFont().pointSize(), 16);
        m_fonts.m_accept = true;
    }

    void reviewPicture()
    {
        QSettings().setValue(QStringLiteral("unused"), 0);
        CDataFolder *first = addRun(QStringLiteral("Run 1"));
        const int light = addSeries(first, 5, 0, 0.5, 7, 30);
        m_data->GetDataBranch(light)->m_Name = QStringLiteral("Light");
        m_data->GetDataBranch(light)->m_Unit = QStringLiteral("lx");
        CDataFolder *second = addRun(QStringLiteral("Run 2"));
        const int force = addSeries(second, 6, 0, 0.5, 7, 30);
        CDataBranch *series = m_data->GetDataBranch(force);
        series->m_Name = QStringLiteral("Force");
        series->m_Unit = QStringLiteral("N");
        series->m_ErrorBarText = QStringLiteral("5%");
        series->calcPercentageErrorBar(5, 5);
        m_table->addColumnByKey(light, nullptr);
        m_table->addColumnByKey(force, nullptr);
        m_table->show();
        m_table->resize(640, 480);
        m_table->changeColumnFont(2, QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
        QCoreApplication::processEvents();
        const QImage image = m_table->grab().toImage();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/table_window.png")));

        // Header look: grey time band, column colour band, white icon band.
        QTableView *header = m_table->headerView();
        const QImage headerImage = header->grab().toImage();
        const QRect time = header->visualRect(m_table->headerModel()->index(0, 1));
        QCOMPARE(QColor(headerImage.pixel(time.left() + 3, time.bottom() - 3)), QColor(168, 168, 168));
        QCOMPARE(QColor(headerImage.pixel(time.left() + 3, time.top() + 3)), QColor(Qt::white));
        const QRect data = header->visualRect(m_table->headerModel()->index(0, 2));
        QCOMPARE(QColor(headerImage.pixel(data.left() + 2, data.bottom() - 3)), m_table->columnAt(2)->m_Color);
        QCOMPARE(CTableDelegate_Header::headerText(*m_table->columnAt(2), false), QStringLiteral("Run 1\nLight(lx)"));
        // With the flag set the run's name is left out but its line break stays, so the series'
        // name keeps its place on the second line.
        QCOMPARE(CTableDelegate_Header::headerText(*m_table->columnAt(2), true), QStringLiteral("\nLight(lx)"));

        // Body cells: white with a grey border right and below; past the last column (the view is
        // wider than all its columns) the view's own background, not what was drawn there before.
        QTableView *body = m_table->bodyView();
        const QRect cell = body->visualRect(body->model()->index(1, 2));
        // The viewport is grabbed and not the whole view, because visualRect() gives viewport
        // coordinates.
        QImage bodyImage = body->viewport()->grab().toImage();
        QCOMPARE(QColor(bodyImage.pixel(cell.left() + 2, cell.top() + 2)), QColor(Qt::white));
        QCOMPARE(QColor(bodyImage.pixel(cell.right(), cell.center().y())), QColor(241, 241, 241));
        QCOMPARE(QColor(bodyImage.pixel(cell.center().x(), cell.bottom())), QColor(241, 241, 241));
        // The summed width of all columns is also the x of the first pixel past them; the window
        // is then made 300 wider so that an empty part exists.
        const int cellsWidth = body->horizontalHeader()->length();
        m_table->resize(cellsWidth + 300, 480);
        body->viewport()->grab(); // lays the window out at its new size
        bodyImage = QImage(body->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // The image starts out red, and render() is told to draw children but no window
        // background. A spot the view fails to paint itself would therefore stay red and not pass
        // for white.
        bodyImage.fill(Qt::red);
        body->viewport()->render(&bodyImage, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(bodyImage.pixel(cellsWidth + 100, 10)), QColor(Qt::white));
        // The last pixel before the empty part is the grey right border of the last cell.
        QCOMPARE(QColor(bodyImage.pixel(cellsWidth - 1, 10)), QColor(241, 241, 241));
        // Right to left the columns start at the right: the empty part is on the left.
        m_table->setLayoutDirection(Qt::RightToLeft);
        body->viewport()->grab();
        bodyImage.fill(Qt::red);
        body->viewport()->render(&bodyImage, QPoint(), QRegion(), QWidget::DrawChildren);
        // From right to left the empty part takes the first pixels. If the image is 900 wide and
        // the cells 600, it covers 0 to 299, so the points below are 200 in the empty part and 301
        // inside a cell.
        const int emptyWidth = bodyImage.width() - cellsWidth;
        QCOMPARE(QColor(bodyImage.pixel(emptyWidth - 100, 10)), QColor(Qt::white));
        QCOMPARE(QColor(bodyImage.pixel(emptyWidth + 1, 10)), QColor(Qt::white));
        m_table->setLayoutDirection(Qt::LeftToRight);
    }

private:
    // Opens a table without the placing and filling that the tests of onOpenTableWindow() are
    // about. The manager keeps the newest table in m_pTableWindow, so the pointer must be taken
    // before another one is opened.
    CTableWindow *newTable()
    {
        m_manager->ShowTableWindow();
        return m_manager->m_pTableWindow;
    }
    // The table printed on A4 paper, upright, into a PDF file.
    void printToPdf(const QString &pdf)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        // The printing slot is called directly, without a system print dialog. The lines it prints
        // are those last set in the table's own print dialog.
        m_table->on_print(&printer);
    }
    CDataFolder *addRun(const QString &name)
    {
        CDataFolder *folder = m_data->CreateDataFolder();
        folder->m_Name = name;
        return folder;
    }
    // Creates a series under the run, enters its key in the run's list and returns the key for
    // later lookups. Sample i gets X i and Y i + 1 whatever the interval, so row 2 reads 3. With
    // samples left at 0 the series stays empty, as before a run.
    int addSeries(CDataFolder *folder, int sensor, int measurement, double interval, int rate, int samples = 0)
    {
        const int key = m_data->CreateDataBranch(sensor, interval, 0, measurement, folder->m_Key);
        folder->m_BranchKeys.Add(key);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_RateCode = rate;
        // A name given by the data manager is kept; the key makes the substitute name unique.
        if (series->m_Name.isEmpty())
            series->m_Name = QStringLiteral("Series %1").arg(key);
        for (int i = 0; i < samples; ++i)
            series->AddSample(i, i + 1);
        return key;
    }
    bool dragEnter(const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Acceptance is cleared before sending, so a true result can only come from the window's
        // own handling of the event.
        event.setAccepted(false);
        QCoreApplication::sendEvent(m_table, &event);
        return event.isAccepted();
    }
    // Returns how many columns the drop added. No drag enter event goes before it, so the drop
    // handler has to sort out unusable keys and duplicates by itself.
    int drop(const QString &text)
    {
        const int before = m_table->columns().size();
        QMimeData mime;
        mime.setText(text);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_table, &event);
        return m_table->columns().size() - before;
    }

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<CSetupInfo> m_ownSetup;
    ScriptedFontPrompt m_fonts;
    // These three are borrowed and valid between init() and cleanup() only. Tests may point
    // m_table at another window, and the helpers for drops and printing then work on that one.
    CSorvantaSignals *m_hub = nullptr;
    CSetupInfo *m_setup = nullptr;
    CTableWindow *m_table = nullptr;
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included after the class for the test to link.
QUVARIN_TEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
