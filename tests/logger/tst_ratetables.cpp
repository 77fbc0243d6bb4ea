/*
 * Pins the lookup tables that turn rate codes and sample counts into logger codes, intervals and
 * display units. The global table is checked first, then the Dravion and adapter tables, whose
 * interval lookups fall back on global rows for codes they don't handle themselves. Interval tests
 * share one path: a data function fills five columns, checkInterval fetches the row and calls the
 * table, and compareInterval judges the result. The tables are plain lookups except for the
 * adapter's rate rows, which must be initialised first and which remember a current row, so the
 * order of calls in those tests matters.
 */
#include "testmain.h"

#include "logger/dravionprotocoltables.h"
#include "logger/rivivirprotocoltables.h"

namespace {

// These flags are or-ed with a count to form slow Dravion rates. UI code 3, for example, has an
// interval of 600 seconds, which is six samples an hour, so its logger code is H | 6.
constexpr int H = CDravionProtocolTables::PerHour;
constexpr int M = CDravionProtocolTables::PerMinute;

// An expected zero gets its own branch because qFuzzyCompare uses a relative tolerance, which
// shrinks to nothing when one side is zero. A failed check returns from this helper only, but the
// test is still marked as failed.
void compareInterval(const ExperimentInterval &got, double interval, double display, int unit)
{
    QCOMPARE(got.displayUnit, short(unit));
    if (interval == 0.0)
        QCOMPARE(got.interval, 0.0);
    else
        QVERIFY2(qFuzzyCompare(got.interval, interval),
                 qPrintable(QString::asprintf("interval %.17g, expected %.17g", got.interval, interval)));
    if (display == 0.0)
        QCOMPARE(got.displayValue, 0.0);
    else
        QVERIFY2(qFuzzyCompare(got.displayValue, display),
                 qPrintable(QString::asprintf("display %.17g, expected %.17g", got.displayValue, display)));
}

void addIntervalColumns()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("display");
    QTest::addColumn<int>("unit");
}

// Checks the current row of an interval table against `table(code, n)`.
template<typename Table>
void checkInterval(Table table)
{
    QFETCH(int, code);
    QFETCH(int, n);
    QFETCH(double, interval);
    QFETCH(double, display);
    QFETCH(int, unit);
    // Both arguments are narrowed to short, as the tables take them. Codes and counts in the rows
    // must therefore stay within 32767, which 10000 and 5720 do.
    compareInterval(table(short(code), short(n)), interval, display, unit);
}

} // namespace

class TestRateTables : public QObject
{
    Q_OBJECT
private slots:
    void sampleCounts()
    {
        // The index is the sample-count code, so the order of this array is the thing under test.
        // It holds 17 entries to match the loop from 0 to 16, and code 16 stands out with a count
        // of 89.
        const int counts[] = {10,    20,    50,    100,   200,   500,   1000,   2000, 5000,
                              10000, 15000, 20000, 32000, 40000, 50000, 100000, 89};
        CGlobalTable table;
        for (int code = 0; code <= 16; ++code) {
            QCOMPARE(table.GetNumberOfSamples(uchar(code)), counts[code]);
            QCOMPARE(table.GetNumberOfSamplesCode(counts[code]), code);
        }
        QCOMPARE(table.GetNumberOfSamples(17), 0);
        QCOMPARE(table.GetNumberOfSamples(255), 0);
        // A count that isn't in the table gets code 3, the same code as a count of 100. A caller
        // can't tell an unknown count from 100 by the result.
        for (long other : {0L, 99L, 101L, 12345L, -10L, 100001L})
            QCOMPARE(table.GetNumberOfSamplesCode(other), 3);
    }

