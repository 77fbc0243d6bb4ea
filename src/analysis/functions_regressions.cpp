// Regressions and goodness of fit.
#include "analysis/functions.h"

#include "analysis/leastsquares.h"
#include "app/helpers.h"
#include "app/logfile.h"
#include "core/databranch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const char *const TooFew = QT_TRANSLATE_NOOP("CFunctions", "Too few samples.");
const char *const InvalidValues = QT_TRANSLATE_NOOP("CFunctions", "Invalid values");
constexpr double NoValue = -9999999.0;

// ---- Equation texts ----
// A fit is of use only when its equation, as written, gives the curve drawn: its coefficients
// get as many significant digits as that takes.

constexpr int FewestDigits = 3;
constexpr int MostDigits = 17; // every digit of a double

// A coefficient with `digits` significant digits, trailing zeros dropped; below 1e-4 and from
// 10^digits on in the exponent form Double2String writes (1.5E-07).
QString coefficientText(double value, int digits, bool sign = false)
{
    QString text = QString::number(value, 'g', digits);
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    if (sign && !text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return text;
}

// The drawn curve where the equation is checked against it: the abscissae in the equation's X
// and the fitted values there. Points without a value (a lost X, the no-value marker) are left
// out.
struct DrawnCurve {
    QVector<double> x;
    QVector<double> y;
    void add(double at, double value)
    {
        if (std::isfinite(at) && std::isfinite(value) && value != NoValue) {
            x.append(at);
            y.append(value);
        }
    }
};

// How far the equation may stray from the curve: half a unit of the fifth decimal, the finest
// the program shows a value (the CSV export), but no more than a millionth of the curve's size
// (tiny values are shown in the exponent form); for a curve in the millions, a part in 10^12 of
// its size, which a double still carries through the equation.
double shownTolerance(const QVector<double> &values)
{
    double largest = 0.0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));
    return std::max(1e-12 * largest, std::min(0.5e-5, 1e-6 * largest));
}

// The fewest significant digits with which the coefficients, as written, give every drawn
// value back within the tolerance; all a double has when none does. curve(c, x) is the
// equation with the coefficients c at x.
template <typename Curve>
int digitsFor(const std::vector<double> &coefficients, const DrawnCurve &drawn, Curve curve)
{
    const double tolerance = shownTolerance(drawn.y);
    std::vector<double> written(coefficients.size());
    for (int digits = FewestDigits; digits < MostDigits; ++digits) {
        for (size_t i = 0; i < coefficients.size(); ++i)
            written[i] = coefficientText(coefficients[i], digits).toDouble();
        bool close = true;
        for (int i = 0; i < drawn.x.size() && close; ++i)
            close = std::fabs(curve(written, drawn.x.at(i)) - drawn.y.at(i)) <= tolerance;
        if (close)
            return digits;
    }
    return MostDigits;
}

// "aX+b", "aX", "b" or "0, ".
QString lineEquation(double a, double b, const DrawnCurve &drawn)
{
    if (a == 0.0 && b == 0.0)
        return QStringLiteral("0, ");
    const int digits
        = digitsFor({ a, b }, drawn, [](const std::vector<double> &c, double x) { return c[0] * x + c[1]; });
    if (a == 0.0)
        return coefficientText(b, digits);
    if (b == 0.0)
        return coefficientText(a, digits) + QLatin1Char('X');
    return coefficientText(a, digits) + QLatin1Char('X') + coefficientText(b, digits, true);
}

// "+c2X^2+c1X+c0", the highest power first, every term with its sign; zero terms left out.
QString polynomialEquation(std::vector<double> c, const DrawnCurve &drawn)
{
    // A term that moves no drawn value by a fraction of the tolerance is rounding left over
    // from the shift to time: it is not written.
    double reach = 0.0;
    for (double x : drawn.x)
        reach = std::max(reach, std::fabs(x));
    const double negligible = shownTolerance(drawn.y) / (4.0 * double(c.size()));
    for (size_t p = 0; p < c.size(); ++p) {
        if (std::fabs(c[p]) * std::pow(reach, double(p)) < negligible)
            c[p] = 0.0;
    }
    const int digits = digitsFor(c, drawn, [](const std::vector<double> &w, double x) {
        double value = 0.0;
        for (auto p = w.rbegin(); p != w.rend(); ++p)
            value = value * x + *p;
        return value;
    });
    QString equation;
    for (size_t p = 0; p < c.size(); ++p) {
        if (c[p] == 0.0)
            continue;
        const QString coefficient = coefficientText(c[p], digits, true);
        if (p == 0)
            equation.prepend(coefficient);
        else if (p == 1)
            equation.prepend(coefficient + QLatin1Char('X'));
        else
            equation.prepend(QStringLiteral("%1X^%2").arg(coefficient).arg(p));
    }
    return equation;
}

