// Per-sample transforms and the arithmetic of two series.
#include "analysis/functions.h"

#include "core/databranch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// coefficients: A, B, C.
bool absoluteValue(double y, const double *k, double &r)
{
    // B acts inside the absolute value and A outside it, so a negative A still gives negative
    // results: A = -2, B = 3 and a sample of -4 give -2 * 12 = -24.
    r = k[0] * std::fabs(k[1] * y);
    return true;
}

// The formulas share one signature so that runTransform can call any of them through a pointer. A
// return of false means the sample lies outside the domain and r was not written; what happens to
// that sample is decided by the InvalidRule, not here.
bool arcSin(double y, const double *k, double &r)
{
    const double v = k[1] * y;
    // Both ends of the domain are accepted. With B = 0.5 a sample of 2 gives v = 1 and is valid,
    // while 2.1 gives 1.05 and is rejected.
    if (v < -1.0 || v > 1.0)
        return false;
    r = k[0] * std::asin(v);
    return true;
}

bool arcCos(double y, const double *k, double &r)
{
    const double v = k[1] * y;
    if (v < -1.0 || v > 1.0)
        return false;
    r = k[0] * std::acos(v);
    return true;
}

bool exponent(double x, const double *k, double &r)
{
    r = k[0] * std::exp(k[1] * x) + k[2];
    return true;
}

bool linear(double x, const double *k, double &r)
{
    r = k[0] * x + k[1];
    return true;
}

bool squareRoot(double x, const double *k, double &r)
{
    const double v = k[1] * x + k[2];
    // Zero is a valid argument. The negated comparison also rejects a NaN argument, which a plain
    // v < 0.0 would let through to the square root.
    if (!(v >= 0.0))
        return false;
    r = k[0] * std::sqrt(v);
    return true;
}

bool tangent(double x, const double *k, double &r)
{
    const double angle = k[1] * x + k[2];
    if (std::sin(angle) == 1.0)
        return false;
    r = k[0] * std::tan(angle);
    return true;
}

bool square(double x, const double *k, double &r)
{
    const double v = k[1] * x;
    // B is squared along with the sample but A is not: A = 2, B = 3 and x = 2 give 2 * 36 = 72.
    r = k[0] * (v * v);
    return true;
}

bool quadratic(double x, const double *k, double &r)
{
    r = k[0] * x * x + k[1] * x + k[2];
    return true;
}

bool log10Of(double x, const double *k, double &r)
{
    const double v = k[1] * x;
    // Zero is rejected as well as negative arguments, and so is NaN, because every comparison with
    // NaN is false. The test is on B * x, so a negative B makes negative samples valid: B = -1 and
    // x = -10 give log10(10) = 1.
    if (!(v > 0.0))
        return false;
    r = k[0] * std::log10(v);
    return true;
}

bool lnOf(double x, const double *k, double &r)
{
    const double v = k[1] * x;
    if (!(v > 0.0))
        return false;
    r = k[0] * std::log(v);
    return true;
}

bool sine(double x, const double *k, double &r)
{
    r = k[0] * std::sin(k[1] * x + k[2]);
    return true;
}

bool cosine(double x, const double *k, double &r)
{
    r = k[0] * std::cos(k[1] * x + k[2]);
    return true;
}

bool reciprocal(double x, const double *k, double &r)
{
    // B shifts the sample here instead of scaling it, and C is added after the division: A = 8, B
    // = 1, C = 2 and x = 3 give 8 / 4 + 2 = 4. The only sample without a result is x = -B.
    const double d = x + k[1];
    if (d == 0.0)
        return false;
    r = k[0] / d + k[2];
    return true;
}

// QT_TRANSLATE_NOOP only marks the text for the translation files under the CFunctions context.
// The pointer still holds the source text, so it has to be translated when it is shown.
const char *const TooFew = QT_TRANSLATE_NOOP("CFunctions", "Too few samples.");
const char *const InvalidValues = QT_TRANSLATE_NOOP("CFunctions", "Invalid values.");

} // namespace

