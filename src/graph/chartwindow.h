#pragma once

#include "app/sorvantawindow.h"

class CDataManager;

// Chart work window: draws nothing of its own; it keeps the parameters of a spectrum chart so
// that a workspace holding a chart keeps it through a save and reopen.
class CChartWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    static constexpr qint16 TagBlockBegin = 1123;
    static constexpr qint16 TagFFTParam2 = 1900;
    static constexpr qint16 TagFFTParam1 = 1901;
    static constexpr qint16 TagChartType = 1902;
    static constexpr qint16 TagBlockEnd = 1124;

    explicit CChartWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CChartWindow() override;

    void initWindow() override;
    int saveToFile(QDataStream *stream) override;
    // 0, or -4 when the stream ends inside the block; fields read so far are kept.
    int loadFromFile(QDataStream *stream) override;

    // A null manager leaves the one set.
    void SetDataManager(CDataManager *manager);
    void setFFTparams(int first, int second);
    void createChart() { }
    void createFFTChart() { }

    int m_chartType = 0;
    int m_fftParam1 = 0;
    int m_fftParam2 = 0;
    CDataManager *m_pDataManager = nullptr;
};