// "AX^(B)", or "A" for B = 0, or "0 , " for A = 0.
QString powerEquation(double a, double b, const DrawnCurve &drawn)
{
    if (a == 0.0)
        return QStringLiteral("0 , ");
    const int digits = digitsFor(
        { a, b }, drawn, [](const std::vector<double> &c, double x) { return c[0] * std::pow(x, c[1]); });
    if (b == 0.0)
        return coefficientText(a, digits);
    return QStringLiteral("%1X^(%2)").arg(coefficientText(a, digits), coefficientText(b, digits));
}

// "Ae^(BX)", or "A" for B = 0.
QString exponentialEquation(double a, double b, const DrawnCurve &drawn)
{
    const int digits = digitsFor(
        { a, b }, drawn, [](const std::vector<double> &c, double x) { return c[0] * std::exp(c[1] * x); });
    if (b != 0.0)
        return QStringLiteral("%1e^(%2X)").arg(coefficientText(a, digits), coefficientText(b, digits));
    return coefficientText(a, digits);
}

double r2Rule(double ssTot, double ssRes)
{
    if (ssTot != 0.0)
        return ssTot < ssRes ? 0.0 : 1.0 - ssRes / ssTot;
    return ssRes == 0.0 ? 1.0 : 0.0;
}

// R² of fitted[fittedFirst ..] against observed[first ..], count values; observed past its
// end reads as 0.
template <typename Observed, typename Fitted>
double rSquared(const Observed &observed, int first, const Fitted &fitted, int count, double mean,
                int fittedFirst = 0)
{
    double ssRes = 0.0, ssTot = 0.0;
    for (int i = 0; i < count; ++i) {
        const int k = first + i;
        const double o = k >= 0 && k < observed.size() ? observed.at(k) : 0.0;
        const double f = fitted.at(fittedFirst + i);
        // A sample that never came was not fitted; nor was one whose abscissa never came.
        if (std::isnan(o) || std::isnan(f))
            continue;
        const double d = o - f;
        ssRes += d * d;
        ssTot += (o - mean) * (o - mean);
    }
    return r2Rule(ssTot, ssRes);
}

// The range of an X-series form: normalised against the source's Y count, then kept within
// the X values.
void xSeriesRange(long &start, long &end, long yCount, long xCount)
{
    CFunctions::ValidateStartEndIndexes(start, end, yCount);
    end = std::min(end, xCount - 1);
}

QList<double> indexList(long start, int count)
{
    QList<double> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(double(start + i));
    return out;
}

// The least-squares line v = intercept + slope u through the points whose u and v both arrived
// (a NaN is a sample that never came). Every sum runs over those same points and about their
// means, so a range far from 0 keeps its digits. All points at one u: the slope is 0 and the
// line is the mean.
struct Line {
    int points = 0;
    double slope = 0.0;
    double intercept = 0.0;
    double meanV = 0.0;
    double spread = 0.0; // the sum of (u - mean u)^2; 0 when every u is the same
};

Line leastSquaresLine(const QVector<double> &u, const QVector<double> &v)
{
    Line line;
    const int n = std::min(u.size(), v.size());
    auto arrived = [&](int i) { return !std::isnan(u.at(i)) && !std::isnan(v.at(i)); };
    double meanU = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!arrived(i))
            continue;
        meanU += u.at(i);
        line.meanV += v.at(i);
        ++line.points;
    }
    if (line.points == 0)
        return line;
    meanU /= line.points;
    line.meanV /= line.points;
    double suv = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!arrived(i))
            continue;
        const double du = u.at(i) - meanU;
        line.spread += du * du;
        suv += du * (v.at(i) - line.meanV);
    }
    line.slope = line.spread != 0.0 ? suv / line.spread : 0.0;
    line.intercept = line.meanV - line.slope * meanU;
    return line;
}

} // namespace

