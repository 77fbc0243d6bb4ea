#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class CDataBranch;

// One on-line function of the controller's table.
struct OnLineFunctionEntry
{
    int16_t kind = -1;
    int32_t g1Input = -1;
    int32_t g2Input = -1;
    int32_t g1Sensor = -1;
    int32_t g2Sensor = -1;
    int32_t g1Measurement = 0;
    int32_t g2Measurement = 0;
    uint8_t g1SensorKind = 0xFF;
    uint8_t g2SensorKind = 0xFF;
    bool g1IsTime = false;
    bool g2IsTime = false;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    QString name;
    QString unit;
    int16_t unitPrefix = 0;
    int32_t g1Key = -1;
    int32_t g2Key = -1;
    CDataBranch *g1Branch = nullptr;
    CDataBranch *g2Branch = nullptr;
    CDataBranch *resultBranch = nullptr;
    int32_t g1Index = -1;
    int32_t g2Index = -1;
    int32_t lastExtreme = -1000;
    bool pairMatched = false;
};

// Extends the on-line functions of the controller's table while a run records.
class CCalculateOnLineFunctions : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxFunctions = 10;

    explicit CCalculateOnLineFunctions(QObject *parent = nullptr);

    void CalculateOnLineFunctions();
};
