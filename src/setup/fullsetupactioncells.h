#pragma once
// Cells of the full setup table that act on the setup beyond a display value: the current
// reading with its zero, the trigger sensor choice and the calibration of the row's sensor.

#include "sensors/sensorscalibration.h" // CalibrationValues

#include <QWidget>

class CalibrationDialog;
class CCalibrationRunDialog;
class CColorimeterCalibDialog;
class CSetupWindow;
class DropCounterCalibration;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TriggerDialog;

// The live reading of the shown measurement and the Set/Reset zero toggle.
class FullSetupSetZeroColumn : public QWidget
{
    Q_OBJECT
public:
    FullSetupSetZeroColumn(int position, CSetupWindow *setupWindow, QWidget *parent = nullptr);

    void init();
    void setMeasurementIndex(int measurementIndex);
    int measurementIndex() const { return m_measurementIndex; }
    void setZeroEnabled(bool enabled) { m_zeroEnabled = enabled; }
    void updateSetButton();
    void UnsupportShowReading();
    void setDisabled(bool disabled);

    QLabel *currentReadingLabel;
    QPushButton *setButton;

signals:
    void zeroModified(bool zeroOn, double reading, int position, int measurementIndex);

public slots:
    void setReading(double value);
    void setPressed(bool on);
    void UsingCalibration(bool useCalibration, int);

private:
    int m_position;
    int m_measurementIndex = 0;
    bool m_zeroEnabled = false;
    double m_lastReading = 0.0;
    CSetupWindow *m_pSetupWindow;
};

// The row's trigger choice: a radio button in the window's exclusive group and a Set button
// that opens the cell's own trigger dialog.
class FullSetupTriggerColumn : public QWidget
{
    Q_OBJECT
public:
    FullSetupTriggerColumn(int position, int catalogueIndex, CSetupWindow *setupWindow, QWidget *parent = nullptr);

    void init();
    QAbstractButton *getTriggerRadioButton() const;
    void setDisabled(bool disabled);
    void updateTriggerList(int catalogueIndex);
    void setSensorID(int catalogueIndex) { m_catalogueIndex = catalogueIndex; }
    bool isTrigger() const { return m_isTrigger; }

    QRadioButton *TriggerRadioButton;
    QPushButton *SetButton;
    TriggerDialog *m_pTriggerDialog;

signals:
    void sensorTriggerModified(bool triggerActive, int index, int triggerLevelIndex, int triggerLevelValue,
        int triggerType);

public slots:
    void TriggerToggled(bool checked);
    void TriggerClicked(bool checked);
    void on_SetButton_released();

private:
    void uncheckRadio();

    int m_position;
    CSetupWindow *m_pSetupWindow;
    int m_catalogueIndex;
    bool m_isTrigger = false;
};

// Whether the row's calibration is in use, and the Set button that opens the calibration
// dialog that suits the sensor.
class FullSetupCalibrateColumn : public QWidget
{
    Q_OBJECT
public:
    FullSetupCalibrateColumn(int position, CSetupWindow *setupWindow, QWidget *parent = nullptr);

    void init();
    void setSensorID(int catalogueIndex, int iseSelection);
    void setCalibrationValues(const CalibrationValues &values);
    void setReading(double value, int raw);
    void setDisabled(bool disabled);
    // The measurement whose reading the calibration dialogs show.
    int measurementIndex() const { return m_readingMeasurement; }

    QCheckBox *useCheckBox;
    QPushButton *setButton;
    CalibrationDialog *m_pCalibrationDialog;
    DropCounterCalibration *m_pDropCounterDialog;
    CCalibrationRunDialog *m_pCalibrationRunDialog = nullptr;
    CColorimeterCalibDialog *m_pColorimeterDialog = nullptr;

signals:
    void calibrationChanged(const CalibrationValues &values, int position);
    void UseCalibrationChanged(bool use, int position);

public slots:
    void setCalibration(const CalibrationValues &values);
    void UseChecked(bool checked);
    void on_setButton_clicked();

private:
    void InitUsingCalibraion();

    int m_sourceChannel;
    CSetupWindow *m_pSetupWindow;
    int m_sensorIndex = -1;
    int m_iseSelection = 0;
    int m_readingMeasurement = 0;
};
