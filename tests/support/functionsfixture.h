#pragma once
// A real data model, the signal hub and a scripted prompt for the analysis functions: builders
// for runs and series, and readers of what a function created.

#include "scriptedprompt.h"

#include "analysis/functions.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QSignalSpy>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quvarin::test {

class FunctionsFixture
{
public:
    FunctionsFixture()
    {
        // One hub per process: it is never destroyed, like the program's own.
        if (!CSorvantaSignals::m_pGlobalSorvantaSignals)
            new CSorvantaSignals(nullptr);
        m_previousPrompt = CPrompt::setBackend(&prompt);
        data = std::make_unique<CDataManager>();
        runKey = data->CreateDataFolder()->m_Key;
    }
    ~FunctionsFixture()
    {
        data.reset();
        CPrompt::setBackend(m_previousPrompt);
    }

    static CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

    // A series of the run with the given samples; X defaults to 0, 1, 2 ...
    int series(const QVector<double> &y, QVector<double> x = {}, double interval = 1.0, int code = 5,
               const QString &unit = QStringLiteral("V"), short prefix = 2)
    {
        if (x.isEmpty()) {
            for (int i = 0; i < y.size(); ++i)
                x << i;
        }
        const int key = data->CreateDataBranch(code, interval, 0, 0, runKey);
        data->GetDataFolder(runKey)->AddBranchKey(key);
        CDataBranch *s = data->GetDataBranch(key);
        s->m_Unit = unit;
        s->m_UnitPrefix = prefix;
        s->m_Name = QStringLiteral("S%1").arg(key);
        for (int i = 0; i < y.size(); ++i)
            s->AddSample(x.at(i), y.at(i));
        return key;
    }

    CDataBranch *branch(int key) const { return data->GetDataBranch(key); }
    int seriesCount() const { return data->GetNumDataBranches(); }
    static QVector<double> xs(CDataBranch *s) { return s->m_X.Snapshot(); }
    static QVector<double> ys(CDataBranch *s) { return s->m_Y.Snapshot(); }

    CFunctions functions;
    ScriptedPrompt prompt;
    std::unique_ptr<CDataManager> data;
    int runKey = -1;

private:
    CPrompt *m_previousPrompt = nullptr;
};

// Element-wise comparison with a relative tolerance; a NaN (a sample that never came) matches
// only a NaN.
inline bool sameValues(const QVector<double> &actual, const QVector<double> &expected, QString *why = nullptr)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (actual.size() != expected.size())
        return fail(QStringLiteral("size %1, expected %2").arg(actual.size()).arg(expected.size()));
    for (int i = 0; i < actual.size(); ++i) {
        const double a = actual.at(i), e = expected.at(i);
        if (std::isnan(a) || std::isnan(e)) {
            if (std::isnan(a) && std::isnan(e))
                continue;
            return fail(QStringLiteral("[%1] = %2, expected %3").arg(i).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17));
        }
        if (std::isinf(a) || std::isinf(e) ? a != e : std::fabs(a - e) > 1e-9 * std::max(1.0, std::fabs(e)))
            return fail(QStringLiteral("[%1] = %2, expected %3").arg(i).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17));
    }
    return true;
}

} // namespace quvarin::test
