// The fourteen per-sample transforms and the four two-series members: formulas, domain
// rules, their exact messages, and the pairing of two series by sample number.
#include "functionsfixture.h"

#include "testmain.h"

#include <cmath>

using namespace quvarin::test;

// The macro specialises a Qt template, so it has to stand at global scope, ahead of the unnamed
// namespace.
Q_DECLARE_METATYPE(QVector<double>)

namespace {

using V = QVector<double>;
// Both texts are compared in full, final stop included. The tangent's message for a pole has no
// stop, so its row spells the text out instead of using Invalid.
const QString TooFew = QStringLiteral("Too few samples.");
const QString Invalid = QStringLiteral("Invalid values.");
const double E = std::exp(1.0);
// This is the double nearest to pi/2, not pi/2 itself: std::tan of it is a huge finite number. The
// rows with a pole therefore expect it to be recognised although no infinity appears.
const double HalfPi = std::acos(0.0);

// Returns f of each value in the same order. The parameter's type also picks the double overload
// when a row passes std::sqrt.
V apply(const V &in, double (*f)(double))
{
    V out;
    for (double v : in)
        out << f(v);
    return out;
}

} // namespace

// QtTest runs each slot that has a partner ending in _data once per row of that partner, and the
// other slots once. Each run builds its own FunctionsFixture, so prompts and series from one row
// can't reach the next. Every case goes through QuickFunctions, where the kind number picks the
// formula, and is judged by the returned series and by the texts the prompt recorded.
class TestFunctionsTransforms : public QObject
{
    Q_OBJECT
private slots:
    // A row streams its values in the order and with the exact types of the columns below.
    // expectedX holds sample numbers, so a row shows which samples were left out as well as what
    // the others became.
    void transforms_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<V>("values");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        // When set, the source is the sample's time, its number times the interval, and the values
        // are ignored; kind 0 is the exception and keeps using the values.
        QTest::addColumn<bool>("time");
        QTest::addColumn<double>("interval");
        QTest::addColumn<V>("expectedX"); // empty with a message: the function failed
        QTest::addColumn<V>("expectedY");
        QTest::addColumn<QString>("message");

        // Chosen to lie within [-1, 1], so that arcsine and arccosine accept them, with one
        // negative value to give the absolute value something to do.
        const V three{-0.5, 0.25, 0.75};
        const V x3{0, 1, 2};
        // For rows that keep every sample: the expected numbers are simply 0 to n - 1. Where c is
        // 9 the formula has no c, so a 9 leaking into the result would make the row fail.
        auto ok = [&](const char *name, int kind, const V &values, double a, double b, double c, const V &ys) {
            V xs;
            for (int i = 0; i < values.size(); ++i)
                xs << i;
            QTest::newRow(name) << kind << values << a << b << c << false << 1.0 << xs << ys << QString();
        };
        // The expected vectors stay empty because transforms() returns before reading them once a
        // message is given.
        auto fails = [](const char *name, int kind, const V &values, double a, double b, double c,
                        const QString &message) {
            QTest::newRow(name) << kind << values << a << b << c << false << 1.0 << V() << V() << message;
        };

