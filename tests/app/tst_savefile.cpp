// The save file that puts a new file in place of the old one only when every byte reached it,
// on a disk that fills at different points of the write.
#include "testmain.h"

#include "filesizelimit.h"

#include "app/savefile.h"

#include <QDir>
#include <QTemporaryDir>

using namespace quvarin::test;

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QList<int>>("writes");
        // Bytes the disk takes, counted back from the whole new file.
        QTest::addColumn<int>("missing");
        // Another call fails between the cut write and the commit, leaving its own errno.
        QTest::addColumn<bool>("laterFailure");
        // Qt writes the last block only as it commits: a file smaller than a block always ends so.
        QTest::newRow("smaller than a block, last byte") << QList<int> { 100, 200 } << 1 << false;
        QTest::newRow("larger than a block, last byte") << QList<int> { 10000, 10000, 10000 } << 1 << false;
        QTest::newRow("one write larger than a block") << QList<int> { 40000 } << 1 << false;
        QTest::newRow("cut in an earlier block, another call fails after")
            << QList<int> { 10000, 10000, 10000 } << 15000 << true;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QList<int>, writes);
        QFETCH(int, missing);
        QFETCH(bool, laterFailure);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.swk"));
        const QByteArray old("the lesson saved before\n");
        QVERIFY(writeAll(path, old));
        int total = 0;
        for (int size : writes)
            total += size;

        CSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            FileSizeLimit disk(rlim_t(total - missing));
            QVERIFY(disk.isActive());
            for (int size : writes)
                file.write(QByteArray(size, 'x'));
            if (laterFailure)
                QVERIFY(!QFile(dir.filePath(QStringLiteral("missing/file"))).open(QIODevice::ReadOnly));
            QVERIFY(!file.commit());
        }
        QCOMPARE(file.failureText(), QStringLiteral("File too large"));
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("lesson.swk") });
    }

    void roomForEveryByteReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.swk"));
        QVERIFY(writeAll(path, "old"));
        const QByteArray bytes = QByteArray(30000, 'a') + QByteArray(100, 'b');
        CSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            FileSizeLimit disk(rlim_t(bytes.size()));
            QVERIFY(disk.isActive());
            QCOMPARE(file.write(bytes.left(30000)), qint64(30000));
            QCOMPARE(file.write(bytes.mid(30000)), qint64(100));
            QVERIFY(file.commit());
        }
        QVERIFY(file.failureText().isEmpty());
        QCOMPARE(readAll(path), bytes);
    }
};

QUVARIN_TEST_MAIN(TestSaveFile)
#include "tst_savefile.moc"
