#pragma once

#include "sensors/sensorscalibration.h"

#include <QDialog>
#include <QDoubleValidator>
#include <QList>

namespace Ui
{
class CalibrationDialog;
}
class QLineEdit;

// Manual calibration of one sensor: one or two real values locked against live readings, or a
// wheel radius. Emits the record; the calibration table derives the coefficients.
class CalibrationDialog : public QDialog
{
    Q_OBJECT
public:
    CalibrationDialog(QWidget *parent, int catalogueIndex);
    ~CalibrationDialog() override;

    void setSourceChannel(int position) { m_sourceChannel = position; }
    void setMeasurementIndex(int measurement);
    void setSensorID(int catalogueIndex, int iseSelection);
    void setReading(double value, int raw);
    // A stored calibration to start from; setSensorID reloads it from the calibration table.
    void setCalibrationValues(const CalibrationValues &values) { m_values = values; }
    // What exec does before it runs the dialog: Set and Calibrate disabled, display refreshed.
    void prepareToOpen();

    Ui::CalibrationDialog *ui;

signals:
    void calibrationModified(CalibrationValues values);
    void CalibrationIsOn(bool on);
    void FirstReadingHasArrived(bool arrived);

public slots:
    int exec() override;
    void DisableFirstPointRow(bool disable);
    void DisableSecondPointRow(bool disable);
    void HideFirstPointRow(bool hide);
    void HideSecondPointRow(bool hide);
    void ShowRotary(bool show);
    void resetCalibration();

private slots:
    void CalibrateReleased();
    void Set1Checked(bool checked);
    void Set2Checked(bool checked);
    void valueEditFinished(QLineEdit *edit);

public:
    // Connected in the constructor, not by name.
    void on_defaultButton_released();
    void on_cancelButton_released();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateDialogDisplay();
    void rebuildMeasurementList();
    void lockRow(bool checked, QLineEdit *realEdit, QLineEdit *readingEdit, qint32 &raw);
    // The measurement whose range and type apply: the dialog's for a per-measurement record.
    int rangeMeasurement() const;
    int measurementType() const;
    int loggerPort() const;
    void showHeadings(bool show);
    void setUnitText();

    CalibrationValues m_values;
    int m_sensorIndex;
    int m_sourceChannel = -1;
    int m_measurementIndex = 0;
    int m_iseSelection = 0;
    bool m_hasReading = false;
    double m_lastReading = 0.0;
    int m_lastRawReading = 0;
    bool m_valueOutOfRange = false;
    bool m_embeddedSensor = false;
    QList<int> m_measurementList;
    QDoubleValidator m_realValueValidator;
};