        // Formulas on a few values.
        ok("absolute", 0, three, 3, -2, 9, {3.0, 1.5, 4.5});
        ok("arccosine", 2, three, 2, 1, 9, {2 * std::acos(-0.5), 2 * std::acos(0.25), 2 * std::acos(0.75)});
        ok("arcsine", 3, three, 2, 1, 9, {2 * std::asin(-0.5), 2 * std::asin(0.25), 2 * std::asin(0.75)});
        ok("cosine", 4, three, 2, 3, 1, {2 * std::cos(-0.5), 2 * std::cos(1.75), 2 * std::cos(3.25)});
        ok("exponent", 10, three, 2, 3, 1, {2 * std::exp(-1.5) + 1, 2 * std::exp(0.75) + 1, 2 * std::exp(2.25) + 1});
        // Here b is the offset, not a factor: a * v + b gives 2 * -0.5 + 3 = 2.
        ok("linear", 15, three, 2, 3, 9, {2, 3.5, 4.5});
        ok("natural logarithm", 16, {1, E, E * E}, 3, 1, 9, {0, 3, 6});
        ok("common logarithm", 17, {1, 10, 1000}, 2, 1, 9, {0, 2, 6});
        // a * v² + b * v + c: for -0.5 that is 0.5 - 1.5 + 1 = 0.
        ok("quadratic", 19, three, 2, 3, 1, {0.0, 1.875, 4.375});
        // b is added to the sample in the divisor and c to the quotient: 2 / (-0.5 + 1) + 5 = 9.
        ok("reciprocal", 20, three, 2, 1, 5, {9, 6.6, 2 / 1.75 + 5});
        ok("sine", 21, three, 2, 3, 1, {2 * std::sin(-0.5), 2 * std::sin(1.75), 2 * std::sin(3.25)});
        // b is squared together with the sample: 2 * (3 * -0.5)² = 4.5.
        ok("square", 22, three, 2, 3, 9, {4.5, 1.125, 10.125});
        ok("square root", 23, {1, 4, 9}, 2, 1, 0, {2, 4, 6});
        ok("tangent", 25, three, 2, 1, 0.5, {0.0, 2 * std::tan(0.75), 2 * std::tan(1.25)});

