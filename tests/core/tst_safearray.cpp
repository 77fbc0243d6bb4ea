/*
 * Checks CSafeArray through its public calls. A table of operations runs each one on freshly
 * filled arrays and compares the whole contents, and two further tests cover single reads outside
 * the bounds and copies of a range. The rows show that a removal or write with a bad index leaves
 * the array as it was, while a range copy is clipped instead.
 */
#include "testmain.h"

#include "core/safearray.h"

namespace {

QList<double> tenValues()
{
    QList<double> values;
    for (int i = 0; i < 10; ++i)
        values.append(double(i));
    return values;
}

void fill(CSafeArray<double> &array, const QList<double> &values)
{
    for (double v : values)
        array.Add(v);
}

QList<double> contents(const CSafeArray<double> &array)
{
    QList<double> out;
    for (int i = 0; i < array.GetSize(); ++i)
        out.append(array.GetAt(i));
    return out;
}

// Selects the call a table row makes. RemoveRange takes a and b as first and last index, RemoveOne
// takes a alone, and SetValue writes b at index a; the other three ignore both.
enum Op { RemoveRange, RemoveOne, SetValue, ClearAll, CopySelf, CopyOther };

} // namespace

// The type needs this declaration to serve as a QTest column, and the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Op)

class TestSafeArray : public QObject
{
    Q_OBJECT
private slots:
    // Bounds, removal, copying and clearing, each from the given starting contents.
    void operations_data()
    {
        QTest::addColumn<QList<double>>("initial");
        QTest::addColumn<Op>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QList<double>>("expected");

        const QList<double> ten = tenValues();
        // Both ends are included: 2..4 drops three of the ten values and leaves seven.
        QTest::newRow("remove 2..4") << ten << RemoveRange << 2 << 4 << QList<double>{0, 1, 5, 6, 7, 8, 9};
        QTest::newRow("remove -1..3") << ten << RemoveRange << -1 << 3 << ten;
        QTest::newRow("remove 4..2") << ten << RemoveRange << 4 << 2 << ten;
        // The last valid index is 9, so an end of 10 refuses the whole removal; nothing from 3 to
        // 9 goes.
        QTest::newRow("remove 3..size") << ten << RemoveRange << 3 << 10 << ten;
        QTest::newRow("remove size..size") << ten << RemoveRange << 10 << 10 << ten;
        QTest::newRow("remove last only") << ten << RemoveRange << 9 << 9 << ten.mid(0, 9);
        QTest::newRow("remove all by range") << ten << RemoveRange << 0 << 9 << QList<double>{};
        QTest::newRow("remove range on empty") << QList<double>{} << RemoveRange << 0 << 0 << QList<double>{};
        QTest::newRow("remove at 0") << ten << RemoveOne << 0 << 0 << ten.mid(1);
        QTest::newRow("remove at size") << ten << RemoveOne << 10 << 0 << ten;
        QTest::newRow("remove at -1") << ten << RemoveOne << -1 << 0 << ten;
        QTest::newRow("set at 3") << ten << SetValue << 3 << 42
                                  << QList<double>{0, 1, 2, 42, 4, 5, 6, 7, 8, 9};
        QTest::newRow("set at size") << ten << SetValue << 10 << 42 << ten;
        QTest::newRow("set at -1") << ten << SetValue << -1 << 42 << ten;
        QTest::newRow("remove all") << ten << ClearAll << 0 << 0 << QList<double>{};
        QTest::newRow("remove all on empty") << QList<double>{} << ClearAll << 0 << 0 << QList<double>{};
        QTest::newRow("copy onto itself") << ten << CopySelf << 0 << 0 << ten;
        QTest::newRow("copy replaces") << ten << CopyOther << 0 << 0 << QList<double>{7, 8};
    }
    void operations()
    {
        QFETCH(QList<double>, initial);
        QFETCH(Op, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QList<double>, expected);

        CSafeArray<double> array;
        fill(array, initial);
        CSafeArray<double> other;
        fill(other, {7, 8});
        switch (op) {
        case RemoveRange: array.RemoveAt(a, b); break;
        case RemoveOne: array.RemoveAt(a); break;
        case SetValue: array.SetAt(a, b); break;
        case ClearAll: array.RemoveAll(); break;
        // Source and target are the same object here, so the copy must not empty the target before
        // reading the source.
        case CopySelf: array.Copy(array); break;
        case CopyOther: array.Copy(other); break;
        }
        QCOMPARE(contents(array), expected);
        QCOMPARE(array.GetSize(), expected.size());
        // The copy is its own: changing the source afterwards leaves it alone.
        other.SetAt(0, 99);
        QCOMPARE(contents(array), expected);
    }

    // Reads outside the array give the neutral 0 for both element types; Add always succeeds.
    void readsOutsideGiveZero()
    {
        CSafeArray<int> keys;
        QCOMPARE(keys.GetAt(0), 0);
        QCOMPARE(keys[-1], 0);
        QVERIFY(keys.Add(5));
        QCOMPARE(keys[0], 5);
        QCOMPARE(keys[1], 0);
        CSafeArray<double> values;
        QCOMPARE(values.GetAt(-3), 0.0);
        QVERIFY(values.Add(2.5));
        QCOMPARE(values.GetAt(1), 0.0);
        QCOMPARE(values[0], 2.5);
    }

    // The locked range copy clips to the array and replaces what the caller passed in.
    void rangeCopy_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("middle") << 2 << 3 << QVector<double>{2, 3, 4};
        QTest::newRow("past the end") << 8 << 5 << QVector<double>{8, 9};
        // The start moves up to 0 and the count stays 2, giving 0 and 1. Clipping the window
        // -2..-1 would have given nothing.
        QTest::newRow("negative start") << -2 << 2 << QVector<double>{0, 1};
        QTest::newRow("start at size") << 10 << 1 << QVector<double>{};
        QTest::newRow("zero count") << 0 << 0 << QVector<double>{};
    }
    void rangeCopy()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QVector<double>, expected);
        CSafeArray<double> array;
        fill(array, tenValues());
        // Seven markers, more than the longest expected result of three, so that leftovers would
        // show up in the comparison.
        QVector<double> out{-1, -1, -1, -1, -1, -1, -1};
        // The return value is the number copied, for example 2 for a start of 8 and a count of 5.
        QCOMPARE(array.CopyRange(first, count, &out), expected.size());
        QCOMPARE(out, expected);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in this source file,
// so its meta-object code has to be compiled with it.
QUVARIN_TEST_MAIN(TestSafeArray)
#include "tst_safearray.moc"
