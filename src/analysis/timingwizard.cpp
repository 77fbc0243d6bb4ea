/*
 * Leads the user through two pages, quantity then method, and hands the chosen gate series to the
 * timing function. The button ids carry the meaning: a method id modulo 10 is the quantity it
 * measures, which ties both pages together. The graph is read when a method is chosen and again on
 * Finish, so the keys and cursor range follow its current state. init() must run after
 * construction, as it makes the connections and sets the first selection. Every attempt to close
 * passes through done(), which lets two result codes end the dialog.
 */
#include "analysis/timingwizard.h"

#include "analysis/functions.h"
#include "app/sorvantawindow.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"

#include "ui_timingwizard.h"

#include <QAbstractButton>
#include <QCloseEvent>

namespace {

// What the wizard's own Cancel and close button end it with.
constexpr int kEnded = 4;

// Modes 0 and 1, like 10 and 11, share a picture. Null for an unknown mode makes the caller keep
// the picture already shown.
const char *pictureOf(int mode)
{
    switch (mode) {
    case 0:
    case 1: return ":/images/TimingWizard/timming-wizard2.png";
    case 2: return ":/images/TimingWizard/timming-wizard8.png";
    case 10:
    case 11: return ":/images/TimingWizard/timming-wizard3.png";
    case 12: return ":/images/TimingWizard/timming-wizard9.png";
    case 20: return ":/images/TimingWizard/timming-wizard4.png";
    case 21: return ":/images/TimingWizard/timming-wizard7.png";
    default: return nullptr;
    }
}

// The time modes 0, 10 and 20 are absent: they run even when the length field holds no number.
bool needsLength(int mode)
{
    return mode == 1 || mode == 2 || mode == 11 || mode == 12 || mode == 21;
}

// Null for the key -1 or before a data manager exists, so callers can pass an unset key straight
// in.
CDataBranch *seriesOf(int key)
{
    CDataManager *data = CDataManager::m_pDataManager;
    return data && key != -1 ? data->GetDataBranch(key) : nullptr;
}

bool isGate(const CDataBranch *series)
{
    return series && CSensorInfo::isPhotogate(series->m_SensorIndex);
}

} // namespace

TimingWizard::TimingWizard(QWidget *parent)
    : QWizard(parent)
    , m_g1Key(-1)
    , m_g2Key(-1)
    , m_start(-1)
    , m_end(-1)
    , m_measurement(-1)
    , m_mode(-1)
    , m_length(-1.0)
    , m_distance(-1.0)
    , ui(new Ui::TimingWizard)
    , m_pParent(qobject_cast<CWindowsManager *>(parent))
{
    ui->setupUi(this);
    // Finish works from step 1 too, with the method chosen last.
    ui->wizardPage1->setFinalPage(true);
    // These ids are what idReleased delivers to timingType and timingMethod. The one-gate methods
    // reuse the ids of the quantities, which onNext and modeToRun rely on.
    m_measurementGroup.addButton(ui->timeRadioButton, 0);
    m_measurementGroup.addButton(ui->velocityRadioButton, 1);
    m_measurementGroup.addButton(ui->accelerationRadioButton, 2);
    m_methodGroup.addButton(ui->timeOneGateRadioButton, 0);
    m_methodGroup.addButton(ui->velocityOneGateRadioButton, 1);
    m_methodGroup.addButton(ui->accelerationOneGateRadioButton, 2);
    m_methodGroup.addButton(ui->timeBetweenGatesRadionButton, 10);
    m_methodGroup.addButton(ui->velocityBetweenGatesRadionButton, 11);
    m_methodGroup.addButton(ui->accelerationBetweenGatesRadionButton, 12);
    m_methodGroup.addButton(ui->timePendulumRadioButton, 20);
    m_methodGroup.addButton(ui->velocityColissionRadioButton, 21);
    ui->lengthLineEdit->setText(QStringLiteral("3"));
    ui->lengthLineEdit->setValidator(&m_validator);
}

TimingWizard::~TimingWizard()
{
    delete ui;
}