struct CFunctions::PolynomialInput {
    QVector<double> u; // abscissa of each sample of the range, as fitted
    QVector<double> y;
    long start = 0;
    short coefficients = 2;
    bool shiftToTime = false; // time form: the equation is re-expressed for plain time
    double t0 = 0.0;
};

CDataBranch *CFunctions::addFitBranch(CDataBranch *source, QList<double> &x, QList<double> &y, const QString &name,
                                      const QString &equation, double r2)
{
    const QString description = QStringLiteral("%1 %2 ,  %3 %4")
                                    .arg(tr("f(x) ="), equation, tr("RI ="), Double2String(r2, 3, false, false));
    return addResultBranch(source->m_Key, x, y, name, description, source->m_Interval, source->m_Unit,
                           source->m_UnitPrefix, FitSeries);
}

bool CFunctions::readXSeriesForm(CDataBranch *source, CSafeArray<double> *xValues, CSafeArray<double> *yValues,
                                 long &start, long &end, bool lineRange, const char *singleSampleText,
                                 QVector<double> &xs, QVector<double> &ys)
{
    if (!source || !xValues || !yValues)
        return false;
    // The line normalises against the X values alone; the other forms against the source's
    // Y count, then keep the end within the X values.
    if (lineRange)
        ValidateStartEndIndexes(start, end, xValues->GetSize());
    else
        xSeriesRange(start, end, source->m_Y.GetSize(), xValues->GetSize());
    const int n = int(end - start + 1);
    if (n < 2) {
        showFailure(n == 1 ? singleSampleText : TooFew);
        return false;
    }
    xs = copyRangeOf(*xValues, int(start), n);
    ys = copyRangeOf(*yValues, int(start), n);
    return true;
}

// ---- Linear --------------------------------------------------------------------------------

namespace {

// The least-squares line through (scale * x, y): its points at the given x, the equation
// text and R² against the observed values.
struct LineFit {
    QList<double> fitted;
    QString equation;
    double r2 = 0.0;
};

LineFit fitLine(const QVector<double> &xs, const QVector<double> &ys, double scale, const QVector<double> &observed)
{
    const int points = xs.size();
    // Samples that never came (NaN) are left out of the fit; the line still spans them.
    QVector<double> scaled;
    scaled.reserve(points);
    for (double x : xs)
        scaled.append(x * scale);
    const Line line = leastSquaresLine(scaled, ys);
    const double a = line.slope;
    const double b = line.intercept;

    LineFit fit;
    fit.fitted.reserve(points);
    const double slope = a * scale;
    DrawnCurve drawn;
    for (int i = 0; i < points; ++i) {
        fit.fitted.append(xs.at(i) * slope + b);
        drawn.add(xs.at(i) * scale, fit.fitted.last());
    }
    fit.equation = lineEquation(a, b, drawn);
    fit.r2 = rSquared(observed, 0, fit.fitted, points, line.meanV);
    return fit;
}

} // namespace

CDataBranch *CFunctions::FunctionLinearRegression(CDataBranch *source, long start, long end, CDataBranch *xSeries)
{
    Q_UNUSED(xSeries)
    QVector<double> xs, ys;
    if (!readRange(source, start, end, xs, ys))
        return nullptr;
    if (arrivedOf(xs, ys).x.isEmpty()) {
        showFailure(TooFew);
        return nullptr;
    }
    LineFit fit = fitLine(xs, ys, source->m_Interval, ys);
    QList<double> outX = xs.toList();
    const QString name = QStringLiteral("%1(%2)").arg(tr("Linear"), source->m_Name);
    return addFitBranch(source, outX, fit.fitted, name, fit.equation, fit.r2);
}

