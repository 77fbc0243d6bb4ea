#include "testmain.h"
#include "workbookstorefixture.h"

#include "workbooks/workbookzip.h"

#include <QTemporaryDir>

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
    void init()
    {
        workbookZipLimits() = WorkbookZipLimits();
        m_dir = std::make_unique<QTemporaryDir>();
        m_target = m_dir->filePath(QStringLiteral("target"));
        m_archive = m_dir->filePath(QStringLiteral("a.zip"));
        QVERIFY(writeFile(m_target + QStringLiteral("/kept.txt"), "old"));
    }

    void extractsInArchiveOrder()
    {
        QVERIFY(makeZip(m_archive,
            { zipFile("b.json", "[{}]"), QJsonObject { { "name", "assets/" }, { "dir", true } },
                zipFile("assets/v.mp4", "video"), zipFile("doc.pdf", "pdf"), zipFile("kept.txt", "new") }));
        const QStringList files = extractWorkbookArchive(m_archive, m_target);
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
        QVERIFY(makeZip(m_archive, { zipFile("assets\\clips\\v.mp4", "video") }));
        const QStringList files = extractWorkbookArchive(m_archive, m_target);
        QCOMPARE(files, QStringList { m_target + "/assets/clips/v.mp4" });
        QVERIFY(QFileInfo(m_target + "/assets/clips").isDir());
    }

    void hostileArchivesFailWhole_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<qint64>("maxBytes");
        const QJsonObject good = zipFile("good.txt", "fine");
        const int n = WorkbookZipLimits().maxEntries;
        const qint64 b = WorkbookZipLimits().maxBytes;
        QTest::newRow("dot-dot") << QJsonArray { good, zipFile("../evil.txt", "x") } << n << b;
        QTest::newRow("inner dot-dot") << QJsonArray { good, zipFile("a/../../evil.txt", "x") } << n << b;
        QTest::newRow("absolute") << QJsonArray { good, zipFile(m_dir->filePath("evil.txt"), "x") } << n << b;
        QTest::newRow("drive letter") << QJsonArray { good, zipFile("C:/evil.txt", "x") } << n << b;
        QTest::newRow("backslash dot-dot") << QJsonArray { good, zipFile("..\\evil.txt", "x") } << n << b;
        QTest::newRow("link then file through it")
            << QJsonArray { good, QJsonObject { { "name", "lnk" }, { "link", m_dir->path() } },
                   zipFile("lnk/evil.txt", "x") }
            << n << b;
        QTest::newRow("too many entries")
            << QJsonArray { good, zipFile("2.txt", "x"), zipFile("3.txt", "x"), zipFile("4.txt", "x") } << 3 << b;
        QTest::newRow("inflates past the cap, declares small")
            << QJsonArray { good, QJsonObject { { "name", "bomb.bin" }, { "size", 1 << 20 }, { "declare", 100 } } }
            << n << qint64(4096);
        QTest::newRow("inflates past the cap") << QJsonArray { good, QJsonObject { { "name", "big.bin" }, { "size", 1 << 20 } } }
                                              << n << qint64(4096);
    }
    void hostileArchivesFailWhole()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(int, maxEntries);
        QFETCH(qint64, maxBytes);
        workbookZipLimits().maxEntries = maxEntries;
        workbookZipLimits().maxBytes = maxBytes;
        QVERIFY(makeZip(m_archive, entries));
        const QString logBefore = logText();
        QCOMPARE(extractWorkbookArchive(m_archive, m_target), QStringList());
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(readFile(m_target + "/kept.txt"), QByteArray("old"));
        QCOMPARE(outside(), QStringList());
        QVERIFY(QFileInfo::exists(QStringLiteral("/evil.txt")) == false);
        QVERIFY(logText().size() > logBefore.size());
        QVERIFY(logText().mid(logBefore.size()).contains(QStringLiteral("Unzip refused")));
    }

    // Corpus replay for the archive reader: damaged inputs give an empty list and no files.
    void damagedInputsReplay_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a zip") << QByteArray("this is not an archive\n");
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
        for (int cut = 0; cut < whole.size(); cut += 7) {
            QVERIFY(writeFile(m_archive, whole.left(cut)));
            QCOMPARE(extractWorkbookArchive(m_archive, m_target), QStringList());
            QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        }
        QByteArray flipped = whole;
        flipped[40] = char(flipped[40] ^ 0x55);
        QVERIFY(writeFile(m_archive, flipped));
        QCOMPARE(extractWorkbookArchive(m_archive, m_target), QStringList());
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
        QCOMPARE(outside(), QStringList());
    }

    void missingArchive()
    {
        QCOMPARE(extractWorkbookArchive(m_dir->filePath("none.zip"), m_target), QStringList());
        QCOMPARE(treeOf(m_target), QStringList { "kept.txt" });
    }
};

QUVARIN_TEST_MAIN(TestWorkbookZip)
#include "tst_workbookzip.moc"
