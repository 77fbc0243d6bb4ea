/*
 * Chooses a calibration dialog from the record's calibration type, fills it and opens it. The run
 * and colorimeter types return from inside the switch with a non-modal dialog still open; other
 * types fall through to a modal drop counter or two-point dialog, which has finished by the time
 * launch returns. The caller's callbacks are run at fixed points between filling and showing, so
 * connections are in place before the user can act.
 */
#include "setup/calibrationlauncher.h"

#include "app/logfile.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"
#include "setup/calibrationcolorimeter.h"
#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/calibrationrundialog.h"

#include <QCoreApplication>

namespace calibrationlauncher
{

namespace
{

    // Free functions have no QObject context, so it is named here; translations are found only
    // under this exact name.
    QString tr(const char *text)
    {
        return QCoreApplication::translate("CalibrationLauncher", text);
    }

    QString blanks(int n)
    {
        return QString(n, QLatin1Char(' '));
    }

    const QString crlf = QStringLiteral("\r\n");

    // Null for a missing setup or a position outside the list, such as the default -1; launch then
    // falls back to channel 0.
    const CSensorProperties *sensorAt(const CSetupInfo *setup, int position)
    {
        if (!setup || position < 0 || position >= setup->m_SelectedSensors.size())
            return nullptr;
        return setup->m_SelectedSensors.at(position);
    }

    // Whether the logger reports its own calibration offset for the position; only positions of
    // the sensor list that have an entry count.
    bool loggerCalibrated(const CSetupInfo *setup, int position)
    {
        // sensorAt has already refused negative positions, which makes the size_t cast below
        // valid.
        if (!sensorAt(setup, position) || position >= CSetupInfo::CalibrationEntryCount)
            return false;
        // An offset of exactly 0 counts as not calibrated.
        return setup->m_CalibrationEntries[size_t(position)].m_Offset != 0.0f;
    }

