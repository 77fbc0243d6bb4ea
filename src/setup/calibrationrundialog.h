#pragma once

#include "sensors/sensorscalibration.h"
#include "setup/calibrationrules.h"

#include <QDialog>
#include <QDoubleValidator>

namespace Ui
{
class CCalibrationRunDialog;
}
class QLayout;
class QLineEdit;

// Calibration from short logger runs: the CO2 open-air run (type 7), one point (8) or two points
// (9). Deletes itself when closed.
class CCalibrationRunDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CCalibrationRunDialog(QWidget *parent = nullptr);
    ~CCalibrationRunDialog() override;

    void setMessages(const QString &idle, const QString &running, const QString &done, const QString &spare);
    void setParams(int sensorId, int channel, int runDuration, bool calibrated, int passThrough,
        CalibrationValues::Type type, const QString &unitText);
    void Start();
    // The form's buttons; connected in the constructor, not by name.
    void on_startPushButton_clicked();
    void on_pushButton2_clicked();

    Ui::CCalibrationRunDialog *ui;
    const calibration::RunStates &states() const { return m_states; }
    // True while a wait after a calibration or a reset runs.
    bool waiting() const { return m_waiting; }

signals:
    void calibrationModified(CalibrationValues values);
    void CalibrationIsOn(bool on);

public slots:
    void onDataArrived(int index);
    void onLoggerStartedRun();
    void onRunFinished();
    void onLoggerDisconnected();
    void Set1Checked(bool checked);
    void Set2Checked(bool checked);
    void valueEditFinished(QLineEdit *field);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The run end, after any disconnect that was raised with it: a logger link that goes away
    // ends its run first, and that end must not count as a finished calibration.
    void finishRun();
    void updateUIByType();
    void updateUI();
    void startRun();
    void stopRun();
    void sendCalibrationPoints();
    void sendCalibration();
    // Wait cursor and a local event loop; false when the dialog went meanwhile.
    void waitThenClose(int ms);
    // The newest run value of the dialog's channel; false for a channel with no per-port value.
    bool latestValue(double *value) const;
    int loggerPort() const { return m_channel; }

    int m_sensorId = 0;
    int m_channel = 0;
    int m_runDuration = 0;
    int m_catalogueIndex = 0;
    int m_passThrough = 0;
    calibration::RunStates m_states;
    QString m_unitText;
    QString m_idleMessage, m_runningMessage, m_doneMessage, m_spareMessage;
    CalibrationValues m_values;
    QDoubleValidator m_validator;
    bool m_valueError = false;
    bool m_waiting = false;
};