        // The strict rule on the square root: invalid samples at either end are left out.
        QTest::newRow("square root, invalid tail") << 23 << V{1, 4, -1, -4} << 1.0 << 1.0 << 0.0 << false << 1.0
                                                   << V{0, 1} << V{1, 2} << QString();
        // The samples that remain keep their numbers 1 and 2; they are not counted again from 0.
        QTest::newRow("square root, invalid head") << 23 << V{-1, 4, 9} << 1.0 << 1.0 << 0.0 << false << 1.0
                                                   << V{1, 2} << V{2, 3} << QString();
        // A sample that never came stays a gap: it is neither a value nor outside the domain.
        QTest::newRow("square root, a lost first sample") << 23 << V{qQNaN(), 4, 9} << 1.0 << 1.0 << 0.0 << false
                                                          << 1.0 << x3 << V{qQNaN(), 2, 3} << QString();
        QTest::newRow("square root, a gap inside") << 23 << V{4, qQNaN(), 9} << 1.0 << 1.0 << 0.0 << false << 1.0
                                                   << x3 << V{2, qQNaN(), 3} << QString();
        QTest::newRow("ln, a gap inside") << 16 << V{1, qQNaN(), E} << 1.0 << 1.0 << 0.0 << false << 1.0 << x3
                                          << V{0, qQNaN(), 1} << QString();
        QTest::newRow("log10, a gap inside") << 17 << V{1, qQNaN(), 10} << 1.0 << 1.0 << 0.0 << false << 1.0 << x3
                                             << V{0, qQNaN(), 1} << QString();
        QTest::newRow("reciprocal, a gap inside") << 20 << V{1, qQNaN(), 4} << 1.0 << 0.0 << 0.0 << false << 1.0
                                                  << x3 << V{1, qQNaN(), 0.25} << QString();
        QTest::newRow("tangent, a gap inside") << 25 << V{0, qQNaN(), 1} << 1.0 << 1.0 << 0.0 << false << 1.0 << x3
                                               << V{0, qQNaN(), std::tan(1.0)} << QString();
        // Three samples, but only one holds a value, and the minimum of two counts values.
        fails("ln, gaps are no samples", 16, {qQNaN(), 1, qQNaN()}, 1, 1, 0, TooFew);
        // The same -1 that is dropped at either end is an error between two valid samples, since
        // leaving it out would open a hole in the result.
        fails("square root, invalid inside", 23, {4, -1, 9}, 1, 1, 0, QStringLiteral("Out of range."));
        // The lenient rule of the natural logarithm.
        QTest::newRow("ln, one inner stretch left out") << 16 << V{1, -1, E} << 1.0 << 1.0 << 0.0 << false << 1.0
                                                        << V{0, 2} << V{0, 1} << QString();
        // Zero is outside the logarithm's domain too, so -1 and 0 form one stretch and go
        // together.
        QTest::newRow("ln, longer inner stretch") << 16 << V{1, -1, 0, E} << 1.0 << 1.0 << 0.0 << false << 1.0
                                                  << V{0, 3} << V{0, 1} << QString();
        // Samples 1 and 3 are two separate stretches with a valid one between them; only one inner
        // stretch is forgiven.
        fails("ln, second stretch fails", 16, {1, -1, E, -1, E * E}, 1, 1, 0, Invalid);
        // A lost sample is no value: it neither breaks a stretch of invalid ones nor starts one.
        QTest::newRow("ln, a lost sample inside the stretch left out")
            << 16 << V { 1, -1, qQNaN(), -1, E } << 1.0 << 1.0 << 0.0 << false << 1.0 << V { 0, 2, 4 }
            << V { 0, qQNaN(), 1 } << QString();
        // With no value before it, the -1 at sample 1 still counts as the invalid head. The one at
        // sample 3 is then the first inner stretch and is forgiven; had sample 1 used up that
        // allowance, the row would fail.
        QTest::newRow("ln, a lost first sample before invalid ones")
            << 16 << V { qQNaN(), -1, E, -1, E * E } << 1.0 << 1.0 << 0.0 << false << 1.0 << V { 0, 2, 4 }
            << V { qQNaN(), 1, 2 } << QString();
        QTest::newRow("square root, a lost first sample before invalid ones")
            << 23 << V { qQNaN(), -1, 4, 9 } << 1.0 << 1.0 << 0.0 << false << 1.0 << V { 0, 2, 3 }
            << V { qQNaN(), 2, 3 } << QString();
        fails("ln, all invalid", 16, {-1, -2, -3}, 1, 1, 0, TooFew);
        // The common logarithm reports a shortage of valid samples as Invalid, where the natural
        // one in the row above says TooFew.
        fails("log10, below two samples", 17, {-1, -2}, 1, 1, 0, Invalid);
        fails("log10, invalid inside", 17, {1, -10, 100}, 1, 1, 0, Invalid);
        // The divisors are v - 2, that is -1, 0 and 1, so the zero falls between two valid
        // samples.
        fails("reciprocal, zero divisor inside", 20, {1, 2, 3}, 1, -2, 0, Invalid);
        // The divisors are 1, 2 and 0; the zero comes last and is trimmed like any invalid tail,
        // leaving 1 / 1 and 1 / 2.
        QTest::newRow("reciprocal, zero divisor last") << 20 << V{3, 4, 2} << 1.0 << -2.0 << 0.0 << false << 1.0
                                                       << V{0, 1} << V{1, 0.5} << QString();
        fails("tangent at a pole", 25, {0, HalfPi, 1}, 1, 1, 0, QStringLiteral("Invalid values"));
        QTest::newRow("tangent, pole first") << 25 << V{HalfPi, 0, 1} << 1.0 << 1.0 << 0.0 << false << 1.0
                                             << V{1, 2} << V{0, std::tan(1.0)} << QString();
        // The value out of range is the last one, which the square root would trim. Arcsine and
        // arccosine trim nothing: one such sample anywhere fails the whole call.
        fails("arcsine stops at once", 3, {0.5, 2}, 1, 1, 0, QStringLiteral("ArcSin defined between [-1 , 1]"));
        fails("arcsine stops at the first sample", 3, {-3, 0.5, 0.5}, 1, 1, 0,
              QStringLiteral("ArcSin defined between [-1 , 1]"));
        fails("arccosine stops", 2, {0.5, 0.1, -1.5}, 1, 1, 0, QStringLiteral("ArcCos defined between [-1 , 1]"));
        // Only one real value is left here, yet the call succeeds: arcsine has no minimum count,
        // as oneSample() also shows.
        QTest::newRow("arcsine, NaN passes") << 3 << V{qQNaN(), 0.5} << 1.0 << 1.0 << 0.0 << false << 1.0 << V{0, 1}
                                             << V{qQNaN(), std::asin(0.5)} << QString();
        // exp(1000) is beyond a double and becomes infinity, which stays in the result as a value
        // and raises no message.
        QTest::newRow("exponent overflows") << 10 << V{1, 1000} << 1.0 << 1.0 << 0.0 << false << 1.0 << V{0, 1}
                                            << V{E, qInf()} << QString();