// Applies one formula to a range of G1 and stores the outcome as a new series under G1's key. The
// rule says whether sample times may be the argument, what a sample outside the domain leads to,
// and which texts are shown. Returns null when there is no G1 or the rule refuses the data;
// nothing has been added by then, since the series is created in the last statement.
CDataBranch *CFunctions::runTransform(CDataBranch *g1, bool time, long start, long end, const QString &name,
                                      const QString &unit, const TransformRule &rule, SampleFormula formula,
                                      double a, double b, double c)
{
    if (!g1)
        return nullptr;
    // The count is read once: samples a running logger appends meanwhile are not included.
    const long n = g1->m_Y.GetSize();
    ValidateStartEndIndexes(start, end, n);
    // Both ends belong to the range, so start = 10 and end = 19 make 10 samples. The count must be
    // taken after the indexes have been validated.
    const int count = int(end - start + 1);
    const bool fromTime = time && rule.acceptsTime;
    // The X values are needed in both modes, because they become the X of the result. Y is copied
    // only when it is the argument.
    const QVector<double> xs = copyRangeOf(g1->m_X, int(start), count);
    const QVector<double> ys = fromTime ? QVector<double>() : copyRangeOf(g1->m_Y, int(start), count);
    const double interval = g1->m_Interval;
    const double k[3] = {a, b, c};

    QList<double> outX, outY;
    outX.reserve(count);
    outY.reserve(count);
    // The stretches are counted in values: a gap kept in the result is none.
    int values = 0;
    int mark = 0;
    for (int i = 0; i < count; ++i) {
        // X holds sample numbers, so a time is X times the interval: sample 20 at 0.05 s is 1 s.
        const double x = fromTime ? xs.at(i) * interval : ys.at(i);
        // A sample that never came stays a gap: it is neither a value nor outside the domain.
        if (std::isnan(x)) {
            outX.append(xs.at(i));
            outY.append(x);
            continue;
        }
        double value = 0.0;
        if (formula(x, k, value)) {
            // A Strict rule accepts one unbroken stretch of values. mark is the number of values
            // collected when the first invalid sample after them was met, so another valid sample
            // now would open a second stretch. Valid, valid, invalid passes; valid, invalid, valid
            // fails here at the third sample.
            if (mark != 0 && rule.rule == InvalidRule::Strict) {
                showFailure(rule.invalidText);
                return nullptr;
            }
            outX.append(xs.at(i));
            outY.append(value);
            ++values;
            continue;
        }
        switch (rule.rule) {
        // The formulas used with None return true for every sample, so this case has nothing to
        // handle.
        case InvalidRule::None:
            break;
        // A single sample outside the domain rejects the whole range, wherever it stands.
        case InvalidRule::Stop:
            showFailure(rule.invalidText);
            return nullptr;
        case InvalidRule::Strict:
            // Invalid samples before the first value leave mark at 0, because values is still 0.
            // They are dropped from the result and do not count as a break.
            if (mark == 0)
                mark = values;
            break;
        case InvalidRule::Lenient:
            // Lenient tolerates one break and fails only at an invalid sample that follows a
            // second stretch. Valid, invalid, valid passes with mark = 1; one more invalid sample
            // finds values = 2 and fails.
            if (mark == 0) {
                mark = values;
            } else if (values != mark) {
                showFailure(rule.invalidText);
                return nullptr;
            }
            break;
        }
    }
    // A rule without a tooFewText has no minimum. Gaps are not in values, so a range of one value
    // and many gaps is still too few.
    if (rule.tooFewText && values < 2) {
        showFailure(rule.tooFewText);
        return nullptr;
    }
    // The prefix belongs to G1's Y unit, so it must not be carried over when the argument was
    // time.
    const short prefix = fromTime ? short(0) : g1->m_UnitPrefix;
    return addResultBranch(g1->m_Key, outX, outY, name, name, interval, resultUnit(unit, g1->m_Unit), prefix,
                           DerivedSeries);
}

