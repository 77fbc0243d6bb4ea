#pragma once

#include "sensors/sensorscalibration.h"

#include <QDialog>
#include <QDoubleValidator>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The drop volume of a drop counter; stores it in the calibration table itself.
class DropCounterCalibration : public QDialog
{
    Q_OBJECT
public:
    explicit DropCounterCalibration(QWidget *parent = nullptr);

    void setSensorID(int catalogueIndex);

signals:
    void CalibrationIsOn(bool on);
    // Kept for the launcher's connections; the dialog stores its result itself.
    void calibrationModified(CalibrationValues values);

public slots:
    void onOK();
    void onCancel();
    void onDefaults();

private:
    void showFactor();

    CalibrationValues m_values;
    int m_catalogueIndex = -1;

public:
    struct Controls {
        QGroupBox *groupBox = nullptr;
        QLineEdit *VolumeLineEdit = nullptr;
        QLabel *label = nullptr;
        QPushButton *okButton = nullptr;
        QPushButton *CancelButton = nullptr;
        QPushButton *defaultButton = nullptr;
    } ui;

private:
    QDoubleValidator m_volumeValidator;
};