CDataBranch *CFunctions::FunctionLinearRegression(CDataBranch *source, CDataBranch *xSeries,
                                                  CSafeArray<double> *sampleNumbers, CSafeArray<double> *xValues,
                                                  CSafeArray<double> *yValues, long start, long end)
{
    Q_UNUSED(xSeries)
    Q_UNUSED(sampleNumbers)
    QVector<double> xs, ys;
    if (!readXSeriesForm(source, xValues, yValues, start, end, true, TooFew, xs, ys))
        return nullptr;
    // The X values as they are: the slope is per unit of the X-axis series.
    if (arrivedOf(xs, ys).x.isEmpty()) {
        showFailure(TooFew);
        return nullptr;
    }
    const QVector<double> observed = copyRangeOf(source->m_Y, int(start), xs.size());
    LineFit fit = fitLine(xs, ys, 1.0, observed);
    QList<double> outX = indexList(start, xs.size());
    const QString name = QStringLiteral("%1(%2)").arg(tr("Linear"), source->m_Name);
    return addFitBranch(source, outX, fit.fitted, name, fit.equation, fit.r2);
}

// ---- Polynomial ----------------------------------------------------------------------------

CDataBranch *CFunctions::runPolynomial(CDataBranch *source, const PolynomialInput &in)
{
    const int m = in.u.size();
    const int n = in.coefficients;
    // Only the samples that arrived are fitted; the curve still spans the whole range.
    const Arrived arrived = arrivedOf(in.u, in.y);
    const int fittedCount = arrived.x.size();
    if (fittedCount < std::max(2, n)) {
        showFailure(TooFew);
        return nullptr;
    }
    PolynomialFit fit;
    QString error;
    if (!fitPolynomial(arrived.x.constData(), arrived.y.constData(), size_t(fittedCount), n, &fit, &error)) {
        log_file(error);
        showFailure(InvalidValues);
        return nullptr;
    }
    double sumY = 0.0;
    for (double v : arrived.y)
        sumY += v;

    QList<double> outX = indexList(in.start, m);
    QList<double> outY;
    outY.reserve(m);
    for (int k = 0; k < m; ++k)
        outY.append(fit.at(in.u.at(k)));
    // The points use the fit in u; the equation reads in time since the series' start.
    const double origin = in.shiftToTime ? in.t0 : 0.0;
    DrawnCurve drawn;
    for (int k = 0; k < m; ++k)
        drawn.add(in.u.at(k) + origin, outY.at(k));
    const QString equation = polynomialEquation(fit.aboutOrigin(-origin), drawn);
    const double r2 = rSquared(in.y, 0, outY, m, sumY / fittedCount);
    const QString name = tr("Polynomial-Curve(%1)(%2)").arg(source->m_Name).arg(n);
    return addFitBranch(source, outX, outY, name, equation, r2);
}

CDataBranch *CFunctions::FunctionPolynomialRegression(CDataBranch *source, long start, long end, short coefficients)
{
    if (!source)
        return nullptr;
    ValidateStartEndIndexes(start, end, source->m_Y.GetSize());
    const int m = int(end - start + 1);
    if (start == end || coefficients < 1) {
        showFailure(InvalidValues);
        return nullptr;
    }
    if (m < 2) {
        showFailure(TooFew);
        return nullptr;
    }
    PolynomialInput in;
    const QVector<double> xs = copyRangeOf(source->m_X, int(start), m);
    in.y = copyRangeOf(source->m_Y, int(start), m);
    in.start = start;
    in.coefficients = coefficients;
    const double interval = source->m_Interval;
    const double x0 = xs.at(0);
    in.u.reserve(m);
    for (double x : xs)
        in.u.append((x - x0) * interval);
    in.shiftToTime = true;
    in.t0 = x0 * interval;
    return runPolynomial(source, in);
}

CDataBranch *CFunctions::FunctionPolynomialRegression(CDataBranch *source, CDataBranch *xSeries,
                                                      CSafeArray<double> *sampleNumbers, CSafeArray<double> *xValues,
                                                      CSafeArray<double> *yValues, long start, long end,
                                                      short coefficients)
{
    Q_UNUSED(xSeries)
    Q_UNUSED(sampleNumbers)
    PolynomialInput in;
    if (!readXSeriesForm(source, xValues, yValues, start, end, false, InvalidValues, in.u, in.y))
        return nullptr;
    if (coefficients < 1) {
        showFailure(InvalidValues);
        return nullptr;
    }
    in.start = start;
    in.coefficients = coefficients;
    return runPolynomial(source, in);
}

// ---- Power ---------------------------------------------------------------------------------

namespace
{

const char *const NotPositive
    = QT_TRANSLATE_NOOP("CFunctions", "The data must be greater and not equal to zero");
const char *const PowerTitle = QT_TRANSLATE_NOOP("CFunctions", "Power Curve");

} // namespace