CDataBranch *CFunctions::FunctionAbsoluteValue(CDataBranch *g1, double a, double b, long start, long end,
                                               QString name, QString unit)
{
    static const TransformRule rule{false, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, false, start, end, name, unit, rule, absoluteValue, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionArcCos(CDataBranch *g1, double a, double b, long start, long end, QString name,
                                        QString unit)
{
    // The arc functions take values only, stop at the first argument outside the domain, and have
    // no minimum number of samples.
    static const TransformRule rule{false, InvalidRule::Stop,
                                    QT_TRANSLATE_NOOP("CFunctions", "ArcCos defined between [-1 , 1]"), nullptr};
    return runTransform(g1, false, start, end, name, unit, rule, arcCos, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionArcSin(CDataBranch *g1, double a, double b, long start, long end, QString name,
                                        QString unit)
{
    static const TransformRule rule{false, InvalidRule::Stop,
                                    QT_TRANSLATE_NOOP("CFunctions", "ArcSin defined between [-1 , 1]"), nullptr};
    return runTransform(g1, false, start, end, name, unit, rule, arcSin, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionCos(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                     QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, cosine, a, b, c);
}

CDataBranch *CFunctions::FunctionExp(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                     QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, exponent, a, b, c);
}

CDataBranch *CFunctions::FunctionLinear(CDataBranch *g1, bool time, double a, double b, long start, long end,
                                        QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, linear, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionLn(CDataBranch *g1, bool time, double a, double b, long start, long end,
                                    QString name, QString unit)
{
    // Ln is Lenient where Log10 is Strict, so the same data can give different outcomes. For B * x
    // of 1, -1, 2 this function returns two values, while the common logarithm reports invalid
    // values.
    static const TransformRule rule{true, InvalidRule::Lenient, InvalidValues, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, lnOf, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionLog10(CDataBranch *g1, bool time, double a, double b, long start, long end,
                                       QString name, QString unit)
{
    // Below two samples the common logarithm says "Invalid values." too.
    static const TransformRule rule{true, InvalidRule::Strict, InvalidValues, InvalidValues};
    return runTransform(g1, time, start, end, name, unit, rule, log10Of, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionQuadratic(CDataBranch *g1, bool time, double a, double b, double c, long start,
                                           long end, QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, quadratic, a, b, c);
}

CDataBranch *CFunctions::Function1DevideByX(CDataBranch *g1, bool time, double a, double b, double c, long start,
                                            long end, QString name, QString unit)
{
    // A sample equal to -B may stand at either end of the range but not between values. With B =
    // -3 the samples 3, 4, 5 give two values, while 2, 3, 4 fail.
    static const TransformRule rule{true, InvalidRule::Strict, InvalidValues, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, reciprocal, a, b, c);
}

CDataBranch *CFunctions::FunctionSin(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                     QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, sine, a, b, c);
}

CDataBranch *CFunctions::FunctionSquareX(CDataBranch *g1, bool time, double a, double b, long start, long end,
                                         QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::None, nullptr, TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, square, a, b, 0.0);
}

CDataBranch *CFunctions::FunctionSquareRoot(CDataBranch *g1, bool time, double a, double b, double c, long start,
                                            long end, QString name, QString unit)
{
    static const TransformRule rule{true, InvalidRule::Strict, QT_TRANSLATE_NOOP("CFunctions", "Out of range."),
                                    TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, squareRoot, a, b, c);
}

CDataBranch *CFunctions::FunctionTan(CDataBranch *g1, bool time, double a, double b, double c, long start, long end,
                                     QString name, QString unit)
{
    // The tangent's text has no full stop.
    static const TransformRule rule{true, InvalidRule::Strict, QT_TRANSLATE_NOOP("CFunctions", "Invalid values"),
                                    TooFew};
    return runTransform(g1, time, start, end, name, unit, rule, tangent, a, b, c);
}

// ---- Two series --------------------------------------------------------------------------

CDataBranch *CFunctions::runArithmetic(Arithmetic op, CDataBranch *g1, bool g1IsTime, CDataBranch *g2,
                                       bool g2IsTime, double a, double b, long start, long end, const QString &name,
                                       const QString &unit)
{
    if (!g1 || !g2)
        return nullptr;
    // Both counts are read once; each series is copied whole, under one lock per array.
    const int n1 = g1->m_Y.GetSize();
    const int n2 = g2->m_Y.GetSize();
    ValidateStartEndIndexes(start, end, n1);
    // The range is cut to G2 by index before the pairing by sample number.
    if (start >= n2)
        start = 0;
    // If G2 is empty this leaves end at -1, which xAt and the reserve calls below have to cope
    // with.
    if (end >= n2)
        end = n2 - 1;
    const QVector<double> x1 = copyRangeOf(g1->m_X, 0, n1);
    const QVector<double> x2 = copyRangeOf(g2->m_X, 0, n2);
    // An index outside the series reads as 0.0, so an empty series does not cause an access out of
    // bounds. The pairing loop then finds no partner and the result ends as too few samples.
    auto xAt = [](const QVector<double> &x, long i) { return i >= 0 && i < x.size() ? x.at(int(i)) : 0.0; };
    // The index range is turned into a window of sample numbers, taking the smaller X of the two
    // series at each end. If G1 starts at 10 and G2 at 4, the window opens at 4.
    const double lowX = std::min(xAt(x1, start), xAt(x2, start));
    const double highX = std::min(xAt(x1, end), xAt(x2, end));

    QVector<double> p = g1IsTime ? x1 : copyRangeOf(g1->m_Y, 0, n1);
    if (g1IsTime) {
        // p starts out sharing its data with x1. Writing through the loop detaches it, so x1 keeps
        // the sample numbers that the pairing below compares. Each operand is scaled by its own
        // series' interval.
        for (double &v : p)
            v *= g1->m_Interval;
    }
    QVector<double> q = g2IsTime ? x2 : copyRangeOf(g2->m_Y, 0, n2);
    if (g2IsTime) {
        for (double &v : q)
            v *= g2->m_Interval;
    }

    QList<double> outX, outY;
    outX.reserve(int(std::max(0L, end - start + 1)));
    outY.reserve(int(std::max(0L, end - start + 1)));
    // As in the transforms, a gap is no value of a stretch.
    int values = 0;
    int mark = 0;
    int i = 0;
    // Both series are walked forward once, which relies on X rising in each. G1 at 0, 1, 2, 3 and
    // G2 at 1, 3, 5 pair at 1 and 3; samples without a partner are dropped.
    for (int s = 0; s < n1; ++s) {
        const double xs = x1.at(s);
        if (xs < lowX)
            continue;
        if (xs > highX)
            break;
        while (i < n2 && x2.at(i) < xs)
            ++i;
        if (i >= n2)
            break;
        if (x2.at(i) != xs)
            continue;
        // A gap in either operand stays a gap in the result. Testing it before the operation also
        // keeps a missing divisor from being handled as a number.
        if (std::isnan(p.at(s)) || std::isnan(q.at(i))) {
            outX.append(xs);
            outY.append(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        double value = 0.0;
        switch (op) {
        case Arithmetic::Add: value = a * p.at(s) + b * q.at(i); break;
        case Arithmetic::Subtract: value = a * p.at(s) - b * q.at(i); break;
        case Arithmetic::Multiply: value = a * b * p.at(s) * q.at(i); break;
        case Arithmetic::Divide: {
            const double divisor = b * q.at(i);
            // Zero divisors follow the Strict scheme of the transforms: they are dropped at either
            // end but may not split the values. Divisors 0, 2, 4, 0 give two results; 2, 0, 4 fail
            // at the 4, when mark is already 1.
            if (divisor == 0.0) {
                if (mark == 0)
                    mark = values;
                continue;
            }
            if (mark != 0) {
                showFailure(InvalidValues);
                return nullptr;
            }
            value = (a * p.at(s)) / divisor;
            break;
        }
        }
        outX.append(xs);
        outY.append(value);
        ++values;
    }
    if (values < 2) {
        showFailure(TooFew);
        return nullptr;
    }
    // Parent, interval, fallback unit and prefix all come from G1, so swapping the operands
    // changes more than the sign or the quotient.
    return addResultBranch(g1->m_Key, outX, outY, name, name, g1->m_Interval, resultUnit(unit, g1->m_Unit),
                           g1->m_UnitPrefix, DerivedSeries);
}

CDataBranch *CFunctions::FunctionAdd2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime,
                                               double a, double b, long start, long end, QString name, QString unit)
{
    return runArithmetic(Arithmetic::Add, g1, g1IsTime, g2, g2IsTime, a, b, start, end, name, unit);
}

CDataBranch *CFunctions::FunctionSub2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime,
                                               double a, double b, long start, long end, QString name, QString unit)
{
    return runArithmetic(Arithmetic::Subtract, g1, g1IsTime, g2, g2IsTime, a, b, start, end, name, unit);
}

CDataBranch *CFunctions::FunctionMul2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime,
                                               double a, double b, long start, long end, QString name, QString unit)
{
    return runArithmetic(Arithmetic::Multiply, g1, g1IsTime, g2, g2IsTime, a, b, start, end, name, unit);
}

CDataBranch *CFunctions::FunctionDiv2Functions(CDataBranch *g1, bool g1IsTime, CDataBranch *g2, bool g2IsTime,
                                               double a, double b, long start, long end, QString name, QString unit)
{
    return runArithmetic(Arithmetic::Divide, g1, g1IsTime, g2, g2IsTime, a, b, start, end, name, unit);
}
