/*
 * Lets the user pick a function, its sources and up to three coefficients, then computes a result
 * from recorded series or registers an on-line function when a source is live. init() connects the
 * controls and fills the function list. Choosing a function enables its coefficients and rebuilds
 * the sources, and a change of source or coefficient proposes a new name and unit. The source
 * combos and m_sources share one index, as do the function combo and its code and formula lists,
 * so each group must change together. The graph supplies the plotted series, the cursor range and
 * the X axis.
 */
#include "analysis/functionsdialog.h"

#include "analysis/calculateonlinefunctions.h"
#include "analysis/functions.h"
#include "app/helpers.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "setup/setupwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "views/historywindow.h"

#include "ui_functionsdialog.h"

#include <algorithm>

namespace {

// One entry of the function list, in list order.
struct CatalogueEntry
{
    // The code handed to the calculation, which is not the position in the list. The four flags at
    // the end say which of G2, A, B and C the function uses, and so which controls are enabled.
    short kind;
    const char *caption;
    const char *formula;
    bool g2, a, b, c;
};

// Positions and kinds agree only up to 25: the entry at position 26 has kind 32. Code that holds a
// list index must therefore go through m_functionCodes to get the kind.
const CatalogueEntry kCatalogue[] = {
    {0, QT_TRANSLATE_NOOP("FunctionsDialog", "Absolute"), QT_TRANSLATE_NOOP("FunctionsDialog", "A * abs(B * G1)"),
     false, true, true, false},
    {1, QT_TRANSLATE_NOOP("FunctionsDialog", "Add"), QT_TRANSLATE_NOOP("FunctionsDialog", "(A * G1) + (B * G2)"), true,
     true, true, false},
    {2, QT_TRANSLATE_NOOP("FunctionsDialog", "Arccosine"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A * Arccosine(B * G1) argument in radians"), false, true, true, false},
    {3, QT_TRANSLATE_NOOP("FunctionsDialog", "Arcsine"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A * Arcsine(B * G1) argument in radians"), false, true, true, false},
    {4, QT_TRANSLATE_NOOP("FunctionsDialog", "Cosine"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A * cosine(B * G1 + C) argument in radians"), false, true, true, true},
    {5, QT_TRANSLATE_NOOP("FunctionsDialog", "Delta Y"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "G1 minus first sampling point value"), false, false, false, false},
    {6, QT_TRANSLATE_NOOP("FunctionsDialog", "Derivative"), QT_TRANSLATE_NOOP("FunctionsDialog", "d(G1)/dt"), false,
     false, false, false},
    {7, QT_TRANSLATE_NOOP("FunctionsDialog", "Divide"), QT_TRANSLATE_NOOP("FunctionsDialog", "(A * G1) / (B * G2)"),
     true, true, true, false},
    {8, QT_TRANSLATE_NOOP("FunctionsDialog", "Envelope (lower)"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "Lower Envelope with tolerance of A values of G1"), false, true, false,
     false},
    {9, QT_TRANSLATE_NOOP("FunctionsDialog", "Envelope (upper)"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "Upper Envelope with tolerance of A values of G1"), false, true, false,
     false},
    {10, QT_TRANSLATE_NOOP("FunctionsDialog", "Exp."), QT_TRANSLATE_NOOP("FunctionsDialog", "A * exp(B * G1) + C"),
     false, true, true, true},
    {11, QT_TRANSLATE_NOOP("FunctionsDialog", "Fourier Transform"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "Fast  Fourier Transform of G1"), false, false, false, false},
    {12, QT_TRANSLATE_NOOP("FunctionsDialog", "Frequency"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "Calculate the Frequency of G1 (minimum A in one cycle)"), false, true,
     false, false},
    {13, QT_TRANSLATE_NOOP("FunctionsDialog", "Integral"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A + (B * Sum of G1 * dt)"), false, true, true, false},
    {14, QT_TRANSLATE_NOOP("FunctionsDialog", "Kinetic Energy"), QT_TRANSLATE_NOOP("FunctionsDialog", "0.5*A*G1²"),
     false, true, false, false},
    {15, QT_TRANSLATE_NOOP("FunctionsDialog", "Linear"), QT_TRANSLATE_NOOP("FunctionsDialog", "A * G1 + B"), false,
     true, true, false},
    {16, QT_TRANSLATE_NOOP("FunctionsDialog", "Ln"), QT_TRANSLATE_NOOP("FunctionsDialog", "A * ln(B * G1)"), false,
     true, true, false},
    {17, QT_TRANSLATE_NOOP("FunctionsDialog", "Log10"), QT_TRANSLATE_NOOP("FunctionsDialog", "A * log10(B * G1)"),
     false, true, true, false},
    {18, QT_TRANSLATE_NOOP("FunctionsDialog", "Multiply"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "(A * G1) * (B * G2)"), true, true, true, false},
    {19, QT_TRANSLATE_NOOP("FunctionsDialog", "Quadratic (y=Ax²+Bx+C)"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A*G1²+B*G1+C"), false, true, true, true},
    {20, QT_TRANSLATE_NOOP("FunctionsDialog", "Reciprocal (1/X)"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A / (G1 + B) + C"), false, true, true, true},
    {21, QT_TRANSLATE_NOOP("FunctionsDialog", "Sine"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A * sine(B * G1 + C) argument in radians"), false, true, true, true},
    {22, QT_TRANSLATE_NOOP("FunctionsDialog", "Square (X²)"), QT_TRANSLATE_NOOP("FunctionsDialog", "A * (B * G1)²"),
     false, true, true, false},
    {23, QT_TRANSLATE_NOOP("FunctionsDialog", "Square root"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A * sqrt(B * G1 + C)"), false, true, true, true},
    {24, QT_TRANSLATE_NOOP("FunctionsDialog", "Subtract"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "(A * G1) - (B * G2)"), true, true, true, false},
    {25, QT_TRANSLATE_NOOP("FunctionsDialog", "Tan"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "A * tan(B * G1 + C) argument in radians"), false, true, true, true},
    {32, QT_TRANSLATE_NOOP("FunctionsDialog", "Dew Point"), QT_TRANSLATE_NOOP("FunctionsDialog", "Calculate Dew Point"),
     true, false, false, false},
    {33, QT_TRANSLATE_NOOP("FunctionsDialog", "Heat Index"),
     QT_TRANSLATE_NOOP("FunctionsDialog", "Calculate Heat Index"), true, false, false, false},
};

// Returns null for a kind that is not offered, such as 26 or the -1 of an empty selection, so
// callers have to test the result.
const CatalogueEntry *catalogueEntry(short kind)
{
    for (const CatalogueEntry &entry : kCatalogue) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

// The catalogue records that are never offered as a function source.
bool excludedFromFunctions(int catalogueIndex)
{
    return catalogueIndex == 146 || catalogueIndex == 151;
}

// Low byte of the kind word of a catalogue record; 0xFF for anything that is no record.
int sensorKindWord(int catalogueIndex)
{
    // Sources without a sensor carry the id -1, so the index is checked before a record is read.
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!catalogue || !CSensorInfo::isCatalogueIndex(catalogueIndex))
        return 0xFF;
    return catalogue->record(catalogueIndex).m_inputType & 0xFF;
}

bool isLive(const FunctionSourceInfo &source)
{
    return source.sourceType == Input || source.sourceType == InputTime;
}

bool isTime(const FunctionSourceInfo &source)
{
    return source.sourceType == InputTime || source.sourceType == BranchTime;
}

CDataManager *dataManager()
{
    return CDataManager::m_pDataManager;
}

// A recorded series whose samples are counted (manual sampling, video frames), not timed.
bool countsSamples(const FunctionSourceInfo &source)
{
    // A live source has no recorded series to ask, so it is taken as timed.
    if (isLive(source))
        return false;
    CDataManager *data = dataManager();
    const CDataBranch *series = data ? data->GetDataBranch(source.branchKey) : nullptr;
    return series && series->m_RateCode == 0;
}

CSetupInfo *setupOf(CWindowsManager *manager)
{
    // Null when the manager or its setup window is missing. Callers test the result each time
    // instead of keeping the pointer.
    return manager && manager->m_pSetupWindow ? manager->m_pSetupWindow->getSetupInfo() : nullptr;
}

CGraphWindow *graphOf(CWindowsManager *manager)
{
    return manager ? manager->currentGraph() : nullptr;
}

// The functions keep their own unit when given none; an empty unit field means the result has
// none, as an on-line function made from the same field has.
void keepEmptyUnit(CDataBranch *result, const QString &unit)
{
    // Needs a result that exists; both callers return before this when the calculation gave none.
    if (unit.isEmpty())
        result->m_Unit.clear();
}

} // namespace

// A parent that is not a CWindowsManager leaves m_pWindowsManager null, since qobject_cast then
// fails; the lookups below cope with that by finding no graph and no setup. The keys and range
// ends start at -1, meaning nothing chosen. Filling the controls is left to init().
FunctionsDialog::FunctionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FunctionsDialog)
    , m_pWindowsManager(qobject_cast<CWindowsManager *>(parent))
    , m_G1Key(-1)
    , m_G2Key(-1)
    , m_rangeStart(-1)
    , m_rangeEnd(-1)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CSorvantaWindow::setWindowLook(this, false);
}

FunctionsDialog::~FunctionsDialog()
{
    // Frees only the structure of widget pointers. The widgets are children of the dialog and are
    // destroyed with it.
    delete ui;
}

// To be called once after construction: a second call would connect every slot twice and append
// the function list again. The function combo is connected through activated, which only a user's
// choice emits, while the source combos use currentIndexChanged, which also fires when code
// changes the selection.
void FunctionsDialog::init()
{
    connect(ui->FunctionCombo, qOverload<int>(&QComboBox::activated), this, &FunctionsDialog::functionComboChanged);
    connect(ui->OkButton, &QPushButton::clicked, this, &FunctionsDialog::onOk);
    connect(ui->CancelButton, &QPushButton::clicked, this, &FunctionsDialog::onCancel);
    connect(ui->G1_Combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &FunctionsDialog::G1ComboChanged);
    connect(ui->G2_Combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &FunctionsDialog::G2ComboChanged);
    connect(ui->resetButton, &QPushButton::clicked, this, &FunctionsDialog::onReset);
    for (QLineEdit *edit : {ui->A_Edit, ui->B_Edit, ui->C_Edit})
        connect(edit, &QLineEdit::textChanged, this, &FunctionsDialog::A_B_C_Changed);

    initFunctionList();
    // Called directly because filling the combo does not emit activated. The list must already be
    // filled, or the index would be rejected.
    functionComboChanged(0);
    ui->A_Edit->setText(QStringLiteral("1"));
    ui->B_Edit->setText(QStringLiteral("1"));
    ui->C_Edit->setText(QStringLiteral("0"));

    if (CGraphWindow *graph = graphOf(m_pWindowsManager)) {
        int cursor1 = -1, cursor2 = -1, xAxisKey = -1;
        m_G1Key = graph->GetCursorsInfo(cursor1, cursor2, xAxisKey);
        // The cursors and the X-axis key are taken over only with a valid plot key; otherwise all
        // four members stay at -1.
        if (m_G1Key >= 0) {
            m_rangeStart = cursor1;
            m_rangeEnd = cursor2;
            m_G2Key = xAxisKey;
        }
    }
    // The choice of function 0 above has already filled the sources, but before the plot and
    // X-axis keys were known. Filling and preselecting again lets the plot chosen on the graph
    // become G1.
    initG1AndG2();
    preselectSources(currentKind());
    updateFunctionNameAndUnit(ui->FunctionCombo->currentIndex());
    // With neither a plotted series nor an active input there is nothing to calculate from.
    if (ui->G1_Combo->count() == 0)
        ui->OkButton->setEnabled(false);
}

void FunctionsDialog::initFunctionList()
{
    // The combo, the codes and the formulas are filled in the same pass, so one index addresses
    // all three.
    for (const CatalogueEntry &entry : kCatalogue) {
        ui->FunctionCombo->addItem(tr(entry.caption));
        m_functionCodes.append(entry.kind);
        m_functionFormulas.append(tr(entry.formula));
    }
}

int FunctionsDialog::currentKind() const
{
    const int index = ui->FunctionCombo->currentIndex();
    return index >= 0 && index < m_functionCodes.size() ? m_functionCodes.at(index) : -1;
}

// Kinds listed here take values only, so no time items are offered for them. For the transforms
// this has to agree with the acceptsTime flag of their rules: absolute value, arccosine and
// arcsine (0, 2, 3) are false in both places.
bool FunctionsDialog::IsFunctionAsTimeSupport(int kind)
{
    switch (kind) {
    case 0: case 2: case 3: case 5: case 8: case 9: case 11: case 12: case 14: case 26: case 32: case 33:
        return false;
    default:
        return true;
    }
}

// Climbs from a series through its parents until a key names a folder, and returns that key, or -1
// if the chain ends first. If series 12 was derived from series 7 and that one lies in folder 2,
// the keys tried are 12, 7 and 2.
int FunctionsDialog::getFolderKey(int key)
{
    CDataManager *data = dataManager();
    if (!data)
        return -1;
    // A chain longer than the number of series loops somewhere: the series then has no run.
    const int steps = data->GetNumDataBranches() + 1;
    for (int i = 0; i <= steps; ++i) {
        if (data->GetDataFolder(key))
            return key;
        CDataBranch *series = data->GetDataBranch(key);
        if (!series)
            return -1;
        key = series->m_ParentKey;
    }
    return -1;
}

// Builds the text shown in both source combos. A live input is labelled by its sensor and a
// recorded series by its run and name; a time source adds the word for time, which tells it from
// the value item of the same source. A series or sensor that cannot be found leaves its part of
// the label empty.
QString FunctionsDialog::sourceLabel(const FunctionSourceInfo &source)
{
    if (isLive(source)) {
        CSetupInfo *setup = setupOf(m_pWindowsManager);
        const CSensorProperties *sensor =
            setup && source.setupSensorIndex < setup->m_SelectedSensors.size()
                ? setup->m_SelectedSensors.at(source.setupSensorIndex)
                : nullptr;
        QString name = sensor ? sensor->m_Name : QString();
        // The ISE amplifier records are named after the electrode chosen for their input.
        if (sensor && (sensor->m_SensorIndex == 130 || sensor->m_SensorIndex == 131))
            name = CSensorInfo::getISEName(setup->iseSelection(sensor->m_Channel));
        if (source.sourceType == InputTime)
            return QStringLiteral("%1(%2): %3").arg(tr("input"), name, tr("Time"));
        return tr("input:") + name;
    }
    CDataManager *data = dataManager();
    CDataBranch *series = data ? data->GetDataBranch(source.branchKey) : nullptr;
    const QString seriesName = series ? series->m_Name : QString();
    CDataFolder *run = data ? data->GetDataFolder(getFolderKey(source.branchKey)) : nullptr;
    const QString runName = run ? run->m_Name : QString();
    if (source.sourceType == BranchTime)
        return QStringLiteral("%1(%2): %3").arg(runName, seriesName, tr("Time"));
    return QStringLiteral("%1: %2").arg(runName, seriesName);
}

void FunctionsDialog::initG1AndG2()
{
    ui->G1_Combo->clear();
    ui->G2_Combo->clear();
    // The combos are cleared first. Clearing emits currentIndexChanged, and the slots then find
    // index -1 and return without touching the old sources.
    m_sources.clear();

    QList<int> plotKeys;
    if (CGraphWindow *graph = graphOf(m_pWindowsManager))
        graph->GetPlotKeys(&plotKeys);
    const bool time = IsFunctionAsTimeSupport(currentKind());
    auto add = [this](const FunctionSourceInfo &source) {
        // The source must be stored before its label is added. The first item added to an empty
        // combo becomes current and emits currentIndexChanged, whose slot reads m_sources at that
        // index.
        m_sources.append(source);
        const QString label = sourceLabel(source);
        ui->G1_Combo->addItem(label);
        ui->G2_Combo->addItem(label);
    };
    CDataManager *data = dataManager();
    for (int key : qAsConst(plotKeys)) {
        CDataBranch *series = data ? data->GetDataBranch(key) : nullptr;
        // A recorded series is known by its catalogue index, like a live input.
        const int sensorId = series ? series->m_SensorIndex : -1;
        // The time item comes directly before the value item of the same series. Two plotted
        // series therefore give four entries: time, values, time, values.
        if (time)
            add({BranchTime, key, -1, sensorId, -1});
        add({Branch, key, -1, sensorId, -1});
    }
    // Live inputs follow the recorded series, with one value item for each active measurement.
    // They keep the sensor's position in the setup, not a pointer, so it is looked up again
    // whenever it is needed.
    if (CSetupInfo *setup = setupOf(m_pWindowsManager)) {
        for (int i = 0; i < setup->m_SelectedSensors.size(); ++i) {
            const CSensorProperties *sensor = setup->m_SelectedSensors.at(i);
            if (!sensor || excludedFromFunctions(sensor->m_SensorIndex))
                continue;
            for (int j = 0; j < sensor->GetNumMeasurements(); ++j) {
                const CMeasurementSetup *measurement = sensor->GetMeasurement(j);
                if (!measurement || !measurement->m_bActive)
                    continue;
                if (time)
                    add({InputTime, -1, i, sensor->m_SensorIndex, j});
                add({Input, -1, i, sensor->m_SensorIndex, j});
            }
        }
    }
}

// Chooses the sources that best fit the function. Dew point and heat index look for a temperature
// and a humidity sensor; the others take the plot chosen on the graph. Setting an index emits
// currentIndexChanged only if it changes, and that refreshes the name and unit.
void FunctionsDialog::preselectSources(int kind)
{
    if (kind == CFunctions::KindDewPoint || kind == CFunctions::KindHeatIndex) {
        int g1 = 0, g2 = 0;
        // Running backwards leaves the first match of each type: with temperature sources at 1 and
        // 4, g1 becomes 4 and then 1. Without a match the index stays 0.
        for (int i = m_sources.size() - 1; i >= 0; --i) {
            if (CSensorInfo::isTemperatureSensor(m_sources.at(i).sensorId))
                g1 = i;
            if (CSensorInfo::isHumiditySensor(m_sources.at(i).sensorId))
                g2 = i;
        }
        ui->G1_Combo->setCurrentIndex(m_sources.isEmpty() ? -1 : g1);
        ui->G2_Combo->setCurrentIndex(m_sources.isEmpty() ? -1 : g2);
        return;
    }
    // Without a selected plot G1 is the first data: a time item's derivative is a column of 1s.
    ui->G1_Combo->setCurrentIndex(firstDataSource());
    // No plot was chosen on the graph, so there are no keys to look for.
    if (m_G1Key < 0 && m_G2Key < 0) {
        ui->G2_Combo->setCurrentIndex(m_sources.isEmpty() ? -1 : 0);
        return;
    }
    for (int i = 0; i < m_sources.size(); ++i) {
        const FunctionSourceInfo &source = m_sources.at(i);
        // A time item carries the same branch key as its series. Skipping it makes the match
        // select the values.
        if (source.sourceType != Branch)
            continue;
        if (source.branchKey == m_G1Key)
            ui->G1_Combo->setCurrentIndex(i);
        if (source.branchKey == m_G2Key)
            ui->G2_Combo->setCurrentIndex(i);
    }
}

int FunctionsDialog::firstDataSource() const
{
    // Values, not a time, and on an XY graph not the X-axis series either, when there are any.
    const CGraphWindow *graph = graphOf(m_pWindowsManager);
    // Only an XY graph has a series to avoid; on other graphs -1 switches the test off.
    const int xKey = graph && graph->m_graphType == CGraphWindow::XYGraph ? graph->GetXAxisKey() : -1;
    int values = -1;
    for (int i = 0; i < m_sources.size(); ++i) {
        const FunctionSourceInfo &source = m_sources.at(i);
        if (isTime(source))
            continue;
        // Live inputs pass at once, because the X axis can only match a recorded series.
        if (source.sourceType != Branch || xKey < 0 || source.branchKey != xKey)
            return i;
        // Remembers the X-axis series as a fallback, for when it is the only source of values. If
        // there are only time items, the first of them is used.
        if (values < 0)
            values = i;
    }
    if (values >= 0)
        return values;
    return m_sources.isEmpty() ? -1 : 0;
}

// The order matters. updateCoefficients rebuilds the sources, so the name has to be composed after
// it, and the preselection must come last because the rebuild discards the earlier selection. The
// explicit name update is needed since a preselection that changes no index emits nothing.
void FunctionsDialog::functionComboChanged(int listIndex)
{
    if (listIndex < 0 || listIndex >= m_functionCodes.size())
        return;
    ui->functionDiscriptionLabel->setText(m_functionFormulas.at(listIndex));
    updateCoefficients(listIndex);
    updateFunctionNameAndUnit(listIndex);
    preselectSources(m_functionCodes.at(listIndex));
}

void FunctionsDialog::updateCoefficients(int listIndex)
{
    const short kind = m_functionCodes.at(listIndex);
    ui->A_Edit->setText(QStringLiteral("1"));
    ui->B_Edit->setText(QStringLiteral("1"));
    ui->C_Edit->setText(QStringLiteral("0"));
    const CatalogueEntry *entry = catalogueEntry(kind);
    // Without a catalogue entry all four flags are false and every optional control is disabled.
    const bool g2 = entry && entry->g2, a = entry && entry->a, b = entry && entry->b, c = entry && entry->c;
    // The enabled state is more than appearance: the name builder counts a disabled coefficient as
    // 0, and onOk neither checks nor reads it.
    ui->G2_Label->setEnabled(g2);
    ui->G2_Combo->setEnabled(g2);
    ui->A_Label->setEnabled(a);
    ui->A_Edit->setEnabled(a);
    ui->B_Label->setEnabled(b);
    ui->B_Edit->setEnabled(b);
    ui->C_Label->setEnabled(c);
    ui->C_Edit->setEnabled(c);
    // A is added to the integral instead of scaling it, so its neutral start value is 0 and not 1.
    if (kind == CFunctions::KindIntegral)
        ui->A_Edit->setText(QStringLiteral("0"));
    // Whether time items are offered depends on the function, so the sources are rebuilt with
    // every choice.
    initG1AndG2();
}

// Both outputs are emptied first, so a source whose sensor or series no longer exists gives an
// empty name and unit, not those of an earlier call.
void FunctionsDialog::sourceNameAndUnit(const FunctionSourceInfo &source, QString &name, QString &unit)
{
    name.clear();
    unit.clear();
    // A time source gives the sample times, so what is proposed must read as time.
    if (isTime(source)) {
        name = tr("Time");
        // Counted samples have no duration, so their time axis is a plain number without a unit.
        unit = countsSamples(source) ? QString() : tr("s", "seconds");
        return;
    }
    if (isLive(source)) {
        CSetupInfo *setup = setupOf(m_pWindowsManager);
        const CSensorProperties *sensor =
            setup && source.setupSensorIndex >= 0 && source.setupSensorIndex < setup->m_SelectedSensors.size()
                ? setup->m_SelectedSensors.at(source.setupSensorIndex)
                : nullptr;
        if (!sensor)
            return;
        name = sensor->m_Name;
        if (const CMeasurementSetup *measurement = sensor->GetMeasurement(source.measurementIndex))
            unit = measurement->m_Unit;
        return;
    }
    CDataManager *data = dataManager();
    if (CDataBranch *series = data ? data->GetDataBranch(source.branchKey) : nullptr) {
        name = series->m_Name;
        unit = series->m_Unit;
    }
}

// Collects names, units, coefficients and axis details and puts the composed proposal into the two
// edit fields. It runs on every change of function, source or coefficient, so text typed into
// those fields before such a change is replaced.
void FunctionsDialog::updateFunctionNameAndUnit(int listIndex)
{
    if (listIndex < 0 || listIndex >= m_functionCodes.size())
        return;
    const short kind = m_functionCodes.at(listIndex);
    const int g1 = ui->G1_Combo->currentIndex();
    if (g1 < 0 || g1 >= m_sources.size())
        return;
    sourceNameAndUnit(m_sources.at(g1), m_G1Name, m_G1Unit);
    const int g2 = ui->G2_Combo->currentIndex();
    // A selection in G2 is required even for functions of one source. Both combos are filled with
    // the same items, so G2 has one as soon as the lists are complete.
    if (g2 < 0 || g2 >= m_sources.size())
        return;
    sourceNameAndUnit(m_sources.at(g2), m_G2Name, m_G2Unit);

    auto coefficient = [](const QLineEdit *edit) { return edit->isEnabled() ? edit->text().toDouble() : 0.0; };
    NameParts parts;
    parts.n1 = m_G1Name;
    parts.u1 = m_G1Unit;
    parts.n2 = m_G2Name;
    parts.u2 = m_G2Unit;
    parts.a = coefficient(ui->A_Edit);
    parts.b = coefficient(ui->B_Edit);
    parts.c = coefficient(ui->C_Edit);
    parts.perSample = countsSamples(m_sources.at(g1));
    CDataManager *data = dataManager();
    // The unit is looked up only when G1 counts samples; otherwise it stays empty and the name
    // builder falls back to Hz.
    if (parts.perSample && data)
        parts.frequencyUnit = CFunctions::frequencyUnit(data->GetDataBranch(m_sources.at(g1).branchKey));
    CGraphWindow *graph = graphOf(m_pWindowsManager);
    // As the functions read the graph: an X-axis key that names no series stands for time.
    const int xKey = graph ? graph->GetXAxisKey() : -1;
    const CDataBranch *xAxis = data && xKey >= 0 ? data->GetDataBranch(xKey) : nullptr;
    parts.xAxisGraph = xAxis != nullptr;
    parts.xUnit = xAxis ? xAxis->m_Unit : QString();
    QString unit;
    composeNameAndUnit(kind, parts, m_functionName, unit);
    ui->UnitEdit->setText(unit);
    ui->FunctionNameEdit->setText(m_functionName);
}

// Formats a coefficient for its place in a name. Style 0 is a bare number, 1 a term that follows,
// 2 a term that precedes and 6 a factor. Neutral values vanish: a term of 0 and a factor of 1 give
// an empty text, while a factor of 0 stays visible as "0 * ". Any other style gives an empty text.
QString FunctionsDialog::GetString(double value, unsigned char style)
{
    const QString text = Double2String(value, 5, false, false);
    switch (style) {
    case 0:
        return value < 0 ? QStringLiteral("(") + text + QStringLiteral(")") : text;
    case 1:
        if (value == 1.0)
            return QStringLiteral(" + 1");
        if (value == 0.0)
            return QString();
        // The sign goes into the operator and the number is negated, so -3 reads as minus 3 and
        // not as plus a negative number.
        if (value < 0)
            return QStringLiteral(" - ") + Double2String(-value, 5, false, false);
        return QStringLiteral(" + ") + text;
    case 2:
        if (value == 1.0)
            return QStringLiteral("1 + ");
        if (value == 0.0)
            return QString();
        if (value < 0)
            return QStringLiteral("(") + text + QStringLiteral(") + ");
        return text + QStringLiteral(" + ");
    case 6:
        if (value == 1.0)
            return QString();
        if (value == 0.0)
            return QStringLiteral("0 * ");
        if (value < 0)
            return QStringLiteral("(") + text + QStringLiteral(") * ");
        return text + QStringLiteral(" * ");
    default:
        return QString();
    }
}

// Builds the proposed name and unit from the collected parts without reading any control. Kinds
// that set no unit, such as the cosine or the logarithms, leave it empty.
void FunctionsDialog::composeNameAndUnit(short kind, const NameParts &p, QString &name, QString &unit)
{
    // fa and fb are leading factors, sb and sc trailing terms. With A = 1 and B = 0 a linear
    // function of "Force" is named just "Force"; with B = 1 it becomes "Force + 1".
    const QString fa = GetString(p.a, 6), fb = GetString(p.b, 6);
    const QString sb = GetString(p.b, 1), sc = GetString(p.c, 1);
    const QString open = QStringLiteral("("), close = QStringLiteral(")");
    const QString squared = tr("²");
    // Per step of the X axis: its series' unit, a second, or one sample when G1's samples are counted.
    auto perStep = [&p](const QString &unit, const QString &op) {
        // An X-axis series takes precedence over counted samples. For G1 in m the derivative reads
        // m/V against an X axis in V, m/s against time, and plain m when the samples are counted.
        if (p.xAxisGraph)
            return unit + op + p.xUnit;
        return p.perSample ? unit : unit + op + tr("s", "seconds");
    };
    name.clear();
    unit.clear();
    switch (kind) {
    case CFunctions::KindAbsolute:
        name = fa + tr("abs") + open + fb + p.n1 + close;
        unit = p.u1;
        break;
    case CFunctions::KindAdd:
        name = tr("Add") + open + fa + p.n1 + QStringLiteral(" + ") + fb + p.n2 + close;
        unit = p.u1;
        break;
    case CFunctions::KindArcCos:
        name = fa + tr("ArcCos") + open + fb + p.n1 + close;
        unit = tr("rad");
        break;
    case CFunctions::KindArcSin:
        name = fa + tr("ArcSin") + open + fb + p.n1 + close;
        unit = tr("rad");
        break;
    case CFunctions::KindCos:
        name = fa + tr("Cos") + open + fb + p.n1 + sc + close;
        break;
    case CFunctions::KindDeltaY:
        name = tr("DeltaY") + open + p.n1 + close;
        unit = p.u1;
        break;
    case CFunctions::KindDerivative:
        // The multi-argument arg() replaces all places in one pass, so a percent sign in the
        // series name is not mistaken for a place marker.
        name = QStringLiteral("%1(%2) / %3").arg(tr("d"), p.n1, p.xAxisGraph ? tr("dx") : tr("dt"));
        unit = perStep(p.u1, QStringLiteral("/"));
        break;
    case CFunctions::KindDivide:
        name = tr("Div") + open + fa + p.n1 + QStringLiteral(" / ") + fb + p.n2 + close;
        unit = p.u1 + QStringLiteral("/") + p.u2;
        break;
    case CFunctions::KindLowerEnvelope:
        name = tr("LowerEnvelope") + open + p.n1 + QStringLiteral(" , ") + GetString(p.a, 0) + close;
        unit = p.u1;
        break;
    case CFunctions::KindUpperEnvelope:
        name = tr("UpperEnvelope") + open + p.n1 + QStringLiteral(" , ") + GetString(p.a, 0) + close;
        unit = p.u1;
        break;
    case CFunctions::KindExp:
        name = fa + tr("e^") + open + fb + p.n1 + close + sc;
        break;
    case CFunctions::KindFourier:
        name = tr("FFT") + QStringLiteral(" ") + p.n1;
        unit = p.u1;
        break;
    case CFunctions::KindFrequency:
        name = tr("Frequency") + open + p.n1 + close;
        unit = p.frequencyUnit.isEmpty() ? tr("Hz") : p.frequencyUnit;
        break;
    case CFunctions::KindIntegral:
        // Style 2 puts the offset in front: with the start values A = 0 and B = 1 the name is just
        // "Integral(Force)", and with A = 1 it is "1 + Integral(Force)".
        name = GetString(p.a, 2) + tr("Integral") + open + fb + p.n1 + close;
        unit = perStep(p.u1, QStringLiteral("*"));
        break;
    case CFunctions::KindKineticEnergy:
        name = QStringLiteral("0.5 * ") + fa + open + p.n1 + close + squared;
        break;
    case CFunctions::KindLinear:
        name = fa + p.n1 + sb;
        break;
    case CFunctions::KindLn:
        name = fa + tr("Ln") + open + fb + p.n1 + close;
        break;
    case CFunctions::KindLog10:
        name = fa + tr("Log10") + open + fb + p.n1 + close;
        break;
    case CFunctions::KindMultiply:
        name = tr("Mul") + open + fa + p.n1 + QStringLiteral(" * ") + fb + p.n2 + close;
        // Equal units are written as a square: m times m gives m², while N times m gives N*m.
        unit = p.u1 == p.u2 ? p.u1 + squared : p.u1 + QStringLiteral("*") + p.u2;
        break;
    case CFunctions::KindQuadratic:
        name = fa + p.n1 + squared + QStringLiteral(" + ") + fb + p.n1 + sc;
        break;
    case CFunctions::KindReciprocal:
        // A is written with style 0 because it is a numerator: A = 1 must appear, whereas the
        // factor style would drop it. B follows the name as a term, since it is added to the
        // sample.
        name = GetString(p.a, 0) + QStringLiteral(" / ") + open + p.n1 + sb + close + sc;
        unit = QStringLiteral("1/") + p.u1;
        break;
    case CFunctions::KindSin:
        name = fa + tr("Sin") + open + fb + p.n1 + sc + close;
        break;
    case CFunctions::KindSquare:
        name = fa + open + fb + p.n1 + close + squared;
        unit = open + p.u1 + close + squared;
        break;
    case CFunctions::KindSquareRoot:
        name = fa + tr("sqrt") + open + fb + p.n1 + sc + close;
        break;
    case CFunctions::KindSubtract:
        name = tr("Sub") + open + fa + p.n1 + QStringLiteral(" - ") + fb + p.n2 + close;
        unit = p.u1;
        break;
    case CFunctions::KindTan:
        name = fa + tr("tan") + open + fb + p.n1 + sc + close;
        break;
    case CFunctions::KindDewPoint:
        name = tr("Dew Point", "Functions") + QStringLiteral(" ") + open + p.n1 + QStringLiteral(",") + p.n2 + close;
        unit = p.u1;
        break;
    case CFunctions::KindHeatIndex:
        name = tr("Heat Index", "Functions") + QStringLiteral(" ") + open + p.n1 + QStringLiteral(",") + p.n2 + close;
        unit = p.u1;
        break;
    default:
        break;
    }
}

void FunctionsDialog::A_B_C_Changed(const QString &)
{
    updateFunctionNameAndUnit(ui->FunctionCombo->currentIndex());
}

void FunctionsDialog::openTypeComboChanged(int) { }

void FunctionsDialog::G1ComboChanged(int)
{
    updateFunctionNameAndUnit(ui->FunctionCombo->currentIndex());
}

void FunctionsDialog::G2ComboChanged(int)
{
    updateFunctionNameAndUnit(ui->FunctionCombo->currentIndex());
}

// Shows the warning itself, so a caller only has to stop when this returns false.
bool FunctionsDialog::IsStringValidDouble(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    if (!ok)
        CPrompt::warning(this, tr("Invalid input"), tr("Valid input '0'-'9', '.' ,'-'"), QMessageBox::Ok);
    return ok;
}

// Checks the input and then takes one of two ways: recorded sources are calculated at once, a live
// source registers an on-line function for the run. A failed check returns without closing the
// dialog, so the user can correct the choice.
void FunctionsDialog::onOk()
{
    // Coefficients the function does not use keep this 0 and are passed on as such.
    double values[3] = {0.0, 0.0, 0.0};
    QLineEdit *edits[3] = {ui->A_Edit, ui->B_Edit, ui->C_Edit};
    for (int i = 0; i < 3; ++i) {
        if (!edits[i]->isEnabled())
            continue;
        if (!IsStringValidDouble(edits[i]->text())) {
            // The rejected text is replaced by 1, which also refreshes the proposed name. Checking
            // stops at the first bad field, so the user sees one warning at a time.
            edits[i]->setText(QStringLiteral("1"));
            return;
        }
        // QString::toDouble reads the decimal point whatever the interface language.
        values[i] = edits[i]->text().toDouble();
    }
    const int kind = currentKind();
    const int g1Index = ui->G1_Combo->currentIndex();
    const int g2Index = ui->G2_Combo->currentIndex();
    if (g1Index < 0 || g1Index >= m_sources.size())
        return;
    const FunctionSourceInfo g1 = m_sources.at(g1Index);
    // A missing G2 is represented by a recorded source with key -1, so the tests for live sources
    // below need no special case.
    const FunctionSourceInfo g2 =
        g2Index >= 0 && g2Index < m_sources.size() ? m_sources.at(g2Index) : FunctionSourceInfo{Branch, -1, -1, -1, -1};
    const bool g1IsTime = isTime(g1);
    const bool g2IsTime = g2Index >= 0 && isTime(g2);
    const QString name = ui->FunctionNameEdit->text();
    const QString unit = ui->UnitEdit->text();

    // The order of the pair is fixed: temperature in G1 and humidity in G2. Recorded series are
    // held to it as well, through the sensor index stored with them.
    if ((kind == CFunctions::KindDewPoint || kind == CFunctions::KindHeatIndex)
        && !(CSensorInfo::isTemperatureSensor(g1.sensorId) && CSensorInfo::isHumiditySensor(g2.sensorId))) {
        CPrompt::critical(nullptr, QString(),
                          tr("Please select a Temperature sensor for G1 and a Humidity sensor G2."), QMessageBox::Ok);
        return;
    }

    if (!isLive(g1) && !isLive(g2)) {
        CalculateBranchFunction(g1IsTime, g2IsTime, values[0], values[1], values[2]);
        // The calculation reports nothing back, so the dialog closes even when no result was made.
        // The code 0 tells this from a cancelled dialog, which ends with -1.
        done(0);
        return;
    }

    CLogicManager *controller = p_LogicManager;
    if (!controller)
        return;
    CCalculateOnLineFunctions &online = controller->m_CalculateOnLineFunctions;
    // The limit is tested before anything is registered. The message spells out the number 10, so
    // it has to be changed together with MaxFunctions.
    if (online.OnLineFunctionCount() >= CCalculateOnLineFunctions::MaxFunctions) {
        CPrompt::critical(this, tr("Online function"),
                          tr("You are already displaying the maximum allowable amount of 10 online functions!"),
                          QMessageBox::Ok);
        return;
    }
    // A live source is bound by its input number at run start.
    auto inputOf = [this](const FunctionSourceInfo &source) {
        // -1 stands for no input: the source is recorded, or its sensor is no longer in the setup.
        if (!isLive(source))
            return -1;
        CSetupInfo *setup = setupOf(m_pWindowsManager);
        const CSensorProperties *sensor =
            setup && source.setupSensorIndex >= 0 && source.setupSensorIndex < setup->m_SelectedSensors.size()
                ? setup->m_SelectedSensors.at(source.setupSensorIndex)
                : nullptr;
        return sensor ? sensor->m_Channel : -1;
    };
    const bool form1 = !isLive(g2);
    online.AddOnLineFunction(g1.sensorId, g2.sensorId, inputOf(g1), inputOf(g2), sensorKindWord(g1.sensorId),
                             sensorKindWord(g2.sensorId), g1.measurementIndex, g2.measurementIndex, name, unit, 0,
                             short(kind), values[0], values[1], values[2], form1 ? m_G1Key : -1,
                             form1 ? -1 : m_G2Key, g1IsTime, g2IsTime);
    done(0);
}

// Calculates a function of recorded series and announces the new series. The cursor range taken in
// init() is used, but the source keys are replaced by those selected now. The Fourier transform
// has its own way because it yields two linked series, the spectrum and its frequencies.
void FunctionsDialog::CalculateBranchFunction(bool g1IsTime, bool g2IsTime, double a, double b, double c)
{
    const int g1Index = ui->G1_Combo->currentIndex();
    const int g2Index = ui->G2_Combo->currentIndex();
    const QString name = ui->FunctionNameEdit->text();
    const QString unit = ui->UnitEdit->text();
    m_G1Key = g1Index >= 0 && g1Index < m_sources.size() ? m_sources.at(g1Index).branchKey : -1;
    m_G2Key = g2Index >= 0 && g2Index < m_sources.size() ? m_sources.at(g2Index).branchKey : -1;
    const short kind = short(currentKind());
    CGraphWindow *graph = graphOf(m_pWindowsManager);
    const int xKey = graph ? graph->GetXAxisKey() : -1;
    CDataManager *data = dataManager();
    CFunctions *functions = m_pWindowsManager ? m_pWindowsManager->functionLibrary() : nullptr;
    CSorvantaSignals *hub = m_pWindowsManager ? m_pWindowsManager->m_pSignals : nullptr;
    if (!data || !functions)
        return;
    // The manager can be used without a test from here on, because a function library is only
    // found through an existing manager.
    CHistoryWindow *history = m_pWindowsManager->m_pHistoryWindow;

    if (kind == CFunctions::KindFourier) {
        // Without a graph the spectrum starts in the middle of the series.
        int start = -1;
        if (graph) {
            // The start cursor is read from the graph again at this point, and is used only if the
            // graph reports a valid plot; the end comes from the range taken in init().
            int cursor1 = -1, cursor2 = -1, xAxis = -1;
            if (graph->GetCursorsInfo(cursor1, cursor2, xAxis) >= 0)
                start = cursor1;
        }
        CDataBranch *frequencies = nullptr;
        CDataBranch *spectrum =
            functions->FunctionFourier(data->GetDataBranch(m_G1Key), start, m_rangeEnd, name, unit, &frequencies);
        if (!spectrum)
            return;
        keepEmptyUnit(spectrum, unit);
        if (history)
            history->insertChild(m_G1Key, spectrum->m_Key);
        const int frequencyKey = frequencies ? frequencies->m_Key : -1;
        // Links the spectrum to its frequency series before the signal goes out, so receivers
        // already find the link. The key is -1 when no frequency series was returned.
        spectrum->m_LinkedKeys.Add(frequencyKey);
        if (hub)
            emit hub->newFourierFunctionData(spectrum->m_Key, frequencyKey);
        return;
    }
    CDataBranch *result = functions->QuickFunctions(kind, m_G1Key, g1IsTime, m_rangeStart, m_rangeEnd, m_G2Key,
                                                    g2IsTime, xKey, a, b, c, name, unit, 2);
    // Without a result nothing is inserted into the history and no signal is sent.
    if (!result)
        return;
    // The unit is settled before the history and the signal's receivers get to see the series.
    keepEmptyUnit(result, unit);
    if (history)
        history->insertChild(m_G1Key, result->m_Key);
    if (hub)
        emit hub->newFunctionData(result->m_Key, m_G1Key, m_G2Key);
}

void FunctionsDialog::onCancel()
{
    done(-1);
}

void FunctionsDialog::onReset()
{
    initG1AndG2();
    // The list shows the function whose controls and name are set up.
    ui->FunctionCombo->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is sent by hand. It runs the same
    // steps as a user's choice of the first function, including the rebuilt sources.
    emit ui->FunctionCombo->activated(0);
    // The reset reaches beyond the dialog: all registered on-line functions are removed, not just
    // the entries in these fields.
    if (p_LogicManager)
        p_LogicManager->m_CalculateOnLineFunctions.ClearOnLineFunctions();
    ui->A_Edit->setText(QStringLiteral("1"));
    ui->B_Edit->setText(QStringLiteral("1"));
    ui->C_Edit->setText(QStringLiteral("0"));
}