CDataBranch *CFunctions::FunctionPowerRegression(CDataBranch *source, long start, long end)
{
    if (!source)
        return nullptr;
    const int size = source->m_Y.GetSize();
    if (size < 2) {
        showFailure(TooFew);
        return nullptr;
    }
    ValidateStartEndIndexes(start, end, size);
    const int n = int(end - start + 1);
    const double interval = source->m_Interval;
    const QVector<double> xs = copyRangeOf(source->m_X, int(start), n);
    const QVector<double> ys = copyRangeOf(source->m_Y, int(start), n);

    // The series' first sample (time 0) is left out; every other one that arrived is kept or
    // ends the fit, so the curve covers the range from first on.
    const int first = start == 0 ? 1 : 0;
    QVector<double> lx, ly;
    double sumObserved = 0.0;
    int firstFitted = -1;
    for (int i = first; i < n; ++i) {
        const double x = xs.at(i) * interval;
        const double y = ys.at(i);
        if (std::isnan(y))
            continue;
        if (!(x > 0.0) || !(y > 0.0)) {
            showFailure(NotPositive, PowerTitle);
            return nullptr;
        }
        lx.append(std::log(x));
        ly.append(std::log(y));
        sumObserved += y;
        if (firstFitted < 0)
            firstFitted = i;
    }
    const int k = lx.size();
    if (k == 0) {
        showFailure(TooFew);
        return nullptr;
    }
    double a = 0.0, b = 1.0;
    if (k == 1) {
        a = ys.at(firstFitted) / (xs.at(firstFitted) * interval);
    } else {
        const Line line = leastSquaresLine(lx, ly);
        b = line.slope;
        a = std::exp(line.intercept);
    }
    const int points = n - first;
    QList<double> outX, outY;
    outX.reserve(points);
    outY.reserve(points);
    DrawnCurve drawn;
    for (int i = 0; i < points; ++i) {
        const double t = xs.at(first + i) * interval;
        outX.append(xs.at(first + i));
        outY.append(std::pow(t, b) * a);
        drawn.add(t, outY.last());
    }
    const QString equation = powerEquation(a, b, drawn);
    const double r2 = rSquared(ys, first, outY, points, sumObserved / k);
    return addFitBranch(source, outX, outY, tr("Power-Curve(%1)").arg(source->m_Name), equation, r2);
}

CDataBranch *CFunctions::FunctionPowerRegression(CDataBranch *source, CDataBranch *xSeries,
                                                 CSafeArray<double> *sampleNumbers, CSafeArray<double> *xValues,
                                                 CSafeArray<double> *yValues, long start, long end)
{
    Q_UNUSED(xSeries)
    Q_UNUSED(sampleNumbers)
    QVector<double> xs, ys;
    if (!readXSeriesForm(source, xValues, yValues, start, end, false, TooFew, xs, ys))
        return nullptr;
    const int n = xs.size();
    // ln x and ln y of every pair that arrived: an X at or below 0 has no logarithm, and leaving
    // it out would show the fit of other data than the graph's.
    QVector<double> lx, ly;
    double sumY = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = xs.at(i), y = ys.at(i);
        if (std::isnan(y) || std::isnan(x))
            continue;
        if (!(x > 0.0) || !(y > 0.0)) {
            showFailure(NotPositive, PowerTitle);
            return nullptr;
        }
        lx.append(std::log(x));
        ly.append(std::log(y));
        sumY += y;
    }
    if (lx.isEmpty()) {
        showFailure(TooFew);
        return nullptr;
    }
    const Line line = leastSquaresLine(lx, ly);
    if (line.spread == 0.0 || line.slope == 0.0) {
        showFailure(InvalidValues);
        return nullptr;
    }
    const double b = line.slope;
    const double a = std::exp(line.intercept);
    QList<double> outX = indexList(start, n);
    QList<double> outY;
    outY.reserve(n);
    // Only a pair whose value never came can still have an X without a power.
    DrawnCurve drawn;
    for (int i = 0; i < n; ++i) {
        outY.append(std::isnan(xs.at(i)) ? xs.at(i) : xs.at(i) > 0.0 ? a * std::pow(xs.at(i), b) : NoValue);
        drawn.add(xs.at(i), outY.last());
    }
    const QString equation = powerEquation(a, b, drawn);
    const double r2 = rSquared(ys, 0, outY, n, sumY / ly.size());
    return addFitBranch(source, outX, outY, tr("Power-Curve(%1)").arg(source->m_Name), equation, r2);
}

