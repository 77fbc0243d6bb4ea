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
class QWidget;

// Summary of a range of a series, in the unit the series is shown in (the area in stored
// units). All zero when nothing could be computed.
struct CStatisticsInfo
{
    double m_Sum = 0.0;
    double m_Average = 0.0;
    double m_Median = 0.0;
    double m_Minimum = 0.0;
    double m_Maximum = 0.0;
    double m_StandardDeviation = 0.0; // population deviation
    double m_Area = 0.0;
    int m_Count = 0;
    double m_SampleRate = 0.0; // samples per second; 0 at interval 0
};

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

    // Dew point in °C of a temperature in °C and a relative humidity in % (Magnus form); the
    // no-value marker for a humidity that is not above 0.
    static double CalcDewPoint(double temperature, double humidity);
    // Heat index in °C: the weather service's regression in °F with its low- and high-humidity
    // adjustments and its simple formula below 80 °F.
    static double CalcHeatIndex(double temperature, double humidity);
    // One value of either formula; a temperature in °F is converted there and back (a sample
    // without value stays one).
    static double weatherValue(double (*formula)(double, double), double temperature, double humidity,
                               bool fahrenheit);
    // Least-squares parabola x = c0 + c1 t + c2 t^2 through three points: stores c2 and returns
    // 1, or returns 0 and leaves c2 alone when the times give no parabola (two of them equal).
    static int calcAccQuadraticFit(double t1, double t2, double t3, double x1, double x2, double x3, double &c2);

    // Runs function `kind` on G1 (and G2 for the two-series kinds) over start..end (end -1: to
    // the last sample). xAxisKey names the X-axis series of an XY graph, -1 for a time graph.
    // A derived series carries the unit given, an empty unit keeping the function's own (G1's
    // for most); a fit always carries its source's.
    // Returns the new series, carrying the kind, or null when nothing was created.
    CDataBranch *QuickFunctions(short kind, int g1Key, bool g1IsTime, int start, int end, int g2Key, bool g2IsTime,
                                int xAxisKey, double a, double b, double c, QString name, QString unit, int order);

    // Creates the result series as a child of the source (deleted with it), copying as many
    // samples as the shorter array holds, and tells the history. Code 20481 also lists it in
    // the source's fit list. Null only when the source key names no series.
    CDataBranch *AddFunctionBranch(int sourceKey, CSafeArray<double> *x, CSafeArray<double> *y, QString name,
                                   QString description, double interval, QString unit, short unitPrefix,
                                   int sensorCode);
    // The unit a result carries: the one the caller gives (the Functions dialog shows it), else
    // the function's own.
    static QString resultUnit(const QString &given, const QString &own);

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

    // Per-sample transforms: the result keeps G1's X values and interval, and carries the unit
    // given (G1's when none is given).
    CDataBranch *FunctionAbsoluteValue(CDataBranch *g1, double a, double b, long start, long end, QString name,
                                       QString unit = QString());
    CDataBranch *FunctionArcCos(CDataBranch *g1, double a, double b, long start, long end, QString name,
                                QString unit = QString());
    CDataBranch *FunctionArcSin(CDataBranch *g1, double a, double b, long start, long end, QString name,
                                QString unit = QString());
    CDataBranch *FunctionCos(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name, QString unit = QString());
    CDataBranch *FunctionExp(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name, QString unit = QString());
    CDataBranch *FunctionLinear(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name,
                                QString unit = QString());
    CDataBranch *FunctionLn(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name,
                            QString unit = QString());
    CDataBranch *FunctionLog10(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name,
                               QString unit = QString());
    CDataBranch *FunctionQuadratic(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                   QString name, QString unit = QString());
    CDataBranch *Function1DevideByX(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                    QString name, QString unit = QString());
    CDataBranch *FunctionSin(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name, QString unit = QString());
    CDataBranch *FunctionSquareX(CDataBranch *g1, bool time, double a, double b, long start, long end, QString name,
                                 QString unit = QString());
    CDataBranch *FunctionSquareRoot(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                    QString name, QString unit = QString());
    CDataBranch *FunctionTan(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                             QString name, QString unit = QString());

    // Two-series arithmetic, pairing G1 and G2 by equal sample number. The result carries the
    // unit given (G1's when none is given) and G1's unit prefix.
    CDataBranch *FunctionAdd2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);
    CDataBranch *FunctionSub2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);
    CDataBranch *FunctionMul2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);
    CDataBranch *FunctionDiv2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime, double a,
                                       double b, long start, long end, QString name, QString unit);

    // Each of these carries the unit given, or without one the unit it names itself.
    // Integral over time (or of the time values) with start value a and factor b per step;
    // each step is the right-hand value times the time between the two samples.
    CDataBranch *FunctionIntegral(CDataBranch *g1, bool time, long start, long end, double a, double b,
                                  QString unit = QString());
    // Integral along the X-axis series over the paired arrays (positions start..end, cut to the
    // last pair); the result carries the common sample numbers in the pairing's order.
    CDataBranch *FunctionIntegral(CDataBranch *g1, bool time, CDataBranch *x, CSafeArray<double> *sampleNumbers,
                                  CSafeArray<double> *xValues, CSafeArray<double> *g1Values, long start, long end,
                                  double a, double b, QString unit = QString());
    // Backward difference against time, or against the X-axis series' values (x not null);
    // steps of zero width are left out. On an XY graph or for manual sampling the highest
    // local maximum of the result is marked as its peak.
    CDataBranch *FunctionDerivative(CDataBranch *g1, bool time, long start, long end, QString name, CDataBranch *x,
                                    QString unit = QString());
    // Each value minus the range's first value (G1's unit when none is given).
    CDataBranch *FunctionDeltaY(CDataBranch *g1, long start, long end, QString name, QString unit = QString());

    // Regressions: each adds a fit series (code 20481) whose description holds the equation and
    // R², or shows why not and returns null. The time forms fit against X * interval; the
    // X-series forms against xValues, matched with yValues by position.
    CDataBranch *FunctionLinearRegression(CDataBranch *source, long start, long end, CDataBranch *xSeries);
    CDataBranch *FunctionLinearRegression(CDataBranch *source, CDataBranch *xSeries, CSafeArray<double> *sampleNumbers,
                                          CSafeArray<double> *xValues, CSafeArray<double> *yValues, long start,
                                          long end);
    // coefficients: 2..7, the number of polynomial coefficients (degree + 1).
    CDataBranch *FunctionPolynomialRegression(CDataBranch *source, long start, long end, short coefficients);
    CDataBranch *FunctionPolynomialRegression(CDataBranch *source, CDataBranch *xSeries,
                                              CSafeArray<double> *sampleNumbers, CSafeArray<double> *xValues,
                                              CSafeArray<double> *yValues, long start, long end, short coefficients);
    CDataBranch *FunctionPowerRegression(CDataBranch *source, long start, long end);
    CDataBranch *FunctionPowerRegression(CDataBranch *source, CDataBranch *xSeries, CSafeArray<double> *sampleNumbers,
                                         CSafeArray<double> *xValues, CSafeArray<double> *yValues, long start,
                                         long end);
    CDataBranch *FunctionExponentialRegression(CDataBranch *source, long start, long end);
    CDataBranch *FunctionExponentialRegression(CDataBranch *source, CDataBranch *xSeries,
                                               CSafeArray<double> *sampleNumbers, CSafeArray<double> *xValues,
                                               CSafeArray<double> *yValues, long start, long end);

    // Coefficient of determination of fitted[0..] against observed[start..end], in [0, 1].
    static double getR2(CSafeArray<double> *observed, CSafeArray<double> *fitted, int start, int end, double mean);
    // Sum of (observed[start + i] - fitted[i])^2, i = 0..end - start.
    static double getSSres(CSafeArray<double> *observed, CSafeArray<double> *fitted, int start, int end);
    // Sum of (observed[i] - mean)^2, i = start..end.
    static double getSStot(CSafeArray<double> *observed, double mean, int start, int end);
    // Pearson correlation of observed[start..end] with fitted[fittedOffset..].
    static double calcRsqaured(CSafeArray<double> *observed, CSafeArray<double> *fitted, int start, int end,
                               int fittedOffset);
    // Re-expresses the polynomial c[0..degree] in u for x = u - shift: c'_i = sum_j C(j, i) c_j shift^(j-i).
    static void FixCoef(float *c, short degree, float shift);
    static int Binom(int n, int k);

    // Statistics of a series' range; safe on a pool thread while the series grows.
    CStatisticsInfo FunctionStatistics(int key, long start, long end);
    // Moving average over start..end (end < 0: the whole series), window limited to 1 .. half
    // the sample count. Named Avg(<source>) when the name is empty.
    CDataBranch *CalculateArraysAverage(CDataBranch *source, long window, int start, int end, QString name);
    // Mean of the (window - 1) / 2 values before index, index itself and window / 2 after it,
    // cut at the array's ends; 0 when nothing is taken.
    static double FunctionAverage(CSafeArray<double> *values, long index, long window);
    // Centred moving average of odd width with flat ends; values outside the array read as 0.
    // The caller owns the result.
    static CSafeArray<double> *SmoothGraphWithMovingAvarage(CSafeArray<double> *values, int window);
    // A copy of the range with percentage error bars (code 20481).
    CDataBranch *FunctionErrorBar(CDataBranch *source, double upperPercent, double lowerPercent, long start, long end,
                                  QString name);
    // Sample-by-sample mean of the listed series with their sample standard deviation as error
    // bars; start and end are not read. Null for an empty key list.
    CDataBranch *FunctionErrorBarAvarage(CDataBranch *reference, QList<int> keys, long start, long end, QString name);
    static double Var(CSafeArray<double> *a, long start, long end, double mean);
    static double Cov(CSafeArray<double> *a, CSafeArray<double> *b, long start, long end, double meanA, double meanB);

    // Physical quantities. Frequency: one point per peak after the first, in Hz; minDistance is
    // the least number of samples between two peaks. Envelope: straight lines between the
    // extremes, sample by sample, from the first extreme to the last. Kinetic energy and the
    // envelope carry the unit given, the source's when none is given.
    CDataBranch *FunctionFrequency(CDataBranch *source, double minDistance, long start, long end, QString name,
                                   QString unit);
    CDataBranch *FunctionKineticEnergy(CDataBranch *velocity, double mass, long start, long end, QString name,
                                       QString unit = QString());
    CDataBranch *FunctionEnvelope(CDataBranch *source, double minDistance, long start, long end, bool upper,
                                  QString name, QString unit = QString());
    // Weather formulas per sample, limited to the samples both series hold; the unit "°F" reads
    // and writes Fahrenheit. The result carries the unit given, the temperature's when none is
    // given. An empty range still creates the series.
    CDataBranch *FunctionDewPoint(CDataBranch *temperature, CDataBranch *humidity, long start, long end, QString name,
                                  QString unit);
    CDataBranch *FunctionHeatIndex(CDataBranch *temperature, CDataBranch *humidity, long start, long end,
                                   QString name, QString unit);
    // Oscillometric evaluation of a finished cuff-pressure run: stores systolic, diastolic and
    // mean pressure and the pulse in the series and annotates its plot. Reports only through
    // the hub (modeless message, annotation), never with a box of its own.
    void FunctionBloodPressure(CDataBranch *pressure);

    // Amplitude spectrum of a stretch of G1 (start < 0: from the middle; below 1 s interval
    // always 0.1 s of data). Returns the magnitudes and stores the frequencies; null after
    // "Too few samples." for an empty series. The magnitudes carry the unit given, G1's when
    // none is given. The frequencies are in frequencyUnit(G1), reckoned with frequencyStep(G1).
    CDataBranch *FunctionFourier(CDataBranch *g1, long start, long end, QString name, QString unit,
                                 CDataBranch **frequencySeries);
    // The unit a frequency of the series is in: cycles per frame for one counted in video frames
    // (a tracking run's series and those computed from them), else Hz.
    static QString frequencyUnit(const CDataBranch *series);
    // The spacing of the series' samples a frequency is reckoned with: one frame for a series
    // counted in video frames, else its interval in seconds.
    static double frequencyStep(const CDataBranch *series);

    // Photogate timing over a range of one or two gate series: times, velocities or
    // accelerations as one line of text, or the message why there are none. Mode: tens digit
    // the method, units digit the quantity; lengths in cm.
    QString FunctionTiming(CDataBranch *g1, CDataBranch *g2, long start, long end, unsigned char mode, double length,
                           double distance);
    // Whether a timing mode reads two gates (between gates, collision).
    static bool timingNeedsTwoGates(int mode) { return (mode >= 10 && mode <= 19) || mode == 21; }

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
                              const QString &unit, const TransformRule &rule, SampleFormula formula, double a,
                              double b, double c);

    enum class Arithmetic { Add, Subtract, Multiply, Divide };
    CDataBranch *runArithmetic(Arithmetic op, CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime,
                               double a, double b, long start, long end, const QString &name,
                               const QString &unit);

    // Creates the result series, taking over the values of x and y (which must be as long as
    // each other); null when the source key names no series.
    CDataBranch *addResultBranch(int sourceKey, QList<double> &x, QList<double> &y, const QString &name,
                                 const QString &description, double interval, const QString &unit, short unitPrefix,
                                 int sensorCode);
    // X and Y values of a range normalised against the series' Y count; false after "Too few
    // samples." when it holds fewer than two.
    static bool readRange(CDataBranch *series, long &start, long &end, QVector<double> &xs, QVector<double> &ys);
    // Values first .. first + count - 1 under one lock; missing ones read as 0.
    static QVector<double> copyRangeOf(const CSafeArray<double> &array, int first, int count);
    // The pairs of a range that arrived, in their order: a sample the logger never delivered
    // is stored as NaN and is no data for any analysis.
    struct Arrived {
        QVector<double> x;
        QVector<double> y;
    };
    static Arrived arrivedOf(const QVector<double> &xs, const QVector<double> &ys);
    // "3 samples ... (1.9 s to 2.1 s)": how many values of ys never arrived and where, at the
    // sample numbers xs; empty when every one arrived.
    static QString missingText(const QVector<double> &xs, const QVector<double> &ys, double interval);
    // The widget the windows manager was made with; null without one.
    QWidget *mainWindowWidget() const;
    // The failure box: no parent, empty title (unless given), one OK button, text translated here.
    static void showFailure(const char *text, const char *title = nullptr);

    // Shared end of the regressions: the description "f(x) = <equation> ,  RI = <r2>" and the
    // fit series.
    CDataBranch *addFitBranch(CDataBranch *source, QList<double> &x, QList<double> &y, const QString &name,
                              const QString &equation, double r2);
    // The range and values of an X-series form; false (after the box, if any) when there is
    // nothing to fit. A single sample shows singleSampleText.
    static bool readXSeriesForm(CDataBranch *source, CSafeArray<double> *xValues, CSafeArray<double> *yValues,
                                long &start, long &end, bool lineRange, const char *singleSampleText,
                                QVector<double> &xs, QVector<double> &ys);
    struct PolynomialInput;
    CDataBranch *runPolynomial(CDataBranch *source, const PolynomialInput &input);

    CDataManager *dataManager() const;
    CSorvantaSignals *signalHub() const;
};