    void globalInterval_data()
    {
        addIntervalColumns();
        // The rows show how display follows from unit: 0 gives milliseconds, 1 seconds, 2 minutes
        // and 3 hours, so 1800 seconds appear as 30 in unit 2. Interval and display are kept apart
        // because some intervals are rounded. Code 76 has 0.033333 seconds but displays 100/3, and
        // 33.333 would fail the fuzzy comparison.
        struct Row
        {
            int code;
            double interval, display;
            int unit;
        };
        const Row rows[] = {
            {1, 3600, 1, 3},
            {2, 1800, 30, 2},
            {3, 600, 10, 2},
            {4, 60, 1, 2},
            {5, 10, 10, 1},
            {6, 1, 1, 1},
            {7, 0.1, 0.1, 1},
            {8, 0.04, 40, 0},
            {9, 0.02, 20, 0},
            {10, 0.01, 10, 0},
            {11, 0.002, 2, 0},
            {12, 0.001, 1, 0},
            {13, 0.0001, 0.1, 0},
            {14, 0.00001, 0.01, 0},
            {66, 4.807692307692308e-05, 4.807692307692308e-02, 0},
            {68, 1200, 20, 2},
            {69, 900, 15, 2},
            {70, 300, 5, 2},
            {71, 30, 30, 1},
            {72, 20, 20, 1},
            {73, 15, 15, 1},
            {74, 5, 5, 1},
            {75, 0.05, 50, 0},
            {76, 0.033333, 100.0 / 3, 0},
            {77, 0.025, 25, 0},
            {78, 0.016667, 50.0 / 3, 0},
            {79, 0.014286, 100.0 / 7, 0},
            {80, 0.0125, 12.5, 0},
            {81, 0.011111, 100.0 / 9, 0},
            {82, 0.008, 8, 0},
            {83, 0.006667, 20.0 / 3, 0},
            {84, 0.005, 5, 0},
            {85, 0.0025, 2.5, 0},
            {86, 0.0016666666666666668, 0.0016666666666666668, 1},
        };
        for (const Row &r : rows)
            QTest::addRow("code %d", r.code) << r.code << 1 << r.interval << r.display << r.unit;
        // Rows that read n.
        QTest::newRow("15 at 250 us") << 15 << 250 << 0.00025 << 0.25 << 0;
        // Code 15 reads n as microseconds, so 250 gives 0.00025 seconds and zero gives a zero
        // interval instead of a fallback.
        QTest::newRow("15 at 0 us") << 15 << 0 << 0.0 << 0.0 << 0;
        // Code 16 divides n by 5720: a count of 5720 is one second, and a count of 1 is 1/5720 of
        // a second, about 0.175 ms.
        QTest::newRow("16 at 5720") << 16 << 5720 << 1.0 << 1000.0 << 0;
        QTest::newRow("16 at 1") << 16 << 1 << 0.00017482517482517483 << 0.17482517482517482 << 0;
        // Codes without a row.
        for (int code : {0, 17, 40, 65, 67, 87, 1000, -3})
            QTest::addRow("default %d", code) << code << 1 << 1.0 << 1.0 << 6;
    }
    void globalInterval()
    {
        checkInterval([](short code, short n) { return CGlobalTable().GlobalExperimentInterval(code, n); });
    }

    // Every row of the Dravion table, in both directions.
    void dravionRateCodes_data()
    {
        QTest::addColumn<int>("ui");
        QTest::addColumn<int>("logger");
        // Each pair must map one to one, since the test looks it up both ways. Codes 14 and 15 are
        // left out because a whole range of logger codes leads back to 15.
        const std::pair<int, int> rows[] = {
            {1, H | 1},  {2, H | 2},  {3, H | 6},  {4, M | 1},  {5, M | 6},   {6, 1},     {7, 10},
            {8, 25},     {9, 50},     {10, 100},   {11, 500},   {12, 1000},   {13, 10000}, {67, 5000},
            {68, H | 3}, {69, H | 4}, {70, H | 12}, {71, M | 2}, {72, M | 3}, {73, M | 4}, {74, M | 12},
            {75, 20},    {76, 30},    {77, 40},    {78, 60},    {79, 70},     {80, 80},   {81, 90},
            {82, 125},   {83, 150},   {84, 200},   {85, 400},   {86, 600},
        };
        for (const auto &r : rows)
            QTest::addRow("ui %d", r.first) << r.first << r.second;
    }
    void dravionRateCodes()
    {
        QFETCH(int, ui);
        QFETCH(int, logger);
        CDravionProtocolTables t;
        QCOMPARE(t.GetLoggerRateCode(ui, 1), logger);
        QCOMPARE(t.GetUiRateCode(logger), ui);
    }

    void dravionFastAndMissingCodes()
    {
        CDravionProtocolTables t;
        QCOMPARE(t.GetLoggerRateCode(14, 1), 100000);
        // Code 14 shares 100000 samples per second among the channels with integer division, so
        // three channels get 33333.
        QCOMPARE(t.GetLoggerRateCode(14, 3), 33333);
        QCOMPARE(t.GetLoggerRateCode(15, 10), 10000);
        // Counts of 0 and 11 both give 10000. For 11 this is a fixed fallback, as the division
        // would have given 9090.
        QCOMPARE(t.GetLoggerRateCode(15, 0), 10000);
        QCOMPARE(t.GetLoggerRateCode(14, 11), 10000);
        QCOMPARE(t.GetUiRateCode(100000), 14);
        QCOMPARE(t.GetUiRateCode(33333), 15);
        QCOMPARE(t.GetUiRateCode(10000), 13);
        // Going back, every rate tested between 10000 and 100000 is code 15, while the two ends
        // belong to 13 and 14. Code 15 with ten channels therefore comes back as 13.
        QCOMPARE(t.GetUiRateCode(10001), 15);
        QCOMPARE(t.GetUiRateCode(99999), 15);
        // Code 68 is reached from two logger codes, the bare 15 and H | 3, but the forward lookup
        // returns only H | 3.
        QCOMPARE(t.GetUiRateCode(15), 68);
        QCOMPARE(t.GetUiRateCode(H | 3), 68);
        QCOMPARE(t.GetUiRateCode(100001), 0);
        QCOMPARE(t.GetUiRateCode(0), 0);
        QCOMPARE(t.GetUiRateCode(7), 0);
        for (int code : {0, 16, 40, 66, 87, -1})
            QCOMPARE(t.GetLoggerRateCode(code, 1), 0);
    }

