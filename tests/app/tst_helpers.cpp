/*
 * Pins down free functions for number text, unit factors and prefixes, colours, icons and clock
 * differences. Most tests are tables: a _data method fills rows, and the test of the same name
 * runs once per row and fetches the columns by name. Many rows sit on both sides of a limit, so a
 * moved threshold or a changed order of checks fails under a telling row name. Several tests share
 * the prefix codes 0 none, 1 kilo, 2 milli and 3 micro. The palette counter is global, so the test
 * that moves it also resets it.
 */
#include "testmain.h"

#include "app/helpers.h"

#include <QPainter>
#include <QTranslator>

#include <climits>

namespace
{

// Answers only for the exact context and disambiguation the prefixes are translated under.
class PrefixTranslator : public QTranslator
{
public:
    // A null string means no translation, and Qt then falls back to the source text. A prefix
    // looked up under another context or disambiguation therefore comes out as plain k or m, and
    // the test fails.
    QString translate(const char *context, const char *source, const char *disambiguation, int) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        if (qstrcmp(source, "k") == 0 && qstrcmp(disambiguation, "kilo unit") == 0)
            return QStringLiteral("kilo!");
        if (qstrcmp(source, "m") == 0 && qstrcmp(disambiguation, "mili unit") == 0)
            return QStringLiteral("milli!");
        return QString();
    }
    // A QTranslator with nothing loaded counts as empty, and installTranslator would return false
    // for it.
    bool isEmpty() const override { return false; }
};

