#pragma once
// What the setup controller calls on its two windows; the windows themselves (setupwindow.h)
// do the work.

#include "app/sorvantawindow.h"

#include <QColor>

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

    virtual void removeAllRows() { }
    virtual void initDetectionType() { }
    virtual void initRateAndDuration(bool) { }
    virtual void manualDetect() { }
    virtual void UpdateMeasurements(int, int, bool) { }
    virtual void updateManualX(bool) { }

    CSetupWindow *m_pSetupWindow = nullptr;
    // The sampling panel's controls; the window's form provides them.
    QComboBox *RateComboBox = nullptr;
    QComboBox *XAxisTypeCombo = nullptr;
    QCheckBox *manualValuesCheckbox = nullptr;
    QSpinBox *hoursSpinBox = nullptr;
    QSpinBox *minutesSpinBox = nullptr;
    QSpinBox *secondsSpinBox = nullptr;

public slots:
    virtual void updateXAxisCombo() { }
    virtual void updateDurationLabel() { }
    virtual void snapshotHasArrived();
};

class CMinimalSetupWindowBase : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CMinimalSetupWindowBase(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void initWindow() override;
    void adjustEntriesString() { }
    virtual void removeAllRows() { }
    virtual void enableSetup(bool enable);
    QLabel *rateLabel() const { return m_pRateLabel; }
    QLabel *durationLabel() const { return m_pDurationLabel; }

    CSetupWindow *m_pSetupWindow = nullptr;
    QPushButton *FullSetupButton;

signals:
    // Raised by the Dravion link after a status reply; the rebuild runs on the GUI thread.
    void updateMinimalSetupWindowSignal();

public slots:
    virtual void updateMinimalSetupWindow() { }
    virtual void snapshotHasArrived();

protected:
    QLabel *m_pRateLabel;
    QLabel *m_pDurationLabel;
};
