#pragma once

#include <QWidget>

class CAnalogColorMeter;
class CBarMeter;
class CColorMeter;
class CDataBranch;
class CDigitalMeter;
class CMeterLevels;
class CWeatherView;
class QImage;

// The drawing area of the meters window: follows one series and shows its latest value in the
// chosen look, with the gauge and level table that suit the series' sensor kind.
class CMetersView : public QWidget
{
    Q_OBJECT
public:
    enum MeterType { Analog = 0, Bar = 1, Color = 2, Digital = 3 };
    enum BackgroundSize { Small = 0, Medium = 1, Large = 2 };

    explicit CMetersView(QWidget *parent = nullptr);
    ~CMetersView() override;

    void setCurrentMeterType(MeterType type) { m_type = type; }
    MeterType currentMeterType() const { return m_type; }
    void setCurrentBranch(CDataBranch *series);
    void setBackGroundImageSize(MeterType type, BackgroundSize size);
    void initLevelMeters();
    int AutoScaleIfNeeded(double) { return 0; }

    BackgroundSize m_backgroundSize = Small;
    CDataBranch *m_pCurrentBranch = nullptr;
    QImage *m_pColorImages[3] = {};
    QImage *m_pBarImages[3] = {};
    CWeatherView *m_pGauge = nullptr;
    CColorMeter *m_pColorMeter = nullptr;
    CDigitalMeter *m_pDigitalMeter = nullptr;
    CBarMeter *m_pBarMeter = nullptr;
    MeterType m_type = Analog;
    CMeterLevels *m_pCelsius = nullptr;
    CMeterLevels *m_pFahrenheit = nullptr;
    CMeterLevels *m_pKelvin = nullptr;
    CMeterLevels *m_pHeatIndex = nullptr;
    CMeterLevels *m_pUVIndex = nullptr;
    CMeterLevels *m_pPH = nullptr;
    CMeterLevels *m_pParticulate = nullptr;

public slots:
    void StartRunning(CDataBranch *series);
    void EndRunning() { }
    void UpdateNewData();
    void onWindowResized();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The gauge and the bar, colour and digital table for a catalogue sensor id.
    CWeatherView *makeGauge(int sensorId, int measurement, CMeterLevels *&tableForMeters);
};
