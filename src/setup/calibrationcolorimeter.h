#pragma once

#include "core/setupinfo.h"
#include "sensors/sensorscalibration.h"
#include "setup/calibrationrules.h"

#include <QDialog>

#include <array>
#include <bitset>

namespace Ui
{
class CColorimeterCalibDialog;
}

// Calibrates the colorimeter's four colours with two runs: the knob stage (only 6560, live
// transmittance) and the calibration run of the three other colours.
class CColorimeterCalibDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CColorimeterCalibDialog(QWidget *parent = nullptr);
    ~CColorimeterCalibDialog() override;

    void setParams(int sensorId, int channel, int runDuration, bool calibrated, int passThrough);
    // The form's buttons; connected in the constructor, not by name.
    void on_calibratePushButton_clicked();
    void on_okPushButton_clicked();
    void on_resetPushButton_clicked();

    Ui::CColorimeterCalibDialog *ui;
    const calibration::ColorimeterStages &stages() const { return m_stages; }

signals:
    void calibrationModified(CalibrationValues values);
    void CalibrationIsOn(bool on);

public slots:
    void startInitialStageRun();
    void startICalibrationRun();
    void onSnapshotData(int sensorIndex, double value);
    void onDataArrived(int index);
    void onLoggerStartedRun();
    void onRunFinished();
    void onLoggerDisconnected();

    // Escape, as the window's close button: during a run it stops the run and the dialog
    // closes at its end.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The run end, after any disconnect that was raised with it: a logger link that goes away
    // ends its run first, and that end must not count as a finished calibration.
    void finishRun();
    void setStage(int stage);
    void updateStage();
    void setRunParameters(int sensorId, int duration);
    static void clearReferences();
    // True when a run is going: its stop is asked for and the dialog stays until the run ends.
    bool stopInsteadOfClosing();
    // Every colour active in this dialog's runs has a reference from them.
    bool referencesComplete() const;

    int m_sensorId = 0;
    int m_channel = 0;
    int m_runDuration = 0;
    int m_catalogueIndex = 0;
    int m_passThrough = 0;
    calibration::ColorimeterStages m_stages;
    // The colours whose channels the runs measured, and the references from before them (given
    // back when the calibration run leaves some colour without one).
    std::bitset<CSetupInfo::ColorimeterCount> m_runColours;
    std::array<double, CSetupInfo::ColorimeterCount> m_earlierReferences {};
};
