// Photogate timing: times, velocities and accelerations from recorded gate series.
#include "analysis/functions.h"

#include "app/helpers.h"
#include "core/databranch.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kThreshold = 2.5;

// Whether the gate was high before sample `start`: the state of the last sample before it
// that is high or low. With none (the recording's start), the state the range begins in: an
// edge is a change seen between two samples, never the start of the recording.
bool highBefore(const QVector<double> &y, long start)
{
    // 1 high, 0 low, -1 neither (exactly the threshold, or a sample that never came).
    auto state = [&y](long i) { return y.at(int(i)) > kThreshold ? 1 : y.at(int(i)) < kThreshold ? 0 : -1; };
    for (long i = start - 1; i >= 0; --i) {
        if (state(i) >= 0)
            return state(i) == 1;
    }
    for (long i = std::max(start, 0L); i < y.size(); ++i) {
        if (state(i) >= 0)
            return state(i) == 1;
    }
    return false;
}

// One gate's passes: a pass is a run of high samples, from its first high sample (rise) to the
// first low one after it (fall). A value of exactly the threshold changes nothing. A gate that
// is high when the range begins waits for that pass to end: its rise was not seen.
struct PassTracker {
    long rise = -2;
    long fall = -1;

    explicit PassTracker(bool highAtStart)
    {
        if (highAtStart) {
            rise = -1;
            fall = -2;
        }
    }
    // True when sample i completes a pass.
    bool step(long i, double y)
    {
        if (fall > rise && y > kThreshold)
            rise = i;
        if (rise > fall && y < kThreshold) {
            fall = i;
            return rise >= 0;
        }
        return false;
    }
    bool complete() const { return rise >= 0 && fall > rise; }
    // The pass is used: wait for the next one.
    void consume() { rise = -1; }
    long duration() const { return fall - rise; }
    double middle() const { return 0.5 * double(rise + fall); }
};

int decimalsFor(double interval)
{
    if (interval >= 0.1)
        return 1;
    if (interval >= 0.01)
        return 2;
    if (interval >= 0.001)
        return 3;
    if (interval >= 0.0005)
        return 4;
    return 5;
}

// "label value unit" for the first value, ",  value unit" for every later one.
class ResultText
{
public:
    ResultText(QString label, QString unit, int decimals)
        : m_label(std::move(label))
        , m_unit(std::move(unit))
        , m_decimals(decimals)
    {
    }
    void add(double value)
    {
        m_text += m_text.isEmpty() ? m_label : QStringLiteral(",  ");
        m_text += Double2String(value, m_decimals, false, false) + m_unit;
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    QString m_label;
    QString m_unit;
    int m_decimals;
};

// The samples of either gate that never came: a timing is measured only when every sample
// from the one before its first edge to its last one arrived, since an edge may lie in a gap.
class Gaps
{
public:
    Gaps(const QVector<double> &y1, const QVector<double> &y2)
        : m_before(y1.size() + 1, 0)
    {
        for (int i = 0; i < y1.size(); ++i) {
            const bool lost = std::isnan(y1.at(i)) || (i < y2.size() && std::isnan(y2.at(i)));
            m_before[i + 1] = m_before.at(i) + (lost ? 1 : 0);
        }
    }
    // True when a sample of from..to never came.
    bool within(long from, long to)
    {
        from = std::max(from, 0L);
        const bool gap = to >= from && m_before.at(int(to) + 1) > m_before.at(int(from));
        m_leftOut = m_leftOut || gap;
        return gap;
    }
    // Whether a timing was left out for a gap.
    bool leftOut() const { return m_leftOut; }

private:
    QVector<int> m_before; // missing samples before each index
    bool m_leftOut = false;
};

} // namespace

