/*
 * Feeds formulas as text to the one shared formula parser and checks the number or the error code
 * that comes back. The rows of evaluates_data() pair a formula and an angle unit with the expected
 * result, and evaluates() sets the unit on the parser, calls calc() and compares. The code decides
 * how a row is judged: 0 means the value counts, a negative code means calc() has to return 0.0.
 * Separate tests cover the error texts, a long formula and the reset to degrees.
 */
#include "testmain.h"

#include "analysis/formulaparser.h"

#include <limits>

// Whole formulas through the shared parser: each row is a value or an error code.
class TestFormulaParser : public QObject
{
    Q_OBJECT

    CFormulaParser *parser() { return CFormulaParser::instance(); }

private slots:
    // Qt Test calls this before each test function and each data row. The parser outlives them
    // all, so without it a row run in radians would leave that unit to the next test.
    void init()
    {
        parser()->init();
    }

    void evaluates_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("radians");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("code");

        // The suffix keeps row names apart when one formula stands in the table in both units, as
        // SIN(30) does.
        auto value = [](const char *formula, double v, bool radians = false) {
            QTest::addRow("%s%s", formula, radians ? " rad" : "")
                << QString::fromUtf8(formula) << radians << v << 0;
        };
        auto code = [](const char *formula, int c, bool radians = false) {
            QTest::addRow("%s%s", formula, radians ? " rad" : "")
                << QString::fromUtf8(formula) << radians << 0.0 << c;
        };

        // The edge table.
        code("", -6);
        value("-5", -5);
        value("--5", 5);
        value("+-5", -5);
        code("+5", -7);
        value("5--3", 8);
        value("5--(3)", 8);
        // A sign is not accepted straight after * or ^. The negative operand has to be bracketed,
        // as in the rows that follow.
        code("2*-3", -7);
        code("2^-1", -7);
        value("2*(0-3)", -6);
        value("2^(0-1)", 0.5);
        value("2^(-1)", 0.5);
        value("(-5)^2", 25);
        value("-2^2", -4);
        // Equal powers group from the left: (2^3)^2 is 64, while 2^(3^2) would be 512.
        value("2^3^2", 64);
        value("2+3*4", 14);
        value("(2+3)*4", 20);
        // 1/3 is first rounded to 0.3333333333, and three times that is 0.9999999999, not 1.
        value("1/3*3", 0.9999999999);
        value("1/3", 0.3333333333);
        value("2/3", 0.6666666667);
        value("0.00000000001", 1e-11);
        // A lone number is no step and keeps its 1e-11; the multiplication is one, and its result
        // rounds to 0.
        value("0.00000000001*1", 0);
        value("SQRT(2)", 1.4142135624);
        code("1/0", -17);
        code("0/0", -18);
        code("LN(0)", -17);
        code("SQRT(0-4)", -13);
        code("INVERSE(0)", -16);
        value("INVERSE(4)", 0.25);
        value("FACT(5)", 120);
        value("FACT(12)", 479001600);
        code("FACT(2.5)", -12);
        code("FACT(0-1)", -12);
        value("SIN(30)", 0.5);
        value("COS(90)", 0);
        value("ARCSIN(0.5)", 30);
        value("SIN(30)", -0.9880316241, true);
        // RAD turns radians into degrees, so 1 gives 180/pi, and DEG goes the other way.
        value("RAD(1)", 57.2957795131);
        value("DEG(180)", 3.1415926536);
        value("ABS(0-5)", 5);
        value("sqrt(4)", 2);
        code("SQRT4", -11);
        code("SQR(4)", -3);
        code("5(3)", -8);
        code("(3)5", -8);
        code("()", -7);
        code("(", -4);
        code("((2)", -4);
        code(")(", -5);
        code(".5", -2);
        code("1.2.3", -1);
        value("0.5", 0.5);
        value("SQRT(SQRT(16))", 2);
        code("SQRT", -6);

        // Every step rounds to ten decimals.
        value("1/3+1/3+1/3", 0.9999999999);
        // 0.6666666667*2 is 1.3333333334; divided by 3 that is 0.44444444447, which rounds up to
        // ...445.
        value("2/3*2/3", 0.4444444445);
        value("RAD(DEG(1/3))", 0.3333333349);
        value("DEG(RAD(1))", 1.0000000000);

        // Sign runs fold pair by pair, also after "(".
        value("5+-3", 2);
        value("5-+3", 2);
        // The first two minus signs make a plus, and plus with the third makes a minus: 5-3 is 2.
        // A fourth sign turns it round again, to 8.
        value("5---3", 2);
        value("5----3", 8);
        value("---5", -5);
        value("----5", 5);
        value("+--5", 5);
        value("(+-5)*2", -10);
        // At the start of a formula --5 is 5, but after a bracket a run that folds to plus is
        // refused, just as +5 is.
        code("(--5)", -7);
        value("2*(-3+1)", -4);

        // Left to right within each level.
        value("10-4-5", 1);
        value("10/4/5", 0.5);
        value("2^2^3", 64);
        value("8/2*4", 16);
        value("1-2+3", 2);

        // Nesting.
        value("((2+3)*(4-1))^2", 225);
        value("ABS((1-3)*(2+1))", 6);
        value("2*SQRT((3+1)*4)", 8);
        value("1+(2*(3+(4*(5+6))))", 95);

        // Names in any case.
        value("Sin(30)", 0.5);
        value("fAcT(3)", 6);
        value("inverse(8)", 0.125);