        // Time as the source: the angle of sample i is B * (0.1 i) + C.
        QTest::newRow("tangent of time") << 25 << V{9, 9, 9} << 1.0 << 2.0 << 0.5 << true << 0.1 << x3
                                         << V{std::tan(0.5), std::tan(0.7), std::tan(0.9)} << QString();
        // The -9 values are outside the domain of the root, so the row would fail if they were
        // read instead of the times 0, 0.25 and 0.5.
        QTest::newRow("square root of time") << 23 << V{-9, -9, -9} << 1.0 << 1.0 << 0.0 << true << 0.25 << x3
                                             << apply({0, 0.25, 0.5}, std::sqrt) << QString();
        // The times are 0, 0.5 and 1. The logarithm of 0 is invalid at the head, so the result
        // starts at sample 1.
        QTest::newRow("ln of time skips t = 0") << 16 << V{-9, -9, -9} << 1.0 << 1.0 << 0.0 << true << 0.5 << V{1, 2}
                                                << V{std::log(0.5), 0} << QString();
        QTest::newRow("absolute takes no time") << 0 << V{-1, 2, -3} << 1.0 << 1.0 << 0.0 << true << 0.5 << x3
                                                << V{1, 2, 3} << QString();
    }
    // Runs one row over the whole series (start 0, end -1) with no second series (-1). The prompt
    // texts are checked first, because they decide which half of the test applies: a failure must
    // return null and add no series, a success must return a series with the expected samples and
    // attributes.
    void transforms()
    {
        QFETCH(int, kind);
        QFETCH(V, values);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(bool, time);
        QFETCH(double, interval);
        QFETCH(V, expectedX);
        QFETCH(V, expectedY);
        QFETCH(QString, message);

        FunctionsFixture f;
        const int g1 = f.series(values, {}, interval, 9, QStringLiteral("kPa"), 1);
        const int before = f.seriesCount();
        CDataBranch *result = f.functions.QuickFunctions(short(kind), g1, time, 0, -1, -1, false, -1, a, b, c,
                                                         QStringLiteral("F"), QString(), 2);
        // Comparing the whole list also fixes the number of messages: one on failure, none on
        // success.
        QCOMPARE(f.prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            const CPrompt::Request &box = f.prompt.m_requests.first();
            QCOMPARE(box.kind, CPrompt::Critical);
            QVERIFY(box.title.isEmpty());
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(!result);
            // A failed call must not leave a partly built result behind among the stored series.
            QCOMPARE(f.seriesCount(), before);
            return;
        }
        QVERIFY(result);
        QCOMPARE(FunctionsFixture::xs(result), expectedX);
        QString why;
        // Expected values may hold NaN, which is unequal to itself, so a plain comparison of the
        // vectors would reject a correct gap.
        QVERIFY2(sameValues(FunctionsFixture::ys(result), expectedY, &why), qPrintable(why));
        QCOMPARE(result->m_Interval, interval);
        QCOMPARE(result->m_Unit, QStringLiteral("kPa"));
        // Values computed from time no longer carry the source's prefix, so it drops to 0, while
        // the unit text stays. Kind 0 takes no time and therefore keeps prefix 1 even when the
        // flag is set.
        QCOMPARE(int(result->m_UnitPrefix), time && kind != 0 ? 0 : 1);
        QCOMPARE(result->m_SensorIndex, int(CFunctions::DerivedSeries));
    }

    // A one-sample range: every member but arcsine and arccosine says it is too few.
    void oneSample_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        for (int kind : {0, 4, 10, 15, 16, 19, 20, 21, 22, 23, 25})
            QTest::newRow(qPrintable(QString::number(kind))) << kind << TooFew;
        // Differs from the kinds above for the same reason as the row "log10, below two samples"
        // in transforms_data().
        QTest::newRow("17 common logarithm") << 17 << Invalid;
        // An empty message means that the call is expected to succeed, with a result of one
        // sample.
        QTest::newRow("2 arccosine") << 2 << QString();
        QTest::newRow("3 arcsine") << 3 << QString();
    }
    void oneSample()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        FunctionsFixture f;
        // With a = b = 1 and c = 0 these values are inside the domain of every kind listed, so
        // only the number of samples can make a call fail.
        const int g1 = f.series({0.5, 0.25, 0.125});
        CDataBranch *result =
            f.functions.QuickFunctions(short(kind), g1, false, 1, 1, -1, false, -1, 1, 1, 0, "F", "", 2);
        if (message.isEmpty()) {
            QVERIFY(result);
            // The range holds just index 1, and the result keeps that sample's number.
            QCOMPARE(FunctionsFixture::xs(result), V{1});
            QVERIFY(f.prompt.texts().isEmpty());
        } else {
            QVERIFY(!result);
            QCOMPARE(f.prompt.texts(), QStringList{message});
        }
        // Two samples are enough.
        f.prompt.reset();
        // The series is reused with the range 1 to 2. Without the reset above, the message of the
        // first call would still be in the list checked below.
        QVERIFY(f.functions.QuickFunctions(short(kind), g1, false, 1, 2, -1, false, -1, 1, 1, 0, "F", "", 2));
        QVERIFY(f.prompt.texts().isEmpty());
    }

    // With no minimum count and no sample to violate the domain, an empty source gives an empty
    // series, not a null pointer or a message.
    void arcSineOfEmptySeries()
    {
        FunctionsFixture f;
        const int g1 = f.series({});
        CDataBranch *result = f.functions.QuickFunctions(3, g1, false, 0, -1, -1, false, -1, 1, 1, 0, "F", "", 2);
        QVERIFY(result);
        QCOMPARE(result->m_Y.GetSize(), 0);
        QVERIFY(f.prompt.texts().isEmpty());
    }

    // x1 and x2 are the sample numbers of the two series. Samples are combined where these numbers
    // are equal, whatever their positions or intervals.
    void arithmetic_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<V>("x1");
        QTest::addColumn<V>("y1");
        QTest::addColumn<double>("interval1");
        QTest::addColumn<V>("x2");
        QTest::addColumn<V>("y2");
        QTest::addColumn<double>("interval2");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("time1");
        QTest::addColumn<bool>("time2");
        QTest::addColumn<V>("expectedX");
        QTest::addColumn<V>("expectedY");
        QTest::addColumn<QString>("message");

        // Both ends are included: range(5, 9) has five numbers.
        auto range = [](int from, int to) {
            V out;
            for (int i = from; i <= to; ++i)
                out << i;
            return out;
        };
        // The values of these series equal their sample numbers, so a wrong pairing shows in the
        // sums: at number 5 the result must be 5 + 5 = 10.
        const V tens = range(0, 9), later = range(5, 14);
        QTest::newRow("G2 started five samples later")
            << 1 << tens << tens << 1.0 << later << later << 1.0 << 1.0 << 1.0 << false << false << range(5, 9)
            << V{10, 12, 14, 16, 18} << QString();
        // By time, only the first samples would coincide (0.1 s steps against 0.5 s). By number
        // all three pair up: 5 - 1, 6 - 1, 7 - 1.
        QTest::newRow("different intervals pair by sample number")
            << 24 << V{0, 1, 2} << V{5, 6, 7} << 0.1 << V{0, 1, 2} << V{1, 1, 1} << 0.5 << 1.0 << 1.0 << false
            << false << V{0, 1, 2} << V{4, 5, 6} << QString();
        QTest::newRow("shorter G2, end -1") << 1 << tens << tens << 1.0 << range(0, 3) << V{1, 1, 1, 1} << 1.0 << 1.0
                                            << 1.0 << false << false << range(0, 3) << V{1, 2, 3, 4} << QString();
        // Only number 2 occurs in both series, and a single pair is below the minimum of two.
        QTest::newRow("one common sample") << 1 << V{0, 1, 2} << V{1, 2, 3} << 1.0 << V{2, 3, 4} << V{1, 1, 1} << 1.0
                                           << 1.0 << 1.0 << false << false << V() << V() << TooFew;
        // Each factor belongs to its own series: 2 * 1 + 3 * 10 = 32.
        QTest::newRow("add, A and B") << 1 << V{0, 1} << V{1, 2} << 1.0 << V{0, 1} << V{10, 20} << 1.0 << 2.0 << 3.0
                                      << false << false << V{0, 1} << V{32, 64} << QString();
        QTest::newRow("subtract, A and B") << 24 << V{0, 1} << V{1, 2} << 1.0 << V{0, 1} << V{10, 20} << 1.0 << 2.0
                                           << 3.0 << false << false << V{0, 1} << V{-28, -56} << QString();
        // Both factors multiply the product: 2 * 3 * 1 * 10 = 60.
        QTest::newRow("multiply, 6 p q") << 18 << V{0, 1} << V{1, 2} << 1.0 << V{0, 1} << V{10, 20} << 1.0 << 2.0
                                         << 3.0 << false << false << V{0, 1} << V{60, 240} << QString();
        // B goes into the divisor: (2 * 3) / (3 * 1) = 2.
        QTest::newRow("divide, A p / B q") << 7 << V{0, 1} << V{3, 6} << 1.0 << V{0, 1} << V{1, 2} << 1.0 << 2.0
                                           << 3.0 << false << false << V{0, 1} << V{2, 2} << QString();
        QTest::newRow("subtract itself") << 24 << V{0, 1, 2} << V{3, -1, 8} << 1.0 << V{0, 1, 2} << V{3, -1, 8}
                                         << 1.0 << 1.0 << 1.0 << false << false << V{0, 1, 2} << V{0, 0, 0}
                                         << QString();
        // The first pair is 0 / 0; it is left out as a zero divisor at the head and doesn't appear
        // as NaN or 1.
        QTest::newRow("divide itself, a leading 0")
            << 7 << V{0, 1, 2} << V{0, 2, -4} << 1.0 << V{0, 1, 2} << V{0, 2, -4} << 1.0 << 1.0 << 1.0 << false
            << false << V{1, 2} << V{1, 1} << QString();
        QTest::newRow("divisors 0 2 4") << 7 << V{0, 1, 2} << V{8, 8, 8} << 1.0 << V{0, 1, 2} << V{0, 2, 4} << 1.0
                                        << 1.0 << 1.0 << false << false << V{1, 2} << V{4, 2} << QString();
        // Between valid pairs a zero divisor fails the call, while the rows before and after show
        // it trimmed at either end.
        QTest::newRow("divisors 2 0 4") << 7 << V{0, 1, 2} << V{8, 8, 8} << 1.0 << V{0, 1, 2} << V{2, 0, 4} << 1.0
                                        << 1.0 << 1.0 << false << false << V() << V() << Invalid;
        QTest::newRow("divisors 2 4 0") << 7 << V{0, 1, 2} << V{8, 8, 8} << 1.0 << V{0, 1, 2} << V{2, 4, 0} << 1.0
                                        << 1.0 << 1.0 << false << false << V{0, 1} << V{4, 2} << QString();
        // The lost first sample keeps its place as a gap but is no valid pair, so the zero at
        // number 1 still belongs to the head and is left out instead of failing the call.
        QTest::newRow("divisors 0 2 4 after a lost sample")
            << 7 << V { 0, 1, 2, 3 } << V { qQNaN(), 8, 8, 8 } << 1.0 << V { 0, 1, 2, 3 } << V { 1, 0, 2, 4 }
            << 1.0 << 1.0 << 1.0 << false << false << V { 0, 2, 3 } << V { qQNaN(), 4, 2 } << QString();
        // The mirror case: no valid pair follows the zero at number 2, so it counts as the tail,
        // and the gap after it is kept.
        QTest::newRow("divisors 2 4 0, then a lost one")
            << 7 << V { 0, 1, 2, 3 } << V { 8, 8, 8, 8 } << 1.0 << V { 0, 1, 2, 3 } << V { 2, 4, 0, qQNaN() }
            << 1.0 << 1.0 << 1.0 << false << false << V { 0, 1, 3 } << V { 4, 2, qQNaN() } << QString();
        // Number 0.5 has no partner in G1, so its zero is never divided by. The pairs are 8 / 2
        // and 8 / 4.
        QTest::newRow("divisors 2 0 4, zero on an unpaired sample")
            << 7 << V{0, 1, 2} << V{8, 8, 8} << 1.0 << V{0, 0.5, 2} << V{2, 0, 4} << 1.0 << 1.0 << 1.0 << false
            << false << V{0, 2} << V{4, 2} << QString();
        // G2's time runs on its own interval of 0.5, giving 1 + 0, 1 + 0.5 and 1 + 1; its 9s are
        // ignored.
        QTest::newRow("G2 time only") << 1 << V{0, 1, 2} << V{1, 1, 1} << 0.1 << V{0, 1, 2} << V{9, 9, 9} << 0.5
                                      << 1.0 << 1.0 << false << true << V{0, 1, 2} << V{1, 1.5, 2} << QString();
        // Here the time is G1's, in steps of 0.1: 0 - 1, 0.1 - 1, 0.2 - 1. Unlike in transforms(),
        // the result keeps G1's prefix although time is the source.
        QTest::newRow("G1 time, G1's prefix") << 24 << V{0, 1, 2} << V{9, 9, 9} << 0.1 << V{0, 1, 2} << V{1, 1, 1}
                                              << 0.5 << 1.0 << 1.0 << true << false << V{0, 1, 2} << V{-1, -0.9, -0.8}
                                              << QString();
    }
    void arithmetic()
    {
        QFETCH(int, kind);
        QFETCH(V, x1);
        QFETCH(V, y1);
        QFETCH(double, interval1);
        QFETCH(V, x2);
        QFETCH(V, y2);
        QFETCH(double, interval2);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, time1);
        QFETCH(bool, time2);
        QFETCH(V, expectedX);
        QFETCH(V, expectedY);
        QFETCH(QString, message);

        FunctionsFixture f;
        // The two series differ in unit and prefix, so the checks at the end can tell whose
        // attributes the result took.
        const int g1 = f.series(y1, x1, interval1, 3, QStringLiteral("V"), 2);
        const int g2 = f.series(y2, x2, interval2, 4, QStringLiteral("A"), 3);
        const int before = f.seriesCount();
        // Without a unit given the result carries G1's.
        CDataBranch *result = f.functions.QuickFunctions(short(kind), g1, time1, 0, -1, g2, time2, -1, a, b, 0,
                                                         QStringLiteral("R"), QString(), 2);
        QCOMPARE(f.prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QVERIFY(!result);
            // As with the transforms, a failed call must add no series.
            QCOMPARE(f.seriesCount(), before);
            return;
        }
        QVERIFY(result);
        QCOMPARE(FunctionsFixture::xs(result), expectedX);
        QString why;
        QVERIFY2(sameValues(FunctionsFixture::ys(result), expectedY, &why), qPrintable(why));
        QCOMPARE(result->m_ParentKey, g1);
        // The result runs on G1's interval even when G2's differs.
        QCOMPARE(result->m_Interval, interval1);
        QCOMPARE(result->m_Unit, QStringLiteral("V"));
        QCOMPARE(int(result->m_UnitPrefix), 2);
        QCOMPARE(result->m_FunctionKind, kind);
    }

    // The range is cut to G2 by index before the samples are paired by number.
    void arithmeticRange()
    {
        FunctionsFixture f;
        // G1 has six samples and G2 four, so G2's last index is 3; in both, the index and the
        // sample number are different things to keep apart.
        const int g1 = f.series({1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5});
        const int g2 = f.series({1, 1, 1, 1}, {2, 3, 4, 5});
        // Indexes 1..3: lowX = min(1, 3) = 1, highX = min(3, 5) = 3; pairs at 2 and 3.
        CDataBranch *result = f.functions.QuickFunctions(1, g1, false, 3, 1, g2, false, -1, 1, 1, 0, "R", "", 2);
        QVERIFY(result);
        // Number 2 sits at index 0 of G2, below lowX, and still pairs: the range limits G1's
        // samples, and partners are looked up in G2 by number.
        QCOMPARE(FunctionsFixture::xs(result), V({2, 3}));
        QCOMPARE(FunctionsFixture::ys(result), V({4, 5}));
        // An end past G2 becomes G2's last index: highX = min(3, 5) again.
        result = f.functions.QuickFunctions(1, g1, false, 0, 5, g2, false, -1, 1, 1, 0, "R", "", 2);
        QVERIFY(result);
        // Numbers 4 and 5 exist in both series, but in G1 they lie at indexes 4 and 5, past the
        // cut at 3, so they are left out.
        QCOMPARE(FunctionsFixture::xs(result), V({2, 3}));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it; without that the test's meta-object would be missing at link time.
QUVARIN_TEST_MAIN(TestFunctionsTransforms)
#include "tst_functions_transforms.moc"
