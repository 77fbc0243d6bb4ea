/*
 * Turns a choice of smoothing width into a new averaged series. init() has to run before the
 * dialog is used: it records the series key and the sample range, connects the buttons and takes
 * the limits of the custom width from the length of the series. A preset stores its window as soon
 * as it is clicked, while the custom width is read only on OK. OK has the function library compute
 * the series, then passes its key to the history window and the graph signals.
 */
#include "graph/averagedialog.h"
#include "ui_averagedialog.h"

#include "analysis/functions.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphhost.h"
#include "views/historywindow.h"

AverageDialog::AverageDialog(QWidget *parent, CGraphHost *host)
    : QDialog(parent)
    , ui(new Ui::AverageDialog)
    , m_pWindowsManager(host ? host : dynamic_cast<CGraphHost *>(parent))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(FixedWidth, FixedHeight);
    CSorvantaWindow::setWindowLook(this, false);
}

AverageDialog::~AverageDialog()
{
    delete ui;
}

// To be called once per dialog: the connections are made on each call, so a second one would run
// every slot twice per click.
void AverageDialog::init(int key, int start, int end)
{
    m_key = key;
    m_start = start;
    m_end = end;
    connect(ui->OKButton, &QPushButton::clicked, this, &AverageDialog::onOK);
    connect(ui->cancelButton, &QPushButton::clicked, this, &AverageDialog::onCancel);
    connect(ui->minimalRadioButton, &QRadioButton::clicked, this, &AverageDialog::onMinimal);
    connect(ui->lowRadioButton, &QRadioButton::clicked, this, &AverageDialog::onLow);
    connect(ui->mediumRadioButton, &QRadioButton::clicked, this, &AverageDialog::onMedium);
    connect(ui->highRadioButton, &QRadioButton::clicked, this, &AverageDialog::onHigh);
    connect(ui->customRadioButton, &QRadioButton::clicked, this, &AverageDialog::onCustom);
    ui->pointsCombo->setEnabled(false);

    CDataManager *data = CDataManager::m_pDataManager;
    CDataBranch *series = data ? data->GetDataBranch(key) : nullptr;
    int n = 0;
    if (series) {
        ui->nameEdit->setText(QStringLiteral("%1(%2)").arg(tr("Average"), series->m_Name));
        n = series->m_Y.GetSize();
    }
    // Maximum before minimum: below 8 samples the range is 1 to 1.
    ui->pointsCombo->setMaximum(n / 4);
    ui->pointsCombo->setMinimum(1);
    ui->customRadioButton->setText(tr("Custom  (%1 - %2)").arg(QStringLiteral("0")).arg(n / 4));

    const bool any = n >= 1;
    ui->minimalRadioButton->setEnabled(true);
    ui->lowRadioButton->setEnabled(any);
    ui->mediumRadioButton->setEnabled(any);
    ui->highRadioButton->setEnabled(n >= 4);
    ui->customRadioButton->setEnabled(any);
    ui->pointsCombo->setEnabled(any);

    // Minimal's settings without checking its button.
    emit ui->minimalRadioButton->clicked(true);
}

// The points field only displays a preset's width, so it is locked here; OK takes the window from
// m_window.
void AverageDialog::choosePreset(int window, int pointsPerSide)
{
    ui->pointsCombo->setEnabled(false);
    m_window = window;
    ui->pointsCombo->setValue(pointsPerSide);
}

// Minimal's window is 2, not 2 x 1 + 1 like the others.
void AverageDialog::onMinimal()
{
    choosePreset(2, 1);
}

void AverageDialog::onLow()
{
    choosePreset(5, 2);
}

void AverageDialog::onMedium()
{
    choosePreset(11, 5);
}

void AverageDialog::onHigh()
{
    choosePreset(41, 20);
}

// Stores nothing: the width can still change until OK, which reads it then.
void AverageDialog::onCustom()
{
    ui->pointsCombo->setEnabled(true);
}

void AverageDialog::onOK()
{
    // Closing only hides the dialog, so its fields can still be read below.
    close();
    CGraphHost *host = m_pWindowsManager;
    CDataManager *data = CDataManager::m_pDataManager;
    CFunctions *library = host ? host->functionLibrary() : nullptr;
    if (!data || !library)
        return;
    CDataBranch *series = data->GetDataBranch(m_key);
    const QString name = ui->nameEdit->text();
    // A custom width counts the points on each side, and the sample itself is added: 3 gives a
    // window of 7. While Custom is checked, the m_window of an earlier preset is ignored.
    const int window = ui->customRadioButton->isChecked() ? 2 * ui->pointsCombo->value() + 1 : m_window;
    CDataBranch *result = library->CalculateArraysAverage(series, window, m_start, m_end, name);
    if (!result)
        return;
    // From here on the series exists; a host without a history window or signals only skips that
    // notice.
    const int newKey = result->m_Key;
    if (CHistoryWindow *history = host->historyWindow())
        history->insertChild(m_key, newKey, false);
    if (CSorvantaSignals *hub = host->graphSignals())
        emit hub->newFunctionData(newKey, m_key, -1);
}

void AverageDialog::onCancel()
{
    done(-1);
}
