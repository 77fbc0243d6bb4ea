/*
 * Writes plots and the text notes pinned to them as runs of tagged records, reads them back, and
 * builds the unit text a plot is shown with. A plot record runs from its begin tag through its
 * fields and nested annotation records to its end tag. Loading loops over 16-bit tags and lets
 * each choose a field, so fields may change order or be absent, and an absent one keeps its value.
 * The loops start after the begin tag, which has to be read first.
 */
#include "graph/graphplot.h"

#include "app/helpers.h"
#include "graph/graphrecords.h"

#include <QDataStream>

using namespace graphrecords;

int CGraphTextAnnotation::saveToFile(QDataStream *stream) const
{
    QDataStream &out = *stream;
    // The constant's type sets how many bytes go out: this one is a qint32, so a big-endian stream
    // carries the halves 0 and 1421, and loadFromFile passes over the 0 before it matches 1421.
    // Another type would change the file format.
    out << graphtags::AnnotationText;
    writeString(out, m_text);
    out << graphtags::AnnotationSample << qint32(m_sampleIndex);
    out << graphtags::AnnotationAngle << m_angle;
    out << graphtags::AnnotationDistance << m_distance;
    out << graphtags::AnnotationColor;
    writeColor(out, m_color);
    out << graphtags::AnnotationEnd;
    return 0;
}

int CGraphTextAnnotation::loadFromFile(QDataStream *stream)
{
    QDataStream &in = *stream;
    for (;;) {
        qint16 tag = 0;
        if (!readTag(in, &tag))
            return Truncated;
        bool ok = true;
        switch (tag) {
        case graphtags::AnnotationText:
            ok = readString(in, &m_text);
            break;
        case graphtags::AnnotationSample:
            ok = readValue(in, &m_sampleIndex);
            break;
        case graphtags::AnnotationAngle:
            ok = readValue(in, &m_angle);
            break;
        case graphtags::AnnotationDistance:
            ok = readValue(in, &m_distance);
            break;
        case graphtags::AnnotationColor:
            ok = readColor(in, &m_color);
            break;
        case graphtags::AnnotationEnd:
            return 0;
        default:
            break; // the tag alone: no payload is skipped
        }
        // A failed read leaves its own field alone, but the fields read before it stay changed, so
        // after Truncated the annotation is partly loaded.
        if (!ok)
            return Truncated;
    }
}

void CGraphPlot::init()
{
    m_key = -1;
    m_name = QString(QLatin1String(""));
    m_unit = QString(QLatin1String(""));
    m_bAutoScale = true;
    m_min = 0.0;
    m_max = 10.0;
    m_bLogScale = false;
    m_unitPrefix = 0;
    m_basePrefix = 0;
    m_decimals = 2;
    m_bScientific = false;
    m_color = QColor(Qt::gray);
    m_plotStyle = 0;
    m_bVisible = true;
    m_rateCode = 7;
}

// Overwrites both prefixes, so it has to run before a chosen prefix is loaded or set. Run
// afterwards, it puts the series' own prefix back, and saveToFile then writes no prefix tag.
void CGraphPlot::setSeriesUnit(const QString &unitText, int prefix)
{
    const UnitParts parts = SplitUnitPrefix(unitText, short(prefix));
    m_unit = parts.unit;
    m_basePrefix = m_unitPrefix = parts.prefix;
}

QString CGraphPlot::unitText() const
{
    return GetUnitPrefix(short(m_unitPrefix)) + m_unit;
}

QString CGraphPlot::nameWithUnit() const
{
    // A prefix without a unit is not shown. The name Force with the unit text kN gives Force(kN),
    // without a space.
    if (m_unit.isEmpty())
        return m_name;
    return m_name + QLatin1Char('(') + unitText() + QLatin1Char(')');
}

CGraphTextAnnotation CGraphPlot::GetAnnoation(int index) const
{
    if (index < 0 || index >= m_annotations.size())
        return CGraphTextAnnotation();
    return m_annotations.at(index);
}

