/*
 * Runs the array, the series and the manager under several threads at once and checks that their
 * contents stay consistent. Worker threads just set atomic flags or fill vectors; the Qt checks
 * come after all threads are joined, because a failing check returns from the function and a
 * running std::thread may not be destroyed. The three tests build up from one shared array,
 * through a series with paired X and Y, to whole runs created and deleted side by side.
 */
#include "testmain.h"

#include "datarecordspeer.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace quvarin::test;

namespace {

// True when the values of one parity (one appender's) ascend in the given order.
bool ascendingPerAppender(const QVector<double> &values)
{
    // -1 lies below all values used. Even and odd values are compared separately: 0, 1, 3, 2
    // passes, while 2, 0 or a repeated 2 fails.
    double last[2] = {-1, -1};
    for (double v : values) {
        const int appender = int(v) % 2;
        if (v <= last[appender])
            return false;
        last[appender] = v;
    }
    return true;
}

} // namespace

class TestDataModelThreads : public QObject
{
    Q_OBJECT
private slots:
    // Two appenders, two readers and a range remover on one array.
    void arrayUnderLoad()
    {
        // Parity 0 appends 0, 2 up to 39998 and parity 1 appends 1, 3 up to 39999, so a value
        // tells which thread wrote it.
        constexpr int perAppender = 20000;
        CSafeArray<double> array;
        std::atomic<int> appendersDone{0};
        std::atomic<bool> readersOk{true};

        auto appender = [&](int parity) {
            for (int i = 0; i < perAppender; ++i)
                array.Add(double(2 * i + parity));
            ++appendersDone;
        };
        auto reader = [&] {
            QVector<double> copy;
            while (appendersDone.load() < 2) {
                const int size = array.GetSize();
                // The remover may have shortened the array since its size was read, and an empty
                // one gives index -1, so the array has to cope with an index out of range.
                array.GetAt(size - 1);
                array.CopyRange(std::max(0, size - 500), 500, &copy);
                if (!ascendingPerAppender(copy))
                    readersOk = false;
            }
        };
        // Stops once one appender is done, so both appenders' last values stay.
        auto remover = [&] {
            while (appendersDone.load() == 0) {
                // This is the one thread that removes, so the array cannot shrink between the
                // check and the removal.
                if (array.GetSize() > 100)
                    array.RemoveAt(0, 9);
                array.RemoveAt(5, 2); // never removes anything
            }
        };
        std::vector<std::thread> threads;
        threads.emplace_back(appender, 0);
        threads.emplace_back(appender, 1);
        threads.emplace_back(reader);
        threads.emplace_back(reader);
        threads.emplace_back(remover);
        for (std::thread &t : threads)
            t.join();

        QVERIFY(readersOk);
        const QVector<double> rest = array.Snapshot();
        QVERIFY(rest.size() <= 2 * perAppender);
        // Removing from the front must not reorder what is left.
        QVERIFY(ascendingPerAppender(rest));
        QVERIFY(rest.contains(2.0 * (perAppender - 1)));
        QVERIFY(rest.contains(2.0 * (perAppender - 1) + 1));
    }

