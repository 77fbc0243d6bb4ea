// Statistics left running by a closed dialog when the program exits: the exit waits for the
// computation before the data model and the function library go.
#include "testmain.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "graph/statisticsdialog.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <thread>

class TestAnalysisExit : public QObject
{
    Q_OBJECT
private slots:
    void exitWaitsForStatistics()
    {
        auto window = std::make_unique<MainWindow>();
        window->init();
        CDataManager *data = CDataManager::m_pDataManager;
        QVERIFY(data);
        const int runKey = data->CreateDataFolder()->m_Key;
        const int key = data->CreateDataBranch(20480, 1.0, 0, 0, runKey);
        data->GetDataFolder(runKey)->AddBranchKey(key);
        CDataBranch *series = data->GetDataBranch(key);
        for (int i = 0; i < 10; ++i)
            series->AddSample(i, i);

        // Another thread holds the series until well after the exit began.
        QSemaphore held;
        std::thread holder([series, &held] {
            std::lock_guard<std::mutex> lock(series->m_Y.m_mutex);
            held.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        });
        held.acquire();

        auto dialog = std::make_unique<StatisticsDialog>(window->windowsManager());
        dialog->init(key, 0, -1);
        dialog->close();
        dialog.reset();

        window->onExitQuvar();
        // The computation has ended, against a data model that was still there.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY(!window->m_pLogicManager);
        holder.join();
        window.reset();
    }
};

QUVARIN_TEST_MAIN(TestAnalysisExit)
#include "tst_analysisexit.moc"
