// The regressions: every model in its time and X-series form on exact data and against fits
// worked out in exact arithmetic by tests/support/fit_reference.py, the names and equation
// texts, the R² rules, the failure texts, and where a fit enters the data model.
#include "fitequation.h"
#include "functionsfixture.h"

#include "testmain.h"

#include <QProcess>

#include <cmath>
#include <limits>

using namespace quvarin::test;

namespace {

using V = QVector<double>;

// Seventeen significant digits are enough for a double to survive the trip through text unchanged,
// so the script works on the same numbers as the fit. There is no blank after the comma: a whole
// list must stay one word of the blank-separated request line.
QString joined(const QVector<double> &values)
{
    QStringList words;
    for (double v : values)
        words << (std::isnan(v) ? QStringLiteral("nan") : QString::number(v, 'g', 17));
    return words.join(QLatin1Char(','));
}

// The least-squares fit of a model to the points, from the exact-arithmetic script: R² and the
// fitted value at every x (NaN where x never came). r2 is NaN when the script failed.
struct Reference {
    // NaN is the failure mark. reference() assigns r2 as its last step, so each early return
    // leaves it NaN and the caller can test this one field.
    double r2 = std::numeric_limits<double>::quiet_NaN();
    QVector<double> fitted;
};

// Runs the script once per call and blocks until it ends. The request is one line of model, terms,
// x list and y list, such as "poly 3 0,0.5,1 1,2,3"; the answer is R² followed by one fitted value
// per x. A start that fails, a timeout, a non-zero exit code or a wrong number of words gives a
// Reference whose r2 is NaN.
Reference reference(const QString &model, int terms, const QVector<double> &x, const QVector<double> &y)
{
    QProcess process;
    process.start(python(), { supportFile(QStringLiteral("fit_reference.py")) });
    Reference out;
    if (!process.waitForStarted(30000))
        return out;
    process.write(QStringLiteral("%1 %2 %3 %4\n").arg(model).arg(terms).arg(joined(x), joined(y)).toLatin1());
    // Ends the script's standard input, so a read up to the end of input returns instead of
    // waiting until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return out;
    // simplified() turns line ends and runs of blanks into single blanks, so the split gives no
    // empty words between the numbers.
    const QList<QByteArray> words = process.readAllStandardOutput().simplified().split(' ');
    // One word for R² and one for each x. Any other count means the output is not the expected
    // answer, and taking it would shift the fitted values against their samples.
    if (words.size() != x.size() + 1)
        return out;
    for (int i = 1; i < words.size(); ++i)
        out.fitted << words.at(i).toDouble();
    // Set after the fitted values, so a valid r2 implies a complete fitted list.
    out.r2 = words.first().toDouble();
    return out;
}

// Agreement to double precision, relative to the data's scale; a NaN matches only a NaN.
bool sameFit(const QVector<double> &actual, const QVector<double> &expected, double scale, QString *why)
{
    // Checked before the loop because the loop indexes both lists by the size of the first.
    if (actual.size() != expected.size()) {
        *why = QStringLiteral("size %1, expected %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (int i = 0; i < actual.size(); ++i) {
        const double a = actual.at(i), e = expected.at(i);
        // The NaN case needs its own branch: a comparison with NaN is false, so the tolerance test
        // alone would let a NaN pass as equal. With the scale of 300 used by
        // fitsAreTheLeastSquaresFit the allowed difference is 3e-7.
        if (std::isnan(a) || std::isnan(e) ? std::isnan(a) != std::isnan(e)
                                           : std::fabs(a - e) > 1e-9 * scale) {
            *why = QStringLiteral("[%1] = %2, expected %3").arg(i).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// The R² a description shows, "... ,  RI = 0.978".
double shownR2(const QString &description)
{
    // Takes the text after the first "RI = ": "f(x) = 2X+1 ,  RI = 1" gives "1" and so 1.0.
    // Without that marker the section is empty, the conversion fails and NaN comes back, which
    // then fails the caller's tolerance check.
    bool ok = false;
    const double r2 = description.section(QStringLiteral("RI = "), 1).toDouble(&ok);
    return ok ? r2 : std::numeric_limits<double>::quiet_NaN();
}

// Single-precision agreement, relative to the data's scale.
bool closeValues(const V &actual, const V &expected, double scale, QString *why)
{
    // Same order of checks as in sameFit: equal sizes first, since the loop indexes both lists.
    if (actual.size() != expected.size()) {
        *why = QStringLiteral("size %1, expected %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    // The tolerance is 2e-4 of the scale, so a scale of 50 allows a difference of 0.01 and a scale
    // of 5 allows 0.001. It is far wider than that of sameFit, so use this one where single
    // precision is all that is asked.
    for (int i = 0; i < actual.size(); ++i) {
        // A NaN (a gap) matches only a NaN.
        const bool gaps = std::isnan(actual.at(i)) || std::isnan(expected.at(i));
        if (gaps ? std::isnan(actual.at(i)) != std::isnan(expected.at(i))
                 : std::fabs(actual.at(i) - expected.at(i)) > 2e-4 * scale) {
            *why = QStringLiteral("[%1] = %2, expected %3").arg(i).arg(actual.at(i), 0, 'g', 10).arg(expected.at(i), 0, 'g', 10);
            return false;
        }
    }
    return true;
}

// Both ends are included: range(0, 9) holds ten values. When to is below from the result is empty,
// so range(0, y.size() - 1) also works for an empty y.
V range(int from, int to)
{
    V out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// Calls f on the values in order and keeps their number, so index i of the result belongs to index
// i of x. The tests rely on this when they build the y values from sample numbers or X values.
template <typename F>
V map(const V &x, F f)
{
    V out;
    for (double v : x)
        out << f(v);
    return out;
}

QString description(CDataBranch *fit)
{
    return fit->m_Description;
}

} // namespace

// Qt Test runs each slot, and a slot with a matching _data function once per row of that function.
// The slots that run a fit build their own FunctionsFixture, so series, keys and recorded prompts
// do not carry over between rows. In the fit calls a start and an end sample bound the range, and
// an end of -1 means the last sample.
class TestFunctionsRegressions : public QObject
{
    Q_OBJECT
private slots:
    void linearTimeForm()
    {
        // y = 2t + 1 at interval 0.5.
        FunctionsFixture f;
        const V x = range(0, 9);
        // Sample s lies at 0.5 s, so the values run 1, 2, 3 up to 10. The slope is 1 per sample
        // but 2 per second; the expected 2X therefore shows that the equation is written in time
        // and not in sample numbers.
        const int g1 = f.series(map(x, [](double s) { return 2 * s * 0.5 + 1; }), x, 0.5);
        CDataBranch *source = f.branch(g1);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindLinearRegression, g1, false, 0, -1, -1, false,
                                                      -1, 1, 1, 0, QString(), QString(), 2);
        // A failed QVERIFY returns from the slot, which keeps the lines below from using a null
        // pointer.
        QVERIFY(fit);
        QCOMPARE(description(fit), QStringLiteral("f(x) = 2X+1 ,  RI = 1"));
        QCOMPARE(fit->m_Name, QStringLiteral("Linear(%1)").arg(source->m_Name));
        // The X values of the fit series are the sample numbers of its source, not times; the
        // interval checked below carries the time scale.
        QVERIFY(sameValues(FunctionsFixture::xs(fit), x));
        QVERIFY(sameValues(FunctionsFixture::ys(fit), FunctionsFixture::ys(source)));
        // A fit series: listed as child and as fit of its source, with the source's unit.
        QCOMPARE(fit->m_SensorIndex, int(CFunctions::FitSeries));
        QCOMPARE(fit->m_FunctionKind, int(CFunctions::KindLinearRegression));
        QCOMPARE(fit->m_ErrorBarOwnerKey, g1);
        // The link is held on the source side in two key lists, and both must have the new key.
        QVERIFY(source->m_ChildKeys.Snapshot().contains(fit->m_Key));
        QVERIFY(source->m_ErrorBarKeys.Snapshot().contains(fit->m_Key));
        QCOMPARE(fit->m_Unit, source->m_Unit);
        QCOMPARE(fit->m_UnitPrefix, source->m_UnitPrefix);
        QCOMPARE(fit->m_Interval, 0.5);
    }

    void linearEquations_data()
    {
        QTest::addColumn<V>("x");
        QTest::addColumn<V>("y");
        QTest::addColumn<QString>("text");
        // The rows are at interval 1.0, so the sample numbers are also the times. The texts are
        // compared character by character, including the two blanks before "RI"; a zero intercept
        // is not written, and a negative one brings its own sign.
        QTest::newRow("slope and intercept") << V{0, 1, 2} << V{2.25, 3.75, 5.25} << "f(x) = 1.5X+2.25 ,  RI = 1";
        QTest::newRow("negative intercept") << V{0, 1, 2} << V{-1, 1, 3} << "f(x) = 2X-1 ,  RI = 1";
        QTest::newRow("through zero") << V{0, 1, 2} << V{0, 1.25, 2.5} << "f(x) = 1.25X ,  RI = 1";
        // With constant data the total variation is 0, so the usual quotient for R² is undefined;
        // an exact fit counts as 1 here, as in the rows of coefficientOfDetermination.
        QTest::newRow("constant") << V{0, 1, 2, 3} << V{3, 3, 3, 3} << "f(x) = 3 ,  RI = 1";
        QTest::newRow("zero") << V{0, 1, 2} << V{0, 0, 0} << "f(x) = 0,  ,  RI = 1";
        // Every sample at one time: the intercept is the mean, no better than the mean.
        QTest::newRow("one time") << V{5, 5, 5} << V{1, 2, 3} << "f(x) = 2 ,  RI = 0";
        // Worked by hand: both means are 1.5, the sum of the products of deviations is 2.25 - 0.25
        // - 0.25 + 2.25 = 4 and the sum of squares in x is 5. The slope is 4 / 5 = 0.8, the
        // intercept 1.5 - 0.8 * 1.5 = 0.3, and R² is 16 / 25 = 0.64.
        QTest::newRow("noisy") << V{0, 1, 2, 3} << V{0, 2, 1, 3} << "f(x) = 0.8X+0.3 ,  RI = 0.64";
        // Samples that never came are left out of the fit.
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // The three points left, (0, 2.25), (3, 6.75) and (4, 8.25), lie on one line. A gap taken
        // as 0, or the later points moved up to close it, would change the equation.
        QTest::newRow("a gap") << V{0, 1, 2, 3, 4} << V{2.25, gap, gap, 6.75, 8.25} << "f(x) = 1.5X+2.25 ,  RI = 1";
    }
    void linearEquations()
    {
        QFETCH(V, x);
        QFETCH(V, y);
        QFETCH(QString, text);
        FunctionsFixture f;
        const int g1 = f.series(y, x, 1.0);
        // Calls the linear method directly instead of choosing it by its kind through
        // QuickFunctions.
        CDataBranch *fit = f.functions.FunctionLinearRegression(f.branch(g1), 0, -1, nullptr);
        QVERIFY(fit);
        QCOMPARE(description(fit), text);
        // A successful fit must not show a message, not even when samples are missing.
        QVERIFY(f.prompt.texts().isEmpty());
    }

    void linearXSeriesFormUsesTheXValuesUnscaled()
    {
        // y = 3x - 1 against an X-axis series whose own interval is 0.1 s.
        FunctionsFixture f;
        const V xv{0.5, 1, 1.5, 2, 2.5};
        // The X series gets the interval 0.1 and the Y series 0.5 so that wrong scaling shows: X
        // values multiplied by 0.1 would give a slope of 30, by 0.5 a slope of 6, instead of 3.
        const int xAxis = f.series(xv, {}, 0.1, 7, QStringLiteral("m"), 0);
        const int g1 = f.series(map(xv, [](double v) { return 3 * v - 1; }), {}, 0.5);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindLinearRegression, g1, false, 1, 3, -1, false,
                                                      xAxis, 1, 1, 0, QString(), QString(), 2);
        QVERIFY(fit);
        QCOMPARE(description(fit), QStringLiteral("f(x) = 3X-1 ,  RI = 1"));
        // The range 1 to 3 is counted in samples, and the fit is placed at these sample positions,
        // not at the X values. The X values there are 1, 1.5 and 2, which give 2, 3.5 and 5.
        QVERIFY(sameValues(FunctionsFixture::xs(fit), V{1, 2, 3}));
        QVERIFY(sameValues(FunctionsFixture::ys(fit), V{2, 3.5, 5}));
    }

    void polynomialShiftsTheEquationToTime()
    {
        // y = t^2 - 2t + 1 at interval 0.5, fitted over samples 4..13.
        FunctionsFixture f;
        const V x = range(0, 19);
        // The range starts at sample 4, which is t = 2. In u = t - 2 the same curve reads u^2 + 2u
        // + 1, so an equation left in time since the start of the range would show +2X. The
        // expected -2X proves the shift back; coefficientShift checks that step alone.
        const V y = map(x, [](double s) { const double t = s * 0.5; return t * t - 2 * t + 1; });
        const int g1 = f.series(y, x, 0.5);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindPolynomialRegression, g1, false, 4, 13, -1,
                                                      false, -1, 1, 1, 0, QString(), QString(), 3);
        QVERIFY(fit);
        // The polynomial text differs from the linear one: the leading term has a plus sign and
        // its coefficient is written even when it is 1.
        QCOMPARE(description(fit), QStringLiteral("f(x) = +1X^2-2X+1 ,  RI = 1"));
        QCOMPARE(fit->m_Name, QStringLiteral("Polynomial-Curve(%1)(3)").arg(f.branch(g1)->m_Name));
        QVERIFY(sameValues(FunctionsFixture::xs(fit), range(4, 13)));
        QString why;
        // y.mid(4, 10) is samples 4 to 13, the range of the fit. The scale of 50 allows a
        // difference of 0.01.
        QVERIFY2(closeValues(FunctionsFixture::ys(fit), y.mid(4, 10), 50, &why), qPrintable(why));
    }

    // Every model and every order the curve-fit dialog offers, against time and against an X
    // series below zero or wholly below it, with lost samples: the curve and the R² shown are
    // those of the least-squares fit, to the precision of a double.
    void fitsAreTheLeastSquaresFit_data()
    {
        QTest::addColumn<int>("kind");
        // The number of coefficients, one more than the order of the polynomial: 3 stands for a
        // quadratic.
        QTest::addColumn<int>("terms");
        QTest::addColumn<bool>("againstX");
        QTest::addColumn<V>("x"); // sample numbers, or the X series' values
        QTest::addColumn<V>("y");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");

        // A 10 s run at 10 samples/s of a pressure.
        const V samples = range(0, 100);
        // The second sine takes the sample number, not the time, so it jumps from sample to
        // sample. That scatter keeps R² below 1 and makes the comparison with the reference a real
        // one.
        const V pressure = map(samples, [](double s) {
            const double t = s * 0.1;
            return 162.97 + 9 * t - 0.7 * t * t + 6 * std::sin(1.1 * t) + 1.5 * std::sin(9.0 * s);
        });
        // Samples 35 to 52 are lost, which is 18 of the 101, or 3.5 s to 5.2 s; 83 remain to be
        // fitted.
        V gapped = pressure;
        for (int i = 35; i <= 52; ++i)
            gapped[i] = std::numeric_limits<double>::quiet_NaN();
        // Runs from -1.53 to 0.46 and crosses zero between samples 76 and 77, so both signs occur
        // in one fit.
        const V volts = map(samples, [](double s) { return -1.53 + 0.0199 * s; });
        // Runs from -7.2 to -5.9, a narrow band far from zero. High powers of such values are
        // almost proportional to each other, which makes the least-squares sums lose digits
        // quickly; the higher orders are the hard rows.
        const V negative = map(samples, [](double s) { return -7.2 + 0.013 * s; });
        const int polynomial = CFunctions::KindPolynomialRegression;
        for (int terms = 2; terms <= 7; ++terms) {
            // The return type is spelled out because a plain lambda would deduce a value, and a
            // QTestData can't be copied. The row has to be filled through the reference that
            // newRow gives.
            auto row = [terms](const char *what) -> QTestData & {
                return QTest::newRow(
                    qPrintable(QStringLiteral("polynomial of order %1, %2").arg(terms - 1).arg(what)));
            };
            row("time") << polynomial << terms << false << samples << pressure << 0 << -1;
            row("a gap") << polynomial << terms << false << samples << gapped << 0 << -1;
            // Sample 40 is t = 4 s. A range that does not start at 0 makes the choice of the time
            // origin matter.
            row("from 4 s") << polynomial << terms << false << samples << pressure << 40 << 100;
            row("X below zero") << polynomial << terms << true << volts << gapped << 0 << -1;
            row("X all below zero") << polynomial << terms << true << negative << pressure << 0 << -1;
        }
        const int linear = CFunctions::KindLinearRegression;
        QTest::newRow("linear, time") << linear << 2 << false << samples << pressure << 0 << -1;
        // The range 10 to 90 has the whole gap inside it, so lost samples and a partial range are
        // tested together.
        QTest::newRow("linear, a gap") << linear << 2 << false << samples << gapped << 10 << 90;
        QTest::newRow("linear, X below zero") << linear << 2 << true << volts << gapped << 0 << -1;
        QTest::newRow("linear, X all below zero") << linear << 2 << true << negative << pressure << 0 << -1;

        const int exponential = CFunctions::KindExponentialRegression;
        QTest::newRow("exponential, time") << exponential << 2 << false << samples << pressure << 0 << -1;
        QTest::newRow("exponential, a gap") << exponential << 2 << false << samples << gapped << 5 << 100;
        QTest::newRow("exponential, X below zero") << exponential << 2 << true << volts << gapped << 0 << -1;
        QTest::newRow("exponential, X all below zero")
            << exponential << 2 << true << negative << pressure << 0 << -1;

        // The power fit leaves out time 0; against X it takes positive X only.
        const int power = CFunctions::KindPowerRegression;
        QTest::newRow("power, time") << power << 2 << false << samples << pressure << 0 << -1;
        QTest::newRow("power, a gap") << power << 2 << false << samples << gapped << 20 << 100;
        // Adding 2 moves the X values to 0.47 up to 2.46. The model needs the logarithm of X, and
        // fitsRefuseWhatTheirModelCannotTake covers the X values it refuses.
        QTest::newRow("power, X") << power << 2 << true << map(volts, [](double v) { return v + 2; })
                                  << gapped << 0 << -1;
    }
    // Runs the fit, rebuilds the abscissae and values that it should have used, sends them to the
    // reference script and compares the drawn curve and the shown R² with the answer. The lists
    // sent must start at the same sample as the curve, or the sizes in sameFit differ.
    void fitsAreTheLeastSquaresFit()
    {
        QFETCH(int, kind);
        QFETCH(int, terms);
        QFETCH(bool, againstX);
        QFETCH(V, x);
        QFETCH(V, y);
        QFETCH(int, start);
        QFETCH(int, end);
        const double interval = 0.1;
        FunctionsFixture f;
        const int xAxis = againstX ? f.series(x) : -1;
        const int g1 = f.series(y, againstX ? V() : x, interval);
        CDataBranch *fit = f.functions.QuickFunctions(
            short(kind), g1, false, start, end, xAxis, false, xAxis, 1, 1, 0, QString(), QString(), terms);
        // When the fit is refused, the failure message of the test shows the prompts that the
        // functions raised.
        QVERIFY2(fit, qPrintable(f.prompt.texts().join(QLatin1Char('|'))));
        QVERIFY(f.prompt.texts().isEmpty());

        // The abscissae the model is fitted in: the X values, or the time (since the range's
        // first sample for the polynomial); the power fit against time leaves out time 0.
        const int last = end < 0 ? x.size() - 1 : end;
        // Time 0 is dropped just for a power fit against time whose range starts at sample 0. A
        // range that starts later, or an X series, keeps its first sample.
        const int first = kind == CFunctions::KindPowerRegression && !againstX && start == 0 ? 1 : start;
        V u;
        for (int i = first; i <= last; ++i) {
            if (againstX)
                u << x.at(i);
            else if (kind == CFunctions::KindPolynomialRegression)
                u << (x.at(i) - x.at(start)) * interval;
            else
                u << x.at(i) * interval;
        }
        // Lost samples stay in the list as NaN, so it has one entry per abscissa and the script
        // can still give a fitted value there.
        const V observed = y.mid(first, last - first + 1);
        // The names by which the script knows the models; "poly" is the one row where the number
        // of terms varies.
        static const QMap<int, QString> models { { CFunctions::KindLinearRegression, QStringLiteral("line") },
            { CFunctions::KindPolynomialRegression, QStringLiteral("poly") },
            { CFunctions::KindExponentialRegression, QStringLiteral("exp") },
            { CFunctions::KindPowerRegression, QStringLiteral("power") } };
        const Reference best = reference(models.value(kind), terms, u, observed);
        QVERIFY2(!std::isnan(best.r2), "the reference script failed");
        QString why;
        QVERIFY2(sameFit(FunctionsFixture::ys(fit), best.fitted, 300, &why), qPrintable(why));
        // Shown with 3 decimals.
        const double r2 = shownR2(fit->m_Description);
        // Rounding to three decimals moves a number by at most half of 0.001. The extra 1e-12
        // keeps a value that lies exactly on that limit from failing by a rounding error of the
        // subtraction.
        QVERIFY2(std::fabs(r2 - best.r2) <= 0.0005 + 1e-12,
            qPrintable(
                QStringLiteral("%1, the fit's own %2").arg(fit->m_Description).arg(best.r2, 0, 'g', 6)));
    }

    // A pressure against a voltage from -1.53 to 0.46 V: the sums take the points below 0 V too.
    void exponentialAgainstAVoltageBelowZero()
    {
        FunctionsFixture f;
        const V samples = range(0, 100);
        const V volts = map(samples, [](double s) { return -1.53 + 0.0199 * s; });
        V pressure;
        for (int i = 0; i <= 100; ++i)
            pressure << 201.29 * std::exp(0.5405 * volts.at(i)) * (1 + 0.06 * std::sin(7.3 * i));
        const int xAxis = f.series(volts);
        const int g1 = f.series(pressure);
        // In 77 of the 101 samples the voltage is below 0. A fit that took positive X values alone
        // would rest on the other 24 points and give other coefficients, as the 6 % ripple on the
        // data keeps the points off a single exact curve.
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindExponentialRegression, g1, false, 0, -1,
            xAxis, false, xAxis, 1, 1, 0, QString(), QString(), 2);
        QVERIFY(fit);
        // ln y = ln A + B x by least squares over all 101 points, in exact arithmetic:
        // A = 201.0768, B = 0.539100, R² = 0.97989; written with the digits that give the curve.
        QCOMPARE(description(fit), QStringLiteral("f(x) = 201.07682e^(0.53909962X) ,  RI = 0.98"));
    }

    void polynomialXSeriesForm()
    {
        // y = x^2 + x + 1 against X-axis values matched by position (kind 29), and the quadratic
        // regression on the pairs (kind 28), which fits two coefficients.
        FunctionsFixture f;
        // The X values are deliberately out of order. Sample i of y belongs to sample i of X, so y
        // is 3, 3, 1, 7, 1, and the fitted curve is expected back in that same order.
        const V xv{-2, 1, -1, 2, 0};
        const int xAxis = f.series(xv);
        const V y = map(xv, [](double v) { return v * v + v + 1; });
        const int g1 = f.series(y);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindPolynomialRegression, g1, false, 0, -1, -1,
                                                      false, xAxis, 1, 1, 0, QString(), QString(), 3);
        QVERIFY(fit);
        QCOMPARE(description(fit), QStringLiteral("f(x) = +1X^2+1X+1 ,  RI = 1"));
        QString why;
        QVERIFY2(closeValues(FunctionsFixture::ys(fit), y, 5, &why), qPrintable(why));

        // The last argument of 2 means two coefficients, so this kind gives a line here. Ordered
        // by x the values are 3, 1, 1, 3, 7 with mean 3; the sum of products is -6 - 1 + 0 + 3 +
        // 14 = 10 over a sum of squares of 10, hence slope 1 and intercept 3. Unlike the fit
        // above, its curve comes back ordered by x.
        CDataBranch *quadratic = f.functions.QuickFunctions(CFunctions::KindQuadraticRegression, g1, false, 0, -1, -1,
                                                            false, xAxis, 1, 1, 0, QString(), QString(), 2);
        QVERIFY(quadratic);
        QCOMPARE(quadratic->m_Name, QStringLiteral("Polynomial-Curve(%1)(2)").arg(f.branch(g1)->m_Name));
        QCOMPARE(quadratic->m_FunctionKind, int(CFunctions::KindQuadraticRegression));
        // A line through the pairs ordered by x (-2 .. 2): 3 + x.
        QVERIFY2(closeValues(FunctionsFixture::ys(quadratic), V{1, 2, 3, 4, 5}, 5, &why), qPrintable(why));
    }

    void polynomialFailures_data()
    {
        QTest::addColumn<V>("x");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        // Start and end are both sample 2, so a single point faces three coefficients. The message
        // differs from that of the empty series: there is data, but it does not fix the curve.
        QTest::newRow("one sample") << range(0, 5) << 2 << 2 << "Invalid values";
        // All samples at one time: the normal matrix is singular.
        QTest::newRow("singular") << V{3, 3, 3, 3, 3, 3} << 0 << -1 << "Invalid values";
        QTest::newRow("empty series") << V{} << 0 << -1 << "Too few samples.";
    }
    void polynomialFailures()
    {
        QFETCH(V, x);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        FunctionsFixture f;
        // The y values are harmless, x + 1, so the refusal comes from the sample positions or
        // their number.
        const int g1 = f.series(map(x, [](double v) { return v + 1; }), x);
        const int before = f.seriesCount();
        QVERIFY(!f.functions.QuickFunctions(CFunctions::KindPolynomialRegression, g1, false, start, end, -1, false,
                                            -1, 1, 1, 0, QString(), QString(), 3));
        // Comparing the whole list also proves that the failure is reported once and not a second
        // time by a caller.
        QCOMPARE(f.prompt.texts(), QStringList{text});
        QCOMPARE(f.prompt.m_requests.first().kind, CPrompt::Critical);
        // A refused fit must leave the data model as it was: no new series, and no fit key in the
        // lists of its source.
        QCOMPARE(f.seriesCount(), before);
        QVERIFY(f.branch(g1)->m_ErrorBarKeys.Snapshot().isEmpty());
    }

    void powerTimeForm()
    {
        // y = 3 t^1.5; sample 0 (t = 0) is left out.
        FunctionsFixture f;
        const V x = range(0, 8);
        // In logarithms this is the line ln y = ln 3 + 1.5 ln t, which is why t = 0, having no
        // logarithm, can't take part.
        const V y = map(x, [](double s) { return 3 * std::pow(s * 0.5, 1.5); });
        const int g1 = f.series(y, x, 0.5);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindPowerRegression, g1, false, 0, -1, -1, false, -1,
                                                      1, 1, 0, QString(), QString(), 2);
        QVERIFY(fit);
        QCOMPARE(description(fit), QStringLiteral("f(x) = 3X^(1.5) ,  RI = 1"));
        QCOMPARE(fit->m_Name, QStringLiteral("Power-Curve(%1)").arg(f.branch(g1)->m_Name));
        // The curve starts at sample 1 as well, so the expected values below skip the first one.
        QVERIFY(sameValues(FunctionsFixture::xs(fit), range(1, 8)));
        QVERIFY(sameValues(FunctionsFixture::ys(fit), y.mid(1)));
    }

    void powerTimeFormRejectsNonPositiveValues()
    {
        FunctionsFixture f;
        // The zero at sample 3 is the one that matters. A zero at sample 0 is no reason to refuse,
        // since powerTimeForm fits data that has one there.
        const int g1 = f.series({0, 1, 2, 0, 4});
        const int before = f.seriesCount();
        QVERIFY(!f.functions.FunctionPowerRegression(f.branch(g1), 0, -1));
        QCOMPARE(f.prompt.texts(), QStringList{"The data must be greater and not equal to zero"});
        QCOMPARE(f.prompt.m_requests.first().title, QStringLiteral("Power Curve"));
        QCOMPARE(f.seriesCount(), before);
        // The prompt keeps collecting texts; without the reset the comparison below would also see
        // the message of the first call.
        f.prompt.reset();
        const int single = f.series({5});
        QVERIFY(!f.functions.FunctionPowerRegression(f.branch(single), 0, -1));
        QCOMPARE(f.prompt.texts(), QStringList{"Too few samples."});
    }

    void powerXSeriesForm()
    {
        // y = 2 x^2 against X values matched by position.
        FunctionsFixture f;
        const int xAxis = f.series({ 0.5, 1, 2, 3 });
        const int g1 = f.series({ 0.5, 2, 8, 18 });
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindPowerRegression, g1, false, 0, -1, -1, false,
                                                      xAxis, 1, 1, 0, QString(), QString(), 2);
        QVERIFY(fit);
        QCOMPARE(description(fit), QStringLiteral("f(x) = 2X^(2) ,  RI = 1"));
        // Position 0 is part of the curve here. The first sample is dropped for its time of 0, and
        // against an X series its abscissa is 0.5.
        QVERIFY(sameValues(FunctionsFixture::xs(fit), V{0, 1, 2, 3}));
        QVERIFY(sameValues(FunctionsFixture::ys(fit), V { 0.5, 2, 8, 18 }));
        // A flat series (exponent 0): "Invalid values".
        const int flat = f.series({1, 1, 1, 1});
        const int before = f.seriesCount();
        QVERIFY(!f.functions.QuickFunctions(CFunctions::KindPowerRegression, flat, false, 0, -1, -1, false, xAxis, 1,
                                            1, 0, QString(), QString(), 2));
        // The list holds the one message of the refused fit, so the successful fit before it
        // raised none.
        QCOMPARE(f.prompt.texts(), QStringList { "Invalid values" });
        QCOMPARE(f.seriesCount(), before);
    }