// The Greek letter mu, U+03BC, not the micro sign U+00B5, which looks alike but does not compare
// equal.
const QString kMu = QString(QChar(0x03BC));

} // namespace

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    // The fixed form rounds to the given decimals and then drops trailing zeros, and the point too
    // if nothing follows it. The exponent form keeps its zeros.
    void double2String_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("scientific");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << 0.0 << 3 << false << false << "0";
        QTest::newRow("zero with sign") << 0.0 << 3 << true << false << "+0";
        QTest::newRow("trailing zero decimals dropped") << 1.5 << 3 << false << false << "1.5";
        QTest::newRow("no decimals left, no point") << 2.0 << 2 << false << false << "2";
        // Only zeros after the point may go; 100 must not shrink to 1.
        QTest::newRow("whole tens stay") << 100.0 << 2 << false << false << "100";
        QTest::newRow("rounded to the decimals") << 12.3456 << 2 << false << false << "12.35";
        QTest::newRow("product just above a whole number") << 1.2 << 2 << false << false << "1.2";
        QTest::newRow("negative with sign") << -1.25 << 2 << true << false << "-1.25";
        QTest::newRow("positive with sign") << 1.25 << 2 << true << false << "+1.25";
        // 0.125 is exact in binary, so times 100 it is exactly 12.5, a true tie. It goes up to 13;
        // rounding half to even would give 0.12.
        QTest::newRow("exact binary tie rounds up") << 0.125 << 2 << false << false << "0.13";

        // Where the exponent form starts, by number of decimals.
        QTest::newRow("d0 below 0.001") << 0.0005 << 0 << false << false << "5E-04";
        // For 2 to 6 decimals d the exponent form starts below 10^-(d+1), judged without the sign,
        // and the limit itself is still fixed: 0.001 for d = 2, 0.0001 for d = 3. So with two
        // decimals 0.001 shows as 0, while the smaller 0.0009 shows as 9.00E-04.
        QTest::newRow("d2 at 0.001 is fixed") << 0.001 << 2 << false << false << "0";
        QTest::newRow("d2 0.0015 is fixed") << 0.0015 << 2 << false << false << "0";
        QTest::newRow("d2 below 0.001") << 0.0009 << 2 << false << false << "9.00E-04";
        QTest::newRow("d2 below 0.001 signed") << 0.0009 << 2 << true << false << "+9.00E-04";
        QTest::newRow("d2 below 0.001 negative") << -0.00099 << 2 << false << false << "-9.90E-04";
        QTest::newRow("d3 at 0.0001 is fixed") << 0.0001 << 3 << false << false << "0";
        // Above the 0.0001 limit, so fixed: 0.0006 x 1000 = 0.6 rounds to 1 in the last place.
        QTest::newRow("d3 rounds up to one decimal") << 0.0006 << 3 << false << false << "0.001";
        QTest::newRow("d3 below 0.0001") << 0.0000999 << 3 << false << false << "9.990E-05";
        QTest::newRow("d4 at 0.00001 is fixed") << 0.00001 << 4 << false << false << "0";
        QTest::newRow("d4 below 0.00001") << 0.0000099 << 4 << false << false << "9.9000E-06";
        QTest::newRow("d5 below 0.000001") << 0.00000099 << 5 << false << false << "9.90000E-07";
        QTest::newRow("d6 at 0.0000001 is fixed") << 0.0000001 << 6 << false << false << "0";
        QTest::newRow("d6 below 0.0000001") << 0.000000099 << 6 << false << false << "9.900000E-08";
        // With 7 decimals small values no longer switch form: 0.00000008 x 10^7 = 0.8 rounds to 1
        // in the last place, and 1e-12 ends as 0.
        QTest::newRow("d7 always fixed") << 0.00000008 << 7 << false << false << "0.0000001";
        QTest::newRow("d7 tiny is fixed") << 1e-12 << 7 << false << false << "0";

        // The scientific flag gives the exponent form at ordinary sizes too. The decimals count
        // the digits after the point, so 42 with none becomes 4E+01.
        QTest::newRow("forced keeps trailing zeros") << 1.5 << 3 << false << true << "1.500E+00";
        QTest::newRow("forced negative") << -123456.0 << 1 << false << true << "-1.2E+05";
        QTest::newRow("forced signed") << 42.0 << 0 << true << true << "+4E+01";
        QTest::newRow("forced three-digit exponent") << 1.5e200 << 2 << false << true << "1.50E+200";

        // Decimals are counted on the value times 10^d as a 32-bit integer; beyond it none are kept.
        QTest::newRow("32-bit product keeps decimals") << 2000000.5 << 3 << false << false << "2000000.5";
        // 2147483.5 x 1000 = 2147483500 is just under the int maximum of 2147483647. In the next
        // row 2147484.25 x 1000 = 2147484250 is over it, so the decimals go and a whole number is
        // shown.
        QTest::newRow("32-bit just inside") << 2147483.5 << 3 << false << false << "2147483.5";
        QTest::newRow("32-bit just beyond") << 2147484.25 << 3 << false << false << "2147484";
        QTest::newRow("32-bit beyond, negative") << -2200000.25 << 3 << false << false << "-2200000";
        // 1.5 x 10^20 is far outside the int range, so no decimals are kept and 1.5 rounds to 2.
        QTest::newRow("many decimals beyond 32 bits") << 1.5 << 20 << false << false << "2";

        QTest::newRow("negative decimals as 0") << 3.7 << -2 << false << false << "4";
        // The -1 counts as 0 for the choice of form too, so the text equals that of the d0 row.
        QTest::newRow("negative decimals, small value") << 0.0005 << -1 << false << false << "5E-04";
    }

    void double2String()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, sign);
        QFETCH(bool, scientific);
        QFETCH(QString, text);
        QCOMPARE(Double2String(value, decimals, sign, scientific), text);
    }

    void double2StringUsesAFullStopInEveryLocale()
    {
        // A default-constructed QLocale copies the current default, which is put back below.
        const QLocale previous;
        // German writes a decimal comma, so text made with the default locale would fail.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString fixed = Double2String(-1234.5, 2, false, false);
        const QString exponent = Double2String(0.000025, 3, false, false);
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the German default to later tests.
        QLocale::setDefault(previous);
        QCOMPARE(fixed, QStringLiteral("-1234.5"));
        QCOMPARE(exponent, QStringLiteral("2.500E-05"));
    }

    void getMultiplier_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("factor");
        const int prefixes[] = { 0, 1, 2, 3, -1 };
        // The row is the prefix a value has, the column the one it gets, and the entry the factor
        // between them: kilo to micro is 1000 / 0.000001 = 1e9. The last column is target -1,
        // which gives 1 except from code 0, where it gives 0.25.
        const double table[4][5] = {
            { 1, 0.001, 1000, 1000000, 0.25 },
            { 1000, 1, 1000000, 1e9, 1 },
            { 0.001, 0.000001, 1, 1000, 1 },
            { 0.000001, 1e-9, 0.001, 1, 1 },
        };
        for (int from = 0; from < 4; ++from) {
            for (int column = 0; column < 5; ++column) {
                // The last column stands for code -1, so the column number cannot serve as the
                // code.
                const int to = prefixes[column];
                QTest::addRow("%d to %d", from, to) << from << to << table[from][column];
            }
        }
        // Codes without a row or column in the table give 1, which leaves the value as it is.
        QTest::newRow("from 4") << 4 << 0 << 1.0;
        QTest::newRow("from -1") << -1 << 2 << 1.0;
        QTest::newRow("to 4") << 0 << 4 << 1.0;
        QTest::newRow("to -2") << 2 << -2 << 1.0;
    }

    void getMultiplier()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, factor);
        // QCOMPARE allows doubles a small relative difference, so factors such as 1e-9 need not
        // match to the last bit.
        QCOMPARE(GetMultiplier(short(from), short(to)), factor);
    }

    // Direction 0 asks for milliseconds per unit and direction 1 for seconds, with the units 0 ms,
    // 1 s, 2 min and 3 h. An hour is 3600 x 1000 = 3600000 one way and 3600 the other. An unknown
    // unit or direction gives 1, so a product keeps its value.
    void getTimeMultiplier_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("factor");
        QTest::newRow("ms in ms") << 0 << 0 << 1.0;
        QTest::newRow("ms per s") << 1 << 0 << 1000.0;
        QTest::newRow("ms per min") << 2 << 0 << 60000.0;
        QTest::newRow("ms per h") << 3 << 0 << 3600000.0;
        QTest::newRow("ms per unknown unit") << 4 << 0 << 1.0;
        QTest::newRow("s per ms") << 0 << 1 << 0.001;
        QTest::newRow("s per s") << 1 << 1 << 1.0;
        QTest::newRow("s per min") << 2 << 1 << 60.0;
        QTest::newRow("s per h") << 3 << 1 << 3600.0;
        QTest::newRow("s per negative unit") << -1 << 1 << 1.0;
        QTest::newRow("other direction, h") << 3 << 2 << 1.0;
        QTest::newRow("other direction, ms") << 0 << -1 << 1.0;
    }

    void getTimeMultiplier()
    {
        QFETCH(int, unit);
        QFETCH(int, direction);
        QFETCH(double, factor);
        QCOMPARE(GetTimeMultiplier(short(unit), short(direction)), factor);
    }

    void getRoundVal_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("step");
        QTest::addColumn<float>("rounded");
        // The results follow from cutting the ratio to a whole number and going one step further:
        // 0.3 / 0.25 = 1.2, cut to 1, plus 1 is 2, and 2 x 0.25 = 0.5. An exact multiple moves
        // too, 10 by 5 to 15, so rounding a result again moves it again.
        QTest::newRow("up to the next step") << 0.3f << 0.25f << 0.5f;
        QTest::newRow("a multiple moves on") << 0.5f << 0.25f << 0.75f;
        QTest::newRow("7 by 5") << 7.0f << 5.0f << 10.0f;
        QTest::newRow("10 by 5") << 10.0f << 5.0f << 15.0f;
        // -7 / 5 = -1.4 is cut to -1, and the extra step goes down to -2, which gives -10.
        QTest::newRow("negative away from zero") << -7.0f << 5.0f << -10.0f;
        QTest::newRow("zero unchanged") << 0.0f << 5.0f << 0.0f;
        // A step of 0 leaves no ratio to form, so the value comes back as it is.
        QTest::newRow("step 0 unchanged") << 3.5f << 0.0f << 3.5f;
        QTest::newRow("negative, step 0 unchanged") << -3.5f << 0.0f << -3.5f;
        // The ratio of 3e9 does not fit an int, and converting it would be undefined behaviour;
        // the value is expected back unchanged.
        QTest::newRow("ratio beyond an int") << 3e9f << 1.0f << 3e9f;
        QTest::newRow("negative ratio beyond an int") << -1e12f << 0.5f << -1e12f;
    }

    void getRoundVal()
    {
        QFETCH(float, value);
        QFETCH(float, step);
        QFETCH(float, rounded);
        QCOMPARE(GetRoundVal(value, step), rounded);
    }

    // An interval without an entry gives 0. 0.1000001 is close to 0.1 and still gives 0, so a
    // caller cannot count on a near value being matched.
    void timeIntervalToRateCode_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("rateCode");
        QTest::newRow("30 min") << 1800.0 << 2;
        QTest::newRow("10 min") << 600.0 << 3;
        QTest::newRow("1 min") << 60.0 << 4;
        QTest::newRow("1 s") << 1.0 << 6;
        QTest::newRow("0.1 s") << 0.1 << 7;
        QTest::newRow("0.04 s") << 0.04 << 8;
        QTest::newRow("0.02 s") << 0.02 << 9;
        QTest::newRow("0.01 s") << 0.01 << 10;
        QTest::newRow("0.002 s") << 0.002 << 11;
        QTest::newRow("0.001 s") << 0.001 << 12;
        QTest::newRow("0.0001 s") << 0.0001 << 13;
        QTest::newRow("0.00001 s") << 0.00001 << 14;
        QTest::newRow("1 h has no entry") << 3600.0 << 0;
        QTest::newRow("10 s has no entry") << 10.0 << 0;
        QTest::newRow("not exactly 0.1") << 0.1000001 << 0;
        QTest::newRow("zero") << 0.0 << 0;
    }

    void timeIntervalToRateCode()
    {
        QFETCH(double, interval);
        QFETCH(int, rateCode);
        // The leading :: reaches the free function; inside the class the bare name means this test
        // method.
        QCOMPARE(::timeIntervalToRateCode(interval), rateCode);
    }

    void getUnitPrefix_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("translated");
        QTest::newRow("none") << 0 << QString() << QString();
        QTest::newRow("kilo") << 1 << "k"
                              << "kilo!";
        QTest::newRow("milli") << 2 << "m"
                               << "milli!";
        // Only k and m change under the translator, so the other rows expect the same text twice.
        QTest::newRow("micro is never translated") << 3 << kMu << kMu;
        QTest::newRow("none shown") << -1 << QString() << QString();
        QTest::newRow("unknown") << 4 << QString() << QString();
    }

    void getUnitPrefix()
    {
        QFETCH(int, prefix);
        QFETCH(QString, plain);
        QFETCH(QString, translated);
        QCOMPARE(GetUnitPrefix(short(prefix)), plain);
        PrefixTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Taken while the translator is installed and compared after it is gone, so the last check
        // sees untranslated text again.
        const QString result = GetUnitPrefix(short(prefix));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(result, translated);
        QVERIFY(GetUnitPrefix(short(prefix)) != QString(QChar(0x00B5)));
    }

    // The parts always join back into the stored text; the code counts only where it stands.
    void splitUnitPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("splitPrefix");
        QTest::addColumn<QString>("unit");
        QTest::newRow("kilo") << "kPa" << 1 << 1 << "Pa";
        QTest::newRow("derived unit") << "kPa/s" << 1 << 1 << "Pa/s";
        // Only the first m is the prefix; the second is the metre.
        QTest::newRow("milli metres") << "mm" << 2 << 2 << "m";
        QTest::newRow("micro") << kMu + QStringLiteral("A") << 3 << 3 << "A";
        QTest::newRow("no prefix") << "°C" << 0 << 0 << "°C";
        // The code says kilo but the text has no k in front, so the split reports 0 and keeps the
        // text whole.
        QTest::newRow("text without its prefix") << "Pa" << 1 << 0 << "Pa";
        // With nothing behind it the k is itself the unit; taking it off would leave an empty one.
        QTest::newRow("the prefix alone") << "k" << 1 << 0 << "k";
        QTest::newRow("catalogue's none") << "atm" << -1 << 0 << "atm";
        QTest::newRow("empty") << QString() << 2 << 0 << QString();
    }

    void splitUnitPrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, prefix);
        QFETCH(int, splitPrefix);
        QFETCH(QString, unit);
        const UnitParts parts = SplitUnitPrefix(text, short(prefix));
        QCOMPARE(int(parts.prefix), splitPrefix);
        QCOMPARE(parts.unit, unit);
        // Holds for a prefix that was not found as well, because it is reported as 0, whose text
        // is empty.
        QCOMPARE(GetUnitPrefix(parts.prefix) + parts.unit, text);
    }

    // Case does not matter, but the order of the checks does. Two rows hold "usb" next to another
    // name and give 2 and 3; if usb were looked for first, both would come out as 1. A port that
    // matches nothing gives 0, as an empty one does.
    void getConnectionTypeFromPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("type");
        QTest::newRow("zephalon, any case") << "Zephalon-4F2A" << 2;
        QTest::newRow("zephalon before usb") << "ZEPHALON over USB" << 2;
        QTest::newRow("ble") << "bthle#dev_e4a1" << 3;
        QTest::newRow("ble before usb") << "BTHLE usb" << 3;
        QTest::newRow("usb") << "/dev/ttyUSB0" << 1;
        QTest::newRow("acm") << "/dev/ttyACM0" << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void getConnectionTypeFromPort()
    {
        QFETCH(QString, port);
        QFETCH(int, type);
        QCOMPARE(GetConnectionTypeFromPort(port), type);
    }

    void palette_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        // The array is sized by colorTableSize: one row too many does not compile, while a missing
        // row is filled with zeros and expects black.
        const int rgb[colorTableSize][3] = {
            { 0, 158, 152 },
            { 234, 117, 177 },
            { 126, 117, 173 },
            { 2, 158, 161 },
            { 81, 182, 238 },
            { 238, 181, 0 },
            { 144, 64, 214 },
            { 238, 120, 41 },
            { 10, 113, 197 },
            { 216, 54, 174 },
            { 238, 120, 9 },
            { 228, 171, 128 },
            { 96, 185, 179 },
            { 223, 76, 33 },
            { 231, 148, 25 },
            { 0, 161, 222 },
            { 221, 52, 96 },
            { 173, 128, 176 },
            { 163, 117, 8 },
            { 159, 206, 208 },
            { 197, 50, 55 },
            { 1, 110, 54 },
            { 164, 31, 200 },
            { 77, 151, 12 },
            { 134, 47, 0 },
            { 0, 97, 162 },
            { 193, 97, 19 },
            { 8, 159, 48 },
            { 122, 38, 43 },
            { 0, 138, 178 },
            { 95, 103, 51 },
            { 202, 55, 0 },
            { 4, 161, 121 },
            { 47, 89, 190 },
            { 172, 98, 97 },
        };
        for (int i = 0; i < colorTableSize; ++i)
            QTest::addRow("%d", i) << i << QColor(rgb[i][0], rgb[i][1], rgb[i][2], 255);
    }

    // Every entry, and the same entry a whole turn up or down (a negative index wraps too).
    void palette()
    {
        QFETCH(int, index);
        QFETCH(QColor, color);
        // A literal, because the rows are sized by colorTableSize and would not notice a change of
        // it by themselves.
        QCOMPARE(colorTableSize, 35);
        QCOMPARE(colorsTable[index], color);
        QCOMPARE(GetColorAtIndex(index), color);
        QCOMPARE(GetColorAtIndex(index + colorTableSize), color);
        QCOMPARE(GetColorAtIndex(index - colorTableSize), color);
        // In C++ the remainder keeps the sign: index 34 becomes 34 - 3500 = -3466, and -3466 % 35
        // is -1, which has to be raised by 35 to reach 34 again.
        QCOMPARE(GetColorAtIndex(index - 100 * colorTableSize), color);
    }

    void colourCycle()
    {
        resetColorIndex();
        // Addresses are compared, not colours, so a reference to an equal colour outside the table
        // would fail.
        QCOMPARE(&GetCurrentGlobalColor(), &colorsTable[0]);
        QCOMPARE(&GetCurrentGlobalColor(), &colorsTable[0]); // looking changes nothing
        for (int i = 0; i < colorTableSize; ++i) {
            QCOMPARE(&GetCurrentGlobalColor(), &colorsTable[i]);
            // Returns the current entry and then steps on, so both calls in one turn give entry i.
            QCOMPARE(&GetNextGlobalColor(), &colorsTable[i]);
        }
        QCOMPARE(&GetNextGlobalColor(), &colorsTable[0]); // the 36th
        QCOMPARE(&GetCurrentGlobalColor(), &colorsTable[1]);
        // The counter itself is not wrapped at 35, only the lookup: 35 turns of the loop and one
        // more call make 36.
        QCOMPARE(globalColorIndex.load(), 36);
        resetColorIndex();
        QCOMPARE(&GetNextGlobalColor(), &colorsTable[0]);

        // A counter that runs past the int range still picks a palette entry.
        globalColorIndex = INT_MAX;
        for (int i = 0; i < 3; ++i) {
            const QColor *entry = &GetNextGlobalColor();
            // A negative remainder after the overflow would point in front of the table.
            QVERIFY(entry >= colorsTable && entry < colorsTable + colorTableSize);
        }
        // The counter is global, so its value near the overflow would otherwise stay for whatever
        // picks a colour next.
        resetColorIndex();
    }

    void stringWidth()
    {
        // An image gives the painter a device with font metrics, without any window.
        QImage image(200, 50, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Sans"), 10));
        const int one = StringWidth(&painter, QStringLiteral("W"));
        QVERIFY(one > 0);
        // Widths are compared with each other and not with fixed numbers, because fonts differ
        // between machines.
        QVERIFY(StringWidth(&painter, QStringLiteral("WWW")) > one);
        QCOMPARE(StringWidth(&painter, QString()), 0);
        painter.setFont(QFont(QStringLiteral("Sans"), 30));
        QVERIFY(StringWidth(&painter, QStringLiteral("W")) > one);
        // Without a painter there is no font to measure with, and the answer is 0.
        QCOMPARE(StringWidth(nullptr, QStringLiteral("W")), 0);
    }

    void getSensorIcon_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("image");
        const QString function = QStringLiteral(":/images/History/Function_normal.png");
        // In the rows from 20480 on, the index picks the image and the id has no say, whether it
        // is -1 or 200. Three of these indexes share the function image.
        QTest::newRow("20480") << 20480 << -1 << function;
        QTest::newRow("20481 with an id") << 20481 << 5 << function;
        QTest::newRow("20486 with an id") << 20486 << 200 << function;
        QTest::newRow("20482") << 20482 << -1 << ":/images/Video/VideoTrack_Normal.png";
        QTest::newRow("20483 whatever the id") << 20483 << 7 << ":/images/Setup/watch-Icon.png";
        QTest::newRow("20484") << 20484 << 12 << ":/images/Sensors/general_icon.png";
        QTest::newRow("no sensor") << -1 << -1 << "://images/Sensors/Sensor-Icon.png";
    }

    void getSensorIcon()
    {
        QFETCH(int, index);
        QFETCH(int, id);
        QFETCH(QString, image);
        const QImage expected(image);
        // Two null images compare equal, so a missing resource could otherwise pass unnoticed.
        QVERIFY(!expected.isNull());
        QCOMPARE(GetSensorIcon(index, id).toImage().convertToFormat(expected.format()), expected);
    }

    void namedImagesExistAndDiffer()
    {
        const QStringList paths = {
            QStringLiteral(":/images/History/Function_normal.png"),
            QStringLiteral(":/images/Video/VideoTrack_Normal.png"),
            QStringLiteral(":/images/Setup/watch-Icon.png"),
            QStringLiteral(":/images/Sensors/general_icon.png"),
            QStringLiteral("://images/Sensors/Sensor-Icon.png"),
        };
        QSet<QByteArray> pictures;
        for (const QString &path : paths) {
            // One common format, so that equal pictures give equal bytes whatever format their
            // files use.
            const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // This constructor copies the bytes, so the entry outlives the image of this turn.
            // Equal pictures fall together into one entry, and the set ends up smaller than the
            // list of paths.
            pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes())));
        }
        QCOMPARE(pictures.size(), paths.size()); // so the icon tests tell the images apart
    }

    void msecsElapsedSince_data()
    {
        QTest::addColumn<QTime>("since");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("elapsed");
        QTest::newRow("same day") << QTime(10, 0, 0) << QTime(10, 0, 5) << 5000;
        QTest::newRow("same moment") << QTime(8, 30) << QTime(8, 30) << 0;
        // QTime has no date, so a smaller clock time counts as the next day: the plain difference
        // is -86390000 ms, and a day of 86400000 added gives 10000. A gap of exactly one day looks
        // like the same moment and reads as 0.
        QTest::newRow("across midnight") << QTime(23, 59, 55) << QTime(0, 0, 5) << 10000;
        // addMSecs wraps at midnight: 00:00:03 less 10 s is 23:59:53, a start that lies on the day
        // before.
        QTest::newRow("start-up just after midnight")
            << QTime(0, 0, 3).addMSecs(-10000) << QTime(0, 0, 3) << 10000;
        // The clock runs forward here, so no day is added, however long the gap.
        QTest::newRow("almost a day") << QTime(0, 0, 5) << QTime(23, 59, 55) << 86390000;
    }

    void msecsElapsedSince()
    {
        QFETCH(QTime, since);
        QFETCH(QTime, now);
        QFETCH(int, elapsed);
        QCOMPARE(::msecsElapsedSince(since, now), elapsed);
    }
};

QUVARIN_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
