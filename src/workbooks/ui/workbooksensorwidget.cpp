/*
 * Fills one row from its parameters and passes a user's click on to the editor. The sensor count
 * is kept as a position in the combo box, one below the count itself, so numSensors and
 * selectNumSensors shift by one in opposite directions. setParams has to fill the box before
 * either is of use.
 */
#include "workbooks/ui/workbooksensorwidget.h"

#include "workbooks/ui/workbookeditdialog.h"

#include "ui_workbooksensorwidget.h"

CWorkbookSensorWidget::CWorkbookSensorWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CWorkbookSensorWidget>())
{
    ui->setupUi(this);
    connect(ui->checkBox, &QCheckBox::clicked, this, &CWorkbookSensorWidget::on_checkBox_clicked);
}

CWorkbookSensorWidget::~CWorkbookSensorWidget() = default;

void CWorkbookSensorWidget::setParams(QString name, bool, int count)
{
    m_name = name;
    ui->label->setText(name);
    ui->checkBox->show();
    ui->comboBox->hide();
    ui->comboBox->clear();
    for (int i = 1; i <= count; ++i)
        ui->comboBox->addItem(QString::number(i));
}

bool CWorkbookSensorWidget::isChecked() const
{
    return ui->checkBox->isChecked();
}

void CWorkbookSensorWidget::setChecked(bool checked)
{
    ui->checkBox->setChecked(checked);
}

void CWorkbookSensorWidget::setIconPixmap(QPixmap pixmap)
{
    ui->icon->setPixmap(pixmap);
}

// Gives 0 when nothing is selected, since the index is then -1.
int CWorkbookSensorWidget::numSensors() const
{
    return ui->comboBox->currentIndex() + 1;
}

void CWorkbookSensorWidget::selectNumSensors(int n)
{
    ui->comboBox->setEnabled(true);
    ui->comboBox->setCurrentIndex(n - 1);
}

void CWorkbookSensorWidget::on_checkBox_clicked()
{
    // m_pEditor starts null, and a row without an editor ignores clicks.
    if (!m_pEditor)
        return;
    m_pEditor->setNeedsSave();
    m_pEditor->sensorMeasurementCheckChanged(m_sensorId, m_measurementId);
}