    // Appending against a reader of min(|X|, |Y|) and a saver whose records stay whole.
    void seriesUnderLoad()
    {
        constexpr int samples = 30000;
        CDataBranch series;
        series.m_Key = 3;
        std::atomic<bool> done{false};
        std::atomic<bool> readerOk{true};
        std::vector<QByteArray> saved;

        std::thread writer([&] {
            for (int i = 0; i < samples; ++i)
                series.AddSample(i, 2.0 * i);
            done = true;
        });
        std::thread reader([&] {
            while (!done.load()) {
                // X and Y can differ in length while a sample is being added. The smaller size
                // gives the last index that both have, and there Y must be twice X.
                const int n = std::min(series.m_X.GetSize(), series.m_Y.GetSize());
                if (n > 0 && series.GetYSample(n - 1) != 2.0 * series.GetXSample(n - 1))
                    readerOk = false;
            }
        });
        // Saves at least once: under load the writer may finish before the saver is scheduled.
        std::thread saver([&] {
            // Stops after 8 records or when the writer is done, whichever comes first.
            do
                saved.push_back(saveSeries(series));
            while (!done.load() && saved.size() < 8);
        });
        writer.join();
        reader.join();
        saver.join();

        QVERIFY(readerOk);
        QCOMPARE(series.m_X.GetSize(), samples);
        QVERIFY(!saved.empty());
        for (const QByteArray &bytes : saved) {
            const QJsonObject decoded = pythonDecode(QStringLiteral("decode-series"), bytes);
            const QJsonArray xs = decoded.value("x").toArray();
            const QJsonArray ys = decoded.value("y").toArray();
            // A record caught halfway through an added sample would have one more value on one
            // side.
            QCOMPARE(xs.size(), ys.size());
            for (int i = 0; i < xs.size(); ++i)
                QCOMPARE(ys.at(i).toDouble(), 2.0 * xs.at(i).toDouble());
        }
    }

    // One thread records runs while another crops, derives and deletes in older runs.
    void managerUnderLoad()
    {
        constexpr int runs = 40;
        CDataManager manager;
        std::atomic<bool> done{false};
        // Each vector is filled by one thread and read after the joins, so neither needs a lock.
        std::vector<int> recorderKeys, editorKeys;

        std::thread recorder([&] {
            for (int r = 0; r < runs; ++r) {
                CDataFolder *run = manager.CreateDataFolder();
                recorderKeys.push_back(run->m_Key);
                for (int s = 0; s < 3; ++s) {
                    const int key = manager.CreateDataBranch(-1, 0.1, s, 0, run->m_Key);
                    recorderKeys.push_back(key);
                    run->AddBranchKey(key);
                    CDataBranch *series = manager.GetDataBranch(key);
                    for (int i = 0; i < 50; ++i)
                        series->AddSample(i, i);
                }
            }
            done = true;
        });
        std::thread editor([&] {
            bool last = false;
            while (!last) {
                // Read before the pass, not after it, so one complete pass still follows the
                // recorder's end.
                last = done.load();
                // The recorder only works on the newest run.
                const int older = manager.GetNumDataFolders() - 1;
                for (int i = 0; i < older; ++i) {
                    CDataFolder *run = manager.GetDataFolderByIndex(i);
                    if (!run || run->GetNumberBranches() == 0)
                        continue;
                    const int key = run->getFirstDataBranchKey();
                    // The crop goes to the end of the run's list and the source is deleted below,
                    // so the run keeps its number of series and later passes crop earlier crops.
                    const int crop = manager.CropDataBranch(key, 1, 3);
                    if (crop >= 0)
                        editorKeys.push_back(crop);
                    // Derived from the series about to be deleted, so each pass also removes a
                    // subtree.
                    const int derived = manager.CreateDataBranch(CDataManager::OnLineFunctionSensor, 0.1, -1, -1, key);
                    editorKeys.push_back(derived);
                    manager.AddChildBranch(derived, key);
                    manager.GetDataBranch(derived)->AddSample(0, 1);
                    manager.GetLargestXIndexOnFolder(run);
                    manager.DeleteDataBranch(key);
                }
            }
        });
        recorder.join();
        editor.join();

        std::set<int> unique(recorderKeys.begin(), recorderKeys.end());
        unique.insert(editorKeys.begin(), editorKeys.end());
        // Had both threads ever been given the same key, the set would be smaller than the two
        // lists together.
        QCOMPARE(unique.size(), recorderKeys.size() + editorKeys.size());
        QCOMPARE(manager.GetNumDataFolders(), runs);
        manager.ClearAllData();
        QCOMPARE(manager.GetNumDataBranches(), 0);
    }
};

QUVARIN_TEST_MAIN(TestDataModelThreads)
#include "tst_datamodel_threads.moc"
