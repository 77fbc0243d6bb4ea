#pragma once

#include <QPushButton>
#include <QString>

class MainWindow;

// The bar button that names the connected logger and shows its battery; it paints its whole
// face. It listens to the hub's battery, logger-name and disconnection signals.
class CConnectionButton : public QPushButton
{
    Q_OBJECT
public:
    enum BatteryIcon : int { NoBattery = 0, BatteryEmpty = 1, BatteryMiddle = 2, BatteryFull = 3 };

    explicit CConnectionButton(QWidget *parent = nullptr);

    // Connects to the process-wide hub; called once the main window set m_pMainWindow.
    void init();
    void resetButtonText();
    static QString getBatteyIconPath(int icon);

    QString m_Text;
    int m_BatteryIcon = NoBattery;
    MainWindow *m_pMainWindow = nullptr;
    int m_BatteryLevel = 0;

public slots:
    void OnBatteryLevelUpdate(int level);
    void OnLoggerNameUpdate(QString name);
    void OnLoggerDisconnected();

protected:
    void paintEvent(QPaintEvent *event) override;
};
