#pragma once

#include "app/sorvantawindow.h"
#include "views/metersview.h"

class CDataManager;
class QComboBox;
class QPushButton;
class Ui_CMetersWindow;

// The "Meters" work window: one measurement of the current setup as a live meter, in one of
// four looks. It is never saved with the workspace.
class CMetersWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CMetersWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMetersWindow() override;

    // Shows the series at a position of the last run; the colour is not used.
    void setBranchOnView(int position, QColor colour);
    void setCurrentMeterType(CMetersView::MeterType type);

    // The form's controls, named as in the form.
    Ui_CMetersWindow *ui;
    QComboBox *cb_sensors = nullptr;
    CMetersView *metersWidget = nullptr;
    QWidget *metersToolBar = nullptr;
    QPushButton *btn_analog = nullptr;
    QPushButton *btn_bar = nullptr;
    QPushButton *btn_color = nullptr;
    QPushButton *btn_digital = nullptr;

public slots:
    void StartRunning();
    void EndRunning() { }
    void UpdateNewData();
    void onSensorListChanged();
    void onMeasurmentChanged(int position);
    void on_btn_analog_clicked();
    void on_btn_bar_clicked();
    void on_btn_color_clicked();
    void on_btn_digital_clicked();
    void on_btn_analog_pressed();
    void on_btn_analog_released();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The series at a position of the most recent run; null without one.
    CDataBranch *seriesAt(int position) const;
    CDataManager *m_pDataManager;
};