// Call once for each wizard: a second call would connect the slots again and run each of them
// twice per click.
void TimingWizard::init()
{
    setWindowTitle(tr("Timing Wizard: Step 1 of 2 - Measurement"));
    connect(button(QWizard::NextButton), &QAbstractButton::clicked, this, &TimingWizard::onNext);
    connect(button(QWizard::BackButton), &QAbstractButton::clicked, this, &TimingWizard::onBack);
    connect(button(QWizard::CancelButton), &QAbstractButton::clicked, this, &TimingWizard::onCancel);
    connect(button(QWizard::FinishButton), &QAbstractButton::clicked, this, &TimingWizard::onFinish);
    connect(&m_measurementGroup, &QButtonGroup::idReleased, this, &TimingWizard::timingType);
    connect(&m_methodGroup, &QButtonGroup::idReleased, this, &TimingWizard::timingMethod);
    setButtonText(QWizard::NextButton, tr("Next"));
    setButtonText(QWizard::BackButton, tr("Back"));
    setButtonText(QWizard::CancelButton, tr("Cancel"));
    setButtonText(QWizard::FinishButton, tr("Finish"));
    ui->timeRadioButton->setChecked(true);
    CSorvantaWindow::setWindowLook(this, false);
    // setChecked does not emit idReleased, so it is sent by hand to set m_measurement and hide the
    // controls of the other quantities.
    emit m_measurementGroup.idReleased(0);
}

// Shows the methods of one quantity and hides the rest. The same field serves as distance for
// velocity and as width for acceleration, and is hidden for time.
void TimingWizard::timingType(int measurement)
{
    m_measurement = measurement;
    if (measurement < 0 || measurement > 2)
        return;
    const bool time = measurement == 0;
    const bool velocity = measurement == 1;
    const bool acceleration = measurement == 2;
    ui->timeOneGateRadioButton->setVisible(time);
    ui->timeBetweenGatesRadionButton->setVisible(time);
    ui->timePendulumRadioButton->setVisible(time);
    ui->velocityOneGateRadioButton->setVisible(velocity);
    ui->velocityBetweenGatesRadionButton->setVisible(velocity);
    ui->velocityColissionRadioButton->setVisible(velocity);
    ui->accelerationOneGateRadioButton->setVisible(acceleration);
    ui->accelerationBetweenGatesRadionButton->setVisible(acceleration);
    ui->lengthTypeLabel->setVisible(!time);
    ui->lengthLineEdit->setVisible(!time);
    ui->lengthUnit->setVisible(!time);
    if (velocity)
        ui->lengthTypeLabel->setText(tr("Distance"));
    else if (acceleration)
        ui->lengthTypeLabel->setText(tr("Width"));
}

// Preselects the one-gate method of the quantity, then announces it by hand because checking a
// button in code does not emit idReleased. An earlier method choice is thereby replaced.
void TimingWizard::onNext()
{
    setWindowTitle(tr("Timing Wizard : Step 2 of 2 - Method"));
    if (m_measurement >= 0 && m_measurement <= 2) {
        if (QAbstractButton *oneGate = m_methodGroup.button(m_measurement))
            oneGate->setChecked(true);
    }
    emit m_methodGroup.idReleased(m_measurement);
}

void TimingWizard::timingMethod(int mode)
{
    m_mode = mode;
    readGraph();
    if (const char *picture = pictureOf(mode))
        ui->TimingTypeIconLable->setPixmap(QPixmap(QString::fromLatin1(picture)));
}