    void dravionMaxRate()
    {
        CDravionProtocolTables t;
        QCOMPARE(t.MaxRate(1), 100000);
        QCOMPARE(t.MaxRate(3), 33333);
        // A count of zero or less is treated like one channel, which also keeps the division
        // defined.
        QCOMPARE(t.MaxRate(0), 100000);
        QCOMPARE(t.MaxRate(-4), 100000);
    }

    void dravionInterval_data()
    {
        addIntervalColumns();
        QTest::newRow("12") << 12 << 4 << 0.001 << 1.0 << 0;
        QTest::newRow("13") << 13 << 4 << 0.0001 << 0.1 << 0;
        // Each channel adds 10 microseconds for codes 14 and 15, so four channels need 0.00004
        // seconds. Code 12 above ignores the count.
        QTest::newRow("14 with 4") << 14 << 4 << 0.00004 << 0.04 << 0;
        QTest::newRow("15 with 1") << 15 << 1 << 0.00001 << 0.01 << 0;
        QTest::newRow("15 with 0") << 15 << 0 << 0.0 << 0.0 << 0;
        QTest::newRow("logger code 10000") << 10000 << 2 << 0.00002 << 0.02 << 0;
        QTest::newRow("falls to table 7") << 7 << 4 << 0.1 << 0.1 << 1;
        // Code 67 has a Dravion logger code but no global interval row, so the lookup ends at the
        // default of 1, 1 and unit 6.
        QTest::newRow("falls to table 67") << 67 << 4 << 1.0 << 1.0 << 6;
    }
    void dravionInterval()
    {
        checkInterval(
            [](short code, short n) { return CDravionProtocolTables().GetLoggertExperimentInterval(code, n); });
    }

    // Every UI code of the adapter table, in both directions.
    void adapterRateCodes_data()
    {
        QTest::addColumn<int>("ui");
        QTest::addColumn<int>("adapter");
        QTest::addColumn<int>("back");
        const int adapter[] = {1, 11, 12, 2, 3, 4, 5, 6, 13, 7, 8, 9, 10, 0, 10};
        for (int ui = 1; ui <= 15; ++ui) {
            // UI codes 13 and 15 share adapter code 10, which maps back to 15, and UI code 14 has
            // adapter code 0, which maps back to 0. Only these two fail to return to themselves.
            const int back = ui == 13 ? 15 : ui == 14 ? 0 : ui;
            QTest::addRow("ui %d", ui) << ui << adapter[ui - 1] << back;
        }
    }
    void adapterRateCodes()
    {
        QFETCH(int, ui);
        QFETCH(int, adapter);
        QFETCH(int, back);
        CRivIvirProtocolTables t;
        // The count of 99 lies outside the eight channels and still gives the right code, so the
        // count plays no part here.
        QCOMPARE(t.GetLoggerRateCode(ui, 99), adapter);
        QCOMPARE(t.GetUiRateCode(adapter), back);
    }

    void adapterDefaults()
    {
        CRivIvirProtocolTables t;
        for (int code : {0, 16, -1, 66})
            QCOMPARE(t.GetLoggerRateCode(code, 1), 0);
        for (int code : {0, 14, -1, 100})
            QCOMPARE(t.GetUiRateCode(code), 0);
        // These are 10000 divided by the channel count and truncated, for instance 1428 for seven.
        // Counts outside 1 to 8 give 1, so a caller can still divide by the result.
        const int rates[] = {10000, 5000, 3333, 2500, 2000, 1666, 1428, 1250};
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(t.MaxRate(n), rates[n - 1]);
        QCOMPARE(t.MaxRate(0), 1);
        QCOMPARE(t.MaxRate(9), 1);
    }

