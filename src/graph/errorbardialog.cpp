/*
 * Collects the settings for error bars and checks them before the dialog can be accepted. The
 * caller adds the runs, then calls buildRunsList() once; after acceptance it reads the type and
 * either the two percentages or the selected run keys. Row 0 of the list is "All Runs" and row i
 * belongs to m_runs entry i - 1, a pairing that the item and OK slots rely on. The type chosen
 * decides which fields are visible and which checks OK makes.
 */
#include "graph/errorbardialog.h"
#include "ui_errorbardialog.h"

#include "app/sorvantawindow.h"
#include "shell/prompt.h"

#include <QDoubleValidator>
#include <QStandardItemModel>

#include <limits>

ErrorBarDialog::ErrorBarDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ErrorBarDialog)
{
    // setupUi() also connects the slots named on_object_signal by their names, so renaming a
    // widget or such a slot breaks the connection without a compile error.
    ui->setupUi(this);
    // The order matters: the index of the entry is stored directly as the type, 0 for Percentage
    // and 1 for RunsAverage.
    ui->errorbarTypeComboBox->addItem(tr("Percentage"));
    ui->errorbarTypeComboBox->addItem(tr("Runs Average and STDEV"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CSorvantaWindow::setWindowLook(this, false);
    m_errorBarType = Percentage;
    switchErrorBarType();
    // The bottom is minus the smallest normal double: in effect no negative number can be typed.
    m_pValidator = new QDoubleValidator(-std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 3, this);
    ui->aboveLineEdit->setValidator(m_pValidator);
    ui->belowLineEdit->setValidator(m_pValidator);
}

ErrorBarDialog::~ErrorBarDialog()
{
    delete ui;
}

// A type that is neither of the two, such as the -1 set by Cancel or an empty selection, leaves
// the fields as they are.
void ErrorBarDialog::switchErrorBarType()
{
    if (m_errorBarType != Percentage && m_errorBarType != RunsAverage)
        return;
    const bool percentage = m_errorBarType == Percentage;
    ui->abobeLabel->setVisible(percentage);
    ui->belowLabel->setVisible(percentage);
    ui->aboveLineEdit->setVisible(percentage);
    ui->belowLineEdit->setVisible(percentage);
    // Their empty row would still lie over the runs list and take its clicks.
    ui->layoutWidget1->setVisible(percentage);
    ui->runsLabel->setVisible(!percentage);
    ui->runsListWidget->setVisible(!percentage);
}

void ErrorBarDialog::on_errorbarTypeComboBox_currentIndexChanged(int index)
{
    m_errorBarType = index;
    switchErrorBarType();
}

void ErrorBarDialog::addRunItem(int key, QString name)
{
    m_runs.append(Ui::RunItem { key, name });
}

// Appends rows and connects the list, so it is called once, after the last addRunItem().
void ErrorBarDialog::buildRunsList()
{
    if (m_runs.isEmpty())
        return;
    QListWidget *list = ui->runsListWidget;
    auto *all = new QListWidgetItem(QStringLiteral("All Runs"), list);
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    all->setCheckState(Qt::Checked);
    connect(list, &QListWidget::itemChanged, this, &ErrorBarDialog::onRunsListItemChanged);
    for (const Ui::RunItem &run : qAsConst(m_runs)) {
        auto *item = new QListWidgetItem(run.runName, list);
        // Runs start checked but disabled, since "All Runs" is checked and covers them.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
    }
    // An average needs two runs, so with a single one the entry is greyed out. The cast covers a
    // combo box whose model is of another class, where the entry stays as it is.
    if (m_runs.size() == 1) {
        if (auto *model = qobject_cast<QStandardItemModel *>(ui->errorbarTypeComboBox->model())) {
            QStandardItem *runsType = model->item(RunsAverage);
            runsType->setFlags(runsType->flags() & ~Qt::ItemIsEnabled);
        }
    }
}

// Only enables or disables the run rows; their check marks stay. With runs 5, 6 and 7 and source
// 5, unchecking "All Runs" frees 6 and 7 while 5 stays checked and locked. With two runs both stay
// locked, because neither can be left out.
void ErrorBarDialog::onRunsListItemChanged(QListWidgetItem *item)
{
    QListWidget *list = ui->runsListWidget;
    QListWidgetItem *all = list->item(0);
    // Changes of the run items themselves come here too.
    if (!item || item != all)
        return;
    const bool allChecked = all->checkState() == Qt::Checked;
    for (int i = 1; i < list->count() && i - 1 < m_runs.size(); ++i) {
        QListWidgetItem *run = list->item(i);
        if (allChecked)
            run->setFlags(all->flags() & ~Qt::ItemIsEnabled);
        else if (m_runs.size() > 2 && m_runs.at(i - 1).dataKey != m_sourceKey)
            run->setFlags(all->flags() | Qt::ItemIsEnabled);
    }
}

// Empty or unreadable text fails through ok, and "nan" fails the comparisons. The value is
// overwritten even when the result is false, so it counts only after a true one.
bool ErrorBarDialog::readPercent(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && value >= 0.0 && value <= 100.0;
}

void ErrorBarDialog::on_okPushButton_clicked()
{
    if (m_errorBarType == Percentage) {
        // Each field is checked in turn and the first bad one ends the attempt with the dialog
        // still open, so one message appears at a time.
        if (!readPercent(ui->belowLineEdit->text(), m_belowPercent)) {
            CPrompt::warning(this, tr("Error Bar"), tr("Below percentage value must contain a number between 0 and 100"),
                QMessageBox::Ok);
            return;
        }
        if (!readPercent(ui->aboveLineEdit->text(), m_abovePercent)) {
            CPrompt::warning(this, tr("Error Bar"), tr("Above percentage value must contain a number between 0 and 100"),
                QMessageBox::Ok);
            return;
        }
        accept();
        return;
    }
    if (m_errorBarType != RunsAverage)
        return;
    // Cleared on every attempt, so keys from a refused one do not pile up.
    m_selectedRunKeys.clear();
    QListWidget *list = ui->runsListWidget;
    // When "All Runs" is checked it wins over the single marks: a run unchecked earlier is
    // included again. The count test covers a list that was never filled.
    const bool allChecked = list->count() > 0 && list->item(0)->checkState() == Qt::Checked;
    for (int i = 1; i < list->count() && i - 1 < m_runs.size(); ++i) {
        if (allChecked || list->item(i)->checkState() == Qt::Checked)
            m_selectedRunKeys.append(m_runs.at(i - 1).dataKey);
    }
    if (m_selectedRunKeys.size() > 1) {
        accept();
        return;
    }
    CPrompt::warning(this, QString(), tr("Please select at least 2 runs for this operation."), QMessageBox::Ok);
}

void ErrorBarDialog::on_cancelPushButton_clicked()
{
    // Set before closing, so that a caller looking at the type can tell Cancel from a choice.
    m_errorBarType = -1;
    close();
}
