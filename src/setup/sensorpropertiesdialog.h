/*
 * Keeps the state behind editing one sensor: its position, working copies of its measurement
 * setups and a range request that may still be waiting for the logger. The form is a set of plain
 * widget pointers rather than a generated Ui class. User actions enter through slots, and trigger,
 * calibration and range changes leave as signals that carry an index.
 */
#pragma once

#include "core/sensorproperties.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"

#include <QDialog>
#include <QList>

#include <array>

class CalibrationDialog;
class CCalibrationRunDialog;
class CColorimeterCalibDialog;
class CheckableComboBox;
class CSetupWindow;
class DropCounterCalibration;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTimer;
class QWidget;
class TriggerDialog;

// "Sensor Setup": everything the setup holds for one sensor of the sensor list. Range, zero,
// calibration and trigger apply at once; check marks, colours, line styles and scales are kept
// in copies until "Back", when the summary window takes them over.
class SensorPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    // Sets the size of m_measurements, so an index into that array must lie between 0 and 7.
    static constexpr int MaxMeasurements = 8;
    // The range request is repeated this often until the logger acknowledges it.
    static constexpr int RangeRetryMs = 5000;

    explicit SensorPropertiesDialog(QWidget *parent = nullptr);
    ~SensorPropertiesDialog() override;

    void setSensor(int position);
    QList<CMeasurementSetup> getMeasurements();
    void setZeroReading(double value);
    void setCalibrationReading(double value, int raw);
    // Returns the index as it stands, so callers must expect -1, the value it has before a
    // measurement is chosen.
    int calibratingMeasurement() const { return m_currentMeasurement; }

    CSetupWindow *m_pSetupWindow = nullptr;
    CalibrationDialog *m_pCalibrationDialog = nullptr;
    int m_position = -1;
    TriggerDialog *m_pTriggerDialog = nullptr;
    CCalibrationRunDialog *m_pCalibrationRunDialog = nullptr;
    CColorimeterCalibDialog *m_pColorimeterDialog = nullptr;
    DropCounterCalibration *m_pDropCounterDialog = nullptr;
    // Both start at 0, which cannot be told from a real request for 0, so m_rangeChangePending has
    // to say whether they count.
    int m_pendingRange = 0;
    int m_pendingChannel = 0;
    bool m_rangeChangePending = false;
    int m_rangeRetryMs = RangeRetryMs;

    CSensorProperties *m_pSensor = nullptr;
    CSensorParametersInfo m_sensorInfo;
    CheckableComboBox *m_pMeasurementsCombo = nullptr;
    // All eight elements exist from construction, so an index that fits the array does not prove
    // that the sensor has such a measurement.
    std::array<CMeasurementSetup, MaxMeasurements> m_measurements;
    QStandardItemModel *m_pMeasurementsModel = nullptr;
    int m_currentMeasurement = -1;
    // Zero level until the first reading arrives, as the full setup's zero cell has it.
    double m_zeroReading = 0.0;

    // The form.
    QLabel *iconLabel;
    // Unlike the pointers above, the form's widgets have no default value and must be assigned
    // before anything reads them.
    QLabel *sensorNameLabel;
    QLabel *measurementsLabel;
    QComboBox *rangeComboBox;
    QLabel *plotColorLabel;
    QPushButton *colorPushButton;
    QLabel *plotLineLabel;
    QComboBox *plotLineComboBox;
    QLabel *scaleLabel;
    QComboBox *scaleComboBox;
    QWidget *fromToContainer;
    QLabel *fromLabel;
    QLineEdit *fromLineEdit;
    QLabel *toLabel;
    QLineEdit *toLineEdit;
    QLabel *triggerLbael;
    QPushButton *triggerPushButton;
    QLabel *currValLabel;
    QPushButton *setZeroPushButton;
    QLabel *calibrationLabel;
    QPushButton *calibratePushButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

signals:
    void sensorTriggerModified(
        bool triggerActive, int index, int triggerLevelIndex, int triggerLevelValue, int triggerType);
    void calibrationChanged(CalibrationValues calibrationValues, int index);
    void UseCalibrationChanged(bool, int);
    void sensorRangeModified(int newRangeIndex, int index);

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_rangeComboBox_currentIndexChanged(int index);
    void on_measurementsComboBox_currentIndexChanged(int index);
    void on_colorPushButton_clicked();
    void on_scaleComboBox_currentIndexChanged(int index);
    void on_triggerPushButton_clicked();
    void on_setZeroPushButton_clicked();
    void on_calibratePushButton_clicked();
    void setCalibration(const CalibrationValues &values);
    // Takes the same argument types as UseCalibrationChanged and ignores them, so a connection to
    // it has no effect.
    void UsingCalibration(bool, int) { }
    void onCalibrationOn(bool) { }
    void onMeasurementsItemCheckStateChanged(int index, bool checked);
    bool hasActiveMeasurements() const;
    void onLoggerSetRangeFinished();
    void onChangeRangeTimer();

protected:
    // QDialog sends Escape and the window's close button through reject(), so this override also
    // sees those ways out.
    void reject() override;

private:
    void updateMeasurementFields(int index);
    void updateZeroButton();
    void updateCalibrateButton();
    void reportClose(bool accepted);
    int measurementCount() const;

    QTimer *m_pRangeTimer;
    bool m_calibrationConnected = false;
};
