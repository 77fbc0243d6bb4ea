#pragma once

#include <QDialog>

class CWeatherWindow;
class Ui_CWeatherViewsDialog;

// The "Add a View" strip: one button per weather quantity and a small close button. A click
// adds one view of that quantity to the weather window and closes the strip.
class CWeatherViewsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CWeatherViewsDialog(QWidget *parent = nullptr);
    ~CWeatherViewsDialog() override;

    CWeatherWindow *m_pWeatherWindow = nullptr;
    Ui_CWeatherViewsDialog *m_pUi;

private slots:
    void on_closePushButton_clicked();
    void on_temperatureToolButton_clicked();
    void on_humidityToolButton_clicked();
    void on_lightToolButton_clicked();
    void on_rainToolButton_clicked();
    void on_pressureToolButton_clicked();
    void on_uviToolButton_clicked();
    void on_windSpeedToolButton_clicked();
    void on_windDirectionToolButton_clicked();
    void on_dewPointToolButton_clicked();
    void on_heatIndextoolButton_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addAndClose(int type);
};