        // The functions, with what each refuses.
        value("ABS(5)", 5);
        value("SQRT(0)", 0);
        value("FACT(0)", 1);
        value("FACT(1)", 1);
        // 12! is 479001600 and still accepted; 13! is 6227020800, past the range of a signed
        // 32-bit integer, and counts as overflow.
        code("FACT(13)", -17);
        code("FACT(1000000000000)", -17);
        value("LN(EXP(2))", 2);
        code("LN(0-1)", -14);
        value("LOG(1000)", 3);
        code("LOG(0)", -17);
        code("LOG(0-10)", -15);
        value("EXP(0)", 1);
        code("EXP(1000)", -17);
        value("TAN(45)", 1);
        value("ARCCOS(0.5)", 60);
        value("ARCTAN(1)", 45);
        value("ARCTAN(1)", 0.7853981634, true);
        value("COS(0)", 1, true);
        code("ARCSIN(2)", -18);
        value("SINH(0)", 0);
        value("COSH(0)", 1);
        value("TANH(0)", 0);
        value("ARCSINH(0)", 0);
        value("ARCCOSH(1)", 0);
        code("ARCCOSH(0.5)", -18);
        value("ARCTANH(0)", 0);
        code("ARCTANH(1)", -17);
        value("INT(7.9)", 7);
        // INT cuts towards zero; rounding down would give -8.
        value("INT(0-7.9)", -7);
        value("INT(10000000000.5)", 10000000000);
        value("INT(0-10000000000.5)", -10000000000);
        code("10^400", -17);
        code("(0-2)^0.5", -18);

        // Each kind of object followed by each kind of object.
        code("5SIN(1)", -8);
        code("2+*3", -7);
        code("2+", -7);
        code("(2+)", -7);
        value("(SIN(30))", 0.5);
        value("2+(3)", 5);
        code("SIN+1", -11);
        code("SIN3", -11);
        code("SIN(", -4);
        code("(*2)", -7);
        code("(2+3)SIN(1)", -8);
        value("(2)+(3)", 5);
        value("((1))", 1);
        code("*5", -7);
        code("5#", -2);
        code("5 + 3", -2);
        code("_5", -2);
        code("5__", -2);
        code("(_5)", -2);

        // Negative step results keep their sign through further steps.
        value("2*(0-2)^3", -16);
        value("(0-2)^3^2", 64);
        value("5-(1-3)*2", 9);
        value("-(0-5)+1", 6);
        value("0-2", -2);
        value("1-2-3", -4);
        value("(1-2)*(3-4)", 1);
    }
    void evaluates()
    {
        QFETCH(QString, formula);
        QFETCH(bool, radians);
        QFETCH(double, value);
        QFETCH(int, code);
        parser()->m_radians = radians;
        // No row expects 99, so a calc() that leaves the code unwritten fails here.
        int error = 99;
        const double result = parser()->calc(formula, &error);
        QCOMPARE(error, code);
        if (code != 0) {
            QCOMPARE(result, 0.0);
            return;
        }
        // The tolerance is relative above 1 and a fixed 1e-12 below it, which still tells the row
        // with 1e-11 from 0.
        QVERIFY2(std::fabs(result - value) <= 1e-12 * std::max(1.0, std::fabs(value)),
                 qPrintable(QStringLiteral("%1 gave %2").arg(formula).arg(result, 0, 'g', 17)));
    }

    // A right angle's tangent is a huge number, not an error.
    void tangentOfRightAngle()
    {
        // pi/2 has no exact double, so the tangent is taken just beside the pole and stays finite.
        int error = 1;
        const double v = parser()->calc(QStringLiteral("TAN(90)"), &error);
        QCOMPARE(error, 0);
        QVERIFY(std::isfinite(v) && v > 1e15);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The text at index i belongs to code -(i + 1). Codes -6 and -9 share one text, and the
        // spelling is compared letter by letter.
        const char *texts[] = { "Invalid opperand", "Unknown Operator", "Unknown Function",
                                "Missing Bracket", "Unclosed Bracket", "Missing Operand",
                                "Missing Opperand", "Missing Operation", "Missing Operand",
                                "Function Missing Operand", "Function Missing Bracket",
                                "Factorial Invalid Operand", "SQRT Invalid Operand",
                                "LN Invalid Operand", "LOG Invalid Operand",
                                "INVERSE Invalid Operand", "Overflow", "NaN" };
        for (int i = 0; i < 18; ++i)
            QTest::addRow("%d", -(i + 1)) << -(i + 1) << QString::fromLatin1(texts[i]);
        // Codes outside -18 to -1 have an empty text.
        QTest::addRow("0") << 0 << QString();
        QTest::addRow("-19") << -19 << QString();
        QTest::addRow("1") << 1 << QString();
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(parser()->errorText(code), text);
    }

    // A formula far past 255 characters is evaluated in full.
    void longFormula()
    {
        // 1 followed by 400 times "+1" is 801 characters and adds up to 401.
        QString formula = QStringLiteral("1");
        for (int i = 0; i < 400; ++i)
            formula += QStringLiteral("+1");
        int error = 1;
        QCOMPARE(parser()->calc(formula, &error), 401.0);
        QCOMPARE(error, 0);
    }

    void initResetsDegrees()
    {
        parser()->m_radians = true;
        parser()->init();
        QCOMPARE(parser()->m_radians, false);
    }
};

QUVARIN_TEST_MAIN(TestFormulaParser)
#include "tst_formulaparser.moc"
