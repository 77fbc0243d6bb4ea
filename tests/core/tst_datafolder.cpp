/*
 * Exercises CDataFolder in memory, as a binary record and through the video paths it loads. The
 * record tests describe a run as a QJsonObject, let pythonEncode turn that into bytes, and hold
 * those bytes against what the C++ code saves and loads. Two pieces of state outlive a single run
 * object: the tracking-run counter of CVideoAnlysisWindow and the current file path of the
 * CWorkspaceLoader singleton. The tests therefore measure the counter as a difference and set the
 * path before loading.
 */
#include "testmain.h"

#include "datarecordspeer.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "video/videoanlysiswindow.h"

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace quvarin::test;

namespace {

// Returns the loader's status code: the tests expect 0 for a complete record and -4 for one that
// ends early.
int loadRun(CDataFolder &run, const QByteArray &bytes)
{
    QDataStream stream(bytes);
    return run.LoadFromFile(&stream, 0);
}

// truncatedRecords counts on the three branch keys and two pairs given here, so a change to either
// list must be repeated there.
QJsonObject runWithPairs()
{
    return QJsonObject{{"name", "Run 1"},
                       {"key", 4},
                       {"branch_keys", QJsonArray{5, 6, 9}},
                       {"pairs", QJsonArray{QJsonArray{10, 0}, QJsonArray{20, 5}}},
                       {"video_analysis", false},
                       {"video_path", "/videos/clip.mp4"}};
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name.
class TestDataFolder : public QObject
{
    Q_OBJECT
private slots:
    // The lookup answers the pair of the frame asked for, also after frames were skipped, and
    // falls back as described.
    void videoLookup()
    {
        CDataFolder run;
        // With no pairs at all the lookup answers sample 0.
        QCOMPARE(run.GetSampleFromVideoFrame(10), 0);
        run.AddVideoFrameAndSampleIndex(10, 0);
        run.AddVideoFrameAndSampleIndex(20, 5);
        run.AddVideoFrameAndSampleIndex(30, 9);
        run.InitVideoPlayback();
        // Frame 25 lies between the pairs at 20 and 30, so the earlier pair (20, 5) applies; the
        // next frame, 26, must still give 5.
        QCOMPARE(run.GetSampleFromVideoFrame(25), 5);
        QCOMPARE(run.GetSampleFromVideoFrame(26), 5);
        QCOMPARE(run.GetSampleFromVideoFrame(35), 9);
        // The search position survives between lookups, so it is rewound before asking for frame 5
        // after frame 35.
        run.InitVideoPlayback();
        QCOMPARE(run.GetSampleFromVideoFrame(5), 0);
        run.InitVideoPlayback();
        QCOMPARE(run.GetSampleFromVideoFrame(100), 9);
        // Asking again past the last pair must stay on that pair.
        QCOMPARE(run.GetSampleFromVideoFrame(100), 9);
        // Playback that dropped frames: frame 31 right after frame 12 is still sample 9's.
        run.InitVideoPlayback();
        QCOMPARE(run.GetSampleFromVideoFrame(12), 0);
        QCOMPARE(run.GetSampleFromVideoFrame(31), 9);
        // Refilled without a reset: the old search position must not read past the list.
        run.ClearVideoFrameAndSampleList();
        // The previous lookup ended on the third of three pairs, while the list now holds one;
        // frame 15 must find (10, 3).
        run.AddVideoFrameAndSampleIndex(10, 3);
        QCOMPARE(run.GetSampleFromVideoFrame(15), 3);
    }

    void iconChoice_data()
    {
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("pairs");
        QTest::addColumn<QString>("icon");
        QTest::newRow("plain run") << false << QString() << false << "://images/History/folder_normal.png";
        // Path and pairs are set here too, so the row shows that the tracking flag outranks both.
        QTest::newRow("tracking wins") << true << "clip.mp4" << true << "://images/History/Video-Analysis-folder.png";
        QTest::newRow("video path") << false << "clip.mp4" << false << "://images/History/Video-Sync-folder.png";
        // Pairs alone are enough for the sync icon, just as a path alone is in the row above.
        QTest::newRow("pairs, empty path") << false << QString() << true << "://images/History/Video-Sync-folder.png";
    }
    void iconChoice()
    {
        QFETCH(bool, tracking);
        QFETCH(QString, path);
        QFETCH(bool, pairs);
        QFETCH(QString, icon);
        CDataFolder run;
        run.m_bVideoAnalysis = tracking;
        run.m_VideoPath = path;
        if (pairs)
            run.AddVideoFrameAndSampleIndex(1, 1);
        QCOMPARE(run.GetIconName(), icon);
    }

    void seriesOfTheRun()
    {
        CDataManager manager;
        CDataFolder *run = manager.CreateDataFolder();
        QCOMPARE(run->getFirstDataBranchKey(), 0);
        QVERIFY(!run->GetDataBranch(0));
        QCOMPARE(run->getMaxDataLen(), 0);
        const int a = manager.CreateDataBranch(-1, 1, -1, -1, run->m_Key);
        const int b = manager.CreateDataBranch(-1, 1, -1, -1, run->m_Key);
        run->AddBranchKey(a);
        run->AddBranchKey(b);
        run->AddBranchKey(777); // names no series
        manager.GetDataBranch(b)->AddSample(0, 1);
        manager.GetDataBranch(b)->AddSample(1, 2);
        // The new series hangs below a, not directly below the run, so it shows up only in the
        // sub-branch total.
        manager.AddChildBranch(manager.CreateDataBranch(-1, 1, -1, -1, a), a);
        QCOMPARE(run->GetNumberBranches(), 3);
        QCOMPARE(run->getFirstDataBranchKey(), a);
        QCOMPARE(run->GetDataBranch(1), manager.GetDataBranch(b));
        // Index 2 is within the list but its key 777 finds no series, while 3 and -1 are outside
        // it; all three give null.
        QVERIFY(!run->GetDataBranch(2));
        QVERIFY(!run->GetDataBranch(3));
        QVERIFY(!run->GetDataBranch(-1));
        QCOMPARE(run->getMaxDataLen(), 2);
        // The total of 4 matches the three listed keys, 777 included, plus the one child of a.
        QCOMPARE(run->getTotalNumSubBranches(), 4);
        // The argument is a position, not a key: 3 is past the end and changes nothing, 0 drops a
        // and leaves b and 777.
        run->RemoveBranchKey(3);
        run->RemoveBranchKey(0);
        QCOMPARE(run->m_BranchKeys.Snapshot(), (QVector<int>{b, 777}));
    }

    // The C++ writer gives the encoder's bytes, and the encoder's records load.
    void recordBytes_data()
    {
        QTest::addColumn<QJsonObject>("description");
        QTest::newRow("null strings, no pairs") << QJsonObject{{"key", 0}};
        QTest::newRow("pairs and keys") << runWithPairs();
        // The path is empty rather than null, which QDataStream writes differently from the
        // missing strings of the first row.
        QTest::newRow("tracking run") << QJsonObject{{"name", "Tracking 2"}, {"key", 12}, {"video_analysis", true},
                                                     {"video_path", ""}};
    }
    void recordBytes()
    {
        QFETCH(QJsonObject, description);
        CDataFolder run;
        fillRun(run, description);
        const QByteArray expected = pythonEncode(QStringLiteral("encode-run"), description);
        // An empty result would mean the encoder produced nothing, so stop before comparing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(saveRun(run).toHex(), expected.toHex());

        CDataFolder loaded;
        QCOMPARE(loadRun(loaded, expected), 0);
        QJsonObject got = describeRun(loaded);
        QJsonObject want = describeRun(run);
        QCOMPARE(got, want);
        // The 32-bit 704 reads as 0, then 704.
        const QVariantList tags = pythonDecode(QStringLiteral("decode-run"), expected)
                                      .value(QLatin1String("tags")).toArray().toVariantList();
        QCOMPARE(tags.last().toInt(), 11);
    }

    // Each run read with the tracking flag set advances the tracking-run counter.
    void trackingCounter()
    {
        // The counter is static and recordBytes also loads a tracking run, so only the growth is
        // checked: two of the three records below carry the flag.
        const int before = CVideoAnlysisWindow::trackingRunCounter;
        const QByteArray tracking = pythonEncode(QStringLiteral("encode-run"), QJsonObject{{"video_analysis", true}});
        const QByteArray plain = pythonEncode(QStringLiteral("encode-run"), QJsonObject{{"video_analysis", false}});
        for (const QByteArray &bytes : {tracking, plain, tracking}) {
            CDataFolder run;
            QCOMPARE(loadRun(run, bytes), 0);
        }
        QCOMPARE(CVideoAnlysisWindow::trackingRunCounter, before + 2);
    }

    // Every cut of a run record, also inside the pair list, ends with -4 and keeps what was read.
    void truncatedRecords()
    {
        const QByteArray bytes = pythonEncode(QStringLiteral("encode-run"), runWithPairs());
        // Starts with empty input and stops one byte short of the full record, which would load
        // with 0.
        for (int cut = 0; cut < bytes.size(); ++cut) {
            CDataFolder run;
            QCOMPARE(loadRun(run, bytes.left(cut)), -4);
        }
        CDataFolder partial;
        // The tag is stored big-endian, 0x02c1 being 2 * 256 + 193 = 705. The search takes the
        // first match, so the fixture must not contain these two bytes earlier.
        const int pairsEnd = bytes.indexOf(QByteArray::fromHex("02c1")); // tag 705
        QCOMPARE(loadRun(partial, bytes.left(pairsEnd)), -4);
        QCOMPARE(partial.m_VideoFrameSamples.size(), 2);
        QCOMPARE(partial.m_BranchKeys.GetSize(), 3);
    }

    // Stored video paths resolve against the folder of the workspace being read.
    void videoPaths_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // relative to the workspace folder, or as is
        QTest::addColumn<bool>("inFolder");
        QTest::newRow("bare name") << "clip.mp4" << "clip.mp4" << true;
        QTest::newRow("backslashes") << "media\\clip.mp4" << "media/clip.mp4" << true;
        QTest::newRow("climbing out keeps the name") << "..\\..\\etc\\clip.mp4" << "clip.mp4" << true;
        QTest::newRow("climbing back in") << "media/../clip.mp4" << "clip.mp4" << true;
        // No file name remains, so the result is empty; inFolder is false to keep the expectation
        // from becoming the folder itself.
        QTest::newRow("only dots") << ".." << QString() << false;
        QTest::newRow("absolute") << "/srv/videos/clip.mp4" << "/srv/videos/clip.mp4" << false;
        // A drive letter counts as absolute on every platform, and only the separators change.
        QTest::newRow("drive letter") << "D:\\lab\\clip.mp4" << "D:/lab/clip.mp4" << false;
        QTest::newRow("empty stays empty") << "" << "" << false;
    }
    void videoPaths()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, inFolder);
        QTemporaryDir dir;
        const QString workspace = dir.filePath(QStringLiteral("lab.swk"));
        // Must be set before loading, because the path is resolved while the record is read.
        CWorkspaceLoader::getInstance()->m_CurrentFilePath = workspace;
        const QString want = inFolder ? QDir(dir.path()).filePath(expected) : expected;

        CDataFolder run;
        QCOMPARE(loadRun(run, pythonEncode(QStringLiteral("encode-run"), QJsonObject{{"video_path", stored}})), 0);
        QCOMPARE(run.m_VideoPath, want);
        // Saved and read again from the same place, the path does not grow.
        CDataFolder again;
        QCOMPARE(loadRun(again, saveRun(run)), 0);
        QCOMPARE(again.m_VideoPath, want);
        CWorkspaceLoader::getInstance()->m_CurrentFilePath.clear();
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file.
QUVARIN_TEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
