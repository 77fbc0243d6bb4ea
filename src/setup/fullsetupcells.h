#pragma once
// Display cells of the full setup table: port, icon, range, measurements, scale, colour and
// plot style. The window builds and fills each cell, then connects its signal to the setup
// controller; a cell only shows what it is given and reports the user's change.

#include "app/verticallayoutwidget.h"

#include <QColor>
#include <QList>
#include <QWidget>

class CSetupWindow;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSignalMapper;
class QTableWidget;
class QTimer;
class QVBoxLayout;

// "Port": the port number in a black disc.
class FullSetupPortColumn : public VerticalLayoutWidget
{
    Q_OBJECT
public:
    static constexpr int DravionType = 70;
    static constexpr int AdapterType = 12;

    FullSetupPortColumn(int portNumber, QWidget *parent = nullptr);

    int m_portNumber;
    int m_loggerType = DravionType;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Icon": the sensor's catalogue icon at the top of the cell.
class FullSetupIconColumn : public VerticalLayoutWidget
{
    Q_OBJECT
public:
    FullSetupIconColumn(int position, QWidget *parent = nullptr);
    void setPixmap(const QPixmap &pixmap);
    QLabel *iconLabel() const { return m_pIconLabel; }

private:
    int m_position;
    QLabel *m_pIconLabel;
};

// "Range": the range text, or the list of ranges for a sensor that has several. A choice is a
// request to the logger, repeated until the logger acknowledges a range change.
class FullSetupSensorRangeColumn : public VerticalLayoutWidget
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 5000;

    FullSetupSensorRangeColumn(int position, int catalogueIndex, QWidget *parent = nullptr);

    void init();
    void update(int catalogueIndex);
    bool isWaiting() const { return m_waiting; }

    CSetupWindow *m_pSetupWindow = nullptr;
    QLabel *rangeLabel;
    QComboBox *rangeCombo;
    // Tests shorten it.
    int m_retryMs = RetryMs;

signals:
    void sensorRangeModified(int rangeItem, int position);

public slots:
    void rangeComboModified(int item);
    void onLoggerSetRangeFinished();
    void onChangeRangeTimer();

private:
    void showRange(bool kindTest);

    int m_position;
    int m_catalogueIndex;
    int m_pendingRange = 0;
    int m_pendingPosition = 0;
    bool m_waiting = false;
    // Belongs to the cell, so an unanswered request stops repeating when the cell goes.
    QTimer *m_pRetryTimer;
};

// "Measurements": a check box per measurement and the exclusive "Set >" buttons that choose
// the measurement the row's other cells show.
class FullSetupMeasurementsColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CheckDelayMs = 500;

    FullSetupMeasurementsColumn(int position, QWidget *parent = nullptr);

    void clearMeasurements();
    void addMeasurement(int measurementIndex, const QString &label);
    void addSeperators();
    void setMeasurement(int measurementIndex, bool active);
    void CheckMeasurement(int measurementIndex);
    QList<bool> getSelectedMeasurementsList() const { return m_activeFlags; }

    QTableWidget *MeasurementTable;
    QButtonGroup *m_pSetButtonGroup;
    // Tests shorten it.
    int m_checkDelayMs = CheckDelayMs;

signals:
    void measurementModified(const QList<bool> &activeFlags, int position);
    void configureMeasurement(int position, int measurementIndex);

public slots:
    void measurmentSelected(int measurementIndex);
    void setMeasurementClicked(int id);
    void CheckMeasurementSlot(int measurementIndex);

private:
    int m_position;
    QList<bool> m_activeFlags;
    QSignalMapper *m_pMapper;
};

// "Scale": automatic, or a fixed range typed into two edits.
class FullSetupSensorScaleColumn : public QWidget
{
    Q_OBJECT
public:
    FullSetupSensorScaleColumn(int position, QWidget *parent = nullptr);

    void init();
    void setScale(double minimum, double maximum);
    void setScaleType(int type);
    void setUnit(const QString &) { }
    void setMeasurementIndex(int measurementIndex) { m_measurementIndex = measurementIndex; }
    void setDisabled(bool disabled);
    double getMinScale() const { return m_minimum; }
    double getMaxScale() const { return m_maximum; }
    int getScaleType() const { return m_scaleType; }

    QComboBox *ScaleTypeCombo;
    QLineEdit *MinTextEdit;
    QLineEdit *MaxTextEdit;

signals:
    void sensorScaleTypeChanged(int type, int position, int measurementIndex);
    void sensorScaleModified(double minimum, double maximum, int position, int measurementIndex);

public slots:
    void typeChanged(int type);
    void minChanged(const QString &text);
    void maxChanged(const QString &text);

private:
    int m_position;
    int m_measurementIndex = 0;
    int m_scaleType = 0;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
};

// "Color": a button painted in the plot colour; a click opens the colour dialog.
class FullSetupColorSelection : public QWidget
{
    Q_OBJECT
public:
    FullSetupColorSelection(int position, QWidget *parent = nullptr);

    void init();
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setMeasurementIndex(int measurementIndex) { m_measurementIndex = measurementIndex; }
    void setDisabled(bool disabled);

    QPushButton *colorButton;

signals:
    void colorModified(const QColor &color, int position, int measurementIndex);

public slots:
    void buttonClicked();

private:
    void paintButton();

    int m_position;
    int m_measurementIndex = 0;
    QColor m_color = Qt::red;
};

// "Plot": the line style of the measurement's plot.
class FullSetupPenStyleColumn : public QWidget
{
    Q_OBJECT
public:
    FullSetupPenStyleColumn(int position, QWidget *parent = nullptr);

    void init();
    // Shows the style; the style the user chose is left as it is.
    void setPlotStyle(int style);
    void setMeasurementIndex(int measurementIndex) { m_measurementIndex = measurementIndex; }
    void setDisabled(bool disabled);

    QComboBox *styleCombo;
    // The style the user last picked in this cell; the window reads it back.
    int m_penStyle = 0;

signals:
    void PenStyleModified(int style, int position, int measurementIndex);

public slots:
    void comboModified(int item);

private:
    int m_position;
    int m_measurementIndex = 0;
};