void CGraphPlot::RemoveAnnotation(int index)
{
    if (index >= 0 && index < m_annotations.size())
        m_annotations.removeAt(index);
}

int CGraphPlot::saveToFile(QDataStream *stream) const
{
    QDataStream &out = *stream;
    out << graphtags::PlotBegin;
    out << graphtags::PlotName;
    writeString(out, m_name);
    out << graphtags::PlotUnit;
    writeString(out, m_unit);
    out << graphtags::PlotKey << qint32(m_key);
    out << graphtags::PlotAutoScale << m_bAutoScale;
    out << graphtags::PlotMin << m_min;
    out << graphtags::PlotMax << m_max;
    out << graphtags::PlotColor;
    writeColor(out, m_color);
    out << graphtags::PlotStyle << qint32(m_plotStyle);
    // With base 1 and shown 1 nothing is written, and loading keeps the prefix it finds; with base
    // 1 and shown 2 the record holds 2. The base prefix itself is not saved.
    if (m_unitPrefix != m_basePrefix)
        out << graphtags::PlotUnitPrefix << qint32(m_unitPrefix);
    for (const CGraphTextAnnotation &annotation : m_annotations) {
        out << graphtags::AnnotationBegin;
        annotation.saveToFile(stream);
    }
    out << graphtags::PlotEnd;
    return 0;
}

int CGraphPlot::loadFromFile(QDataStream *stream)
{
    QDataStream &in = *stream;
    for (;;) {
        qint16 tag = 0;
        if (!readTag(in, &tag))
            return Truncated;
        bool ok = true;
        switch (tag) {
        case graphtags::PlotName:
            ok = readString(in, &m_name);
            break;
        case graphtags::PlotUnit:
            ok = readString(in, &m_unit);
            break;
        case graphtags::PlotKey:
            ok = readValue(in, &m_key);
            break;
        case graphtags::PlotColor:
            ok = readColor(in, &m_color);
            break;
        case graphtags::PlotAutoScale:
            ok = readValue(in, &m_bAutoScale);
            break;
        case graphtags::PlotMin:
            ok = readValue(in, &m_min);
            break;
        case graphtags::PlotMax:
            ok = readValue(in, &m_max);
            break;
        case graphtags::PlotStyle:
            ok = readValue(in, &m_plotStyle);
            break;
        case graphtags::PlotUnitPrefix: {
            int prefix = 0;
            ok = readValue(in, &prefix);
            // A code outside 0 to 3 is consumed but dropped, so the loop goes on at the next tag
            // with the old prefix.
            if (ok && prefix >= 0 && prefix <= 3)
                m_unitPrefix = prefix;
            break;
        }
        case graphtags::AnnotationBegin: {
            CGraphTextAnnotation annotation;
            const int result = annotation.loadFromFile(stream);
            // Loading appends, so a plot that already has annotations keeps them. One that was cut
            // short is added with the fields it got.
            m_annotations.append(annotation);
            // An annotation cut short means the plot record is cut too.
            ok = result == 0;
            break;
        }
        case graphtags::PlotEnd:
            return 0;
        default:
            break;
        }
        if (!ok)
            return Truncated;
    }
}

int CGraphScale::getPlotIndex(const CGraphPlot &plot) const
{
    for (int i = 0; i < m_plots.size(); ++i) {
        if (m_plots.at(i).m_key == plot.m_key)
            return i;
    }
    return -1;
}

// Looks at the groups of the plots held, not at the scale's own m_unitGroup. Two plots of group 0
// match as well, so a caller asking about a shared scale has to rule out 0 itself.
bool CGraphScale::containsUnitGroup(const CGraphPlot &plot) const
{
    for (const CGraphPlot &p : m_plots) {
        if (p.m_unitGroup == plot.m_unitGroup)
            return true;
    }
    return false;
}
