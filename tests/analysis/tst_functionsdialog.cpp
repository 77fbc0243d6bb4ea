// The Functions dialog on a real workspace, graph window, data model and setup: catalogue,
// controls, sources and their labels, preselection, default names, and what OK, Cancel and
// Reset do, driven through the dialog's own widgets. Writes a picture for review.
#include "testmain.h"

#include "conversionfixture.h"
#include "graphfixture.h"
#include "scriptedprompt.h"

#include "analysis/calculateonlinefunctions.h"
#include "analysis/functions.h"
#include "analysis/functionsdialog.h"
#include "core/logicmanager.h"
#include "graph/graphexport.h"
#include "graph/graphwindow.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"

#include "ui_functionsdialog.h"

#include <QBuffer>
#include <QDataStream>
#include <QSignalSpy>
#include <QStyleOptionComboBox>

#include <memory>

namespace {

// The folder sits beside the one holding the test binary, so the pictures land in the same place
// whatever the working directory is. initTestCase() creates it before any test saves into it.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// In list order, so the index of a caption is its row in FunctionCombo. The tests turn captions
// into rows with indexOf(), which gives -1 for a caption that is not spelt exactly as here;
// choose() would then clear the list instead of picking a function. A row is not a function code:
// Dew Point is row 26 with code 32.
const QStringList kCaptions = {
    "Absolute", "Add", "Arccosine", "Arcsine", "Cosine", "Delta Y", "Derivative", "Divide", "Envelope (lower)",
    "Envelope (upper)", "Exp.", "Fourier Transform", "Frequency", "Integral", "Kinetic Energy", "Linear", "Ln",
    "Log10", "Multiply", "Quadratic (y=Ax²+Bx+C)", "Reciprocal (1/X)", "Sine", "Square (X²)", "Square root",
    "Subtract", "Tan", "Dew Point", "Heat Index"};
// Parallel to kCaptions: entry i is the text shown for row i, so the two lists must grow together.
// The texts are compared character for character, including the double space in the Fourier entry.
const QStringList kFormulas = {"A * abs(B * G1)",
                               "(A * G1) + (B * G2)",
                               "A * Arccosine(B * G1) argument in radians",
                               "A * Arcsine(B * G1) argument in radians",
                               "A * cosine(B * G1 + C) argument in radians",
                               "G1 minus first sampling point value",
                               "d(G1)/dt",
                               "(A * G1) / (B * G2)",
                               "Lower Envelope with tolerance of A values of G1",
                               "Upper Envelope with tolerance of A values of G1",
                               "A * exp(B * G1) + C",
                               "Fast  Fourier Transform of G1",
                               "Calculate the Frequency of G1 (minimum A in one cycle)",
                               "A + (B * Sum of G1 * dt)",
                               "0.5*A*G1²",
                               "A * G1 + B",
                               "A * ln(B * G1)",
                               "A * log10(B * G1)",
                               "(A * G1) * (B * G2)",
                               "A*G1²+B*G1+C",
                               "A / (G1 + B) + C",
                               "A * sine(B * G1 + C) argument in radians",
                               "A * (B * G1)²",
                               "A * sqrt(B * G1 + C)",
                               "(A * G1) - (B * G2)",
                               "A * tan(B * G1 + C) argument in radians",
                               "Calculate Dew Point",
                               "Calculate Heat Index"};

// A temperature record with three measurements.
int temperatureRecord()
{
    // Takes the first temperature sensor with exactly three measurements. The tests depend on that
    // number: they expect three equal labels for the sensor and pick measurement 1 of it.
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
        if (CSensorInfo::isTemperatureSensor(i) && CSensorInfo::p_sensorInfo->record(i).usedMeasurements() == 3)
            return i;
    }
    // Falls back on the value m_temperature starts with. sourcesInOrderWithLabels() checks the
    // three measurements again, so a catalogue without a matching record shows up there as a plain
    // failure.
    return 14;
}

} // namespace