// ---- Exponential ---------------------------------------------------------------------------

namespace {

// The fit of ln y = ln A + B x over the positive samples, which must form one stretch.
struct ExponentialFit {
    enum Outcome { Fitted, NothingArrived, Gap, NoPositive };
    Outcome outcome = NothingArrived;
    int first = -1, last = -1; // positions of the positive stretch
    double meanY = 0.0; // of the samples fitted
    double a = 0.0, b = 0.0;
};

// x is xs[i] * scale.
ExponentialFit exponentialFit(const QVector<double> &xs, const QVector<double> &ys, double scale)
{
    ExponentialFit fit;
    QVector<double> u, lny;
    bool gap = false;
    for (int i = 0; i < ys.size(); ++i) {
        const double y = ys.at(i);
        // A sample that never came is no data, not a value outside the fit's domain.
        if (std::isnan(y) || std::isnan(xs.at(i)))
            continue;
        fit.outcome = ExponentialFit::NoPositive;
        if (!(y > 0.0)) {
            if (!u.isEmpty())
                gap = true;
            continue;
        }
        if (gap) {
            fit.outcome = ExponentialFit::Gap;
            return fit;
        }
        u.append(xs.at(i) * scale);
        lny.append(std::log(y));
        fit.meanY += y;
        if (fit.first < 0)
            fit.first = i;
        fit.last = i;
    }
    if (u.isEmpty())
        return fit;
    fit.meanY /= u.size();
    const Line line = leastSquaresLine(u, lny);
    fit.b = line.slope;
    fit.a = std::pow(2.718281828459045, line.intercept);
    fit.outcome = ExponentialFit::Fitted;
    return fit;
}

// Why the fit was refused; null when it was not.
const char *refusal(const ExponentialFit &fit)
{
    switch (fit.outcome) {
    case ExponentialFit::NothingArrived:
        return TooFew;
    case ExponentialFit::Gap:
        return QT_TRANSLATE_NOOP("CFunctions", "Exponential curve fit defined between (0 , Inf) ");
    case ExponentialFit::NoPositive:
        return QT_TRANSLATE_NOOP("CFunctions", "Values must be greater than 0");
    case ExponentialFit::Fitted:
        break;
    }
    return nullptr;
}

} // namespace

CDataBranch *CFunctions::FunctionExponentialRegression(CDataBranch *source, long start, long end)
{
    QVector<double> samples, ys;
    if (!readRange(source, start, end, samples, ys))
        return nullptr;
    const int n = samples.size();
    const double interval = source->m_Interval;
    const ExponentialFit fit = exponentialFit(samples, ys, interval);
    if (const char *why = refusal(fit)) {
        showFailure(why);
        return nullptr;
    }
    QList<double> outX, outY;
    outX.reserve(n);
    outY.reserve(n);
    DrawnCurve drawn;
    for (int i = 0; i < n; ++i) {
        const double t = samples.at(i) * interval;
        outX.append(samples.at(i));
        outY.append(fit.a * std::exp(fit.b * t));
        drawn.add(t, outY.last());
    }
    // R² over the samples that were fitted.
    const int span = fit.last - fit.first + 1;
    const double r2 = rSquared(ys, fit.first, outY, span, fit.meanY, fit.first);
    const QString name = QStringLiteral("%1(%2)").arg(tr("Exponential-Curve"), source->m_Name);
    return addFitBranch(source, outX, outY, name, exponentialEquation(fit.a, fit.b, drawn), r2);
}

