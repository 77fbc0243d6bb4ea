#pragma once

#include "sensors/sensorscalibration.h"

#include <QString>

// What the calibration dialogs decide without widgets: typed numbers, progress, the records they
// emit and the two run state machines. The dialogs only show the results.
namespace calibration
{

// Waits and delays of the dialogs; tests shorten them, the program keeps these values.
struct Timings {
    int afterCalibrationMs = 6000; // the logger stores the new calibration
    int afterResetMs = 12000; // the logger returns to its own calibration
    int colorimeterStartMs = 500; // the knob-stage run starts after the dialog is shown
    int knobStageSeconds = 180;
};
Timings &timings();

// A typed number: the interface language's form first, then the C form, so both "0,05" in a
// comma-decimal language and "0.05" are read.
double parseNumber(const QString &text, bool *ok);
// A number as the edits show it, in the interface language's form (shortest exact digits).
QString formatNumber(double value);

// Percent of a run done, for a newest index and the run's sample count; 0 without a count.
int progressPercent(int index, int sampleCount);

// The record a run or colorimeter dialog emits for its types 7 and 11: the points -1, the raw
// values -1. stamped: the time is now, else null.
CalibrationValues runRecord(
    CalibrationValues::Type type, int port, int catalogueIndex, bool restoreDefault, bool stamped);

// The two points of a manual calibration as the user typed and locked them.
struct PointEntry {
    int recordType = 0; // the catalogue record's calibration type
    int measurementType = 0; // the measurement's own type (the one used for a record of type 5)
    QString real1, measured1, real2, measured2;
    double rangeMinimum = 0.0; // of the record's first measurement
};

// Fills values from the entry (type, points) and returns an empty text, or the message that
// stops the calibration. The factor of the wheel types is written by the caller.
QString assemblePoints(const PointEntry &entry, CalibrationValues &values);

// The points of a type 8 or 9 run calibration: a field that does not parse counts as 0, but an
// empty measured field (no reading came during its run) stops the calibration.
QString assembleRunPoints(CalibrationValues::Type type, const PointEntry &entry, CalibrationValues &values);

// The calibration run dialog's states.
class RunStates
{
public:
    enum class Finish { Ignored, Close, Calibrated, TooShort, PointsReady };

    explicit RunStates(CalibrationValues::Type type = CalibrationValues::CarbonDioxideRun)
        : m_type(type)
    {
    }

    CalibrationValues::Type type() const { return m_type; }
    bool running() const { return m_running; }
    bool calibrated() const { return m_calibrated; }
    bool stopRequested() const { return m_stopRequested; }
    bool firstPointLocked() const { return m_firstPointLocked; }
    // The last CO2 run ended without enough values to calibrate; until the next run starts.
    bool tooShort() const { return m_tooShort; }

    void setCalibrated(bool calibrated) { m_calibrated = calibrated; }
    void runRequested() { m_stopRequested = false; }
    void stopRequested() { m_stopRequested = true; }
    void lockFirstPoint() { m_firstPointLocked = true; }
    void runStarted()
    {
        m_running = true;
        m_tooShort = false;
    }
    void disconnected() { m_running = false; }
    // The logger's run end: close (the user cancelled), calibrated (type 7 with a complete run),
    // too short (type 7 without one: nothing is calibrated) or points editable. Ignored without a
    // run of the dialog: a CO2 calibration needs the run's values.
    Finish runFinished(bool runComplete);
    // A start button press while idle, running or calibrated (type 7): start, stop or close.
    enum class Press { Start, Stop, Close, CloseAndStop, SendPoints, Nothing };
    Press startPressed() const;

private:
    CalibrationValues::Type m_type;
    bool m_running = false;
    bool m_calibrated = false;
    bool m_stopRequested = false;
    bool m_firstPointLocked = false;
    bool m_tooShort = false;
};

// The colorimeter dialog's stages: knob stage, calibration run requested, in progress, done.
class ColorimeterStages
{
public:
    enum Stage { Knob = 0, Requested = 1, Calibrating = 2, Calibrated = 3 };
    enum class Finish { Nothing, StartCalibrationRun, Complete, Incomplete, CloseAfterStop };
    enum class Press { Nothing, StopKnobRun, RunAgain };

    int stage() const { return m_stage; }
    bool running() const { return m_running; }
    bool calibrated() const { return m_calibrated; }
    bool stopRequested() const { return m_stopRequested; }
    // The last calibration run ended without a reference for every colour; until a new run.
    bool incomplete() const { return m_incomplete; }

    void setStage(int stage) { m_stage = stage; }
    void setCalibrated(bool calibrated) { m_calibrated = calibrated; }
    void runRequested() { m_stopRequested = false; }
    // The calibration run itself was asked for: only a run start from now on is its start.
    void calibrationRunRequested()
    {
        m_stopRequested = false;
        m_calibrationRequested = true;
    }
    // Calibrate: stop the knob-stage run (which leads to the calibration run), or after an
    // incomplete calibration run start over with the knob stage.
    Press calibratePressed();
    // The logger's run start: true when the display changes. A start that comes after Calibrate
    // but before the calibration run was asked for is the knob-stage run's: the stage waits.
    bool runStarted();
    // referencesComplete: every colour of the runs got its reference; a calibration run without
    // them is incomplete and calibrates nothing.
    Finish runFinished(bool referencesComplete);
    // A close: true when it is refused (a run goes on and is stopped first).
    bool closeRequested();
    // The logger went away: no run end will come.
    void disconnected();
    void reset() { m_calibrated = false; }

private:
    int m_stage = Knob;
    bool m_running = false;
    bool m_calibrated = false;
    bool m_stopRequested = false;
    bool m_incomplete = false;
    bool m_calibrationRequested = false;
};

} // namespace calibration
