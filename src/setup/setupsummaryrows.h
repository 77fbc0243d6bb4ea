/*
 * Two widgets show one sensor and one measurement of the setup and report user actions as signals
 * with the row's indexes. The caller sets the public pointers and flags first and then calls
 * SetSensorIndexes, which reads them to fill the labels and icons. Later resizes only place the
 * widgets and shorten the names again.
 */
#pragma once
// The rows of the "Current Setup Summary" table: one CSetupSummaryRow per sensor, followed by
// one CSetupSummaryMeasurement per active measurement. Rows are filled once and own nothing of
// the setup; the window rebuilds them after each change.

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class CSensorInfo;
class CSetupInfo;
class SensorNameChooser;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CSetupSummaryRow : public QWidget
{
    Q_OBJECT
public:
    explicit CSetupSummaryRow(QWidget *parent = nullptr);
    ~CSetupSummaryRow() override;

    // Fills the row from the sensor at sensorIndex; measurementIndex is only stored, to be sent
    // back with the checkbox signal.
    void SetSensorIndexes(int sensorIndex, int measurementIndex);
    void UpdatePortLabel();
    void SetActive(bool checked);
    void SetCheckEnabled(bool enabled);

    // The name chooser.
    void setNames(const QStringList &displayNames, int catalogueIndex, int iseKind);
    void setAuto(int catalogueIndex);
    void setManual(int catalogueIndex);
    int currentSensor() const;
    const QList<int> &sortedIndices() const;
    SensorNameChooser *chooser() const { return m_pChooser; }

    // The full name; the label may show a shortened one.
    QString m_sensorName;
    int m_sensorIndex = 0;
    int m_measurementIndex = 0;
    // Borrowed, like the catalogue below; both must outlive the row's use of them, and the layout
    // code also reads the setup.
    CSetupInfo *m_pSetupInfo = nullptr;
    CSensorInfo *m_pSensorInfo = nullptr;
    bool m_sharedPort = false;
    int m_channel = 0;

    QCheckBox *sesnorCheckBox;
    QLabel *sensorIconLabel;
    QLabel *sensorNameLabel;
    QLabel *calibratedIconLabel;
    QLabel *zeroIconLabel;
    QLabel *portLabel;
    QLabel *portNumberLabel;
    QComboBox *m_pSensorNameCombo;
    QComboBox *m_pSubSensorCombo;
    QPushButton *m_pSetIDButton;

signals:
    void activeSensorCheckboxClicked(int sensorIndex, int measurementIndex, bool checked);
    void propertiesButtonClicked(int sensorIndex);
    // Passed on from the chooser; the constructor connects it to the setup controller if there is
    // one.
    void sensorModified(int catalogueIndex, int sensorIndex, int channel);
    void subSensorModified(int iseKind, int sensorIndex);

public slots:
    void on_sesnorCheckBox_clicked();
    void onLoggerRun();
    void onLoggerStop();
    void ComboModified(int item);
    void subSensorsComboModified(int item);
    void activateFirstComboIndex();
    void onSetIDButton();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Called by resizeEvent for right-to-left languages; not a Qt event handler itself.
    void resizeEventRTL(const QSize &size);
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void placeChooser(int width);
    void elideName();
    bool modelFlag() const;

    // Must stay declared after the widgets above: members are initialised in this order, and the
    // chooser is built from their pointers.
    SensorNameChooser *m_pChooser;
};

class CSetupSummaryMeasurement : public QWidget
{
    Q_OBJECT
public:
    explicit CSetupSummaryMeasurement(QWidget *parent = nullptr);
    ~CSetupSummaryMeasurement() override;

    void SetSensorIndexes(int sensorIndex, int measurementIndex);

    CSetupInfo *m_pSetupInfo = nullptr;
    CSensorInfo *m_pSensorInfo = nullptr;
    int m_sensorIndex = 0;
    int m_measurementIndex = 0;
    QString m_measurementName;
    // Colour of the painted close circle, taken from the setup's measurement.
    QColor m_color;
    // Set both flags before SetSensorIndexes; a later change does not reach the icons by itself.
    bool m_triggerSensor = false;
    bool m_zeroSet = false;

    QLabel *measurementLabel;
    QLabel *zeroIconLabel;
    QLabel *triggerIconLabel;

signals:
    void closeMeasurementClicked(int sensorIndex, int measurementIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void resizeEventRTL(const QSize &size);
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void elideName();
};
