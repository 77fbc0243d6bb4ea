/*
 * Runs extractWorkbookArchive on zips built for each test and checks what it leaves on disk as
 * well as what it returns. A temporary folder holds the archive, the target folder and anything
 * that strays beside them; the target starts with one file, kept.txt, holding "old". A test builds
 * the archive with makeZip, extracts it, then compares the returned paths, the status and the
 * folder trees. Slots ending in _data supply the rows for the test of the same name. Some tests
 * act in the middle of an extraction, through the progress callback or a FailingSync object, to
 * reach the later steps.
 */
#include "failingsync.h"
#include "testmain.h"
#include "workbookstorefixture.h"

#include "workbooks/workbookzip.h"

#include <QStorageInfo>
#include <QTemporaryDir>

#include <limits>

using namespace quvarin::test;

// The checked extraction against archives written by python3's zipfile. Every refused archive
// must leave the target as it was and nothing beside it.
class TestWorkbookZip : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_target;
    QString m_archive;

    QStringList outside() const
    {
        QStringList entries = treeOf(m_dir->path());
        entries.removeAll(QStringLiteral("target"));
        entries.removeAll(QStringLiteral("target/kept.txt"));
        entries.removeAll(QStringLiteral("a.zip"));
        return entries;
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees another's
    // files.
    void init()
    {
        // Assigning the new folder destroys the previous QTemporaryDir, which deletes its folder.
        // The paths below must therefore be worked out again each time.
        m_dir = std::make_unique<QTemporaryDir>();
        m_target = m_dir->filePath(QStringLiteral("target"));
        m_archive = m_dir->filePath(QStringLiteral("a.zip"));
        // Nothing else creates the target, so it comes into being as the parent of kept.txt.
        QVERIFY(writeFile(m_target + QStringLiteral("/kept.txt"), "old"));
    }

    void extractsInArchiveOrder()
    {
        // Five entries go in but four paths come back: the folder entry assets/ is not reported.
        // kept.txt is already in the target, which makes it the overwrite case.
        QVERIFY(makeZip(m_archive,
            { zipFile("b.json", "[{}]"), QJsonObject { { "name", "assets/" }, { "dir", true } },
                zipFile("assets/v.mp4", "video"), zipFile("doc.pdf", "pdf"), zipFile("kept.txt", "new") }));
        const QStringList files = extractWorkbookArchive(m_archive, m_target);
        // The extra parentheses are needed because the preprocessor would otherwise take the
        // commas inside the braces as separators between macro arguments.
        QCOMPARE(files,
            (QStringList { m_target + "/b.json", m_target + "/assets/v.mp4", m_target + "/doc.pdf",
                m_target + "/kept.txt" }));
        QCOMPARE(readFile(m_target + "/assets/v.mp4"), QByteArray("video"));
        // Files of the same name are overwritten.
        QCOMPARE(readFile(m_target + "/kept.txt"), QByteArray("new"));
        // No staging folder stays beside the target.
        QCOMPARE(treeOf(m_dir->path()).filter(QStringLiteral("unzip")), QStringList());
    }

    void backslashNamesMakeSubfolders()
    {
        // On Linux a backslash is an ordinary character in a file name, so without conversion this
        // would become one oddly named file directly in the target.
        QVERIFY(makeZip(m_archive, { zipFile("assets\\clips\\v.mp4", "video") }));
        const QStringList files = extractWorkbookArchive(m_archive, m_target);
        QCOMPARE(files, QStringList { m_target + "/assets/clips/v.mp4" });
        QVERIFY(QFileInfo(m_target + "/assets/clips").isDir());
    }

    void hostileArchivesFailWhole_data()
    {
        // The streamed values must have exactly the types of these columns, because Qt Test checks
        // them when a row is filled. That is why a byte cap given as a literal is written
        // qint64(4096) and not 4096.
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<qint64>("maxBytes");
        const QJsonObject good = zipFile("good.txt", "fine");
        // The default limits serve every row that sets none of its own. Each row also begins with
        // a harmless good.txt, so an extraction that stopped half-way would show up as an extra
        // file in the target.
        const int n = WorkbookZipLimits().maxEntries;
        const qint64 b = WorkbookZipLimits().maxBytes;
        QTest::newRow("dot-dot") << QJsonArray { good, zipFile("../evil.txt", "x") } << n << b;
        // The a/.. cancels out and leaves ../evil.txt, one level above the target. A check of the
        // first path component alone would miss it.
        QTest::newRow("inner dot-dot") << QJsonArray { good, zipFile("a/../../evil.txt", "x") } << n << b;
        QTest::newRow("absolute") << QJsonArray { good, zipFile(m_dir->filePath("evil.txt"), "x") } << n << b;
        QTest::newRow("drive letter") << QJsonArray { good, zipFile("C:/evil.txt", "x") } << n << b;
        QTest::newRow("backslash dot-dot") << QJsonArray { good, zipFile("..\\evil.txt", "x") } << n << b;
        QTest::newRow("link then file through it")
            << QJsonArray { good, QJsonObject { { "name", "lnk" }, { "link", m_dir->path() } },
                   zipFile("lnk/evil.txt", "x") }
            << n << b;
        // Four entries against a limit of three, with contents far below the byte cap, so only the
        // count can cause the refusal.
        QTest::newRow("too many entries")
            << QJsonArray { good, zipFile("2.txt", "x"), zipFile("3.txt", "x"), zipFile("4.txt", "x") } << 3 << b;
        // The declared 100 bytes fit the cap of 4096 while the content is 1048576 bytes. Comparing
        // declared sizes is not enough here; the bytes have to be counted as they are inflated.
        QTest::newRow("inflates past the cap, declares small")
            << QJsonArray { good, QJsonObject { { "name", "bomb.bin" }, { "size", 1 << 20 }, { "declare", 100 } } }
            << n << qint64(4096);
        QTest::newRow("inflates past the cap") << QJsonArray { good, QJsonObject { { "name", "big.bin" }, { "size", 1 << 20 } } }
                                              << n << qint64(4096);
        // The limits a workbook gets: about 1 GiB and 10,000 entries.
        QTest::newRow("declares more than a workbook may hold")
            << QJsonArray { good, QJsonObject { { "name", "big.bin" }, { "data", "x" }, { "declare", 0x40000001 } } }
            << n << b;
        // good.txt and n1.txt to n10000.txt make 10001 entries, one more than the 10,000 allowed.
        // The added files are empty, so the byte cap plays no part.
        QJsonArray many { good };
        for (int i = 1; i <= 10000; ++i)
            many.append(zipFile(QStringLiteral("n%1.txt").arg(i), QString()));
        QTest::newRow("more entries than a workbook may hold") << many << n << b;
        // The first entry needs x to be a file and the second needs it to be a folder, so the two
        // cannot both be extracted.
        QTest::newRow("a file and a folder of one name")
            << QJsonArray { good, zipFile("x", "file"), zipFile("x/y.txt", "below") } << n << b;
    }
    void hostileArchivesFailWhole()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(int, maxEntries);
        QFETCH(qint64, maxBytes);
        QVERIFY(makeZip(m_archive, entries));
        // Only text logged after this point is searched below, so a message from an earlier
        // refusal cannot satisfy the check.
        const QString logBefore = logText();
        // Starts at the opposite of the expected result, so a call that never sets the status
        // fails the test.
        WorkbookZipStatus status = WorkbookZipStatus::Extracted;
        QCOMPARE(extractWorkbookArchive(m_archive, m_target, &status, {}, WorkbookZipLimits { maxEntries, maxBytes }),
            QStringList());
        QCOMPARE(status, WorkbookZipStatus::Refused);
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(readFile(m_target + "/kept.txt"), QByteArray("old"));
        QCOMPARE(outside(), QStringList());
        QVERIFY(QFileInfo::exists(QStringLiteral("/evil.txt")) == false);
        QVERIFY(logText().size() > logBefore.size());
        QVERIFY(logText().mid(logBefore.size()).contains(QStringLiteral("Unzip refused")));
    }

    // Links already in the folder are followed when names are checked, before anything is
    // created: one leading out refuses the archive and makes nothing at its target.
    void linkAlreadyInTheFolder_data()
    {
        // An empty extracted list means the archive must be refused; otherwise the column holds
        // the whole tree expected in the target afterwards.
        QTest::addColumn<QString>("linkTo");
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QStringList>("extracted");
        const QJsonObject good = zipFile("good.txt", "fine");
        QTest::newRow("file below a link out") << "outside" << QJsonArray { good, zipFile("lnk/evil.txt", "x") }
                                               << QStringList();
        QTest::newRow("folder below a link out")
            << "outside" << QJsonArray { good, zipFile("lnk/sub/evil.txt", "x") } << QStringList();
        QTest::newRow("folder entry below a link out")
            << "outside" << QJsonArray { good, QJsonObject { { "name", "lnk/sub/" }, { "dir", true } } } << QStringList();
        // Here the entry bears the name of the link itself and does not go through it.
        QTest::newRow("file over the link") << "outside" << QJsonArray { good, zipFile("lnk", "x") } << QStringList();
        // Nothing creates "gone", so the link points to a path that does not exist.
        QTest::newRow("dangling link") << "gone" << QJsonArray { good, zipFile("lnk/x.txt", "x") } << QStringList();
        // A link that stays within the target is allowed. The file arrives as inner/x.txt, and the
        // tree lists lnk as a single item because it is not followed.
        QTest::newRow("link to a folder inside")
            << "target/inner" << QJsonArray { good, zipFile("lnk/x.txt", "x") }
            << QStringList { "good.txt", "inner", "inner/x.txt", "kept.txt", "lnk" };
    }
    void linkAlreadyInTheFolder()
    {
        QFETCH(QString, linkTo);
        QFETCH(QJsonArray, entries);
        QFETCH(QStringList, extracted);
        QVERIFY(QDir().mkpath(m_dir->filePath("outside")));
        QVERIFY(QDir().mkpath(m_target + "/inner"));
        QVERIFY(QFile::link(m_dir->filePath(linkTo), m_target + "/lnk"));
        QVERIFY(makeZip(m_archive, entries));
        const QStringList files = extractWorkbookArchive(m_archive, m_target);
        // Only whether something was extracted is compared here; the tree below settles which
        // files.
        QCOMPARE(files.isEmpty(), extracted.isEmpty());
        // The target as set up above. good.txt is missing from it, so a refusal must also hold
        // back the entries that were harmless.
        const QStringList untouched { "inner", "kept.txt", "lnk" };
        QCOMPARE(treeOf(m_target), extracted.isEmpty() ? untouched : extracted);
        QCOMPARE(treeOf(m_dir->filePath("outside")), QStringList());
    }

    // A link made while the archive is being extracted, after the names were checked (here
    // once the first, large entry is staged): the move in finds it and refuses the archive.
    void linkMadeDuringTheExtraction_data()
    {
        // Each later entry passes through sub, the name the link will take. No such link exists
        // when the names are checked, so that check finds nothing to object to.
        QTest::addColumn<QJsonObject>("later");
        QTest::newRow("file below the link") << zipFile("sub/x.txt", "x");
        QTest::newRow("file deeper below the link") << zipFile("sub/deeper/x.txt", "x");
        QTest::newRow("folder below the link") << QJsonObject { { "name", "sub/deeper/" }, { "dir", true } };
    }
    void linkMadeDuringTheExtraction()
    {
        QFETCH(QJsonObject, later);
        const QString outsideFolder = m_dir->filePath("outside");
        QVERIFY(QDir().mkpath(outsideFolder));
        // big.bin comes first so that its progress call arrives while the later entry is still to
        // be handled.
        QVERIFY(makeZip(m_archive, { QJsonObject { { "name", "big.bin" }, { "size", 1 << 20 } }, later }));
        // The callback is used as a hook into the running extraction: at the call for big.bin it
        // plants target/sub, pointing to the outside folder.
        const auto progress = [&](const QString &name) {
            if (name == "big.bin")
                QFile::link(outsideFolder, m_target + "/sub");
        };
        WorkbookZipStatus status = WorkbookZipStatus::Extracted;
        QCOMPARE(extractWorkbookArchive(m_archive, m_target, &status, {}, WorkbookZipLimits(), progress), QStringList());
        QCOMPARE(status, WorkbookZipStatus::Refused);
        // The link was not made by the extraction, so undoing the extraction must leave it in
        // place.
        QVERIFY(QFileInfo(m_target + "/sub").isSymLink());
        QCOMPARE(treeOf(outsideFolder), QStringList());
        QCOMPARE(treeOf(m_target), (QStringList { "kept.txt", "sub" }));
        QCOMPARE(treeOf(m_dir->path()).filter(QStringLiteral("unzip")), QStringList());
    }

    // A move in that fails half-way (here something took a later entry's place after the
    // check): the files already moved go out again, the file they replaced comes back and the
    // folders made for them go.
    void moveFailingHalfWayIsUndone()
    {
        QVERIFY(makeZip(m_archive,
            { zipFile("kept.txt", "new"), zipFile("a/b/c.txt", "c"), zipFile("d.txt", "d"), zipFile("late.txt", "late") }));
        // Writing theirs.txt turns late.txt into a non-empty folder in the target, and a file
        // cannot be moved over that.
        const auto progress = [&](const QString &name) {
            if (name == "late.txt")
                writeFile(m_target + "/late.txt/theirs.txt", "theirs");
        };
        WorkbookZipStatus status = WorkbookZipStatus::Extracted;
        QCOMPARE(extractWorkbookArchive(m_archive, m_target, &status, {}, WorkbookZipLimits(), progress), QStringList());
        QCOMPARE(status, WorkbookZipStatus::Refused);
        // a, a/b and d.txt are gone again, while the folder that got in the way keeps its content.
        QCOMPARE(treeOf(m_target), (QStringList { "kept.txt", "late.txt", "late.txt/theirs.txt" }));
        QCOMPARE(readFile(m_target + "/kept.txt"), QByteArray("old"));
        QCOMPARE(treeOf(m_dir->path()).filter(QStringLiteral("unzip")), QStringList());
    }

    // A target that did not exist is not left behind by a refusal found while writing.
    void newTargetGoesOnRefusal()
    {
        // The declared 100 bytes pass the cap of 4096, so the refusal comes only once data is
        // being written and folders may already exist.
        QVERIFY(makeZip(m_archive, { QJsonObject { { "name", "bomb.bin" }, { "size", 1 << 20 }, { "declare", 100 } } }));
        // Neither fresh nor fresh/target exists yet, so both levels have to be removed again.
        const QString fresh = m_dir->filePath("fresh/target");
        QCOMPARE(extractWorkbookArchive(m_archive, fresh, nullptr, {}, WorkbookZipLimits { 10, 4096 }), QStringList());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("fresh")));
        QCOMPARE(outside(), QStringList());
    }

    // The declared sizes are weighed against the free space before anything is written.
    void freeSpaceIsChecked()
    {
        const qint64 available = QStorageInfo(m_dir->path()).bytesAvailable();
        // bytesAvailable gives -1 for an invalid volume. The loop below would then add no entries
        // and the test would prove nothing.
        QVERIFY(available > 0);
        // 4294967280 is 16 below 2^32 and so still fits the 32-bit size field of a plain zip
        // entry.
        const qint64 declared = 0xfffffff0;
        QJsonArray entries;
        // Adds entries until their declared sizes exceed the free space. With 10,000,000,000 bytes
        // free the total runs 0, 4294967280, 8589934560 and stops at 12884901840, after three
        // entries. Each one really holds a single byte.
        for (qint64 total = 0; total <= available; total += declared)
            entries.append(QJsonObject { { "name", QStringLiteral("part%1.bin").arg(entries.size()) },
                { "data", "x" }, { "declare", declared } });
        QVERIFY(makeZip(m_archive, entries));
        const QString logBefore = logText();
        WorkbookZipStatus status = WorkbookZipStatus::Extracted;
        // The byte cap is lifted because the default one would refuse these sizes first, and the
        // free space would never be the reason.
        const WorkbookZipLimits unlimited { WorkbookZipLimits().maxEntries, std::numeric_limits<qint64>::max() };
        QString failure;
        QCOMPARE(extractWorkbookArchive(m_archive, m_target, &status, {}, unlimited, {}, &failure), QStringList());
        // The disk's refusal, not the archive's fault.
        QCOMPARE(status, WorkbookZipStatus::Unwritten);
        QCOMPARE(failure, QStringLiteral("No space left on device"));
        QVERIFY(logText().mid(logBefore.size()).contains(QStringLiteral("not enough free disk space")));
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(outside(), QStringList());
    }

    // The disk takes every byte but does not confirm the staged files when they are synced (a
    // pulled stick, a network folder that reports a full disk only then): refused as unwritten
    // with the system's reason, the target as it was.
    void unconfirmedExtractionLeavesTheFolder_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        // The reasons are the system's own texts for these error codes, which is what the failure
        // argument is expected to carry.
        QTest::newRow("stick pulled") << EIO << "Input/output error";
        QTest::newRow("disk full") << ENOSPC << "No space left on device";
    }
    void unconfirmedExtractionLeavesTheFolder()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QVERIFY(makeZip(m_archive,
            { zipFile("workbook.json", "[{}]"), zipFile("kept.txt", "new"),
                zipFile("assets/v.mp4", "video") }));
        WorkbookZipStatus status = WorkbookZipStatus::Extracted;
        QString failure;
        // Declared outside the block so that the result can still be checked after the FailingSync
        // object is gone.
        QStringList files;
        {
            // Where the files are staged, beside the target.
            FailingSync disk(m_dir->path(), error);
            files
                = extractWorkbookArchive(m_archive, m_target, &status, {}, WorkbookZipLimits(), {}, &failure);
            // Shows that a sync really was made to fail, so the result below cannot come from some
            // other cause.
            QVERIFY(disk.failures() > 0);
        }
        QCOMPARE(files, QStringList());
        QCOMPARE(status, WorkbookZipStatus::Unwritten);
        QCOMPARE(failure, reason);
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(readFile(m_target + "/kept.txt"), QByteArray("old"));
        QCOMPARE(outside(), QStringList());
    }

    // A name held twice is extracted once, with its last content; skipped names stay as they are.
    void duplicateAndSkippedNames()
    {
        // a.txt stands first and third. The expected list has it ahead of b.txt, so it keeps its
        // first place while taking the content of the later entry.
        QVERIFY(makeZip(m_archive,
            { zipFile("a.txt", "first"), zipFile("b.txt", "b"), zipFile("a.txt", "second"),
                zipFile("kept.txt", "theirs"), zipFile("copy/x.txt", "x") }));
        // The callback receives names as they stand in the archive, without the target path;
        // returning true leaves the entry out.
        const auto skip = [](const QString &name) { return name == "kept.txt" || name.startsWith("copy/"); };
        const QStringList files = extractWorkbookArchive(m_archive, m_target, nullptr, skip);
        QCOMPARE(files, (QStringList { m_target + "/a.txt", m_target + "/b.txt" }));
        QCOMPARE(readFile(m_target + "/a.txt"), QByteArray("second"));
        QCOMPARE(readFile(m_target + "/kept.txt"), QByteArray("old"));
        // No copy folder appears: a skipped entry does not get its parent folder created either.
        QCOMPARE(treeOf(m_target), (QStringList { "a.txt", "b.txt", "kept.txt" }));
    }

    // A kill during an earlier extraction left its staging folder beside the target.
    // A folder beside the target with a staging folder's name goes only when it holds what a
    // staging folder holds: another workbook's folder may be named so.
    void staleStagingIsRemoved_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("removed");
        // The folders in and old mark a staging folder; the other row has neither of them.
        QTest::newRow("killed while staging") << QStringList { "in/half.bin", "old/0" } << true;
        QTest::newRow("another workbook's folder") << QStringList { "saveWorkbook.j", "assets/v.mp4" } << false;
    }
    void staleStagingIsRemoved()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, removed);
        // The name is a dot, the target's folder name, -unzip- and six characters. The match on
        // the name alone is what makes the second row a risk to someone's data.
        const QString stale = m_dir->filePath(".target-unzip-Ab12Cd");
        for (const QString &file : qAsConst(files))
            QVERIFY(writeFile(stale + "/" + file, "half"));
        QVERIFY(makeZip(m_archive, { zipFile("a.txt", "a") }));
        // Success is expected here, so the status starts as a refusal.
        WorkbookZipStatus status = WorkbookZipStatus::Refused;
        QCOMPARE(extractWorkbookArchive(m_archive, m_target, &status), QStringList { m_target + "/a.txt" });
        QCOMPARE(status, WorkbookZipStatus::Extracted);
        // The leading dot hides the folder on Unix, so without QDir::Hidden it would be missing
        // from the list whether or not it was removed.
        QStringList left = QDir(m_dir->path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.filter(QStringLiteral("unzip")),
            removed ? QStringList() : QStringList { ".target-unzip-Ab12Cd" });
        // Being left in place is not enough; the other workbook's folder must also still hold all
        // its files.
        if (!removed)
            QCOMPARE(treeOf(stale), (QStringList { "assets", "assets/v.mp4", "saveWorkbook.j" }));
    }

    // Corpus replay for the archive reader: damaged inputs give an empty list and no files.
    void damagedInputsReplay_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a zip") << QByteArray("this is not an archive\n");
        // 4 + 18 gives the 22 bytes of an end record with no entries before it; the next row's 4 +
        // 26 gives the 30 bytes of a local header with nothing after it.
        QTest::newRow("bare end record") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        QTest::newRow("local header only") << QByteArray("PK\x03\x04", 4) + QByteArray(26, '\xff');
    }
    void damagedInputsReplay()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(m_archive, bytes));
        QCOMPARE(extractWorkbookArchive(m_archive, m_target), QStringList());
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(outside(), QStringList());
    }

    // A real archive cut short or with a byte flipped in its data: refused, nothing new.
    void truncatedAndFlippedReplay()
    {
        QVERIFY(makeZip(m_archive, { zipFile("a.txt", QString(3000, 'q')), zipFile("b.txt", "second") }));
        const QByteArray whole = readFile(m_archive);
        // Cuts at 0, 7, 14 and so on, always short of the full size, so no round uses the intact
        // archive. The target is checked after each cut, which shows at once which length left
        // something behind.
        for (int cut = 0; cut < whole.size(); cut += 7) {
            QVERIFY(writeFile(m_archive, whole.left(cut)));
            QCOMPARE(extractWorkbookArchive(m_archive, m_target), QStringList());
            QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        }
        QByteArray flipped = whole;
        // The local header takes 30 bytes and the name a.txt 5, so with no extra field the data
        // begins at byte 35 and byte 40 lies inside it. XOR with a non-zero value always changes
        // the byte.
        flipped[40] = char(flipped[40] ^ 0x55);
        QVERIFY(writeFile(m_archive, flipped));
        QCOMPARE(extractWorkbookArchive(m_archive, m_target), QStringList());
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(outside(), QStringList());
    }

    void missingArchive()
    {
        WorkbookZipStatus status = WorkbookZipStatus::Extracted;
        QCOMPARE(extractWorkbookArchive(m_dir->filePath("none.zip"), m_target, &status), QStringList());
        // An archive that cannot be opened is reported apart from one that was refused for its
        // content.
        QCOMPARE(status, WorkbookZipStatus::Unreadable);
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
    }
};

// The .moc include that follows is required because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
QUVARIN_TEST_MAIN(TestWorkbookZip)
#include "tst_workbookzip.moc"