QString CFunctions::FunctionTiming(CDataBranch *g1, CDataBranch *g2, long start, long end, unsigned char mode,
                                   double length, double distance)
{
    const QString failure = tr("Please verify data displayed matches selected measurement and/or method");
    if (!g1)
        return failure;
    const QVector<double> y1 = g1->m_Y.Snapshot();
    const long count = y1.size();
    const bool twoGates = timingNeedsTwoGates(mode);
    QVector<double> y2;
    if (twoGates) {
        if (!g2)
            return failure;
        y2 = g2->m_Y.Snapshot();
        if (y2.size() != y1.size())
            return failure;
    }
    const double interval = g1->m_Interval;
    // Without a time between samples every value would be infinite or not a number.
    if (!(interval > 0.0) || count == 0)
        return failure;
    ValidateStartEndIndexes(start, end, count);

    const double w = length / 100.0;
    const double d = distance / 100.0;
    const int decimals = decimalsFor(interval);
    const QString seconds = tr("s", "seconds");
    const QString velocity = tr("m/s");
    const QString acceleration = tr("m/s²");
    auto speed = [w, interval](const PassTracker &pass) { return w / (double(pass.duration()) * interval); };
    Gaps gaps(y1, y2);
    auto gapIn = [&gaps](long from, long to) { return gaps.within(from, to); };

    QString result;
    switch (mode) {
    case 0:
    case 1: {
        ResultText text(mode == 0 ? tr("t = ") : tr("v = "), mode == 0 ? seconds : velocity, decimals);
        PassTracker gate(highBefore(y1, start));
        for (long i = start; i <= end; ++i) {
            if (gate.step(i, y1.at(int(i))) && !gapIn(gate.rise - 1, i))
                text.add(mode == 0 ? double(gate.duration()) * interval : speed(gate));
        }
        result = text.text();
        break;
    }
    case 2: {
        ResultText text(tr("a = "), acceleration, decimals);
        PassTracker bandA(highBefore(y1, start)), bandB(false);
        for (long i = start; i <= end; ++i) {
            const double y = y1.at(int(i));
            if (!bandA.complete()) {
                bandA.step(i, y);
                continue;
            }
            if (!bandB.step(i, y))
                continue;
            const double span = (bandB.middle() - bandA.middle()) * interval;
            if (span != 0.0 && !gapIn(bandA.rise - 1, i))
                text.add((speed(bandB) - speed(bandA)) / span);
            bandA.consume();
            bandB.consume();
        }
        result = text.text();
        break;
    }
    case 10:
    case 11:
    case 12: {
        ResultText text(mode == 10 ? tr("t = ") : mode == 11 ? tr("v = ") : tr("a = "),
                        mode == 10 ? seconds : mode == 11 ? velocity : acceleration, decimals);
        PassTracker gate1(highBefore(y1, start)), gate2(highBefore(y2, start));
        auto addPair = [&](long last) {
            if (gapIn(std::min(gate1.rise, gate2.rise) - 1, last))
                return;
            if (mode == 10) {
                text.add(double(std::labs(gate2.rise - gate1.rise)) * interval);
            } else if (mode == 11) {
                // Negative when gate 2 was passed first; equal rises give no time to divide by.
                if (gate2.rise != gate1.rise)
                    text.add(d / (double(gate2.rise - gate1.rise) * interval));
            } else {
                const double span = (gate2.middle() - gate1.middle()) * interval;
                if (span != 0.0) {
                    const double a = (speed(gate2) - speed(gate1)) / span;
                    text.add(gate1.rise > gate2.rise ? -a : a);
                }
            }
        };
        for (long i = start; i <= end; ++i) {
            gate1.step(i, y1.at(int(i)));
            gate2.step(i, y2.at(int(i)));
            if (gate1.complete() && gate2.complete()) {
                addPair(i);
                gate1.consume();
                gate2.consume();
            }
        }
        // A pair whose passes have begun still counts for times and velocities.
        if (mode != 12 && gate1.rise > -1 && gate2.rise > -1)
            addPair(std::max(gate1.rise, gate2.rise));
        result = text.text();
        break;
    }
    case 20: {
        ResultText text(tr("t = "), seconds, decimals);
        bool high = highBefore(y1, start);
        long edges = 0;
        long opened = -1;
        for (long i = start; i <= end; ++i) {
            const double y = y1.at(int(i));
            const bool wasHigh = high;
            if (y > kThreshold)
                high = true;
            else if (y < kThreshold)
                high = false;
            if (!high || wasHigh)
                continue;
            // Every second rising edge closes a period and opens the next.
            if (edges % 2 == 0) {
                if (opened >= 0 && !gapIn(opened - 1, i))
                    text.add(double(i - opened) * interval);
                opened = i;
            }
            ++edges;
        }
        result = text.text();
        break;
    }
    case 21: {
        ResultText first(tr("v1 = "), velocity, decimals);
        ResultText second(tr("v2 = "), velocity, decimals);
        PassTracker gate1(highBefore(y1, start)), gate2(highBefore(y2, start));
        bool passed1 = false, passed2 = false;
        for (long i = start; i <= end; ++i) {
            if (gate1.step(i, y1.at(int(i)))) {
                passed1 = true;
                if (!gapIn(gate1.rise - 1, i))
                    first.add(speed(gate1));
            }
            if (gate2.step(i, y2.at(int(i)))) {
                passed2 = true;
                if (!gapIn(gate2.rise - 1, i))
                    second.add(speed(gate2));
            }
        }
        // With no pass on either gate there is nothing to show but the message. A gate without
        // a pass is named, not shown as an empty value; one whose passes all lay in a gap is
        // explained by the gap's line below.
        if (!passed1 && !passed2)
            break;
        QStringList lines;
        if (!first.text().isEmpty())
            lines << first.text();
        else if (!passed1)
            lines << tr("The first gate saw no pass: there is no v1.");
        if (!second.text().isEmpty())
            lines << second.text();
        else if (!passed2)
            lines << tr("The second gate saw no pass: there is no v2.");
        result = lines.join(QLatin1Char('\n'));
        break;
    }
    default: break;
    }
    if (gaps.leftOut()) {
        // What was measured, then why the rest is not there.
        QVector<double> lost = y1;
        for (int i = 0; i < y2.size() && i < lost.size(); ++i) {
            if (std::isnan(y2.at(i)))
                lost[i] = y2.at(i);
        }
        const QVector<double> xs = g1->m_X.Snapshot();
        // The sample before the range tells whether its first sample is an edge: a gap there counts.
        const int from = int(std::max(start - 1, 0L));
        const QString why = tr("Timings across a gap are left out: %1.")
                                .arg(missingText(xs.mid(from, int(end) - from + 1),
                                    lost.mid(from, int(end) - from + 1), interval));
        return result.isEmpty() ? why : result + QStringLiteral("\n") + why;
    }
    return result.isEmpty() ? failure : result;
}