CDataBranch *CFunctions::FunctionExponentialRegression(CDataBranch *source, CDataBranch *xSeries,
                                                       CSafeArray<double> *sampleNumbers,
                                                       CSafeArray<double> *xValues, CSafeArray<double> *yValues,
                                                       long start, long end)
{
    Q_UNUSED(xSeries)
    Q_UNUSED(sampleNumbers)
    QVector<double> xs, ys;
    if (!readXSeriesForm(source, xValues, yValues, start, end, false, TooFew, xs, ys))
        return nullptr;
    const int n = xs.size();
    const ExponentialFit fit = exponentialFit(xs, ys, 1.0);
    if (const char *why = refusal(fit)) {
        showFailure(why);
        return nullptr;
    }
    QList<double> outX = indexList(start, n);
    QList<double> outY;
    outY.reserve(n);
    DrawnCurve drawn;
    for (int i = 0; i < n; ++i) {
        outY.append(fit.a * std::exp(fit.b * xs.at(i)));
        drawn.add(xs.at(i), outY.last());
    }
    // R² over the samples that were fitted, as in the time form.
    const int span = fit.last - fit.first + 1;
    const double r2 = rSquared(ys, fit.first, outY, span, fit.meanY, fit.first);
    const QString name = QStringLiteral("%1(%2)").arg(tr("Exponential-Curve"), source->m_Name);
    return addFitBranch(source, outX, outY, name, exponentialEquation(fit.a, fit.b, drawn), r2);
}

// ---- Goodness of fit and coefficient shift -------------------------------------------------

double CFunctions::getSSres(CSafeArray<double> *observed, CSafeArray<double> *fitted, int start, int end)
{
    if (!observed || !fitted)
        return 0.0;
    const int count = end - start + 1;
    const QVector<double> o = copyRangeOf(*observed, start, count);
    const QVector<double> f = copyRangeOf(*fitted, 0, count);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        // A sample that never came was not fitted.
        if (!std::isnan(o.at(i)) && !std::isnan(f.at(i)))
            sum += (o.at(i) - f.at(i)) * (o.at(i) - f.at(i));
    }
    return sum;
}

double CFunctions::getSStot(CSafeArray<double> *observed, double mean, int start, int end)
{
    if (!observed)
        return 0.0;
    const QVector<double> o = copyRangeOf(*observed, start, end - start + 1);
    double sum = 0.0;
    for (double v : o) {
        if (!std::isnan(v))
            sum += (v - mean) * (v - mean);
    }
    return sum;
}

double CFunctions::getR2(CSafeArray<double> *observed, CSafeArray<double> *fitted, int start, int end, double mean)
{
    return r2Rule(getSStot(observed, mean, start, end), getSSres(observed, fitted, start, end));
}

double CFunctions::calcRsqaured(CSafeArray<double> *observed, CSafeArray<double> *fitted, int start, int end,
                                int fittedOffset)
{
    if (!observed || !fitted)
        return 0.0;
    if (end - start + 1 <= 0)
        return 0.0;
    // The pairs whose sample arrived; the fitted values stand in the X role.
    const Arrived pairs =
        arrivedOf(copyRangeOf(*fitted, fittedOffset, end - start + 1), copyRangeOf(*observed, start, end - start + 1));
    const QVector<double> &o = pairs.y;
    const QVector<double> &f = pairs.x;
    const int n = o.size();
    if (n == 0)
        return 0.0;
    double meanO = 0.0, meanF = 0.0;
    for (int i = 0; i < n; ++i) {
        meanO += o.at(i);
        meanF += f.at(i);
    }
    meanO /= n;
    meanF /= n;
    double sfo = 0.0, sff = 0.0, soo = 0.0;
    for (int i = 0; i < n; ++i) {
        sfo += (f.at(i) - meanF) * (o.at(i) - meanO);
        sff += (f.at(i) - meanF) * (f.at(i) - meanF);
        soo += (o.at(i) - meanO) * (o.at(i) - meanO);
    }
    return (sfo / n) / (std::sqrt(sff / n) * std::sqrt(soo / n));
}

int CFunctions::Binom(int n, int k)
{
    if (k < 0 || k > n)
        return 0;
    if (k == 0 || k == n)
        return 1;
    if (k == 1 || k == n - 1)
        return n;
    int sum = 0;
    for (int j = k - 1; j <= n - 1; ++j)
        sum += Binom(j, k - 1);
    return sum;
}

void CFunctions::FixCoef(float *c, short degree, float shift)
{
    if (!c || degree < 0)
        return;
    std::vector<double> shifted(c, c + degree + 1);
    shiftPolynomial(shifted, double(shift));
    for (int i = 0; i <= degree; ++i)
        c[i] = float(shifted[size_t(i)]);
}