    void adapterRateInfoRows()
    {
        CRivIvirProtocolTables t;
        QCOMPARE(t.currentRateInfo(), RateInfo());
        t.InitializeRateInfoArray();
        // Each non-fastest row is found from its adapter code and becomes current.
        for (int row = 8; row < CRivIvirProtocolTables::RateInfoCount; ++row) {
            const RateInfo expected = t.rateInfo(row);
            // Rows 0 to 7 are skipped because they all share adapter code 10 and need the channel
            // count to be told apart.
            const int adapter = t.GetLoggerRateCode(expected.UiRateCode, 0);
            QCOMPARE(t.GetRateInfo(uchar(adapter), 1), expected);
            QCOMPARE(t.currentRateInfo(), expected);
        }
        // The fastest rows: one per channel count.
        const uchar reloads[] = {0x0B, 0x17, 0x24, 0x31, 0x3D, 0x4A, 0x56, 0x63};
        const uchar sets[] = {13, 7, 3, 2, 1, 1, 1, 1};
        for (int n = 1; n <= 8; ++n) {
            const RateInfo got = t.GetRateInfo(10, uchar(n));
            QCOMPARE(got.TimerPrescale, uchar(1));
            QCOMPARE(got.TimerReload, reloads[n - 1]);
            QCOMPARE(got.TickCount, short(1));
            QCOMPARE(got.PacketSampleSets, sets[n - 1]);
            QCOMPARE(got.UiRateCode, uchar(15));
            QCOMPARE(t.currentRateInfo(), got);
        }
        // Four ticks make one second in these rows. Row 14 has UI code 6, one second, with 4
        // ticks, and row 19 has UI code 1, one hour, with 14400.
        const int ticks[] = {4, 40, 240, 2400, 7200, 14400};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(t.rateInfo(14 + i).TimerPrescale, uchar(0xFF));
            QCOMPARE(t.rateInfo(14 + i).TimerReload, uchar(0xF5));
            QCOMPARE(t.rateInfo(14 + i).TickCount, short(ticks[i]));
            QCOMPARE(t.rateInfo(14 + i).UiRateCode, uchar(6 - i));
        }
        const uchar prescales[] = {0x01, 0x01, 0x09, 0x13, 0x27, 0x63};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(t.rateInfo(8 + i).TimerPrescale, prescales[i]);
            QCOMPARE(t.rateInfo(8 + i).TimerReload, uchar(i == 0 ? 0x7C : 0xF9));
            QCOMPARE(t.rateInfo(8 + i).UiRateCode, uchar(12 - i));
        }
    }

    void adapterRateInfoCurrentRow()
    {
        CRivIvirProtocolTables t;
        t.InitializeRateInfoArray();
        const RateInfo row2 = t.GetRateInfo(10, 3);
        QCOMPARE(row2, t.rateInfo(2));
        QCOMPARE(row2.PacketSampleSets, uchar(3));
        // No match: the one-second row, current row left alone.
        QCOMPARE(t.GetRateInfo(10, 9), t.rateInfo(14));
        QCOMPARE(t.GetRateInfo(10, 0), t.rateInfo(14));
        QCOMPARE(t.GetRateInfo(14, 1), t.rateInfo(14));
        QCOMPARE(t.currentRateInfo(), row2);
        // The count matters only for adapter code 10, so 200 channels still find row 19 for code
        // 1.
        QCOMPARE(t.GetRateInfo(1, 200), t.rateInfo(19));
        QCOMPARE(t.currentRateInfo(), t.rateInfo(19));

        t.UpdateRateInfo(0xFF, 0xF5, 240);
        QCOMPARE(t.currentRateInfo(), t.rateInfo(16));
        // All three values must match a row. A tick count of 241 matches none, so row 16 stays
        // current.
        t.UpdateRateInfo(0xFF, 0xF5, 241);
        QCOMPARE(t.currentRateInfo(), t.rateInfo(16));
        t.UpdateRateInfo(0x01, 0x24, 1);
        QCOMPARE(t.currentRateInfo(), t.rateInfo(2));
    }

    void adapterInterval_data()
    {
        addIntervalColumns();
        QTest::newRow("12") << 12 << 3 << 0.001 << 1.0 << 0;
        QTest::newRow("15 with 4") << 15 << 4 << 0.0004 << 0.4 << 0;
        // Code 15 inverts the truncated maximum rate, so three channels give 1/3333 and not
        // 0.0003. With 0 or 9 channels the rate is 1, which makes the interval a full second.
        QTest::newRow("15 with 3") << 15 << 3 << 1.0 / 3333 << 1000.0 / 3333 << 0;
        QTest::newRow("15 with 0") << 15 << 0 << 1.0 << 1000.0 << 0;
        QTest::newRow("15 with 9") << 15 << 9 << 1.0 << 1000.0 << 0;
        QTest::newRow("falls to table 1") << 1 << 2 << 3600.0 << 1.0 << 3;
        QTest::newRow("falls to table 16") << 16 << 5720 << 1.0 << 1000.0 << 0;
        QTest::newRow("falls to default") << 40 << 2 << 1.0 << 1.0 << 6;
    }
    void adapterInterval()
    {
        checkInterval(
            [](short code, short n) { return CRivIvirProtocolTables().GetLoggertExperimentInterval(code, n); });
    }
};

QUVARIN_TEST_MAIN(TestRateTables)
#include "tst_ratetables.moc"
