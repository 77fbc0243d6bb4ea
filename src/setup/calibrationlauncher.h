#pragma once
// Opens the calibration dialog that suits a sensor's catalogue record, with its texts and run
// parameters. The sensor properties dialog and the full setup's calibrate cell both call it and
// pass in what differs between them: who owns the dialogs, what they connect, which dialogs are
// reused and what happens before a modal dialog runs.

#include <QString>

#include <functional>

class CalibrationDialog;
class CCalibrationRunDialog;
class CColorimeterCalibDialog;
class CSetupInfo;
class DropCounterCalibration;
class QWidget;
struct CSensorParametersInfo;

namespace calibrationlauncher
{

struct Messages {
    QString idle, running, done, spare;
};

// The run dialog's texts: the CO2 open-air run (type 7) or the short runs (8, 9 and 10).
Messages runMessages(int calibrationType);

// The drop counters open their own dialog whatever their record's calibration type.
bool isDropCounter(int catalogueIndex);

// The reading a calibration measures: one raw reading of the sensor at a snapshot position,
// converted as it reads before any calibration of its record. GUI thread.
double measuredReading(int position, int catalogueIndex, int measurement, int raw);

struct Request {
    QWidget *owner = nullptr; // parent of the dialogs made here
    int position = -1; // in the setup's sensor list
    int catalogueIndex = 0;
    const CSensorParametersInfo *record = nullptr;
    const CSetupInfo *setup = nullptr;
    int measurement = 0; // for the two-point dialog
    int iseSelection = 0;

    std::function<void(CCalibrationRunDialog *)> connectRun;
    std::function<void(CColorimeterCalibDialog *)> connectColorimeter;
    // Run before the drop counter or two-point dialog opens (the cell reports calibration off).
    std::function<void()> beforeModal;
    // The dialog to use; null makes a new one owned by `owner`.
    std::function<DropCounterCalibration *()> dropCounter;
    std::function<CalibrationDialog *()> twoPoint;
    std::function<void(CalibrationDialog *)> connectTwoPoint;
};

struct Opened {
    CCalibrationRunDialog *run = nullptr;
    CColorimeterCalibDialog *colorimeter = nullptr;
    DropCounterCalibration *dropCounter = nullptr;
    CalibrationDialog *twoPoint = nullptr;
};

// Non-modal dialogs are shown and returned; the modal ones have run when this returns.
Opened launch(const Request &request);

} // namespace calibrationlauncher
