#pragma once
// Shared fixture of the graph window's tests: a fake host that records what the window asks of
// its workspace, a real data model with builders for runs and series, the real catalogue with
// picked records, and a scripted prompt.

#include "scriptedprompt.h"

#include "analysis/functions.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphhost.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace quvarin::test
{

// A workspace as a graph window sees it; every call is recorded.
class FakeGraphHost : public CGraphHost
{
public:
    CGraphWindow *currentGraph() const override { return m_current; }
    void setCurrentGraph(CGraphWindow *graph) override
    {
        m_calls << QStringLiteral("setCurrentGraph");
        m_current = graph;
    }
    void SetLastGraphActive(CGraphWindow *closing) override
    {
        m_calls << QStringLiteral("SetLastGraphActive");
        // The last other graph, as the workspace manager picks it.
        m_current = nullptr;
        for (const QPointer<CGraphWindow> &graph : qAsConst(m_graphs)) {
            if (graph && graph != closing)
                m_current = graph;
        }
    }
    bool inCompareMode() override { return m_compareMode; }
    CSorvantaSignals *graphSignals() const override { return CSorvantaSignals::m_pGlobalSorvantaSignals; }
    QString appTitle() const override { return QStringLiteral("Quvarin"); }
    void onGraphSharePressed(int seriesKey) override { m_sharedKeys << seriesKey; }
    void OpenVideoWindow(QString path, int key) override { m_videos << qMakePair(path, key); }
    void syncDataColors() override { m_calls << QStringLiteral("syncDataColors"); }
    CHistoryWindow *historyWindow() const override { return nullptr; }
    CFunctions *functionLibrary() override { return &m_functions; }

    // A graph window of this host, tracked like the workspace tracks its windows.
    CGraphWindow *newGraph()
    {
        auto *graph = new CGraphWindow(nullptr, Qt::WindowFlags(), this);
        m_graphs << graph;
        return graph;
    }

    QPointer<CGraphWindow> m_current;
    QList<QPointer<CGraphWindow>> m_graphs;
    bool m_compareMode = false;
    QStringList m_calls;
    QList<int> m_sharedKeys;
    QList<QPair<QString, int>> m_videos;
    CFunctions m_functions;
};

class GraphFixture
{
public:
    GraphFixture()
    {
        // One hub per process, never destroyed, like the program's own.
        if (!CSorvantaSignals::m_pGlobalSorvantaSignals)
            new CSorvantaSignals(nullptr);
        catalogue();
        m_previousPrompt = CPrompt::setBackend(&prompt);
        data = std::make_unique<CDataManager>();
        runKey = data->CreateDataFolder()->m_Key;
    }
    ~GraphFixture()
    {
        for (const QPointer<CGraphWindow> &graph : qAsConst(host.m_graphs))
            delete graph.data();
        data.reset();
        CPrompt::setBackend(m_previousPrompt);
    }

    static CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

    // The real catalogue, loaded once per process.
    static CSensorInfo &catalogue()
    {
        static CSensorInfo *info = [] {
            auto *loaded = new CSensorInfo;
            loaded->LoadSensorInfo();
            return loaded;
        }();
        return *info;
    }

    // The first catalogue index whose record passes the test; -1 if none.
    static int pickRecord(const std::function<bool(const CSensorParametersInfo &)> &test, int from = 1)
    {
        for (int i = from; i < CSensorInfo::kNumSensors; ++i) {
            if (test(catalogue().record(i)))
                return i;
        }
        return -1;
    }
    // Records of the kinds the graph treats apart.
    static int ownRangeRecord()
    {
        return pickRecord(
            [](const CSensorParametersInfo &r) { return r.m_fixedScale && r.m_numMeasurements > 0; });
    }
    static int sixteenBitRecord()
    {
        return pickRecord([](const CSensorParametersInfo &r) { return r.m_raw16Bit && !r.m_fixedScale; });
    }
    static int plainRecord()
    {
        return pickRecord([](const CSensorParametersInfo &r) {
            return !r.m_raw16Bit && !r.m_fixedScale && r.m_numMeasurements > 0
                && r.m_measurements[0].m_plotParam == 0;
        });
    }
    // A record whose measurement 0 has the unit group; from skips earlier matches.
    static int groupRecord(int group, int from = 1)
    {
        return pickRecord(
            [group](const CSensorParametersInfo &r) {
                return r.m_numMeasurements > 0 && r.m_measurements[0].m_plotParam == group;
            },
            from);
    }
    // A record with two measurements in different non-zero groups.
    static int twoGroupRecord()
    {
        return pickRecord([](const CSensorParametersInfo &r) {
            return r.m_numMeasurements > 1 && r.m_measurements[0].m_plotParam != 0
                && r.m_measurements[1].m_plotParam != 0
                && r.m_measurements[0].m_plotParam != r.m_measurements[1].m_plotParam;
        });
    }
    static int limitRecord()
    {
        return pickRecord([](const CSensorParametersInfo &r) {
            return r.m_numMeasurements > 0 && r.m_measurements[0].m_clampMax
                && r.m_measurements[0].m_max > r.m_measurements[0].m_min;
        });
    }

    // A series of the run: sensor code, measurement and Y values; X is 0, 1, 2 ...
    int series(int code, const QVector<double> &y = {}, double interval = 1.0, int measurement = 0,
        const QString &name = QString())
    {
        const int key = data->CreateDataBranch(code, interval, 0, measurement, runKey);
        data->GetDataFolder(runKey)->AddBranchKey(key);
        CDataBranch *s = data->GetDataBranch(key);
        s->m_Name = name.isEmpty() ? QStringLiteral("S%1").arg(key) : name;
        s->m_Unit = QStringLiteral("u");
        s->m_MeasurementIndex = measurement;
        s->m_SourceSensorIndex = code < CSensorInfo::kNumSensors ? code : 0;
        s->m_Color = QColor(10 * (key % 25), 100, 200);
        for (int i = 0; i < y.size(); ++i)
            s->AddSample(i, y.at(i));
        return key;
    }
    // A run of n series of one interval and sensor code, each with the same values.
    QList<int> run(int n, double interval, int code, const QVector<double> &y)
    {
        QList<int> keys;
        for (int i = 0; i < n; ++i)
            keys << series(code, y, interval);
        return keys;
    }

    CDataBranch *branch(int key) const { return data->GetDataBranch(key); }

    // A graph window of the fake host on this fixture's data.
    CGraphWindow *graph()
    {
        CGraphWindow *g = host.newGraph();
        g->SetDataManager(data.get());
        return g;
    }

    // A plot of a series as the plot list builds one, with the given range and unit group.
    static CGraphPlot plot(int key, int group = 0, double min = 0.0, double max = 10.0, bool autoScale = true)
    {
        CGraphPlot p;
        p.m_key = key;
        p.m_name = QStringLiteral("P%1").arg(key);
        p.m_unitGroup = group;
        p.m_min = min;
        p.m_max = max;
        p.m_bAutoScale = autoScale;
        return p;
    }

    CSettings settings;
    FakeGraphHost host;
    ScriptedPrompt prompt;
    std::unique_ptr<CDataManager> data;
    int runKey = -1;

private:
    CPrompt *m_previousPrompt = nullptr;
};

} // namespace quvarin::test
