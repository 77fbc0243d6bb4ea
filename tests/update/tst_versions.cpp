/*
 * Checks the comparison, text and numbers of versions against the program's own version 4.24.7, so
 * the expected values here must follow whenever that version moves.
 */
#include "update/versions.h"

#include "testmain.h"

class TestVersions : public QObject
{
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("expected");
        // Expected 0 means the given parts weigh the same as 4.24.7, 1 that they weigh more and 2
        // less.
        QTest::newRow("same") << 4 << 24 << 7 << 0;
        QTest::newRow("next build") << 4 << 24 << 8 << 1;
        QTest::newRow("next major") << 5 << 0 << 0 << 1;
        QTest::newRow("older minor, large build") << 4 << 23 << 99 << 2;
        // Weighs 400000 + 9000 + 999 = 409999, still under 424007.
        QTest::newRow("older, large parts") << 4 << 9 << 999 << 2;
        // The weights do not bound the parts: 424500 is past 424007.
        QTest::newRow("build overflows into minor") << 4 << 23 << 1500 << 1;
        QTest::newRow("empty middle part reads 0") << 4 << 0 << 7 << 2;
        QTest::newRow("zero") << 0 << 0 << 0 << 2;
    }

    void compare()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, expected);
        QCOMPARE(CVersions().compareQuvarVersions(a, b, c), expected);
    }

    void texts()
    {
        QCOMPARE(CVersions().GetQuvarVersionString(), QStringLiteral("4.24.7 "));
        QCOMPARE(CVersions::versionNumber(4, 24, 7), qint64(424007));
        // The second part counts hundredths: 5 adds 0.05, and 10 adds 0.10, giving 2.1.
        QCOMPARE(CVersions::getFWVersionNumber(3, 5), 3.05);
        QCOMPARE(CVersions::getFWVersionNumber(2, 10), 2.1);
    }
};

QUVARIN_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