// Each test, and each data row, runs on a new workspace built by init(). A test first puts its
// sources in place, recorded ones with series() and plot(), live ones with sensor() or
// liveInputs(), then calls open() and picks a function with choose(). After a click on OK it reads
// the outcome from the signals, the data manager, the on-line function table or the messages kept
// by m_prompt.
class TestFunctionsDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    // Holds the data model and the on-line function table that dm() and online() reach into. It is
    // created before the windows manager and released after it.
    std::unique_ptr<CLogicManager> m_lm;
    std::unique_ptr<CWindowsManager> m_manager;
    // Built on m_manager, so it has to go first in cleanup(). open() replaces it, which ends the
    // life of widget pointers taken from the earlier dialog.
    std::unique_ptr<FunctionsDialog> m_dialog;
    // Owns the sensors. The setup's two lists hold bare pointers to them, so the vector may be
    // cleared only once the manager and its setup window are gone.
    std::vector<std::unique_ptr<CSensorProperties>> m_sensors;
    // Takes the place of the message boxes, so a warning is recorded and can be compared, and no
    // test waits for a click. It lives as long as the test object and is therefore reset before
    // each test.
    ScriptedPrompt m_prompt;
    CPrompt *m_previousPrompt = nullptr;
    // Key of the folder "Run 1"; series() hangs its series under it, and the source labels take
    // their run name from it.
    int m_run = -1;
    int m_temperature = 14;

    // These shortcuts follow the current fixture objects on each call. What they return belongs to
    // one test, as init() builds new objects for the next.
    CDataManager &dm() { return m_lm->m_DataManager; }
    CSetupInfo *setup() { return m_manager->m_pSetupWindow->getSetupInfo(); }
    CGraphWindow *graph() { return m_manager->m_pCurrentGraph; }
    CCalculateOnLineFunctions &online() { return m_lm->m_CalculateOnLineFunctions; }

    // Makes a recorded series under the current run and returns its key, which is how the tests
    // refer to it from then on. The series is not on the graph until plot() is called with that
    // key.
    int series(const QString &name, const QString &unit, int sensorIndex, const QVector<double> &y)
    {
        // The link to the run is made from both sides: the branch gets the folder's key as its
        // parent, and the folder gets the branch's key in the next line.
        const int key = dm().CreateDataBranch(sensorIndex, 0.1, 0, 0, m_run);
        dm().GetDataFolder(m_run)->AddBranchKey(key);
        CDataBranch *s = dm().GetDataBranch(key);
        s->m_Name = name;
        s->m_Unit = unit;
        s->m_SensorIndex = sensorIndex;
        s->m_RateCode = 7; // a sample every 0.1 s
        // Samples are stored under their number, not a time. With the 0.1 s step, sample 2 stands
        // at 0.2 s.
        for (int i = 0; i < y.size(); ++i)
            s->AddSample(i, y.at(i));
        return key;
    }
    // Values stay between 1 and 3, so they are never zero or negative. The same n gives the same
    // numbers again, which lets okComputesASeries() work out its expected value from a second
    // call.
    static QVector<double> wave(int n)
    {
        QVector<double> y;
        for (int i = 0; i < n; ++i)
            y << 2.0 + std::sin(0.3 * i);
        return y;
    }
    // Adds a live sensor to the setup. The order of the calls sets the list position, while
    // channel is the input number; the dialog finds a sensor by the first and registers a function
    // with the second.
    CSensorProperties *sensor(int catalogueIndex, int channel, const QString &name, bool allActive = true)
    {
        auto s = std::make_unique<CSensorProperties>();
        s->m_SensorIndex = catalogueIndex;
        s->m_Channel = channel;
        s->m_Port = channel;
        s->m_Name = name;
        s->setDeafultMeasurements();
        // This can switch a measurement on but not off. With allActive false the sensor keeps the
        // active flags its defaults gave it.
        for (CMeasurementSetup *m : s->m_Measurements)
            m->m_bActive = m->m_bActive || allActive;
        // Both lists receive the same pointer, taken before the move below. Moving the unique_ptr,
        // or a growing vector, leaves the sensor itself where it is, so these pointers stay valid
        // until m_sensors is cleared.
        setup()->m_SelectedSensors.append(s.get());
        setup()->m_ActiveSensors.append(s.get());
        m_sensors.push_back(std::move(s));
        // s is empty after the move, so the pointer has to come from the vector.
        return m_sensors.back().get();
    }
    // The setup of the tests: input numbers differ from the list positions.
    void liveInputs()
    {
        // Positions 0 to 4 get the inputs 2, 0, 3, 1 and 4. Temperature is position 0 on input 2
        // and Humidity position 1 on input 0, so code that mixes up the two numbers gives a wrong
        // result in okRegistersOnLineFunctions().
        sensor(m_temperature, 2, QStringLiteral("Temperature"));
        sensor(26, 0, QStringLiteral("Humidity"));
        CSensorProperties *force = sensor(38, 3, QStringLiteral("Force"));
        // One inactive measurement shows that the source list follows the active flag: Force must
        // appear one time fewer than its record has measurements.
        force->m_Measurements.at(1)->m_bActive = false;
        sensor(130, 1, QStringLiteral("ISE Amplifier"));
        // Indexed by input number, here 1, not by the amplifier's list position 3. The selection
        // gives the source its label, which the tests get from getISEName(5002).
        setup()->m_ISESelections[1] = 5002;
        sensor(146, 4, QStringLiteral("Salinity Temperature"));
    }

    // Constructs, initialises and shows the dialog. The tests put their plots, sensors and
    // selected plot in place before this call, since the lists and the proposed G1 are read from
    // them.
    FunctionsDialog *open()
    {
        m_dialog = std::make_unique<FunctionsDialog>(m_manager.get());
        m_dialog->init();
        m_dialog->show();
        return m_dialog.get();
    }
    // What a user's choice in the function list does.
    void choose(int listIndex)
    {
        // Setting the index from code moves the list but does not send activated(), the signal Qt
        // keeps for a choice made by the user. Without the emit below, the dialog would not react,
        // as catalogueAndFormulas() checks at its end.
        QComboBox *list = m_dialog->ui->FunctionCombo;
        list->setCurrentIndex(listIndex);
        emit list->activated(listIndex);
    }
    // Reads the G1 list alone; sourcesInOrderWithLabels() compares the length of the G2 list with
    // it separately.
    QStringList labels() const
    {
        QStringList all;
        for (int i = 0; i < m_dialog->ui->G1_Combo->count(); ++i)
            all << m_dialog->ui->G1_Combo->itemText(i);
        return all;
    }
    // Finds a recorded source by type and key. m_sources runs parallel to the items of both source
    // boxes, so the result can be set as the current index of either; -1 means the source is not
    // offered. Look it up after choose(), since the list changes with the function: with two
    // series, the values of the second are item 3 for Sine and item 1 for Absolute, which has no
    // time items.
    int sourceIndex(int type, int key) const
    {
        for (int i = 0; i < m_dialog->m_sources.size(); ++i)
            if (m_dialog->m_sources.at(i).sourceType == type && m_dialog->m_sources.at(i).branchKey == key)
                return i;
        return -1;
    }
    // The same lookup for a live source. position counts the selected sensors and is not the input
    // number: with liveInputs(), (Input, 1, 0) is the first measurement of Humidity, which is on
    // input 0.
    int inputIndex(int type, int position, int measurement) const
    {
        for (int i = 0; i < m_dialog->m_sources.size(); ++i) {
            const FunctionSourceInfo &s = m_dialog->m_sources.at(i);
            if (s.sourceType == type && s.setupSensorIndex == position && s.measurementIndex == measurement)
                return i;
        }
        return -1;
    }
    void plot(int key) { graph()->AddPlot(quvarin::test::GraphFixture::plot(key)); }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        // Text widths decide whether a label fits and how the dialog is laid out, so the font is
        // fixed before any widget exists.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // Created once and shared by the tests, unlike the workspace, which init() builds anew.
        m_hub = std::make_unique<CSorvantaSignals>();
    }
    void init()
    {
        // Installed before anything else is built, so a message raised during the setup is
        // recorded too. The previous backend is kept for cleanup() to put back.
        m_previousPrompt = CPrompt::setBackend(&m_prompt);
        m_prompt.reset();
        m_lm = std::make_unique<CLogicManager>();
        // The catalogue must be loaded before temperatureRecord() searches it two lines below.
        m_lm->m_SensorInfo.LoadSensorInfo();
        m_temperature = temperatureRecord();
        CDataFolder *run = dm().CreateDataFolder();
        run->m_Name = QStringLiteral("Run 1");
        m_run = run->m_Key;
        // Without a parent widget, the unique_ptr is the one owner, and cleanup() decides when the
        // windows go.
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 800);
    }
    void cleanup()
    {
        // The order matters: the dialog uses the manager, and the manager's setup points to the
        // sensors, so each goes before what it uses. Qt Test calls this after a failed test as
        // well, so the next one still starts from nothing.
        m_dialog.reset();
        m_manager.reset();
        m_sensors.clear();
        m_lm.reset();
        CPrompt::setBackend(m_previousPrompt);
    }

    void catalogueAndFormulas()
    {
        open();
        QComboBox *list = m_dialog->ui->FunctionCombo;
        QStringList captions;
        for (int i = 0; i < list->count(); ++i)
            captions << list->itemText(i);
        QCOMPARE(captions, kCaptions);
        QCOMPARE(m_dialog->m_functionFormulas, kFormulas);
        // The codes run on without the rows here: row 26 has code 32 and row 27 code 33. QCOMPARE
        // needs the same type on both sides, hence the casts to short.
        QCOMPARE(m_dialog->m_functionCodes.last(), short(33));
        QCOMPARE(m_dialog->m_functionCodes.at(26), short(32));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Math Function"));
        QCOMPARE(m_dialog->ui->functionDiscriptionLabel->text(), kFormulas.first());
        for (int i = 0; i < kCaptions.size(); ++i) {
            choose(i);
            QCOMPARE(m_dialog->ui->functionDiscriptionLabel->text(), kFormulas.at(i));
        }
        // Moving the list from code is not a choice of the user.
        list->setCurrentIndex(4);
        // The loop ended on row 27, so the Heat Index formula must still stand here although the
        // list now shows Cosine.
        QCOMPARE(m_dialog->ui->functionDiscriptionLabel->text(), kFormulas.last());
    }

    void controlsPerKind_data()
    {
        QTest::addColumn<int>("listIndex");
        // Four flags in the order of the pairs array in controlsPerKind(). For example, "1110" for
        // Add means G2, A and B can be used and C cannot.
        QTest::addColumn<QString>("enabled"); // G2, A, B, C
        QTest::addColumn<bool>("time");
        // Each row holds the list row, the four flags and whether time sources are offered, as
        // text so that one array can hold them. Row 13, Integral, reads "0110" and "1": A and B
        // are enabled and a series' time may be G1.
        const char *rows[][3] = {{"0", "0110", "0"},  {"1", "1110", "1"},  {"2", "0110", "0"},  {"3", "0110", "0"},
                                 {"4", "0111", "1"},  {"5", "0000", "0"},  {"6", "0000", "1"},  {"7", "1110", "1"},
                                 {"8", "0100", "0"},  {"9", "0100", "0"},  {"10", "0111", "1"}, {"11", "0000", "0"},
                                 {"12", "0100", "0"}, {"13", "0110", "1"}, {"14", "0100", "0"}, {"15", "0110", "1"},
                                 {"16", "0110", "1"}, {"17", "0110", "1"}, {"18", "1110", "1"}, {"19", "0111", "1"},
                                 {"20", "0111", "1"}, {"21", "0111", "1"}, {"22", "0110", "1"}, {"23", "0111", "1"},
                                 {"24", "1110", "1"}, {"25", "0111", "1"}, {"26", "1000", "0"}, {"27", "1000", "0"}};
        for (const auto &row : rows)
            QTest::newRow(qPrintable(kCaptions.at(QString(row[0]).toInt())))
                << QString(row[0]).toInt() << QString(row[1]) << (row[2][0] == '1');
    }
    void controlsPerKind()
    {
        QFETCH(int, listIndex);
        QFETCH(QString, enabled);
        QFETCH(bool, time);
        const int key = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        plot(key);
        open();
        // An unusual value, so the check below proves that choosing a function sets the
        // coefficients back and does not merely leave them alone.
        m_dialog->ui->A_Edit->setText(QStringLiteral("7"));
        choose(listIndex);
        const Ui::FunctionsDialog *ui = m_dialog->ui;
        const QWidget *pairs[][2] = {{ui->G2_Label, ui->G2_Combo},
                                     {ui->A_Label, ui->A_Edit},
                                     {ui->B_Label, ui->B_Edit},
                                     {ui->C_Label, ui->C_Edit}};
        // A label must be enabled or disabled together with its field.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(pairs[i][0]->isEnabled(), enabled.at(i) == '1');
            QCOMPARE(pairs[i][1]->isEnabled(), enabled.at(i) == '1');
        }
        // Integral, row 13, adds A to the sum, so its neutral start is 0. For the other functions
        // A starts at 1, even where the field is disabled.
        QCOMPARE(ui->A_Edit->text(), listIndex == 13 ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(ui->B_Edit->text(), QStringLiteral("1"));
        QCOMPARE(ui->C_Edit->text(), QStringLiteral("0"));
        // Tests the list the user sees; the next line tests the static rule behind it. The rule
        // takes a function code, not a row, so row 26 is asked as 32.
        QCOMPARE(sourceIndex(BranchTime, key) >= 0, time);
        QCOMPARE(FunctionsDialog::IsFunctionAsTimeSupport(m_dialog->m_functionCodes.at(listIndex)), time);
    }

    void sourcesInOrderWithLabels()
    {
        liveInputs();
        const int a1 = series(QStringLiteral("A1"), QStringLiteral("N"), 38, wave(20));
        const int a2 = series(QStringLiteral("A2"), QStringLiteral("N"), 38, wave(20));
        plot(a1);
        plot(a2);
        open();
        const int temperatureMeasurements = CSensorInfo::p_sensorInfo->record(m_temperature).usedMeasurements();
        // The counts below rest on this, so it is checked before they are.
        QCOMPARE(temperatureMeasurements, 3);

        choose(kCaptions.indexOf("Sine"));
        // Sine accepts time, so each series gives two items, its time first and its values second.
        // Recorded sources come before the live ones, in the order they were plotted.
        QStringList expected = {"Run 1(A1): Time", "Run 1: A1", "Run 1(A2): Time", "Run 1: A2"};
        // Every active measurement of the selected sensors; the salinity temperature never.
        const QStringList names = {"Temperature", "Humidity", "Force", CSensorInfo::getISEName(5002)};
        // names has four entries and m_sensors five, so the loop stops short of Salinity
        // Temperature. If the dialog listed that sensor, the comparison of the whole list would
        // fail.
        for (int i = 0; i < names.size(); ++i) {
            for (const CMeasurementSetup *m : m_sensors.at(size_t(i))->m_Measurements) {
                if (m->m_bActive)
                    expected << QStringLiteral("input(%1): Time").arg(names.at(i)) << QStringLiteral("input:") + names.at(i);
            }
        }
        // A live label names the sensor but not the measurement, so the three items read the same.
        // That is why other tests find live sources with inputIndex() and not by text.
        QCOMPARE(expected.count(QStringLiteral("input:Temperature")), 3);
        QCOMPARE(expected.count(QStringLiteral("input:Force")), CSensorInfo::p_sensorInfo->record(38).usedMeasurements() - 1);
        QCOMPARE(labels(), expected);
        // G1 starts on the first series' values, G2 on the first item.
        QCOMPARE(m_dialog->ui->G1_Combo->currentIndex(), 1);
        QCOMPARE(m_dialog->ui->G2_Combo->currentIndex(), 0);
        // Two series with two items each fill 0 to 3, so item 4 is the first live source, the time
        // of Temperature. Its setupSensorIndex is the list position 0, although the sensor is on
        // input 2.
        const FunctionSourceInfo first = m_dialog->m_sources.at(4);
        QCOMPARE(first.sourceType, int(InputTime));
        QCOMPARE(first.setupSensorIndex, 0);
        QCOMPARE(first.sensorId, m_temperature);
        QCOMPARE(m_dialog->m_sources.at(0).sensorId, 38);

        // Absolute does not accept time, so the expected list is the earlier one without the items
        // ending in ": Time". G2 is disabled for this function but is filled with the same number
        // of items.
        choose(kCaptions.indexOf("Absolute"));
        QStringList values;
        for (const QString &label : expected)
            if (!label.endsWith(QStringLiteral(": Time")))
                values << label;
        QCOMPARE(labels(), values);
        QCOMPARE(m_dialog->ui->G2_Combo->count(), values.size());
    }

    void brokenParentChainHasNoRunName()
    {
        const int key = series(QStringLiteral("Loop"), QStringLiteral("V"), -1, wave(5));
        // The two series are made each other's parent, so a walk upwards goes from key to other
        // and back and never meets a folder. getFolderKey() has to notice this and return -1; the
        // label then has nothing before its colon.
        const int other = dm().CreateDataBranch(-1, 0.1, 0, 0, key);
        dm().GetDataBranch(key)->m_ParentKey = other;
        dm().GetDataBranch(other)->m_ParentKey = key;
        plot(key);
        open();
        QCOMPARE(m_dialog->getFolderKey(key), -1);
        // The dialog opens on Absolute, which offers no time items, so the one plotted series
        // gives exactly one label.
        QCOMPARE(labels(), QStringList{QStringLiteral(": Loop")});
    }

    void preselection()
    {
        liveInputs();
        const int a1 = series(QStringLiteral("A1"), QStringLiteral("N"), 38, wave(20));
        const int a2 = series(QStringLiteral("A2"), QStringLiteral("N"), 38, wave(20));
        const int t = series(QStringLiteral("T"), QStringLiteral("°C"), m_temperature, wave(20));
        const int rh = series(QStringLiteral("RH"), QStringLiteral("%"), 26, wave(20));
        // Humidity is plotted before temperature, so a dialog that simply took the first two
        // series, or went by their order, would fill G1 and G2 wrongly for Dew Point.
        for (int key : {a1, a2, rh, t})
            plot(key);
        // Selects the second plot, which is a2, so a result of a1 would mean that the selection
        // was ignored.
        graph()->SelectCursorPlot(1, true, nullptr);
        open();
        QCOMPARE(m_dialog->m_G1Key, a2);
        // a2 sits at different places in these lists, as Absolute has no time items, so the dialog
        // must find it again by its key for each function.
        for (const char *caption : {"Sine", "Linear", "Absolute", "Add"}) {
            choose(kCaptions.indexOf(caption));
            QCOMPARE(m_dialog->ui->G1_Combo->currentIndex(), sourceIndex(Branch, a2));
        }
        // The recorded temperature and humidity series come before the inputs.
        for (const char *caption : {"Dew Point", "Heat Index"}) {
            // Here the kind of sensor outweighs the selected plot: a2 is still selected, but G1
            // goes to the temperature series and G2 to the humidity series.
            choose(kCaptions.indexOf(caption));
            QCOMPARE(m_dialog->ui->G1_Combo->currentIndex(), sourceIndex(Branch, t));
            QCOMPARE(m_dialog->ui->G2_Combo->currentIndex(), sourceIndex(Branch, rh));
            QCOMPARE(m_dialog->ui->FunctionNameEdit->text(),
                     QStringLiteral("%1 (T,RH)").arg(caption));
            QCOMPARE(m_dialog->ui->UnitEdit->text(), QStringLiteral("°C"));
        }
    }

    void preselectionOfInputsForDewPoint()
    {
        liveInputs();
        open();
        choose(kCaptions.indexOf("Dew Point"));
        // Nothing is plotted, so the live inputs are used: Temperature at position 0 and Humidity
        // at position 1, each with its first measurement.
        QCOMPARE(m_dialog->ui->G1_Combo->currentIndex(), inputIndex(Input, 0, 0));
        QCOMPARE(m_dialog->ui->G2_Combo->currentIndex(), inputIndex(Input, 1, 0));
    }

    void okDisabledWithoutSources()
    {
        // Neither plots nor sensors exist, so there is nothing to calculate from. Choosing Add
        // afterwards must not enable OK again.
        open();
        QCOMPARE(m_dialog->ui->G1_Combo->count(), 0);
        QVERIFY(!m_dialog->ui->OkButton->isEnabled());
        choose(1);
        QVERIFY(!m_dialog->ui->OkButton->isEnabled());
    }

    void defaultNames_data()
    {
        // kind is the function code passed to composeNameAndUnit(), not a list row, so the last
        // two entries use 32 and 33. n2 and u2 are empty for functions with a single source.
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<QString>("n2");
        QTest::addColumn<QString>("u2");
        QTest::addColumn<bool>("xAxis");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        const QString n = QStringLiteral("N");
        QTest::newRow("absolute") << 0 << 1.0 << 1.0 << 0.0 << "" << "" << false << "abs(Force)" << n;
        QTest::newRow("add") << 1 << 1.0 << 1.0 << 0.0 << "Mass" << "kg" << false << "Add(Force + Mass)" << n;
        // A factor of 1 is left out of a name and other factors are written in front: A = 2 and B
        // = 0.5 give "2 * ArcCos(0.5 * Force)". A negative factor is put in brackets, as in the
        // next row.
        QTest::newRow("arccosine") << 2 << 2.0 << 0.5 << 0.0 << "" << "" << false << "2 * ArcCos(0.5 * Force)"
                                   << "rad";
        QTest::newRow("arcsine") << 3 << -1.0 << 1.0 << 0.0 << "" << "" << false << "(-1) * ArcSin(Force)" << "rad";
        QTest::newRow("cosine") << 4 << 1.0 << 1.0 << 0.0 << "" << "" << false << "Cos(Force)" << "";
        // An added constant brings its own sign, so C = -3 reads " - 3" and not " + -3"; in the
        // row above, C = 0 adds nothing.
        QTest::newRow("cosine with C = -3") << 4 << 1.0 << 1.0 << -3.0 << "" << "" << false << "Cos(Force - 3)"
                                           << "";
        QTest::newRow("delta y") << 5 << 0.0 << 0.0 << 0.0 << "" << "" << false << "DeltaY(Force)" << n;
        QTest::newRow("derivative, time graph") << 6 << 0.0 << 0.0 << 0.0 << "" << "" << false << "d(Force) / dt"
                                                << "N/s";
        // On an XY graph the derivative is taken over the X axis, so "dt" becomes "dx" and the
        // unit is divided by the axis unit, cm, in place of seconds.
        QTest::newRow("derivative, XY graph") << 6 << 0.0 << 0.0 << 0.0 << "" << "" << true << "d(Force) / dx"
                                              << "N/cm";
        QTest::newRow("divide") << 7 << 1.0 << 2.0 << 0.0 << "Mass" << "kg" << false << "Div(Force / 2 * Mass)"
                                << "N/kg";
        QTest::newRow("lower envelope") << 8 << 5.0 << 0.0 << 0.0 << "" << "" << false
                                        << "LowerEnvelope(Force , 5)" << n;
        QTest::newRow("upper envelope") << 9 << 5.0 << 0.0 << 0.0 << "" << "" << false
                                        << "UpperEnvelope(Force , 5)" << n;
        QTest::newRow("exp") << 10 << 1.0 << 2.0 << 1.0 << "" << "" << false << "e^(2 * Force) + 1" << "";
        QTest::newRow("fourier") << 11 << 0.0 << 0.0 << 0.0 << "" << "" << false << "FFT Force" << n;
        QTest::newRow("frequency") << 12 << 1.0 << 0.0 << 0.0 << "" << "" << false << "Frequency(Force)" << "Hz";
        // With A = 0 the name has no constant; with A = 2, two rows on, it starts with "2 + ". The
        // unit is that of G1 times seconds, or times the X-axis unit on an XY graph.
        QTest::newRow("integral") << 13 << 0.0 << 1.0 << 0.0 << "" << "" << false << "Integral(Force)" << "N*s";
        QTest::newRow("integral, XY graph") << 13 << 0.0 << 1.0 << 0.0 << "" << "" << true << "Integral(Force)"
                                            << "N*cm";
        QTest::newRow("integral with A = 2") << 13 << 2.0 << 1.0 << 0.0 << "" << "" << false
                                             << "2 + Integral(Force)" << "N*s";
        QTest::newRow("kinetic energy") << 14 << 2.0 << 0.0 << 0.0 << "" << "" << false << "0.5 * 2 * (Force)²"
                                        << "";
        QTest::newRow("linear") << 15 << 2.0 << -3.0 << 0.0 << "" << "" << false << "2 * Force - 3" << "";
        QTest::newRow("ln") << 16 << 1.0 << 2.5 << 0.0 << "" << "" << false << "Ln(2.5 * Force)" << "";
        QTest::newRow("log10") << 17 << 1.0 << 1.0 << 0.0 << "" << "" << false << "Log10(Force)" << "";
        // Two equal units are written as a square, N², and different ones as a product, N*m.
        QTest::newRow("multiply, same unit") << 18 << 1.0 << 1.0 << 0.0 << "Force2" << "N" << false
                                             << "Mul(Force * Force2)" << "N²";
        QTest::newRow("multiply, other unit") << 18 << 1.0 << 1.0 << 0.0 << "Length" << "m" << false
                                              << "Mul(Force * Length)" << "N*m";
        QTest::newRow("quadratic") << 19 << 1.0 << 1.0 << 0.0 << "" << "" << false << "Force² + Force" << "";
        // B is added to G1 here and does not multiply it, so B = 1 shows as "(Force + 1)", while C
        // = 0 is left out.
        QTest::newRow("reciprocal") << 20 << 1.0 << 1.0 << 0.0 << "" << "" << false << "1 / (Force + 1)" << "1/N";
        QTest::newRow("sine") << 21 << 1.0 << 1.0 << 0.0 << "" << "" << false << "Sin(Force)" << "";
        QTest::newRow("square") << 22 << 1.0 << 1.0 << 0.0 << "" << "" << false << "(Force)²" << "(N)²";
        QTest::newRow("square root") << 23 << 1.0 << 1.0 << 2.0 << "" << "" << false << "sqrt(Force + 2)" << "";
        QTest::newRow("subtract") << 24 << 1.0 << 1.0 << 0.0 << "Mass" << "kg" << false << "Sub(Force - Mass)" << n;
        QTest::newRow("tan") << 25 << 1.0 << 1.0 << 0.0 << "" << "" << false << "tan(Force)" << "";
        // The unit is taken over from G1 and is not fixed to a temperature unit: a G1 in N gives
        // N.
        QTest::newRow("dew point") << 32 << 0.0 << 0.0 << 0.0 << "RH" << "%" << false << "Dew Point (Force,RH)" << n;
        QTest::newRow("heat index") << 33 << 0.0 << 0.0 << 0.0 << "RH" << "%" << false << "Heat Index (Force,RH)"
                                    << n;
    }
    void defaultNames()
    {
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(QString, n2);
        QFETCH(QString, u2);
        QFETCH(bool, xAxis);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        // composeNameAndUnit() is static and works on these parts alone, so the naming rules are
        // tested without opening a dialog.
        FunctionsDialog::NameParts parts;
        parts.n1 = QStringLiteral("Force");
        parts.u1 = QStringLiteral("N");
        parts.n2 = n2;
        parts.u2 = u2;
        parts.a = a;
        parts.b = b;
        parts.c = c;
        parts.xAxisGraph = xAxis;
        parts.xUnit = xAxis ? QStringLiteral("cm") : QString(); // the X axis of an XY graph in cm
        QString composedName, composedUnit;
        FunctionsDialog::composeNameAndUnit(short(kind), parts, composedName, composedUnit);
        QCOMPARE(composedName, name);
        QCOMPARE(composedUnit, unit);
    }

    void getStringStyles_data()
    {
        QTest::addColumn<double>("value");
        // Style 0 is the bare number, 1 a term added at the end, 2 a term leading a sum and 6 a
        // factor. Zero vanishes in the two sums but stays as the factor "0 * ", while 1 vanishes
        // as a factor but stays in the sums.
        QTest::addColumn<QStringList>("styles"); // 0, 1, 2, 6
        QTest::newRow("1") << 1.0 << QStringList{"1", " + 1", "1 + ", ""};
        QTest::newRow("0") << 0.0 << QStringList{"0", "", "", "0 * "};
        QTest::newRow("-3") << -3.0 << QStringList{"(-3)", " - 3", "(-3) + ", "(-3) * "};
        QTest::newRow("2.5") << 2.5 << QStringList{"2.5", " + 2.5", "2.5 + ", "2.5 * "};
        QTest::newRow("five decimals") << 1.234567 << QStringList{"1.23457", " + 1.23457", "1.23457 + ", "1.23457 * "};
    }
    void getStringStyles()
    {
        QFETCH(double, value);
        QFETCH(QStringList, styles);
        // The order must match the entries of each styles list. A number that is not a known
        // style, such as 3 below, gives an empty text.
        const unsigned char codes[] = {0, 1, 2, 6};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(FunctionsDialog::GetString(value, codes[i]), styles.at(i));
        QCOMPARE(FunctionsDialog::GetString(value, 3), QString());
    }

    void namesFollowSourcesAndCoefficients()
    {
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        const int mass = series(QStringLiteral("Mass"), QStringLiteral("kg"), -1, wave(20));
        plot(force);
        plot(mass);
        open();
        choose(kCaptions.indexOf("Linear"));
        // Types through the field's own key handling first. The setText() that follows then fixes
        // the content at exactly 2, whatever the typed key made of the value already there.
        QTest::keyClicks(m_dialog->ui->A_Edit, QStringLiteral("2"), Qt::NoModifier);
        m_dialog->ui->A_Edit->setText(QStringLiteral("2"));
        m_dialog->ui->B_Edit->setText(QStringLiteral("-3"));
        // Without a selected plot G1 starts at Force's values.
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), QStringLiteral("2 * Force - 3"));
        // Changing the source alone renames the function and keeps the coefficients: "2 * Force -
        // 3" becomes "2 * Time - 3".
        m_dialog->ui->G1_Combo->setCurrentIndex(sourceIndex(BranchTime, force));
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), QStringLiteral("2 * Time - 3"));
        QCOMPARE(m_dialog->ui->UnitEdit->text(), QString());
        // A new function starts afresh: G1 goes back from the time to the values of Force, and the
        // coefficients return to 1. That is why the name below is "Add(Time + Mass)" without the
        // earlier factor 2.
        choose(kCaptions.indexOf("Add"));
        QCOMPARE(m_dialog->ui->G1_Combo->currentIndex(), sourceIndex(Branch, force));
        m_dialog->ui->G1_Combo->setCurrentIndex(sourceIndex(BranchTime, force));
        m_dialog->ui->G2_Combo->setCurrentIndex(sourceIndex(Branch, mass));
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), QStringLiteral("Add(Time + Mass)"));
        // The unit of a sum is that of G1, here a time, so it is s although G2 is in kg.
        QCOMPARE(m_dialog->ui->UnitEdit->text(), QStringLiteral("s"));
        // A disabled coefficient counts as 0, whatever it holds.
        choose(kCaptions.indexOf("Envelope (upper)"));
        // Envelope uses A alone, so B is disabled and its unreadable text must not reach the name.
        m_dialog->ui->B_Edit->setText(QStringLiteral("abc"));
        m_dialog->ui->A_Edit->setText(QStringLiteral("5"));
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), QStringLiteral("UpperEnvelope(Force , 5)"));
    }

    // Without a selected plot G1 starts on the first data, not on a time item (whose derivative
    // is a column of 1s) and not on an XY graph's X-axis series: a video track's positions, a
    // pressure against a volume.
    void firstDataIsProposed_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("xyGraph");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        // Counted samples have no seconds, so the derivative of metres stays "m" and not "m/s",
        // and the integral keeps "m" as well.
        QTest::newRow("derivative of a track") << "Derivative" << false << "Video Analysis 1: X Position"
                                               << "d(X Position) / dt" << "m";
        QTest::newRow("integral of a track") << "Integral" << false << "Video Analysis 1: X Position"
                                             << "Integral(X Position)" << "m";
        // X Position is the axis here, so Y Position is proposed although it was plotted second.
        // Metres over metres are written out as "m/m" and not cancelled.
        QTest::newRow("derivative against X") << "Derivative" << true << "Video Analysis 1: Y Position"
                                              << "d(Y Position) / dx" << "m/m";
        QTest::newRow("square against X") << "Square (X²)" << true << "Video Analysis 1: Y Position"
                                          << "(Y Position)²" << "(m)²";
    }
    void firstDataIsProposed()
    {
        QFETCH(QString, caption);
        QFETCH(bool, xyGraph);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        dm().GetDataFolder(m_run)->m_Name = QStringLiteral("Video Analysis 1");
        // Tracked positions count frames: no rate, one sample a step.
        const int x = series(QStringLiteral("X Position"), QStringLiteral("m"), 20482, wave(20));
        const int y = series(QStringLiteral("Y Position"), QStringLiteral("m"), 20482, wave(20));
        for (int key : { x, y }) {
            // series() sets a rate of one sample every 0.1 s; both the rate and the interval are
            // changed here before the series is plotted.
            dm().GetDataBranch(key)->m_RateCode = 0;
            dm().GetDataBranch(key)->m_Interval = 1.0;
            plot(key);
        }
        if (xyGraph) {
            // The graph is turned into an XY graph by setting its type and the key of its X series
            // directly. This must happen before open(), which reads them to choose the first G1.
            graph()->m_graphType = CGraphWindow::XYGraph;
            graph()->m_xPlot.m_key = x;
        }
        open();
        choose(kCaptions.indexOf(caption));
        QCOMPARE(m_dialog->ui->G1_Combo->currentText(), label);
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), name);
        QCOMPARE(m_dialog->ui->UnitEdit->text(), unit);
    }

    // A series' time chosen as G1: what is proposed, and what OK makes (its name and the unit
    // shown), must read as time, and the source box must show the whole label.
    void timeSourceIsNamedAsTime_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("pickValues");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QVector<double>>("firstValues");
        QTest::addColumn<int>("rateCode");
        // Its time rises by 0.1 s per 0.1 s sample: a rate of 1 on every row.
        QTest::newRow("derivative of the time") << "Derivative" << false << "d(Time) / dt"
                                                << "s/s" << QVector<double> { 1, 1, 1 } << 7;
        // Each value is the step to the next sample over 0.1 s: (127.23 - 101.3) / 0.1 = 259.3,
        // the same again for 153.16 - 127.23, then 0 where the pressure stays level.
        QTest::newRow("derivative of the values") << "Derivative" << true << "d(Pressure) / dt"
                                                  << "kPa/s" << QVector<double> { 259.3, 259.3, 0 } << 7;
        // Each step adds its right-hand time times 0.1 s.
        QTest::newRow("integral of the time") << "Integral" << false << "Integral(Time)"
                                              << "s*s" << QVector<double> { 0, 0.01, 0.03 } << 7;
        // Counted samples (manual sampling, video frames): the steps are samples, not seconds.
        QTest::newRow("derivative of counted values") << "Derivative" << true << "d(Pressure) / dt"
                                                      << "kPa" << QVector<double> { 259.3, 259.3, 0 } << 0;
        QTest::newRow("integral of sample numbers") << "Integral" << false << "Integral(Time)"
                                                    << "" << QVector<double> { 0, 0.01, 0.03 } << 0;
    }
    void timeSourceIsNamedAsTime()
    {
        QFETCH(QString, caption);
        QFETCH(bool, pickValues);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QVector<double>, firstValues);
        QFETCH(int, rateCode);
        const int pressure = series(
            QStringLiteral("Pressure"), QStringLiteral("kPa"), -1, { 101.3, 127.23, 153.16, 153.16, 153.16 });
        dm().GetDataBranch(pressure)->m_RateCode = rateCode;
        plot(pressure);
        open();
        // Widths are measured below, which needs a window that is really on the screen and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        choose(kCaptions.indexOf(caption));
        QComboBox *g1 = m_dialog->ui->G1_Combo;
        QCOMPARE(g1->currentIndex(), sourceIndex(Branch, pressure));
        // The values are what the dialog proposes, so only the rows about time have to change G1.
        if (!pickValues) {
            g1->setCurrentIndex(sourceIndex(BranchTime, pressure));
            QCOMPARE(g1->currentText(), QStringLiteral("Run 1(Pressure): Time"));
        }
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), name);
        QCOMPARE(m_dialog->ui->UnitEdit->text(), unit);
        // The text field of the box holds the whole label once the layout has followed the list.
        auto labelFits = [g1] {
            QStyleOptionComboBox option;
            option.initFrom(g1);
            option.editable = false;
            const QRect field
                = g1->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, g1);
            return field.width() >= g1->fontMetrics().horizontalAdvance(g1->currentText());
        };
        // The layout follows a changed list through later events, so the check is repeated for up
        // to 10 s and not made once.
        QTRY_VERIFY_WITH_TIMEOUT(labelFits(), 10000);
        if (!pickValues && caption == QStringLiteral("Derivative")) {
            QVERIFY(QDir().mkpath(reviewFolder()));
            QVERIFY(
                m_dialog->grab().save(reviewFolder() + QStringLiteral("/functionsdialog_time_source.png")));
        }

        // The spy has to exist before the click, or the signal that carries the key of the new
        // series would be missed.
        QSignalSpy plotted(m_manager->m_pSignals, &CSorvantaSignals::newFunctionData);
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QCOMPARE(plotted.size(), 1);
        CDataBranch *result = dm().GetDataBranch(plotted.first().at(0).toInt());
        QVERIFY(result);
        QCOMPARE(result->m_Name, name);
        QCOMPARE(result->m_Unit, unit);
        // The margin grows with the value: about 2.6e-7 for 259.3 and 1e-9 for 0, where a purely
        // relative margin would demand an exact match.
        for (int i = 0; i < firstValues.size(); ++i)
            QVERIFY2(std::fabs(result->m_Y.GetAt(i) - firstValues.at(i))
                    < 1e-9 * (1 + std::fabs(firstValues.at(i))),
                qPrintable(QString::number(result->m_Y.GetAt(i), 'g', 17)));
    }

    // The frequency of a tracked position is in cycles per frame, not Hz, as its spectrum's is.
    void frequencyUnitFollowsWhatTheSeriesCounts_data()
    {
        QTest::addColumn<int>("sensorIndex");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<QString>("unit");
        QTest::newRow("timed") << 5 << 7 << "Hz";
        QTest::newRow("video track") << int(CDataManager::VideoTrackingSensor) << 0 << "cycles/frame";
    }
    void frequencyUnitFollowsWhatTheSeriesCounts()
    {
        QFETCH(int, sensorIndex);
        QFETCH(int, rateCode);
        QFETCH(QString, unit);
        // The rate code and the sensor index are varied together: rate 7 counts seconds and gives
        // Hz, while rate 0 on a tracked position counts frames. Only the proposed name and unit
        // are checked; nothing is calculated.
        const int position
            = series(QStringLiteral("X Position"), QStringLiteral("px"), sensorIndex, wave(40));
        dm().GetDataBranch(position)->m_RateCode = rateCode;
        plot(position);
        open();
        choose(kCaptions.indexOf(QStringLiteral("Frequency")));
        m_dialog->ui->G1_Combo->setCurrentIndex(sourceIndex(Branch, position));
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), QStringLiteral("Frequency(X Position)"));
        QCOMPARE(m_dialog->ui->UnitEdit->text(), unit);
    }

    void coefficientWarningKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        // The decimal sign is a point whatever the locale, so a comma makes the text invalid and
        // is not read as 2.5.
        QTest::newRow("decimal comma") << "2,5";
    }
    void coefficientWarningKeepsTheDialogOpen()
    {
        QFETCH(QString, text);
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        plot(force);
        open();
        choose(kCaptions.indexOf("Linear"));
        m_dialog->ui->B_Edit->setText(text);
        // Counted after the source series exists, so an equal number after the click proves that
        // OK made nothing.
        const int before = dm().GetNumDataBranches();
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Invalid input"));
        QCOMPARE(m_prompt.m_requests.first().text, QStringLiteral("Valid input '0'-'9', '.' ,'-'"));
        // The invalid text is replaced by the coefficient's starting value, so the user goes on
        // from a valid field in a dialog that stays open.
        QCOMPARE(m_dialog->ui->B_Edit->text(), QStringLiteral("1"));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(dm().GetNumDataBranches(), before);
    }

    void okComputesASeries()
    {
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        plot(force);
        // The history window is brought up first, because the test ends by looking for the new
        // series in its tree.
        m_manager->m_pHistoryWindow->Restore(true);
        graph()->SelectCursorPlot(0, true, nullptr);
        open();
        choose(kCaptions.indexOf("Linear"));
        // B keeps its starting value 1, which gives the "+ 1" in the name and in the expected
        // sample.
        m_dialog->ui->A_Edit->setText(QStringLiteral("2"));
        QSignalSpy plotted(m_manager->m_pSignals, &CSorvantaSignals::newFunctionData);
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        // The dialog uses its own codes, 0 for OK and -1 for Cancel, and not Qt's Accepted (1) and
        // Rejected (0). Code that compares the result with QDialog::Accepted would not recognise
        // OK.
        QCOMPARE(m_dialog->result(), 0);
        QCOMPARE(plotted.size(), 1);
        const int created = plotted.first().at(0).toInt();
        // The signal carries the new series first and the source it was made from second. The
        // history tree shows the same relation, with the result as a child of its source.
        QCOMPARE(plotted.first().at(1).toInt(), force);
        CDataBranch *result = dm().GetDataBranch(created);
        QVERIFY(result);
        QCOMPARE(result->m_Name, QStringLiteral("2 * Force + 1"));
        // Sample 3 of the source is 2 + sin(0.9), about 2.783, so the result is about 6.567.
        QCOMPARE(result->m_Y.GetAt(3), 2 * wave(20).at(3) + 1);
        CHistoryTreeModel *model = m_manager->m_pHistoryWindow->model();
        const QModelIndex row = model->indexOfKey(created);
        QVERIFY(row.isValid());
        QCOMPARE(row.parent(), model->indexOfKey(force));
    }

    // The series made carries the unit the dialog showed, or the one typed over it, so the
    // graph and its CSV name it: a rate or a sum over time on a time graph, over the X-axis
    // series' unit on an XY graph, a derivative of a derivative, a quotient, a product, a
    // reciprocal, a square, an angle, and no unit where the dialog shows none. A saved series
    // keeps it.
    void resultCarriesTheUnitShown_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("xyGraph");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("byVolume");
        QTest::addColumn<QString>("typed"); // typed over the unit shown; null: left as shown
        QTest::addColumn<QString>("column");
        // Builds a row from plain text; fromUtf8() is needed for the caption with the ² sign.
        // typed has three meanings: a null string leaves the field alone, an empty one clears it,
        // and other text replaces the unit.
        auto row = [](const char *name, const char *caption, bool xyGraph, bool twice, bool byVolume,
                      const QString &typed, const QString &column) {
            QTest::newRow(name) << QString::fromUtf8(caption) << xyGraph << twice << byVolume << typed << column;
        };
        row("derivative, time graph", "Derivative", false, false, false, QString(), "d(Pressure) / dt(kPa/s)");
        row("derivative, XY graph", "Derivative", true, false, false, QString(), "d(Pressure) / dx(kPa/cm)");
        // Run in two passes: the unit kPa becomes kPa/s and then kPa/s/s, and the name is nested
        // in the same way.
        row("derivative of the derivative", "Derivative", false, true, false, QString(),
            "d(d(Pressure) / dt) / dt(kPa/s/s)");
        row("integral, time graph", "Integral", false, false, false, QString(), "Integral(Pressure)(kPa*s)");
        row("integral, XY graph", "Integral", true, false, false, QString(), "Integral(Pressure)(kPa*cm)");
        row("divide", "Divide", false, false, true, QString(), "Div(Pressure / Volume)(kPa/L)");
        row("multiply", "Multiply", false, false, true, QString(), "Mul(Pressure * Volume)(kPa*L)");
        row("reciprocal", "Reciprocal (1/X)", false, false, false, QString(), "1 / (Pressure + 1)(1/kPa)");
        row("square", "Square (X²)", false, false, false, QString(), QStringLiteral("(Pressure)²((kPa)²)"));
        row("arcsine", "Arcsine", false, false, false, QString(), "ArcSin(Pressure)(rad)");
        row("unit typed over", "Multiply", false, false, true, "J", "Mul(Pressure * Volume)(J)");
        row("no unit shown", "Cosine", false, false, false, QString(), "Cos(Pressure)");
        row("unit field emptied", "Absolute", false, false, false, "", "abs(Pressure)");
    }
    void resultCarriesTheUnitShown()
    {
        QFETCH(QString, caption);
        QFETCH(bool, xyGraph);
        QFETCH(bool, twice);
        QFETCH(bool, byVolume);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        // Inside [-1, 1], for the arcsine.
        QVector<double> squares;
        // Runs from 0.1 to 0.461 and bends, so the derivative is not constant.
        for (int i = 0; i < 20; ++i)
            squares << (100.0 + i * i) / 1000.0;
        const int pressure = series(QStringLiteral("Pressure"), QStringLiteral("kPa"), 5, squares);
        plot(pressure);
        int volume = -1;
        if (byVolume) {
            QVector<double> litres;
            // From 1.0 to 2.9, so the quotient never divides by zero.
            for (int i = 0; i < 20; ++i)
                litres << 1.0 + 0.1 * i;
            volume = series(QStringLiteral("Volume"), QStringLiteral("L"), 9, litres);
            plot(volume);
        }
        if (xyGraph) {
            QVector<double> distance;
            for (int i = 0; i < 20; ++i)
                distance << 0.5 * i;
            plot(series(QStringLiteral("Distance"), QStringLiteral("cm"), 7, distance));
            // Plot 1 is Distance because the rows with an XY graph add no volume. A row with both
            // would find Volume at this place and make that the axis.
            CGraphPlot x = graph()->GetPlot(1);
            graph()->SetXPlot(&x, false, 1);
        }
        m_manager->m_pHistoryWindow->Restore(true);
        graph()->SelectCursorPlot(0, true, nullptr);
        QSignalSpy plotted(m_manager->m_pSignals, &CSorvantaSignals::newFunctionData);
        QString shown;
        CDataBranch *result = nullptr;
        for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
            // Each pass works on the plot selected last: the source, then the result.
            open();
            choose(kCaptions.indexOf(caption));
            if (byVolume)
                m_dialog->ui->G2_Combo->setCurrentIndex(sourceIndex(Branch, volume));
            // isNull() and not isEmpty(): the row that empties the unit field passes an empty but
            // non-null text, which must still be written into the field.
            if (!typed.isNull())
                m_dialog->ui->UnitEdit->setText(typed);
            // Read before the click, so the unit stored in the series is compared with what stood
            // in the dialog at the moment of OK.
            shown = m_dialog->ui->UnitEdit->text();
            QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
            QVERIFY(m_prompt.m_requests.isEmpty());
            // The spy spans both passes, so the count rises by one each time and last() is the
            // series made in this pass.
            QCOMPARE(plotted.size(), pass + 1);
            result = dm().GetDataBranch(plotted.last().at(0).toInt());
            QVERIFY(result);
            QCOMPARE(result->m_Unit, shown);
        }
        // Without a unit the column is headed by the name alone.
        if (shown.isEmpty())
            QCOMPARE(column, result->m_Name);
        else
            QVERIFY2(column.endsWith(QLatin1Char('(') + shown + QLatin1Char(')')), qPrintable(shown));

        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Writes to memory with the C locale, so commas separate the columns whatever the
        // machine's settings.
        QVERIFY(graphexport::writeCsv(&csv, *graph(), QLocale::c()));
        // The header is what stands before the first carriage return. Splitting it at commas works
        // because no column name in the table contains one; an envelope's name, such as
        // "LowerEnvelope(Force , 5)", would break apart.
        const QList<QByteArray> header = csv.data().left(csv.data().indexOf('\r')).split(',');
        QVERIFY2(header.contains(column.toUtf8()), csv.data().left(200).constData());

        // The workspace stores the series' unit as it is; nothing works it out again on load.
        QByteArray record;
        QDataStream out(&record, QIODevice::WriteOnly);
        result->SaveToFile(&out);
        QDataStream in(record);
        CDataBranch reopened;
        reopened.LoadFromFile(&in, 0);
        QCOMPARE(reopened.m_Unit, shown);
    }

    void okComputesASpectrum()
    {
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(256));
        plot(force);
        m_manager->m_pHistoryWindow->Restore(true);
        open();
        choose(kCaptions.indexOf("Fourier Transform"));
        // A spectrum is announced by a signal of its own, with the key of the magnitudes first and
        // that of a linked series second.
        QSignalSpy spectra(m_manager->m_pSignals, &CSorvantaSignals::newFourierFunctionData);
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(spectra.size(), 1);
        CDataBranch *magnitudes = dm().GetDataBranch(spectra.first().at(0).toInt());
        QVERIFY(magnitudes);
        // Marks the series as a spectrum through its sensor index, where an ordinary series has a
        // catalogue number. The second key from the signal must be its one linked series.
        QCOMPARE(magnitudes->m_SensorIndex, int(CFunctions::SpectrumSeries));
        QCOMPARE(magnitudes->m_LinkedKeys.Snapshot(), QVector<int>{spectra.first().at(1).toInt()});
        QVERIFY(m_manager->m_pHistoryWindow->model()->indexOfKey(magnitudes->m_Key).isValid());
    }

    // Form 1 (G1 live) and form 2 (G2 live) pass the input numbers, and the run binds them.
    void okRegistersOnLineFunctions()
    {
        liveInputs();
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        plot(force);
        open();
        choose(kCaptions.indexOf("Sine"));
        // The time of Temperature's second measurement. The sensor is at position 0 on input 2,
        // and the table entry is expected to hold 2.
        m_dialog->ui->G1_Combo->setCurrentIndex(inputIndex(InputTime, 0, 1));
        m_dialog->ui->A_Edit->setText(QStringLiteral("3"));
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());

        open();
        choose(kCaptions.indexOf("Subtract"));
        // Mixes a recorded G1 with a live G2. One live source is enough to register an on-line
        // function in place of computing a series at once.
        m_dialog->ui->G1_Combo->setCurrentIndex(sourceIndex(Branch, force));
        m_dialog->ui->G2_Combo->setCurrentIndex(inputIndex(Input, 1, 0));
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());

        QCOMPARE(online().OnLineFunctionCount(), 2);
        const OnLineFunctionEntry sine = online().OnLineFunction(0);
        QCOMPARE(int(sine.kind), 21);
        // The input number and not the list position, which would be 0. In the second entry
        // g2Input is 0 for Humidity, whose position is 1. A source that is not live has -1.
        QCOMPARE(sine.g1Input, 2);
        QCOMPARE(sine.g1Measurement, 1);
        QCOMPARE(sine.g1Sensor, m_temperature);
        QVERIFY(sine.g1IsTime);
        QCOMPARE(sine.a, 3.0);
        QCOMPARE(sine.g2Input, -1);
        // A live input's time is named as time, not after the sensor.
        QCOMPARE(sine.name, QStringLiteral("3 * Sin(Time)"));
        // Only the low byte of the record's input type is kept as the sensor kind.
        QCOMPARE(int(sine.g1SensorKind), CSensorInfo::p_sensorInfo->record(m_temperature).m_inputType & 0xFF);
        const OnLineFunctionEntry subtract = online().OnLineFunction(1);
        QCOMPARE(subtract.g1Input, -1);
        QCOMPARE(subtract.g2Input, 0);
        QCOMPARE(subtract.g1Key, -1);
        // The recorded G1 leaves no key and no input in the entry, but the catalogue number of its
        // sensor is kept.
        QCOMPARE(subtract.g1Sensor, 38);

        IntervalLogger logger;
        // Creating the entries of a run ties the table to that run's series. The entries read
        // above are copies, so the table has to be read again to see the branches.
        dm().CreateDataEntries(&logger, 1);
        const OnLineFunctionEntry bound = online().OnLineFunction(0);
        QVERIFY(bound.g1Branch);
        QCOMPARE(bound.g1Branch->m_SensorIndex, m_temperature);
        QCOMPARE(bound.g1Branch->m_MeasurementIndex, 1);
        // Form 2 with a series as G1 has no first source in the run.
        const OnLineFunctionEntry unbound = online().OnLineFunction(1);
        QVERIFY(!unbound.g1Branch);
        QVERIFY(unbound.g2Branch);
        QCOMPARE(unbound.g2Branch->m_SensorIndex, 26);
    }

    void tenOnLineFunctionsAtMost()
    {
        liveInputs();
        // Nine entries go straight into the table, so the dialog's first OK adds the tenth, which
        // is still allowed, and the second OK meets the limit.
        for (int i = 0; i < 9; ++i)
            online().AddOnLineFunction(-1, -1, 2, -1, 0, 0, 0, 0, QString(), QString(), 0, 21, 1, 1, 0, -1, -1,
                                       false, false);
        open();
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(online().OnLineFunctionCount(), 10);

        open();
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        // The eleventh is refused with a message, and the dialog stays open with the table
        // unchanged.
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Online function"));
        QCOMPARE(m_prompt.m_requests.first().text,
                 QStringLiteral("You are already displaying the maximum allowable amount of 10 online functions!"));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(online().OnLineFunctionCount(), 10);
    }

    void dewPointNeedsTemperatureAndHumidity()
    {
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        plot(force);
        open();
        choose(kCaptions.indexOf("Dew Point"));
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        // Force is the one source on offer, so neither G1 nor G2 can be of the kind needed. The
        // check comes on OK, with a message, and the dialog stays open for another choice.
        QCOMPARE(m_prompt.texts(),
                 QStringList{QStringLiteral("Please select a Temperature sensor for G1 and a Humidity sensor G2.")});
        QVERIFY(m_dialog->isVisible());
    }

    void failingFunctionClosesAfterItsMessage()
    {
        // A single sample has no neighbour to form a difference with, so the calculation itself
        // fails. Unlike an invalid coefficient, this closes the dialog after the message, and no
        // series is left behind.
        const int tiny = series(QStringLiteral("Tiny"), QStringLiteral("N"), 38, {1.0});
        plot(tiny);
        open();
        choose(kCaptions.indexOf("Derivative"));
        const int before = dm().GetNumDataBranches();
        QTest::mouseClick(m_dialog->ui->OkButton, Qt::LeftButton);
        QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("Too few samples.")});
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(dm().GetNumDataBranches(), before);
    }

    void cancelDoesNothing()
    {
        liveInputs();
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        plot(force);
        open();
        choose(kCaptions.indexOf("Add"));
        // With a live G2, OK would have added an on-line function. The empty table below therefore
        // shows that Cancel stopped it.
        m_dialog->ui->G2_Combo->setCurrentIndex(inputIndex(Input, 1, 0));
        const int before = dm().GetNumDataBranches();
        QTest::mouseClick(m_dialog->ui->CancelButton, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_dialog->result(), -1);
        QCOMPARE(online().OnLineFunctionCount(), 0);
        QCOMPARE(dm().GetNumDataBranches(), before);
    }

    void resetEmptiesTheTable()
    {
        liveInputs();
        for (int i = 0; i < 3; ++i)
            online().AddOnLineFunction(-1, -1, 2, -1, 0, 0, 0, 0, QString(), QString(), 0, 21, 1, 1, 0, -1, -1,
                                       false, false);
        open();
        // Cosine uses C, so the field is enabled and holds a 4 before the click. Reset goes back
        // to the first function, Absolute, where C is 0 and disabled, and leaves the dialog open.
        choose(kCaptions.indexOf("Cosine"));
        m_dialog->ui->C_Edit->setText(QStringLiteral("4"));
        QTest::mouseClick(m_dialog->ui->resetButton, Qt::LeftButton);
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(online().OnLineFunctionCount(), 0);
        QCOMPARE(m_dialog->ui->FunctionCombo->currentIndex(), 0);
        QCOMPARE(m_dialog->ui->functionDiscriptionLabel->text(), kFormulas.first());
        QCOMPARE(m_dialog->ui->A_Edit->text(), QStringLiteral("1"));
        QCOMPARE(m_dialog->ui->B_Edit->text(), QStringLiteral("1"));
        QCOMPARE(m_dialog->ui->C_Edit->text(), QStringLiteral("0"));
        QVERIFY(!m_dialog->ui->C_Edit->isEnabled());

        // The next run starts without on-line functions.
        IntervalLogger logger;
        const int before = dm().GetNumDataBranches();
        dm().CreateDataEntries(&logger, 1);
        int results = 0;
        // Looks in the newest folder, that of the run just created, for series made by a function;
        // with an empty table there must be none.
        for (int key : dm().GetLastDataFolder()->m_BranchKeys.Snapshot())
            results += dm().GetDataBranch(key)->m_SensorIndex == int(CFunctions::DerivedSeries) ? 1 : 0;
        QCOMPARE(results, 0);
        // Shows that the run did create its own series, so the zero above does not come from a run
        // that made nothing.
        QVERIFY(dm().GetNumDataBranches() > before);
    }

    void reviewPicture()
    {
        liveInputs();
        const int force = series(QStringLiteral("Force"), QStringLiteral("N"), 38, wave(20));
        const int t = series(QStringLiteral("Temperature"), QStringLiteral("°C"), m_temperature, wave(20));
        plot(force);
        plot(t);
        graph()->SelectCursorPlot(0, true, nullptr);
        open();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        choose(kCaptions.indexOf("Add"));
        m_dialog->ui->G2_Combo->setCurrentIndex(sourceIndex(Branch, t));
        m_dialog->ui->A_Edit->setText(QStringLiteral("2"));
        QCOMPARE(m_dialog->ui->FunctionNameEdit->text(), QStringLiteral("Add(2 * Force + Temperature)"));
        // Fixes the window at its designed size in pixels, so a layout that grows with longer
        // labels or formulas is noticed.
        QCOMPARE(m_dialog->size(), QSize(481, 337));
        // The whole formula shows once the layout has followed the new text.
        const QLabel *formula = m_dialog->ui->functionDiscriptionLabel;
        // The label is wide enough once it reaches its size hint. As the layout reacts later, the
        // check is repeated for up to 10 s before the picture is taken.
        QTRY_VERIFY_WITH_TIMEOUT(formula->width() >= formula->sizeHint().width(), 10000);
        QVERIFY(m_dialog->grab().save(reviewFolder() + QStringLiteral("/functionsdialog.png")));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the .moc has to be included after it; Qt
// Test finds the private slots through that generated code.
QUVARIN_TEST_MAIN(TestFunctionsDialog)
#include "tst_functionsdialog.moc"
