/*
 * Lets the user type the volume of one drop in mL and writes it straight into the sensor
 * calibration table. setSensorID has to run before the dialog is shown, because the index it keeps
 * picks the record for the later reads, writes and restores. OK parses and checks the text before
 * storing it, while Defaults restores the record, refills the field and leaves the dialog open.
 */
#include "setup/calibrationdropcounter.h"

#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "setup/calibrationrules.h"
#include "shell/prompt.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace
{
// Null while there is no logic manager, so callers check the result; it is looked up at each use
// instead of being kept.
CSensorsCalibration *table()
{
    return p_LogicManager ? p_LogicManager->sensorsCalibration() : nullptr;
}
} // namespace

DropCounterCalibration::DropCounterCalibration(QWidget *parent)
    : QDialog(parent)
    , m_volumeValidator(-std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 3)
{
    setObjectName(QStringLiteral("DropCounterCalibration"));
    resize(400, 300);
    setMinimumSize(400, 300);
    setMaximumSize(400, 300);
    setWindowTitle(tr("Calibration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QFont font;
    font.setPointSize(10);
    setFont(font);

    ui.groupBox = new QGroupBox(tr("Drop Volume"), this);
    ui.groupBox->setObjectName(QStringLiteral("groupBox"));
    ui.label = new QLabel(tr("Drop Volume (mL):"), ui.groupBox);
    ui.label->setObjectName(QStringLiteral("label"));
    ui.VolumeLineEdit = new QLineEdit(ui.groupBox);
    ui.VolumeLineEdit->setObjectName(QStringLiteral("VolumeLineEdit"));
    auto *entry = new QHBoxLayout(ui.groupBox);
    entry->addWidget(ui.label);
    entry->addWidget(ui.VolumeLineEdit);

    ui.okButton = new QPushButton(tr("OK"), this);
    ui.okButton->setObjectName(QStringLiteral("okButton"));
    ui.CancelButton = new QPushButton(tr("Cancel"), this);
    ui.CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ui.defaultButton = new QPushButton(tr("Defaults"), this);
    ui.defaultButton->setObjectName(QStringLiteral("defaultButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ui.defaultButton);
    buttons->addStretch();
    buttons->addWidget(ui.okButton);
    buttons->addWidget(ui.CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui.groupBox);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(ui.okButton, &QPushButton::released, this, &DropCounterCalibration::onOK);
    connect(ui.CancelButton, &QPushButton::released, this, &DropCounterCalibration::onCancel);
    connect(ui.defaultButton, &QPushButton::released, this, &DropCounterCalibration::onDefaults);
    // The validator and the parsing share the interface language's form.
    m_volumeValidator.setLocale(QLocale());
    // The validator still lets unfinished text such as an empty field stand, so onOK has to parse
    // and check it again.
    ui.VolumeLineEdit->setValidator(&m_volumeValidator);
    CSorvantaWindow::setWindowLook(this, false);
}

void DropCounterCalibration::setSensorID(int catalogueIndex)
{
    m_catalogueIndex = catalogueIndex;
    // The launcher may hand in a dialog made earlier, so the locale is taken again in case the
    // default has changed since construction.
    m_volumeValidator.setLocale(QLocale());
    showFactor();
}

void DropCounterCalibration::showFactor()
{
    // Without a table the field shows 0, which onOK refuses.
    const double factor = table() ? table()->record(m_catalogueIndex).m_factor : 0.0;
    ui.VolumeLineEdit->setText(calibration::formatNumber(factor));
}

void DropCounterCalibration::onOK()
{
    bool ok = false;
    const double volume = calibration::parseNumber(ui.VolumeLineEdit->text(), &ok);
    // Written as a negation so that NaN fails too; a test for volume <= 0.0 would let it pass.
    if (!ok || !(volume > 0.0)) {
        CPrompt::warning(this, tr("Quvarin"), tr("Invalid input"));
        return;
    }
    CSensorsCalibration *calibrations = table();
    // The field holds the shortest digits that read back exactly, so an untouched 0.05 compares
    // equal and is neither stored nor signalled.
    if (calibrations && volume != calibrations->record(m_catalogueIndex).m_factor) {
        // Under the table's lock: the sample conversion reads the factor on its own thread.
        calibrations->setDropCounterFactor(m_catalogueIndex, volume);
        emit CalibrationIsOn(true);
    }
    // OK and Cancel both end with 0, so the result of exec cannot tell them apart;
    // CalibrationIsOn(true) marks a stored change.
    done(0);
}

void DropCounterCalibration::onCancel()
{
    done(0);
}

void DropCounterCalibration::onDefaults()
{
    if (CSensorsCalibration *calibrations = table())
        calibrations->RestoreSensorDefault(m_catalogueIndex); // type none with the default volume
    emit CalibrationIsOn(false);
    // Has to follow the restore, or the field would keep showing the replaced factor.
    showFactor();
}
