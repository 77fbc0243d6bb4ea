#pragma once
// What the setup controller calls on its two windows. Until the windows themselves are built,
// these answer as the windows do with no rows (the full window's table stays empty in this
// program) and record each call, in order, in m_calls.

#include "app/sorvantawindow.h"

#include <QColor>
#include <QStringList>

class CSetupWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CFullSetupWindowBase : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CFullSetupWindowBase(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void initWindow() override;
    void removeAllRows();
    void initDetectionType();
    void initRateAndDuration(bool keepSetup);
    void manualDetect();
    void UpdateMeasurements(int position, int catalogueIndex, bool active);
    // The rate code chosen in RateComboBox; -1 when none is.
    int getCurrentRate() const;
    void updateManualX(bool manual);
    // The catalogue index of the sensor at a position; 0 past the list.
    int getSensorInfoIndexAtSourceChannel(int position) const;
    // The colour and plot style of the row of a position: black and 0 without a row.
    QColor getColorAtSourceChannel(int position) const;
    int getPlotTypeAtSourceChannel(int position) const;

    CSetupWindow *m_pSetupWindow = nullptr;
    QComboBox *RateComboBox;
    QComboBox *XAxisTypeCombo;
    QCheckBox *manualValuesCheckbox;
    QSpinBox *hoursSpinBox;
    QSpinBox *minutesSpinBox;
    QSpinBox *secondsSpinBox;
    QStringList m_calls;

public slots:
    void updateXAxisCombo();
    void updateDurationLabel();
    void snapshotHasArrived();
};

class CMinimalSetupWindowBase : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CMinimalSetupWindowBase(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void initWindow() override;
    void adjustEntriesString();
    virtual void removeAllRows();
    virtual void enableSetup(bool enable);
    QLabel *rateLabel() const { return m_pRateLabel; }
    QLabel *durationLabel() const { return m_pDurationLabel; }

    CSetupWindow *m_pSetupWindow = nullptr;
    QPushButton *FullSetupButton;
    QStringList m_calls;

signals:
    // Raised by the Dravion link after a status reply; the rebuild runs on the GUI thread.
    void updateMinimalSetupWindowSignal();

public slots:
    virtual void updateMinimalSetupWindow();
    virtual void snapshotHasArrived();

protected:
    QLabel *m_pRateLabel;
    QLabel *m_pDurationLabel;
};
