#pragma once
// The analysis function library. The workspace manager holds one by value; the sample
// conversion and the on-line functions call its pure formulas from the process thread.
// Everything else runs on the GUI thread and derives new series from the data model.

#include "core/safearray.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVector>

class CDataBranch;
class CDataManager;
class CSorvantaSignals;
class CWindowsManager;

class CFunctions
{
    Q_DECLARE_TR_FUNCTIONS(CFunctions)

public:
    // Sensor codes of the series the functions create.
    enum ResultCode { DerivedSeries = 20480, FitSeries = 20481, SpectrumSeries = 20486 };
    // Function kinds that QuickFunctions runs (0..33).
    enum Kind : short {
        KindAbsolute = 0,
        KindAdd = 1,
        KindArcCos = 2,
        KindArcSin = 3,
        KindCos = 4,
        KindDeltaY = 5,
        KindDerivative = 6,
        KindDivide = 7,
        KindLowerEnvelope = 8,
        KindUpperEnvelope = 9,
        KindExp = 10,
        KindFourier = 11,
        KindFrequency = 12,
        KindIntegral = 13,
        KindKineticEnergy = 14,
        KindLinear = 15,
        KindLn = 16,
        KindLog10 = 17,
        KindMultiply = 18,
        KindQuadratic = 19,
        KindReciprocal = 20,
        KindSin = 21,
        KindSquare = 22,
        KindSquareRoot = 23,
        KindSubtract = 24,
        KindTan = 25,
        KindBloodPressure = 26,
        KindLinearRegression = 27,
        KindQuadraticRegression = 28,
        KindPolynomialRegression = 29,
        KindPowerRegression = 30,
        KindExponentialRegression = 31,
        KindDewPoint = 32,
        KindHeatIndex = 33,
    };

    explicit CFunctions(CWindowsManager *manager = nullptr);

    // Dew point in °C of a temperature in °C and a relative humidity in % (Magnus form).
    static double CalcDewPoint(double temperature, double humidity);
    // Heat index in °C: the weather service's regression in °F with its low- and high-humidity
    // adjustments and its simple formula below 80 °F.
    static double CalcHeatIndex(double temperature, double humidity);
    // Least-squares parabola x = c0 + c1 t + c2 t^2 through three points; stores c2, returns 1.
    static int calcAccQuadraticFit(double t1, double t2, double t3, double x1, double x2, double x3, double &c2);

    // Runs function `kind` on G1 (and G2 for the two-series kinds) over start..end (end -1: to
    // the last sample). xAxisKey names the X-axis series of an XY graph, -1 for a time graph.
    // Returns the new series, carrying the kind, or null when nothing was created.
    CDataBranch *QuickFunctions(short kind, int g1Key, bool g1IsTime, int start, int end, int g2Key, bool g2IsTime,
                                int xAxisKey, double a, double b, double c, QString name, QString unit, int order);

    // Creates the result series as a child of the source (deleted with it), copying as many
    // samples as the shorter array holds, and tells the history. Code 20481 also lists it in
    // the source's fit list. Null only when the source key names no series.
    CDataBranch *AddFunctionBranch(int sourceKey, CSafeArray<double> *x, CSafeArray<double> *y, QString name,
                                   QString description, double interval, QString unit, short unitPrefix,
                                   int sensorCode);

    // Normalises a sample range of an array of count samples in place: end -1 is the whole
    // array, a reversed range is swapped, ends outside it are clamped; count 0 gives 0..-1.
    static void ValidateStartEndIndexes(long &start, long &end, long count);

    // out = the time in seconds of every value of samples (sample numbers) at the series'
    // interval. The flag is not used.
    void CreateTimeArray(CDataBranch *series, bool flag, CSafeArray<double> *samples, CSafeArray<double> &out);

    // Pairs two series by sample number: Y1/X1 values and sample numbers of the first, Y2/X2 of
    // the second (the X axis). Fills stamps with the common sample numbers, xValues with the
    // second series' values and yValues with the first's, all ordered by ascending X value
    // (equal values keep their order). The inputs are not changed.
    void SortXY(const CSafeArray<double> &y1, const CSafeArray<double> &x1, const CSafeArray<double> &y2,
                const CSafeArray<double> &x2, CSafeArray<double> &stamps, CSafeArray<double> &xValues,
                CSafeArray<double> &yValues);
    // Orders x ascending, y alongside; equal x keep their order.
    void SortXY(CSafeArray<double> &x, CSafeArray<double> &y);
    // When the second pair is shorter than the first, trims the first pair: the samples before
    // the second pair's first X go, then the tail beyond the second pair's length.
    void NormalizeArrays(CSafeArray<double> &y1, CSafeArray<double> &x1, CSafeArray<double> &y2,
                         CSafeArray<double> &x2);

    // Per-sample transforms: the result keeps G1's X values, interval and unit.
    CDataBranch *FunctionAbsoluteValue(CDataBranch *g1, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionArcCos(CDataBranch *g1, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionArcSin(CDataBranch *g1, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionCos(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name);
    CDataBranch *FunctionExp(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name);
    CDataBranch *FunctionLinear(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionLn(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionLog10(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionQuadratic(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                   QString name);
    CDataBranch *Function1DevideByX(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                    QString name);
    CDataBranch *FunctionSin(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name);
    CDataBranch *FunctionSquareX(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name);
    CDataBranch *FunctionSquareRoot(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                    QString name);
    CDataBranch *FunctionTan(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name);

    // Two-series arithmetic, pairing G1 and G2 by equal sample number. The unit argument is
    // not used: the result takes G1's unit and unit prefix.
    CDataBranch *FunctionAdd2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);
    CDataBranch *FunctionSub2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);
    CDataBranch *FunctionMul2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);
    CDataBranch *FunctionDiv2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);

    CWindowsManager *m_pWindowsManager;

private:
    // What a function does with a source value that is outside its domain.
    enum class InvalidRule {
        None,    // every value is in the domain
        Strict,  // one unbroken stretch of valid samples, else the function fails
        Lenient, // one inner stretch of invalid samples is left out
        Stop,    // the first invalid sample fails the function
    };
    struct TransformRule {
        bool acceptsTime;
        InvalidRule rule;
        const char *invalidText;  // shown when the rule fails
        const char *tooFewText;   // shown below two samples; null: no minimum
    };
    // Computes one result from a source value; false when the value is outside the domain.
    using SampleFormula = bool (*)(double x, const double *coefficients, double &result);
    CDataBranch *runTransform(CDataBranch *g1, bool time, long start, long end, const QString &name,
                              const TransformRule &rule, SampleFormula formula, double a, double b, double c);

    enum class Arithmetic { Add, Subtract, Multiply, Divide };
    CDataBranch *runArithmetic(Arithmetic op, CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime,
                               double a, double b, long start, long end, const QString &name);

    // Creates the result series, taking over the values of x and y (which must be as long as
    // each other); null when the source key names no series.
    CDataBranch *addResultBranch(int sourceKey, QList<double> &x, QList<double> &y, const QString &name,
                                 const QString &description, double interval, const QString &unit, short unitPrefix,
                                 int sensorCode);
    // Values first .. first + count - 1 under one lock; missing ones read as 0.
    static QVector<double> copyRangeOf(const CSafeArray<double> &array, int first, int count);
    // The failure box: no parent, empty title, one OK button, text translated here.
    static void showFailure(const char *text);

    CDataManager *dataManager() const;
    CSorvantaSignals *signalHub() const;
};