    // What a model cannot take is refused with the reason, never left out of the fit in silence.
    void fitsRefuseWhatTheirModelCannotTake_data()
    {
        // Each row gives one input that breaks a rule of its model, with the exact text and title
        // of the message expected. The exponential and polynomial rows expect an empty title.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("terms");
        QTest::addColumn<V>("x"); // the X series' values; empty: against time
        QTest::addColumn<V>("y");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const int power = CFunctions::KindPowerRegression;
        const QString notPositive = QStringLiteral("The data must be greater and not equal to zero");
        const QString powerTitle = QStringLiteral("Power Curve");
        QTest::newRow("power, X below zero")
            << power << 2 << V { -1, -0.5, 0.5, 1, 2 } << V { 1, 2, 3, 4, 5 } << notPositive << powerTitle;
        QTest::newRow("power, X all below zero")
            << power << 2 << V { -3, -2, -1 } << V { 1, 2, 3 } << notPositive << powerTitle;
        // An X value of 0 is refused, while the sample at time 0 is quietly left out in the time
        // form.
        QTest::newRow("power, X at zero")
            << power << 2 << V { 0, 1, 2, 3 } << V { 5, 2, 8, 18 } << notPositive << powerTitle;
        QTest::newRow("power, a value below zero")
            << power << 2 << V { 1, 2, 3, 4 } << V { 1, -2, 3, 4 } << notPositive << powerTitle;
        const int exponential = CFunctions::KindExponentialRegression;
        // The X values of 0 and below are no obstacle for this model; the refusal comes from the y
        // values, of which none has a logarithm.
        QTest::newRow("exponential, nothing positive")
            << exponential << 2 << V { -2, -1, 0 } << V { 0, -1, -2 }
            << QStringLiteral("Values must be greater than 0") << QString();
        const int polynomial = CFunctions::KindPolynomialRegression;
        // Order 6 has seven coefficients, so five samples can't determine them. The next row
        // checks the same rule against an X series, with four coefficients and three samples.
        QTest::newRow("polynomial of order 6, five samples")
            << polynomial << 7 << V() << V { 1, 3, 2, 5, 4 } << QStringLiteral("Too few samples.")
            << QString();
        QTest::newRow("polynomial of order 3, three samples against X below zero")
            << polynomial << 4 << V { -3, -1, 2 } << V { 1, 3, 2 } << QStringLiteral("Too few samples.")
            << QString();
    }
    void fitsRefuseWhatTheirModelCannotTake()
    {
        QFETCH(int, kind);
        QFETCH(int, terms);
        QFETCH(V, x);
        QFETCH(V, y);
        QFETCH(QString, text);
        QFETCH(QString, title);
        FunctionsFixture f;
        const int xAxis = x.isEmpty() ? -1 : f.series(x);
        const int g1 = f.series(y);
        // Counted after the X series and the Y series have been added, so an equal count at the
        // end means that the refused fit added nothing.
        const int before = f.seriesCount();
        QVERIFY(!f.functions.QuickFunctions(
            short(kind), g1, false, 0, -1, xAxis, false, xAxis, 1, 1, 0, QString(), QString(), terms));
        QCOMPARE(f.prompt.texts(), QStringList { text });
        QCOMPARE(f.prompt.m_requests.first().title, title);
        QCOMPARE(f.seriesCount(), before);
        QVERIFY(f.branch(g1)->m_ErrorBarKeys.Snapshot().isEmpty());
    }

