#pragma once
// "Lab Setup": sampling type, rate, run duration, X axis and manual X values. Every change goes
// straight into the setup; "Back" only closes the dialog. The dialog also keeps the summary
// window's rate and duration labels up to date.

#include "setup/samplingpanel.h"

#include <QDialog>

class CSetupInfo;
class CSetupWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
namespace Ui
{
class CRunSetupDialog;
}

class CRunSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CRunSetupDialog(QWidget *parent = nullptr);
    ~CRunSetupDialog() override;

    // Called once, after m_pSetupWindow is set.
    void setupConnections();

    void initSamplingType();
    void initRateAndDuration(bool);
    // The rate code chosen in the rate combo; -1 when there is none.
    int getCurrentRate() const;
    // Fields for a number of samples; 0, 0, 0 at rate 0 or without a logger.
    void calcDurationTime(
        int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount) const;
    // Samples for a duration; above the cap it gives MaxSamples + 1. Without a logger the
    // setup's count stays.
    int durationToSamples(int rate, int hours, int minutes, int seconds, int sensorCount) const;
    void EnableSetup(bool) { }

    QComboBox *samplingTypeCombo() const;
    QComboBox *rateComboBox() const;
    QComboBox *durationComboBox() const;
    QComboBox *xAxisTypeCombo() const;
    QCheckBox *manualValuesCheckbox() const;
    QLineEdit *xaxisTitleLineEdit() const;
    QLineEdit *xAxisUnitLineEdit() const;
    QSpinBox *hoursSpinBox() const;
    QSpinBox *minutesSpinBox() const;
    QSpinBox *secondsSpinBox() const;
    QLabel *durationLabel() const;

    CSetupWindow *m_pSetupWindow = nullptr;

public slots:
    void updateDurationLabel();
    void updateXAxisCombo();
    void updateManualX(bool manual);
    void durationTimeChanged(int);
    void on_manualValuesCheckbox_clicked();
    void on_manualValuesCheckbox_stateChanged(int) { }
    void on_manualTitleEditted(const QString &text);
    void on_manualUnitEditted(const QString &text);
    void samplingTypeChanged(int index);
    void on_backPushButton_clicked();
    void rateChanged(int index);

private:
    CSetupInfo *setup() const;
    int realActiveSensors() const;

    Ui::CRunSetupDialog *ui;
    SamplingPanel m_panel;
};
