/*
 * Checks that runs and series survive being written to a binary stream and read back, with a
 * Python encoder and decoder as the second view of the format. saveToFile() and loadFromFile()
 * carry the bytes through a real file, and pythonDecode() and pythonEncode() turn them into JSON
 * and back. A test either builds data in the manager, saves and decodes it, or encodes JSON, loads
 * it and looks at the manager. The key counter is checked after loads because runs and series both
 * take new keys from it.
 */
#include "testmain.h"

#include "datarecordspeer.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace quvarin::test;

class TestDataRecords : public QObject
{
    Q_OBJECT
private:
    // Declared before the manager and released after it in cleanup(), so the settings exist for
    // the manager's whole life.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_m;
    QTemporaryDir m_dir;

    QString filePath() const { return m_dir.filePath(QStringLiteral("workspace.swk")); }

    // Writes the data stretch of a workspace to a real file and returns its bytes.
    QByteArray saveToFile()
    {
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly))
            return {};
        QDataStream stream(&file);
        if (m_m->SaveAllBranchesAndFoldersToFile(&stream) != 0)
            return {};
        // Closing flushes the buffered writes; without it the read below could miss the end of the
        // data.
        file.close();
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Reads blocks the way the workspace reader does: tags until the end, results ignored.
    void loadFromFile(const QByteArray &bytes)
    {
        QFile file(filePath());
        // A failing QVERIFY returns from this helper only; the calling test goes on to its own
        // checks.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        // With one byte left atEnd() is still false, but reading the tag then sets the status to
        // ReadPastEnd and ends the loop. A tag other than 10 or 12 is passed over and the next two
        // bytes are tried.
        while (!stream.atEnd() && stream.status() == QDataStream::Ok) {
            qint16 tag = 0;
            stream >> tag;
            if (tag == 10)
                m_m->LoadFolderFromFile(&stream);
            else if (tag == 12)
                m_m->LoadBranchFromFile(&stream);
        }
    }

    int addSeries(CDataFolder *run)
    {
        // The link is made in both directions: the last argument gives the series its run's key,
        // and AddBranchKey() enters the series in the run.
        const int key = m_m->CreateDataBranch(-1, 0.1, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        m_m->GetDataBranch(key)->AddSample(0, 1);
        return key;
    }

    static QVariantList keysOf(const QJsonValue &records)
    {
        // File order is kept, so comparing the lists also checks the order of writing.
        QVariantList keys;
        for (const QJsonValue &r : records.toArray())
            keys.append(r.toObject().value(QLatin1String("key")).toInt());
        return keys;
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_m = std::make_unique<CDataManager>();
    }
    void cleanup()
    {
        m_m.reset();
        m_settings.reset();
    }

    // Runs without series are not written; all runs come before all series.
    void writeOrder()
    {
        CDataFolder *a = m_m->CreateDataFolder();
        const int series = addSeries(a);
        CDataFolder *b = m_m->CreateDataFolder();
        const QJsonObject decoded = pythonDecode(QStringLiteral("decode-container"), saveToFile());
        QCOMPARE(decoded.value("blocks").toArray(), (QJsonArray{10, 12}));
        QCOMPARE(keysOf(decoded.value("runs")), (QVariantList{a->m_Key}));
        QCOMPARE(keysOf(decoded.value("series")), (QVariantList{series}));
        Q_UNUSED(b);
    }

    // In weather-station mode only the weather run is written, then the series of all runs.
    void weatherWriteOrder()
    {
        m_settings->m_applicationMode = 3;
        CDataFolder *other = m_m->CreateDataFolder();
        const int otherSeries = addSeries(other);
        CDataFolder *weather = m_m->CreateDataFolder();
        weather->m_Name = QStringLiteral("Weather");
        const int weatherSeries = addSeries(weather);
        const QJsonObject decoded = pythonDecode(QStringLiteral("decode-container"), saveToFile());
        QCOMPARE(decoded.value("blocks").toArray(), (QJsonArray{10, 12, 12}));
        QCOMPARE(keysOf(decoded.value("runs")), (QVariantList{weather->m_Key}));
        // The run left out still has its series written, and it comes first, in order of creation.
        QCOMPARE(keysOf(decoded.value("series")), (QVariantList{otherSeries, weatherSeries}));
    }

    // A workspace written by the encoder loads whole; the key counter ends past the last key.
    void loadWorkspace()
    {
        const QJsonObject run{{"name", "Run 1"}, {"key", 4}, {"branch_keys", QJsonArray{5, 17}}};
        const QJsonObject s5{{"name", "Temperature"}, {"key", 5}, {"parent", 4}, {"x", QJsonArray{0, 1}},
                             {"y", QJsonArray{20.5, 21}}};
        const QJsonObject s17{{"name", "Light"}, {"key", 17}, {"parent", 4}};
        loadFromFile(pythonEncode(QStringLiteral("encode-container"),
                                  QJsonObject{{"runs", QJsonArray{run}}, {"series", QJsonArray{s5, s17}}}));
        QCOMPARE(m_m->GetNumDataFolders(), 1);
        QCOMPARE(m_m->GetNumDataBranches(), 2);
        CDataFolder *loaded = m_m->GetDataFolder(4);
        QVERIFY(loaded);
        QCOMPARE(loaded->m_Name, QStringLiteral("Run 1"));
        // A run looks its series up by position, so 0 means key 5 here; the manager's
        // GetDataBranch() takes a key.
        QCOMPARE(loaded->GetDataBranch(0)->m_Y.Snapshot(), (QVector<double>{20.5, 21}));
        // The highest key among 4, 5 and 17 decides: 17 + 1 = 18. Counting the three records would
        // give 3, and keys in use would be handed out again later.
        QCOMPARE(m_m->nextKey(), 18);

        // Saved again, the same records come out.
        const QJsonObject decoded = pythonDecode(QStringLiteral("decode-container"), saveToFile());
        QCOMPARE(keysOf(decoded.value("runs")), (QVariantList{4}));
        QCOMPARE(keysOf(decoded.value("series")), (QVariantList{5, 17}));
    }

    // Read into a workspace whose counter is already further, the counter never goes back.
    void loadIntoBusyWorkspace()
    {
        // These series take keys 0 to 29, so loading key 3 must leave the counter at 30. nextKey()
        // only looks: the run created afterwards still gets 30.
        for (int i = 0; i < 30; ++i)
            m_m->CreateDataBranch(-1, 1, -1, -1, -1);
        const QJsonObject s3{{"key", 3}};
        loadFromFile(pythonEncode(QStringLiteral("encode-container"), QJsonObject{{"series", QJsonArray{s3}}}));
        QCOMPARE(m_m->nextKey(), 30);
        QCOMPARE(m_m->CreateDataFolder()->m_Key, 30);
    }

    // A series that fails is dropped and the next block still loads; a run cut short stays.
    void failedBlocks()
    {
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            // The loop takes 12 as the tag and the series loader meets the rest. Should it leave
            // 999 unread, the loop passes over it as an unknown tag and still reaches the good
            // series.
            s << qint16(12) << qint16(806) << qint16(999); // bad array framing
        }
        bytes += pythonEncode(QStringLiteral("encode-container"),
                              QJsonObject{{"series", QJsonArray{QJsonObject{{"key", 8}, {"name", "Good"}}}}});
        const QByteArray run = pythonEncode(QStringLiteral("encode-container"),
                                            QJsonObject{{"runs", QJsonArray{QJsonObject{{"name", "Cut"}, {"key", 9},
                                                                                        {"branch_keys", QJsonArray{8}}}}}});
        // The cut run has to come last, since the loader could take the bytes of a following block
        // for the missing part.
        bytes += run.left(run.size() - 6); // the run loses its last tags
        loadFromFile(bytes);
        QCOMPARE(m_m->GetNumDataBranches(), 1);
        QCOMPARE(m_m->GetDataBranch(8)->m_Name, QStringLiteral("Good"));
        QCOMPARE(m_m->GetNumDataFolders(), 1);
        QCOMPARE(m_m->GetDataFolderByIndex(0)->m_Name, QStringLiteral("Cut"));
        QCOMPARE(m_m->GetDataFolderByIndex(0)->m_Key, 9);
        QCOMPARE(m_m->nextKey(), 10);
    }

    // A workspace cut at any byte loads what came before the cut and stops.
    void truncatedWorkspace()
    {
        const QJsonObject run{{"name", "Run 1"}, {"key", 0}, {"branch_keys", QJsonArray{1, 2}},
                              {"pairs", QJsonArray{QJsonArray{10, 0}}}};
        const QJsonObject s1{{"key", 1}, {"x", QJsonArray{0, 1}}, {"y", QJsonArray{1, 2}}, {"parent", 0}};
        const QJsonObject s2{{"key", 2}, {"child_keys", QJsonArray{1}}, {"parent", 0}};
        const QByteArray bytes = pythonEncode(QStringLiteral("encode-container"),
                                              QJsonObject{{"runs", QJsonArray{run}}, {"series", QJsonArray{s1, s2}}});
        // The second series ends the file, so no cut can leave it whole and the count stays below
        // 2.
        for (int cut = 0; cut < bytes.size(); ++cut) {
            m_m->ClearAllData();
            loadFromFile(bytes.left(cut));
            QVERIFY(m_m->GetNumDataFolders() <= 1);
            QVERIFY(m_m->GetNumDataBranches() < 2);
        }
        m_m->ClearAllData();
        loadFromFile(bytes);
        QCOMPARE(m_m->GetNumDataBranches(), 2);
    }
};

QUVARIN_TEST_MAIN(TestDataRecords)
#include "tst_datarecords.moc"
