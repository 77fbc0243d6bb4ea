#pragma once

#include <QtGlobal>

// Tags of the mobile exchange file ("qvd") and the share file ("qvs"): little-endian records of
// a 16-bit tag, a 32-bit length and the payload. Containers (run, series, the two arrays) have
// length 0 and are followed by their records; 1000 and 812 carry bytes their length leaves out.
namespace exchangeformat
{

constexpr quint16 FormatVersion = 4;
// No-value marker of a Y sample, and the start values of the written minimum and maximum.
constexpr double NoValue = -9999999.0;
constexpr double NoMinimum = 9999999.0;

enum Tag : quint16 {
    TagVersion = 0,
    TagBaseName = 1,
    TagSeries = 8,
    TagRun = 10,
    TagRunName = 11,
    TagSeriesName = 800,
    TagRateText = 801,
    TagSensorId = 802,
    TagUnitPrefix = 804,
    TagXValues = 806,
    TagYValues = 807,
    TagMinimum = 808,
    TagMaximum = 809,
    TagUnit = 810,
    TagReserved811 = 811,
    TagFlag = 812,
    TagRateCode = 813,
    TagArrayCount = 1000,
    TagArrayValues = 1001,
    TagFirstContainer = 1002,
    TagLastContainer = 1007,
    TagNotes = 1008,
    TagSpecialSeries = 1009,
    TagMeasurement = 1011,
    TagSystolic = 1013,
    TagDiastolic = 1014,
    TagMeanArterial = 1015,
    TagPulse = 1016,
    TagShareText = 1017,
};

// Tag and length before every payload.
constexpr int RecordHeader = 6;

} // namespace exchangeformat