    // Samples that never came are left out of every fit, its sums and its R²; the curve still
    // spans them. The time forms at interval 0.5.
    void fitsLeaveOutLostSamples_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("order");
        // The complete curve without gaps. The test makes the gaps itself and keeps this copy to
        // compare with.
        QTest::addColumn<V>("curve");
        QTest::addColumn<QList<int>>("lost");
        // The first sample the drawn curve covers: 1 for the power fit, which leaves out time 0,
        // otherwise 0.
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("text");
        const V x = range(0, 11);
        const V quadratic = map(x, [](double s) { const double t = s * 0.5; return t * t - 2 * t + 1; });
        const V exponential = map(x, [](double s) { return 2 * std::exp(0.3 * s * 0.5); });
        const V power = map(x, [](double s) { return 3 * std::pow(s * 0.5, 1.5); });
        const int polynomial = CFunctions::KindPolynomialRegression;
        QTest::newRow("polynomial, a gap inside") << polynomial << 3 << quadratic << QList<int>{5, 6, 7} << 0
                                                  << "f(x) = +1X^2-2X+1 ,  RI = 1";
        // The range still starts at the lost sample, so the curve is expected from sample 0 and
        // the equation must come out unshifted.
        QTest::newRow("polynomial, the first sample lost") << polynomial << 3 << quadratic << QList<int>{0} << 0
                                                           << "f(x) = +1X^2-2X+1 ,  RI = 1";
        QTest::newRow("polynomial, two gaps") << polynomial << 3 << quadratic << QList<int>{2, 9} << 0
                                              << "f(x) = +1X^2-2X+1 ,  RI = 1";
        QTest::newRow("exponential, a gap inside") << int(CFunctions::KindExponentialRegression) << 2 << exponential
                                                   << QList<int>{4, 5} << 0 << "f(x) = 2e^(0.3X) ,  RI = 1";
        QTest::newRow("power, a gap inside") << int(CFunctions::KindPowerRegression) << 2 << power
                                             << QList<int>{3, 4, 5} << 1 << "f(x) = 3X^(1.5) ,  RI = 1";
        // Sample 1 is the first one that a power curve covers. Although it is lost, the curve
        // still has to begin there.
        QTest::newRow("power, the second sample lost") << int(CFunctions::KindPowerRegression) << 2 << power
                                                       << QList<int>{1} << 1 << "f(x) = 3X^(1.5) ,  RI = 1";
    }
    void fitsLeaveOutLostSamples()
    {
        QFETCH(int, kind);
        QFETCH(int, order);
        QFETCH(V, curve);
        QFETCH(QList<int>, lost);
        QFETCH(int, first);
        QFETCH(QString, text);
        FunctionsFixture f;
        V y = curve;
        for (int i : lost)
            y[i] = std::numeric_limits<double>::quiet_NaN();
        const V x = range(0, y.size() - 1);
        const int g1 = f.series(y, x, 0.5);
        CDataBranch *fit = f.functions.QuickFunctions(short(kind), g1, false, 0, -1, -1, false, -1, 1, 1, 0,
                                                      QString(), QString(), order);
        QVERIFY2(fit, qPrintable(f.prompt.texts().join(QLatin1Char('|'))));
        QCOMPARE(description(fit), text);
        QVERIFY(f.prompt.texts().isEmpty());
        QVERIFY(sameValues(FunctionsFixture::xs(fit), x.mid(first)));
        QString why;
        // The comparison is with the data before the samples were lost, so the curve is also
        // checked inside the gaps: the quadratic must give 4 at sample 6, where t is 3.
        QVERIFY2(closeValues(FunctionsFixture::ys(fit), curve.mid(first), 50, &why), qPrintable(why));
    }

    void fitsOfNoArrivedSampleSayTooFew_data()
    {
        QTest::addColumn<int>("kind");
        // The rows are named by the number of the kind. All four models share the slot below
        // because they must give the same message.
        for (int kind : {CFunctions::KindLinearRegression, CFunctions::KindPolynomialRegression,
                         CFunctions::KindPowerRegression, CFunctions::KindExponentialRegression})
            QTest::newRow(qPrintable(QString::number(kind))) << kind;
    }
    void fitsOfNoArrivedSampleSayTooFew()
    {
        QFETCH(int, kind);
        FunctionsFixture f;
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // The range fitted below is samples 2 to 4, all of them lost. The values at 0, 1 and 5 lie
        // outside it and must not be drawn in to save the fit.
        const int g1 = f.series({1, 2, gap, gap, gap, 6}, {}, 0.5);
        const int before = f.seriesCount();
        QVERIFY(!f.functions.QuickFunctions(short(kind), g1, false, 2, 4, -1, false, -1, 1, 1, 0, QString(),
                                            QString(), 3));
        QCOMPARE(f.prompt.texts(), QStringList{"Too few samples."});
        QCOMPARE(f.seriesCount(), before);
    }

    void exponentialTimeForm()
    {
        // y = 2 e^(0.3 t) at interval 0.5; the zeros at both ends are allowed and not fitted.
        FunctionsFixture f;
        const V x = range(0, 9);
        V y = map(x, [](double s) { return 2 * std::exp(0.3 * s * 0.5); });
        // A zero has no logarithm, so it can't enter the sums. Zeros at the ends are accepted,
        // whereas one between positive values is refused, as exponentialFailures shows.
        y.first() = 0;
        y.last() = 0;
        const int g1 = f.series(y, x, 0.5);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindExponentialRegression, g1, false, 0, -1, -1,
                                                      false, -1, 1, 1, 0, QString(), QString(), 2);
        QVERIFY(fit);
        // R² over the fitted samples: the zeros do not spoil it.
        QCOMPARE(description(fit), QStringLiteral("f(x) = 2e^(0.3X) ,  RI = 1"));
        QCOMPARE(fit->m_Name, QStringLiteral("Exponential-Curve(%1)").arg(f.branch(g1)->m_Name));
        QVERIFY(sameValues(FunctionsFixture::xs(fit), x));
        // At both ends the curve follows the model and not the data: at t = 0 it is 2, although
        // the sample there is 0.
        QVERIFY(sameValues(FunctionsFixture::ys(fit), map(x, [](double s) { return 2 * std::exp(0.3 * s * 0.5); })));
    }

    void exponentialFailures_data()
    {
        QTest::addColumn<V>("y");
        QTest::addColumn<QString>("text");
        // The blank at the end belongs to the message, and the comparison is exact.
        QTest::newRow("zero between positives") << V{1, 2, 0, 4} << "Exponential curve fit defined between (0 , Inf) ";
        QTest::newRow("nothing positive") << V{0, -1, -2} << "Values must be greater than 0";
        QTest::newRow("one sample") << V{3} << "Too few samples.";
    }
    void exponentialFailures()
    {
        QFETCH(V, y);
        QFETCH(QString, text);
        FunctionsFixture f;
        const int g1 = f.series(y);
        const int before = f.seriesCount();
        QVERIFY(!f.functions.FunctionExponentialRegression(f.branch(g1), 0, -1));
        QCOMPARE(f.prompt.texts(), QStringList{text});
        QCOMPARE(f.seriesCount(), before);
    }

    void exponentialXSeriesForm()
    {
        FunctionsFixture f;
        // The X values are unevenly spaced, so a fit that used the sample positions 0 to 3 instead
        // would miss the coefficients. The curve is still placed at those positions.
        const V xv{0.5, 1, 2, 4};
        const int xAxis = f.series(xv);
        const V y = map(xv, [](double v) { return 1.5 * std::exp(-0.25 * v); });
        const int g1 = f.series(y);
        CDataBranch *fit = f.functions.QuickFunctions(CFunctions::KindExponentialRegression, g1, false, 0, -1, -1,
                                                      false, xAxis, 1, 1, 0, QString(), QString(), 2);
        QVERIFY(fit);
        QCOMPARE(description(fit), QStringLiteral("f(x) = 1.5e^(-0.25X) ,  RI = 1"));
        QVERIFY(sameValues(FunctionsFixture::xs(fit), V{0, 1, 2, 3}));
        QVERIFY(sameValues(FunctionsFixture::ys(fit), y));
        // The positivity rule broken: the time form's reason.
        const int gap = f.series({1, 0, 2, 3});
        // The same X series serves again, so the zero at the second sample is the one thing that
        // can cause the refusal.
        QVERIFY(!f.functions.QuickFunctions(CFunctions::KindExponentialRegression, gap, false, 0, -1, -1, false,
                                            xAxis, 1, 1, 0, QString(), QString(), 2));
        QCOMPARE(f.prompt.texts(), QStringList { "Exponential curve fit defined between (0 , Inf) " });
    }

    // The equation a fit writes, read from its text alone, gives the curve the fit draws to the
    // five decimals the data is shown with (the CSV export): every polynomial order, the line,
    // the exponential and the power curve, against time and against an X series, over a range
    // far from 0 and with coefficients as small as 0.00312.
    void equationGivesTheCurveDrawn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("terms");
        QTest::addColumn<V>("x"); // the X series' values; empty: against time
        QTest::addColumn<V>("y");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");

        // A pressure logged every second for 10 min, fitted from 300 s to 595 s.
        const V seconds = range(0, 600);
        // The slow sine has a period of about 283 s, close to the length of the fitted range, and
        // the fast one adds scatter. The fits therefore get coefficients with long decimals, not
        // round ones.
        const V pressure = map(seconds, [](double t) {
            return 380 + 0.05 * t + 8 * std::sin(t / 45) + 0.3 * std::sin(1.7 * t);
        });
        // 20 s at 10 samples/s of 0.00312 t^5 - 0.0224 t^3 + 101.3: the X^5 term alone is about
        // 9,984 at 20 s.
        const V tenths = range(0, 200);
        // The tolerance is strict at this end. At t = 20 the fifth power is 3,200,000, so an error
        // of about 1.6e-12 in the X^5 coefficient alone would use up the whole 0.000005 allowed.
        const V steep = map(tenths, [](double s) {
            const double t = s * 0.1;
            return 0.00312 * std::pow(t, 5) - 0.0224 * std::pow(t, 3) + 101.3;
        });
        // Against a voltage from -1.53 V to 0.46 V.
        const V volts = map(range(0, 100), [](double s) { return -1.53 + 0.0199 * s; });
        const V read = map(range(0, 100), [](double s) {
            const double v = -1.53 + 0.0199 * s;
            return 201.29 * std::exp(0.5405 * v) + 0.8 * std::sin(7.3 * s);
        });
        const int polynomial = CFunctions::KindPolynomialRegression;
        // Two to eight coefficients, that is orders 1 to 7, one order more than
        // fitsAreTheLeastSquaresFit goes.
        for (int terms = 2; terms <= 8; ++terms) {
            auto row = [terms](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("order %1, %2").arg(terms - 1).arg(what)));
            };
            // Far from 0 the terms are huge and cancel each other: 595 to the seventh power is
            // about 2.6e19. A coefficient cut to a few digits would give a quite different curve.
            row("300 s to 595 s") << polynomial << terms << V() << pressure << 1.0 << 300 << 595;
            row("tiny coefficients") << polynomial << terms << V() << steep << 0.1 << 0 << -1;
            row("against X") << polynomial << terms << volts << read << 1.0 << 0 << -1;
        }
        QTest::newRow("quadratic regression, 300 s to 595 s")
            << int(CFunctions::KindQuadraticRegression) << 2 << V() << pressure << 1.0 << 300 << 595;
        const QMap<int, QString> models { { CFunctions::KindLinearRegression, QStringLiteral("line") },
            { CFunctions::KindExponentialRegression, QStringLiteral("exponential") },
            { CFunctions::KindPowerRegression, QStringLiteral("power") } };
        // These three models have two coefficients each, so one loop builds their rows. The lambda
        // refers to the iterator and is made anew in each pass, so the row names follow the
        // current model.
        for (auto model = models.cbegin(); model != models.cend(); ++model) {
            const int kind = model.key();
            auto row = [&model](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(model.value(), what)));
            };
            row("300 s to 595 s") << kind << 2 << V() << pressure << 1.0 << 300 << 595;
            // Starts at sample 1 to keep time 0 out of the range, where the power curve has no
            // logarithm to work with.
            row("tiny coefficients") << kind << 2 << V() << steep << 0.1 << 1 << -1;
            // The power curve gets its X values moved up by 2, to 0.47 and above, because it
            // refuses values of 0 or less. The y values stay the same and are matched by position.
            row("against X") << kind << 2 << (kind == CFunctions::KindPowerRegression
                    ? map(volts, [](double v) { return v + 2; }) : volts) << read << 1.0 << 0 << -1;
        }
    }
    // Fits the row, then reads the equation back from the description text alone and evaluates it
    // at the abscissa of each drawn point. Too few digits in a written coefficient show up as a
    // difference from the curve.
    void equationGivesTheCurveDrawn()
    {
        QFETCH(int, kind);
        QFETCH(int, terms);
        QFETCH(V, x);
        QFETCH(V, y);
        QFETCH(double, interval);
        QFETCH(int, start);
        QFETCH(int, end);
        FunctionsFixture f;
        const bool againstX = !x.isEmpty();
        const int xAxis = againstX ? f.series(x) : -1;
        const int g1 = f.series(y, againstX ? V() : range(0, y.size() - 1), interval);
        CDataBranch *fit = f.functions.QuickFunctions(
            short(kind), g1, false, start, end, xAxis, false, xAxis, 1, 1, 0, QString(), QString(), terms);
        QVERIFY2(fit, qPrintable(f.prompt.texts().join(QLatin1Char('|'))));
        FitEquation equation;
        QVERIFY2(equation.read(fit->m_Description), qPrintable(fit->m_Description));
        // Each drawn point at its abscissa: the time of its sample, or its X value.
        const V at = FunctionsFixture::xs(fit);
        const V drawn = FunctionsFixture::ys(fit);
        int checked = 0;
        for (int i = 0; i < at.size(); ++i) {
            // Points without a value have nothing to compare; the counter below makes sure that
            // they are not the bulk of the curve.
            if (drawn.at(i) == CDataBranch::NoValue || std::isnan(drawn.at(i)))
                continue;
            // at holds sample numbers. Against an X series the number is an index into x; against
            // time it is multiplied by the interval, so sample 200 at 0.1 is 20 s.
            const double u = againstX ? x.at(int(at.at(i))) : at.at(i) * interval;
            const double written = equation.at(u);
            // Half a unit in the fifth decimal, the most by which two numbers that agree to five
            // decimals after rounding one of them can differ.
            QVERIFY2(std::fabs(written - drawn.at(i)) <= 0.5e-5,
                qPrintable(QStringLiteral("%1: at %2 the equation gives %3, the curve %4")
                               .arg(fit->m_Description)
                               .arg(u)
                               .arg(written, 0, 'f', 6)
                               .arg(drawn.at(i), 0, 'f', 6)));
            ++checked;
        }
        // Without this a curve made up of gaps would pass with no comparison at all. The shortest
        // ranges in the rows have 101 samples.
        QVERIFY(checked >= 90);
    }

    void coefficientOfDetermination_data()
    {
        QTest::addColumn<V>("observed");
        QTest::addColumn<V>("fitted");
        QTest::addColumn<double>("r2");
        QTest::newRow("exact") << V{1, 2, 3} << V{1, 2, 3} << 1.0;
        // The mean is 2, the squares around it add up to 2 and the squared error of the fit is 1,
        // so R² is 1 - 1 / 2 = 0.5.
        QTest::newRow("half") << V{1, 2, 3} << V{1, 2, 2} << 0.5;
        // The squared error is 4 + 0 + 4 = 8 against a total of 2, which gives 1 - 4 = -3; a fit
        // worse than the mean is reported as 0.
        QTest::newRow("worse than the mean") << V{1, 2, 3} << V{3, 2, 1} << 0.0;
        // The total is 0 in the two constant rows, so there is nothing to divide by: an exact fit
        // counts as 1 and any error as 0.
        QTest::newRow("constant, exact") << V{2, 2} << V{2, 2} << 1.0;
        QTest::newRow("constant, off") << V{2, 2} << V{2, 2.1} << 0.0;
    }
    void coefficientOfDetermination()
    {
        QFETCH(V, observed);
        QFETCH(V, fitted);
        QFETCH(double, r2);
        CSafeArray<double> o, fit;
        // The observed samples sit at 1..n, the fitted values start at 0.
        o.Add(99);
        o.Append(observed);
        fit.Append(fitted);
        double mean = 0;
        for (double v : observed)
            mean += v / observed.size();
        // QCOMPARE allows doubles a relative difference, which is no room at all next to 0, so the
        // rows with 0.0 need an exact zero.
        QCOMPARE(CFunctions::getR2(&o, &fit, 1, observed.size(), mean), r2);
    }

    void coefficientShift()
    {
        // These are the factors of the expansion of a power of a sum, which the shift of a
        // polynomial needs; the row with 0 checks the edge where the result is 1.
        QCOMPARE(CFunctions::Binom(5, 2), 10);
        QCOMPARE(CFunctions::Binom(6, 3), 20);
        QCOMPARE(CFunctions::Binom(4, 0), 1);
        QCOMPARE(CFunctions::Binom(7, 6), 7);
        // (u + 2)^2 - 2 (u + 2) + 1 = u^2 + 2u + 1 back to t = u + 2.
        float c[3] = {1, 2, 1};
        // The array is changed in place, and 2 is the order, one less than the number of
        // coefficients. Putting u = t - 2 into u^2 + 2u + 1 gives t^2 - 4t + 4 + 2t - 4 + 1 = t^2
        // - 2t + 1. The first and last coefficients are equal, so the check does not depend on the
        // order in which they are stored.
        CFunctions::FixCoef(c, 2, -2.0f);
        QCOMPARE(c[0], 1.0f);
        QCOMPARE(c[1], -2.0f);
        QCOMPARE(c[2], 1.0f);
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so its moc output is
// included at the end, where the class is complete.
QUVARIN_TEST_MAIN(TestFunctionsRegressions)
#include "tst_functions_regressions.moc"
