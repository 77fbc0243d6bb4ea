#pragma once
// An on-line function table with its calculator, source series standing for the inputs of a
// run, and a feeder thread that stores samples batch by batch and runs the update after each
// batch, as the logger's process thread does.

#include "analysis/calculateonlinefunctions.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QVector>

#include <algorithm>
#include <thread>
#include <vector>

namespace quvarin::test {

struct OnlineSource
{
    QVector<double> x;
    QVector<double> y;
};

class OnlineFixture
{
public:
    OnlineFixture()
    {
        m_calc.setTable(m_table, &m_count);
        m_run = m_dm.CreateDataFolder()->m_Key;
    }

    // The series of input number inputs().size().
    CDataBranch *addInput(double interval, const QString &name = QString())
    {
        const int key = m_dm.CreateDataBranch(-1, interval, int(m_inputs.size()), 0, m_run);
        CDataBranch *series = m_dm.GetDataBranch(key);
        series->m_Name = name;
        m_inputs.push_back(series);
        return series;
    }

    int add(short kind, int g1Input, int g2Input, double a, double b, double c, bool g1Time = false,
            bool g2Time = false, const QString &unit = QString())
    {
        return m_calc.AddOnLineFunction(-1, -1, g1Input, g2Input, 0, 0, 0, 0, QStringLiteral("f"), unit, 0, kind,
                                        a, b, c, -1, -1, g1Time, g2Time);
    }

    // Run start: a result series per entry, sources by input number (unknown inputs stay unbound).
    void bind()
    {
        m_results.clear();
        m_calc.BindOnLineFunctions([this](OnLineFunctionEntry &e) {
            const int key = m_dm.CreateDataBranch(-1, 0.1, -1, -1, m_run);
            e.resultBranch = m_dm.GetDataBranch(key);
            m_results.push_back(e.resultBranch);
            auto source = [this, &e](int input, CDataBranch *&branch) {
                if (input < 0 || input >= int(m_inputs.size()))
                    return;
                branch = m_inputs[size_t(input)];
                e.g1Index = 0;
                e.g2Index = 0;
            };
            source(e.g1Input, e.g1Branch);
            source(e.g2Input, e.g2Branch);
        });
    }

    // Stores data[i] into input i, batch samples at a time, on a thread of its own.
    void feed(const std::vector<OnlineSource> &data, int batch)
    {
        std::thread feeder([this, &data, batch] {
            int longest = 0;
            for (const OnlineSource &s : data)
                longest = std::max(longest, int(s.x.size()));
            for (int first = 0; first < longest; first += batch) {
                for (size_t i = 0; i < data.size() && i < m_inputs.size(); ++i) {
                    const int end = std::min(first + batch, int(data[i].x.size()));
                    for (int k = first; k < end; ++k)
                        m_inputs[i]->AddSample(data[i].x.at(k), data[i].y.at(k));
                }
                m_calc.CalculateOnLineFunctions();
            }
        });
        feeder.join();
    }

    CDataManager m_dm;
    int m_run = -1;
    OnLineFunctionEntry m_table[CCalculateOnLineFunctions::MaxFunctions];
    short m_count = 0;
    CCalculateOnLineFunctions m_calc;
    std::vector<CDataBranch *> m_inputs;
    std::vector<CDataBranch *> m_results;
};

} // namespace quvarin::test
