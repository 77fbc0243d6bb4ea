// The save file that puts a new file in place of the old one only when every byte reached it,
// on a disk that fills at different points of the write.
#include "testmain.h"

#include "failingsync.h"
#include "filesizelimit.h"

#include "app/savefile.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

using namespace quvarin::test;

// The tests write through a disk fault or size limit that lives in an inner scope and read the
// files back once that scope has ended, so the fault cannot disturb the checks themselves.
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
        // The three writes make 30000 bytes, so the limit becomes 29999 and just the last byte
        // finds no room.
        QTest::newRow("larger than a block, last byte") << QList<int> { 10000, 10000, 10000 } << 1 << false;
        QTest::newRow("one write larger than a block") << QList<int> { 40000 } << 1 << false;
        // The limit is 30000 - 15000 = 15000, which falls inside the second write's bytes; the
        // failed open afterwards leaves another errno that must not replace the first reason.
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

        // The file is opened before the limit starts, so what fails is the writing and not the
        // opening.
        CSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            // In the first row this is 100 + 200 - 1 = 299 bytes. A write past the limit fails
            // with EFBIG, whose text is the reason expected below.
            FileSizeLimit disk(rlim_t(total - missing));
            QVERIFY(disk.isActive());
            // The results are not checked here: a small write may sit in the buffer and look
            // complete, so the verdict has to come from commit().
            for (int size : writes)
                file.write(QByteArray(size, 'x'));
            // Opening a file in a folder that does not exist sets errno to ENOENT after the cut
            // write.
            if (laterFailure)
                QVERIFY(!QFile(dir.filePath(QStringLiteral("missing/file"))).open(QIODevice::ReadOnly));
            QVERIFY(!file.commit());
        }
        QCOMPARE(file.failureText(), QStringLiteral("File too large"));
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("lesson.swk") });
    }

    // Every byte was written, but the disk did not confirm them when the file was synced or
    // closed: the old file stays, with the system's reason, whether written directly or as INI.
    void unconfirmedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("error");
        // The FailingSync call travels as an int and is cast back where the fault is set up.
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("ini");
        QTest::addColumn<QString>("reason");
        QTest::newRow("stick pulled, sync") << EIO << int(FailingSync::Sync) << false << "Input/output error";
        QTest::newRow("disk full, sync")
            << ENOSPC << int(FailingSync::Sync) << false << "No space left on device";
        QTest::newRow("quota, close") << EDQUOT << int(FailingSync::Close) << false << "Disk quota exceeded";
        QTest::newRow("quota, told once to the writer's first close")
            << EDQUOT << int(FailingSync::FirstWritingClose) << false << "Disk quota exceeded";
        QTest::newRow("INI, stick pulled, sync")
            << EIO << int(FailingSync::Sync) << true << "Input/output error";
        QTest::newRow("INI, disk full, sync")
            << ENOSPC << int(FailingSync::Sync) << true << "No space left on device";
    }
    void unconfirmedWriteKeepsTheOldFile()
    {
        QFETCH(int, error);
        QFETCH(int, call);
        QFETCH(bool, ini);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.ini"));
        const QByteArray old("[General]\nLesson=saved before\n");
        QVERIFY(writeAll(path, old));

        // Starts as true, so a branch that left it unset would fail the test.
        bool saved = true;
        QString failure;
        {
            // The fault covers this folder and starts after the old file was written, so the setup
            // is not hit by it.
            FailingSync disk(dir.path(), error, FailingSync::Call(call));
            if (ini) {
                saved = saveIniFile(
                    path,
                    [](QSettings &file) { file.setValue(QStringLiteral("Lesson"), QStringLiteral("new")); },
                    &failure);
            } else {
                CSaveFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // The full count is expected even though the data will not be confirmed; the loss
                // shows first in commit().
                QCOMPARE(file.write(QByteArray(20000, 'x')), qint64(20000));
                saved = file.commit();
                // The reason is copied out while the file object still exists, as it ends with
                // this branch.
                failure = file.failureText();
            }
            // Shows that the fault really struck; without this a save that skipped the sync or
            // close would be blamed on something else.
            QVERIFY(disk.failures() > 0);
        }
        QVERIFY(!saved);
        QCOMPARE(failure, reason);
        QCOMPARE(readAll(path), old);
        // Hidden entries are listed too, so a temporary file or scratch folder with a leading dot
        // would show as a second name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("lesson.ini") });
    }

    // The one checked copy: the copy is in place only once the disk confirmed every byte; else
    // the destination is as it was (the earlier file, or none), no other file is left beside it,
    // and the reason is the system's. A copy for a new file never replaces one.
    void checkedCopy_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // empty: copied
        // Three of the four pairs of replace and existing get five rows and the refused pair gets
        // one, 16 in all.
        for (const bool replace : { true, false }) {
            const char *mode = replace ? "replace" : "new only";
            for (const bool existing : { false, true }) {
                const char *before = existing ? "a file there" : "nothing there";
                const bool refused = existing && !replace;
                QTest::addRow("%s, %s, room", mode, before)
                    << replace << existing << "" << (refused ? "exists" : "");
                if (refused)
                    continue;
                QTest::addRow("%s, %s, sync fails", mode, before)
                    << replace << existing << "sync" << "Input/output error";
                QTest::addRow("%s, %s, close fails", mode, before)
                    << replace << existing << "close" << "Disk quota exceeded";
                QTest::addRow("%s, %s, the writer's first close fails", mode, before)
                    << replace << existing << "first close" << "Disk quota exceeded";
                QTest::addRow("%s, %s, disk full", mode, before)
                    << replace << existing << "size" << "File too large";
            }
        }
    }
    void checkedCopy()
    {
        QFETCH(bool, replace);
        QFETCH(bool, existing);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QTemporaryDir from;
        // Source and destination have folders of their own, so the fault on the destination does
        // not touch the source and the listing holds the copy's files alone.
        QTemporaryDir to;
        // 100007 bytes with a different tail, so a copy that lost or misplaced its end cannot
        // compare equal.
        const QByteArray bytes = QByteArray(100000, 'v') + QByteArray(7, 'e');
        const QString source = from.filePath(QStringLiteral("fall.avi"));
        QVERIFY(writeAll(source, bytes));
        const QString destination = to.filePath(QStringLiteral("lab.avi"));
        const QByteArray old("an earlier copy");
        if (existing)
            QVERIFY(writeAll(destination, old));

        bool copied = false;
        QString failure;
        {
            // Both stay null in the rows with room. They end with this scope, before the files are
            // read back.
            std::unique_ptr<FailingSync> unconfirmed;
            std::unique_ptr<FileSizeLimit> full;
            // One byte short of the whole: 100006 of 100007.
            if (fault == QLatin1String("size"))
                full = std::make_unique<FileSizeLimit>(rlim_t(bytes.size() - 1));
            else if (!fault.isEmpty())
                unconfirmed
                    = std::make_unique<FailingSync>(to.path(), fault == QLatin1String("sync") ? EIO : EDQUOT,
                        fault == QLatin1String("sync")        ? FailingSync::Sync
                            : fault == QLatin1String("close") ? FailingSync::Close
                                                              : FailingSync::FirstWritingClose);
            copied = copyFileChecked(
                source, destination, replace ? CopyTarget::Replace : CopyTarget::NewOnly, &failure);
            if (unconfirmed)
                QVERIFY(unconfirmed->failures() > 0);
        }
        QCOMPARE(readAll(source), bytes);
        // The name is expected if a file was there before or the copy succeeded; a failed copy
        // into an empty folder must leave it empty.
        QCOMPARE(QDir(to.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (existing || reason.isEmpty()) ? QStringList { QStringLiteral("lab.avi") } : QStringList());
        if (reason.isEmpty()) {
            QVERIFY2(copied, qPrintable(failure));
            QCOMPARE(readAll(destination), bytes);
            return;
        }
        QVERIFY(!copied);
        if (existing)
            QCOMPARE(readAll(destination), old);
        // A refusal is matched by a word in any case, while disk failures must give the system's
        // text exactly.
        if (reason == QLatin1String("exists"))
            QVERIFY2(failure.contains(QStringLiteral("exists"), Qt::CaseInsensitive), qPrintable(failure));
        else
            QCOMPARE(failure, reason);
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
            // The limit equals the size, 30000 + 100 = 30100, so this is the edge where the last
            // byte just fits; one byte less is the failing case tested above.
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

// The .moc file included next holds the meta-object code for the class, which is needed because
// Q_OBJECT is used in a .cpp file.
QUVARIN_TEST_MAIN(TestSaveFile)
#include "tst_savefile.moc"
