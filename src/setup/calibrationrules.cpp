/*
 * Turns typed text into calibration records and keeps the state of the run dialogs, all without
 * widgets. The two state classes take in button presses and the logger's run starts, ends and
 * disconnects, and return an action that the dialog then carries out. A run end counts only after
 * a run start was reported, so the dialogs must pass on both.
 */
#include "setup/calibrationrules.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace calibration
{

namespace
{
    QString tr(const char *text)
    {
        return QCoreApplication::translate("CalibrationDialog", text);
    }

    bool isWheel(int type)
    {
        return type == CalibrationValues::WheelRadius || type == CalibrationValues::WheelSize;
    }
} // namespace

// One shared, writable object: a change made through the reference applies to each later wait.
Timings &timings()
{
    static Timings t;
    return t;
}

// The interface form wins when both would fit: in German "1.234" is read as 1234, because the dot
// groups thousands there. A failed parse gives 0, and ok may be null.
double parseNumber(const QString &text, bool *ok)
{
    bool parsed = false;
    double value = QLocale().toDouble(text, &parsed);
    if (!parsed)
        value = QLocale::c().toDouble(text, &parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

QString formatNumber(double value)
{
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// The fraction is cut, not rounded: index 2 of 3 gives 66. An index beyond the count stays at 100
// and a negative one at 0.
int progressPercent(int index, int sampleCount)
{
    if (sampleCount <= 0)
        return 0;
    const double percent = double(index) / double(sampleCount) * 100.0;
    return int(std::clamp(percent, 0.0, 100.0));
}

CalibrationValues runRecord(
    CalibrationValues::Type type, int port, int catalogueIndex, bool restoreDefault, bool stamped)
{
    CalibrationValues values;
    values.m_type = type;
    values.m_realValue1 = values.m_realValue2 = -1.0;
    values.m_measuredValue1 = values.m_measuredValue2 = -1.0;
    values.m_raw1 = values.m_raw2 = -1;
    values.m_time = stamped ? QDateTime::currentDateTime() : QDateTime();
    values.m_restoreDefault = restoreDefault;
    values.m_port = port;
    values.m_catalogueIndex = catalogueIndex;
    return values;
}

// Values are filled in before the checks, so after a non-empty return they are half done and must
// not be stored.
QString assemblePoints(const PointEntry &entry, CalibrationValues &values)
{
    const int type
        = entry.recordType == CalibrationValues::PerMeasurement ? entry.measurementType : entry.recordType;
    values.m_time = QDateTime::currentDateTime();
    values.m_type = CalibrationValues::Type(type);

    // The second pair starts as parsed, so a one-point entry does not fail on fields it never
    // reads.
    bool ok1 = false, ok2 = false, ok3 = true, ok4 = true;
    values.m_realValue1 = parseNumber(entry.real1, &ok1);
    // Measured fields are read in the C form only, so whatever fills them has to write a decimal
    // point.
    values.m_measuredValue1 = QLocale::c().toDouble(entry.measured1, &ok2);
    if (type == CalibrationValues::TwoPoint) {
        values.m_realValue2 = parseNumber(entry.real2, &ok3);
        values.m_measuredValue2 = QLocale::c().toDouble(entry.measured2, &ok4);
    } else {
        values.m_realValue2 = 0.0;
        values.m_measuredValue2 = 0.0;
    }
    // Wheel types pass with unreadable fields, which then count as 0; their factor comes from the
    // caller.
    if (!isWheel(type) && !(ok1 && ok2 && ok3 && ok4))
        return tr("Illegal values.");
    // The effective type decides: a per-measurement record calibrates its two-point measurement.
    if (type == CalibrationValues::TwoPoint && values.m_measuredValue1 == values.m_measuredValue2)
        return tr("The measured values cannot be the same.");
    // A minimum of 0 refuses -5, a minimum of -40 allows it. With one point the second value is 0
    // and cannot fail here.
    if (entry.rangeMinimum >= 0.0 && (values.m_realValue1 < 0.0 || values.m_realValue2 < 0.0))
        return tr("The real values cannot be negative for this sensor.");
    return QString();
}

// Sets only the points; type, time, port and index are left to the caller.
QString assembleRunPoints(CalibrationValues::Type type, const PointEntry &entry, CalibrationValues &values)
{
    // A measured field stays empty until a run value arrives: without one nothing was measured.
    if (entry.measured1.isEmpty() || (type == CalibrationValues::TwoPointRun && entry.measured2.isEmpty()))
        return tr("The calibration run gave no reading, so the sensor was not calibrated. Run the "
                  "calibration again.");
    values.m_realValue1 = parseNumber(entry.real1, nullptr);
    values.m_measuredValue1 = QLocale::c().toDouble(entry.measured1);
    if (type == CalibrationValues::TwoPointRun) {
        values.m_realValue2 = parseNumber(entry.real2, nullptr);
        values.m_measuredValue2 = QLocale::c().toDouble(entry.measured2);
        if (values.m_measuredValue2 == values.m_measuredValue1)
            return tr("The measured values cannot be the same.");
    } else {
        values.m_realValue2 = 0.0;
        values.m_measuredValue2 = 0.0;
    }
    if (entry.rangeMinimum >= 0.0 && (values.m_realValue1 < 0.0 || values.m_realValue2 < 0.0))
        return tr("The real values cannot be negative for this sensor.");
    return QString();
}

RunStates::Finish RunStates::runFinished(bool runComplete)
{
    if (!m_running)
        return Finish::Ignored;
    // Cleared before any result is chosen, so a second end of the same run is ignored.
    m_running = false;
    // A requested stop wins even if the run had already gathered enough values: the dialog closes
    // and nothing is calibrated.
    if (m_stopRequested)
        return Finish::Close;
    if (m_type == CalibrationValues::CarbonDioxideRun) {
        if (!runComplete) {
            m_tooShort = true;
            return Finish::TooShort;
        }
        m_calibrated = true;
        return Finish::Calibrated;
    }
    // The short runs are not calibrated yet; the dialog marks that once the points have been
    // accepted.
    return Finish::PointsReady;
}

RunStates::Press RunStates::startPressed() const
{
    switch (m_type) {
    case CalibrationValues::OnePointRun:
    case CalibrationValues::TwoPointRun:
        return Press::SendPoints;
    case CalibrationValues::CarbonDioxideRun:
        if (m_calibrated)
            return m_running ? Press::CloseAndStop : Press::Close;
        return m_running ? Press::Stop : Press::Start;
    default:
        return Press::Nothing;
    }
}

ColorimeterStages::Press ColorimeterStages::calibratePressed()
{
    if (m_calibrated)
        return Press::Nothing;
    // runFinished has already put the stage back to Knob after an incomplete run, so only the flag
    // needs clearing.
    if (m_incomplete && !m_running) {
        m_incomplete = false;
        return Press::RunAgain;
    }
    // The stage moves on before the knob run has ended; that run's end then answers
    // StartCalibrationRun.
    m_stage = Requested;
    return Press::StopKnobRun;
}

bool ColorimeterStages::runStarted()
{
    if (m_stage == Knob) {
        m_running = true;
        m_incomplete = false;
        return true;
    }
    if (m_stage == Requested) {
        m_running = true;
        if (!m_calibrationRequested)
            return false;
        m_stage = Calibrating;
        return true;
    }
    return false;
}

ColorimeterStages::Finish ColorimeterStages::runFinished(bool referencesComplete)
{
    // A run end after a disconnect, or of a run that never started, moves no stage.
    if (!m_running)
        return Finish::Nothing;
    if (m_stopRequested) {
        m_running = false;
        m_calibrationRequested = false;
        return Finish::CloseAfterStop;
    }
    switch (m_stage) {
    // A knob run that ends without a press on Calibrate leads on to the calibration run as well.
    // m_running stays true between the two runs, so a close in that gap is still refused.
    case Knob:
        m_stage = Requested;
        return Finish::StartCalibrationRun;
    case Requested:
        return Finish::StartCalibrationRun;
    case Calibrating:
        m_running = false;
        m_calibrationRequested = false;
        // Back to Knob with the incomplete flag, which makes the next press on Calibrate answer
        // RunAgain.
        if (!referencesComplete) {
            m_stage = Knob;
            m_incomplete = true;
            return Finish::Incomplete;
        }
        m_stage = Calibrated;
        m_calibrated = true;
        return Finish::Complete;
    default:
        return Finish::Nothing;
    }
}

// Only notes the wish to close; the caller stops the run, and its end then gives CloseAfterStop.
bool ColorimeterStages::closeRequested()
{
    if (!m_running)
        return false;
    m_stopRequested = true;
    return true;
}

// A finished calibration survives the disconnect, while any stage in between falls back to Knob.
void ColorimeterStages::disconnected()
{
    m_running = false;
    m_calibrationRequested = false;
    m_stopRequested = false;
    m_incomplete = false;
    m_stage = m_calibrated ? Calibrated : Knob;
}

} // namespace calibration