void TimingWizard::readGraph()
{
    // Nothing of an earlier reading stays: a cursor turned off since leaves no range behind.
    m_g1Key = -1;
    m_g2Key = -1;
    m_start = -1;
    m_end = -1;
    CGraphWindow *graph = m_pParent ? m_pParent->currentGraph() : nullptr;
    if (!graph)
        return;
    int cursor1 = -1;
    int cursor2 = -1;
    int xAxisKey = -1;
    // The cursor positions count only when the returned key leads to a series; otherwise the range
    // stays at -1, -1.
    int cursorKey = graph->GetCursorsInfo(cursor1, cursor2, xAxisKey);
    const CDataBranch *cursorSeries = seriesOf(cursorKey);
    if (cursorSeries) {
        m_start = cursor1;
        m_end = cursor2;
    } else {
        cursorKey = -1;
    }
    QList<int> keys;
    graph->GetPlotKeys(&keys);
    QList<int> gates;
    for (int key : qAsConst(keys)) {
        if (isGate(seriesOf(key)) && !gates.contains(key))
            gates.append(key);
    }
    if (cursorSeries && !isGate(cursorSeries)) {
        // A plot the cursor picked that is no catalogue gate is timed as the first gate.
        m_g1Key = cursorKey;
        // The partner has to share the parent of the cursor's series. If several gates do, the
        // last one listed is taken; if none does, m_g2Key stays -1.
        for (int key : qAsConst(gates)) {
            if (seriesOf(key)->m_ParentKey == cursorSeries->m_ParentKey)
                m_g2Key = key;
        }
        return;
    }
    if (gates.isEmpty())
        return;
    // Two gates of one run, in the order the graph lists them: another run's times do not line
    // up, and the cursor's gate is only one of the pair, so the direction stays that of the run.
    const int chosen = cursorKey != -1 ? cursorKey : gates.first();
    // chosen is either the cursor's gate or a listed one, and both have passed isGate, so the
    // series exists here.
    const int run = seriesOf(chosen)->m_ParentKey;
    QList<int> ofRun;
    for (int key : qAsConst(gates)) {
        if (seriesOf(key)->m_ParentKey == run)
            ofRun.append(key);
    }
    // The neighbour after the chosen gate is preferred, else the one before it. With gates 5, 7, 9
    // in a run, a cursor on 7 gives 7 and 9, and a cursor on 9 also gives 7 and 9. A lone gate
    // leaves m_g2Key at -1.
    const int k = ofRun.indexOf(chosen);
    if (k + 1 < ofRun.size()) {
        m_g1Key = chosen;
        m_g2Key = ofRun.at(k + 1);
    } else if (k > 0) {
        m_g1Key = ofRun.at(k - 1);
        m_g2Key = chosen;
    } else {
        m_g1Key = chosen;
    }
}

// Covers going back to page 1 and finishing there with another quantity. Mode 11 with quantity 1
// stays 11; after a change to quantity 2, 11 % 10 no longer matches and mode 2 runs. An unset mode
// also falls back to the quantity.
int TimingWizard::modeToRun() const
{
    const int quantity = m_mode < 0 ? -1 : m_mode % 10;
    return quantity == m_measurement ? m_mode : m_measurement;
}

void TimingWizard::onBack()
{
    setWindowTitle(tr("Timing Wizard: Step 1 of 2 - Measurement"));
}

void TimingWizard::onCancel()
{
    done(kEnded);
}

void TimingWizard::closeEvent(QCloseEvent *event)
{
    done(kEnded);
    event->accept();
}

// The length is checked first, so a missing number returns to the field before any result box
// appears. Only then are the series looked up, from a fresh reading of the graph.
void TimingWizard::onFinish()
{
    const int mode = modeToRun();
    bool isNumber = false;
    const double length = ui->lengthLineEdit->text().toDouble(&isNumber);
    m_length = isNumber ? length : 0.0;
    m_distance = m_length;
    if (needsLength(mode) && !isNumber) {
        ui->lengthLineEdit->selectAll();
        return;
    }
    // The graph may have changed since the method was chosen: a run going on, Finish on step 1.
    readGraph();
    CDataBranch *g1 = seriesOf(m_g1Key);
    CDataBranch *g2 = seriesOf(m_g2Key);
    QString text;
    // Three outcomes share one box: no first gate, a missing second gate for a method that needs
    // two, or the timing result.
    if (!g1 || !m_pParent) {
        text = tr("No suitable plot !");
        CGraphWindow *graph = m_pParent ? m_pParent->currentGraph() : nullptr;
        QList<int> keys;
        if (graph)
            graph->GetPlotKeys(&keys);
        if (!keys.isEmpty())
            text += QLatin1Char('\n')
                + tr("None of the graph's plots is a photogate's: turn the cursor on and put it on the plot "
                     "of the gate.");
    } else if (CFunctions::timingNeedsTwoGates(mode) && !g2) {
        text = tr("A second gate's data is needed: show the plots of both gates of the run in the graph.");
    } else {
        text = m_pParent->m_functions.FunctionTiming(
            g1, g2, m_start, m_end, static_cast<unsigned char>(mode), m_length, m_distance);
    }
    const QString title = m_pParent ? m_pParent->appTitle() : QString();
    const QMessageBox::StandardButton pressed = CPrompt::information(
        this, title, text, QMessageBox::Retry | QMessageBox::Close, QMessageBox::Close);
    // Retry is passed on as well, but done() ignores it, so the wizard stays open for another try.
    done(pressed);
}

// QWizard's own accept and reject arrive here too, with codes that match neither test, and so have
// no effect.
void TimingWizard::done(int result)
{
    if (result == kEnded || result == QMessageBox::Close)
        QWizard::done(result);
}