    bool storedCalibrationActive(int catalogueIndex)
    {
        CSensorsCalibration *table = p_LogicManager ? p_LogicManager->sensorsCalibration() : nullptr;
        return table && table->record(catalogueIndex).m_valid;
    }

} // namespace

// The values are in the order idle, running, done, spare. The short runs have an empty idle text
// because launch starts them at once.
Messages runMessages(int calibrationType)
{
    if (calibrationType == CalibrationValues::CarbonDioxideRun) {
        return { tr("Make sure the sensor is in an open-air environment") + blanks(45) + crlf
                + tr("You may use the bottle supplied with the sensor.") + blanks(47) + crlf + crlf
                + tr("The sensor calibration is 3 minutes.") + blanks(47) + crlf
                + tr("Click on Calibrate to start the calibration.") + blanks(1),
            tr("The sensor is calibrating, please wait"), tr("The CO2 sensor is now calibrated"),
            tr("CO2 process has stopped.") + blanks(46) + crlf
                + tr("To start the calibration again - Make sure the sensor is in an open-air environment")
                + blanks(46) + crlf + tr("The sensor calibration is 3 minutes.") + blanks(46) + crlf
                + tr("Click on Calibrate to start the calibration") + blanks(1) };
    }
    return { QString(), tr("The sensor is calibrating, please wait"), tr("The sensor is now calibrated"),
        blanks(2) };
}

bool isDropCounter(int catalogueIndex)
{
    return catalogueIndex == 33 || catalogueIndex == 109;
}

double measuredReading(int position, int catalogueIndex, int measurement, int raw)
{
    if (!p_LogicManager)
        return 0.0;
    short range = 0;
    // The snapshot engine, as the setup's other readings: a run's conversion state stays.
    return p_LogicManager->m_DataManager.m_SnapshotConversion.ConvertDataSample(
        p_LogicManager->m_pActiveLogger.load(), short(position), position, catalogueIndex, double(raw), 0, range,
        short(measurement), false, true, false);
}

Opened launch(const Request &request)
{
    Opened opened;
    // Without a record from the caller the catalogue is read, so p_sensorInfo must exist by then.
    const CSensorParametersInfo &record
        = request.record ? *request.record : CSensorInfo::p_sensorInfo->record(request.catalogueIndex);
    const int type = record.m_calibrationType;
    const CSensorProperties *sensor = sensorAt(request.setup, request.position);
    const int channel = sensor ? sensor->m_Port : 0;
    const QString unit = record.m_measurements[0].m_unit;

    switch (type) {
    case CalibrationValues::CarbonDioxideRun:
    case CalibrationValues::OnePointRun:
    case CalibrationValues::TwoPointRun:
    case CalibrationValues::OnePointRunOffset: {
        auto *dialog = new CCalibrationRunDialog(request.owner);
        const Messages m = runMessages(type);
        dialog->setMessages(m.idle, m.running, m.done, m.spare);
        if (type == CalibrationValues::CarbonDioxideRun) {
            // The 180 matches the 3 minutes named in the messages. Whether this sensor counts as
            // calibrated comes from the logger's offset, while the short runs ask the calibration
            // table.
            dialog->setParams(record.m_dravionId, channel, 180,
                loggerCalibrated(request.setup, request.position), request.position,
                CalibrationValues::CarbonDioxideRun, unit);
        } else {
            // The offset variant runs as a plain one-point run: RunStates::startPressed has no
            // case for it and would answer Nothing. The emitted record therefore carries
            // OnePointRun as well.
            const auto runType = type == CalibrationValues::TwoPointRun ? CalibrationValues::TwoPointRun
                                                                        : CalibrationValues::OnePointRun;
            dialog->setParams(record.m_dravionId, channel, 10,
                storedCalibrationActive(request.catalogueIndex), request.position, runType, unit);
        }
        dialog->setModal(false);
        // Connected before show and Start, so the caller misses no signal of the run.
        if (request.connectRun)
            request.connectRun(dialog);
        dialog->show();
        // The CO2 run waits for the user's click, since the sensor must first be in open air. For
        // the others Start does nothing if the sensor is already calibrated.
        if (type != CalibrationValues::CarbonDioxideRun)
            dialog->Start();
        // The dialog deletes itself once closed, so the caller may use this pointer only while it
        // is open.
        opened.run = dialog;
        return opened;
    }
    case CalibrationValues::Colorimeter: {
        auto *dialog = new CColorimeterCalibDialog(request.owner);
        dialog->setParams(record.m_dravionId, channel, 10, storedCalibrationActive(request.catalogueIndex),
            request.position);
        dialog->setModal(false);
        if (request.connectColorimeter)
            request.connectColorimeter(dialog);
        dialog->show();
        opened.colorimeter = dialog;
        return opened;
    }
    default:
        break;
    }

    if (request.beforeModal)
        request.beforeModal();
    if (isDropCounter(request.catalogueIndex)) {
        // Both a missing callback and one that returns null lead to a new dialog.
        DropCounterCalibration *dialog = request.dropCounter ? request.dropCounter() : nullptr;
        if (!dialog)
            dialog = new DropCounterCalibration(request.owner);
        dialog->setSensorID(request.catalogueIndex);
        opened.dropCounter = dialog;
        dialog->exec();
        return opened;
    }
    CalibrationDialog *dialog = request.twoPoint ? request.twoPoint() : nullptr;
    // Only a new dialog gets its source channel and measurement here; a reused one must bring them
    // from the caller.
    if (!dialog) {
        dialog = new CalibrationDialog(request.owner, request.catalogueIndex);
        dialog->setSourceChannel(request.position);
        dialog->setMeasurementIndex(request.measurement);
    }
    log_file(QStringLiteral("FullSetupCalibrateColumn::on_setButton_clicked ")
        + QString::number(request.iseSelection));
    // Set before connectTwoPoint, so connections made there see only what the dialog emits after
    // it has its sensor.
    dialog->setSensorID(request.catalogueIndex, request.iseSelection);
    if (request.connectTwoPoint)
        request.connectTwoPoint(dialog);
    opened.twoPoint = dialog;
    dialog->exec();
    return opened;
}

} // namespace calibrationlauncher
