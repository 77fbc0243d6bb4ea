#pragma once

#include <QWidget>

class CDataBranch;
class CWeatherWindow;
class QPushButton;

namespace QtCharts
{
class QChart;
class QChartView;
class QSplineSeries;
} // namespace QtCharts

// Round gauge of one quantity: a ring of scale segments with labels, a needle and the reading,
// an information page and a chart of the bound series. The weather window shows a grid of
// them; the meters window uses one as its analog look.
class CWeatherView : public QWidget
{
    Q_OBJECT
public:
    explicit CWeatherView(QWidget *parent = nullptr);
    ~CWeatherView() override;

    void getScaleParams(double &min, double &max, double &step, QString &unit) const;
    void setViewType(int type);
    void setScaleParams(double min, double max, double step, QString unit);
    void setSensorProperties(int sensorId, int measurementIndex);
    void setConnected(bool connected);
    void setInMeterWindow();
    bool matchingSensor(int sensorId, int) const;
    void updateData();

    int viewWidth() const;
    int viewHeight() const;
    int viewMargin() const;
    bool isSmallScreen() const;
    QRect getMeterRect() const;
    int getInnerCircleRadius() const;
    int getInfoFontSize() const;
    QColor getFColor(QColor colour) const;
    QString getTitle() const;

    CWeatherWindow *m_pWeatherWindow = nullptr;
    int m_viewId = 0;
    int m_viewType = 0;
    int m_viewMode = 0;
    CDataBranch *m_pDataBranch = nullptr;
    int m_sensorId = 0;
    bool m_bInternalSensor = true;
    int m_measurementIndex = 0;
    bool m_bHighlighted = false;
    QPushButton *m_pCloseButton = nullptr;
    QPushButton *m_pInfoButton = nullptr;
    QPushButton *m_p24hButton = nullptr;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_step = 0.0;
    double m_value = 0.0;
    QString m_units;
    bool m_bConnected = false;
    QtCharts::QChart *m_pChart = nullptr;
    QtCharts::QChartView *m_pChartView = nullptr;
    QtCharts::QSplineSeries *m_pSeries = nullptr;
    bool m_bHasInfoPage = false;
    bool m_bInMeterWindow = false;

public slots:
    void onClose();
    void onInfo(bool checked);
    void on24View(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    virtual void initChart();
    virtual void showChart(bool show);
    virtual void drawView(QPainter *painter);
    virtual void drawTitle(QPainter *painter);
    virtual void drawIcons(QPainter *) { }
    virtual void drawMeter(QPainter *painter);
    virtual void drawScaleTick(QPainter *painter, int index, int angle, QRect rect);
    virtual void drawNeedle(QPainter *painter, QRect rect);
    virtual void drawReading(QPainter *painter, QRect rect);
    virtual void drawInfo(QPainter *painter);
    virtual void drawStatus(QPainter *painter);
    virtual void drawGraph(QPainter *) { }

    // Segments of the ring: none when the step is not positive or exceeds the range, so a
    // zero-width scale draws no arc and never divides by zero.
    int segmentCount() const;
    // The needle's angle in degrees; the start of the ring when the scale has no width.
    int needleAngle() const;
    // The gauge square as the window (not the meters) lays it out.
    QRect windowMeterRect() const;
    void drawRingCircle(QPainter *painter, QRect rect, int radius);
    void drawCentredText(QPainter *painter, int x, int y, const QString &text, int heightFactor = 1);
    // Reading and the unit under it.
    void drawValueAndUnit(QPainter *painter, QRect rect, const QString &unit);

private:
    void initButtons();
    void styleButtons();
};
