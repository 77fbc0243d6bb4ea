#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>

class QDataStream;

// Tags of the plot and annotation records inside the graph block.
namespace graphtags
{
constexpr qint16 PlotBegin = 1400;
constexpr qint16 PlotName = 1401;
constexpr qint16 PlotUnit = 1402;
constexpr qint16 PlotKey = 1403;
constexpr qint16 PlotColor = 1404;
constexpr qint16 PlotAutoScale = 1405;
constexpr qint16 PlotMin = 1406;
constexpr qint16 PlotMax = 1407;
// The prefix the plot is shown in, an int32 0-3; only when it is not the series' own. Readers
// that do not know the tag pass over it and its two halves, none of which is a tag they know.
constexpr qint16 PlotUnitPrefix = 1408;
constexpr qint16 PlotStyle = 1412;
// Written as 32-bit integers: readers meet their zero upper half first and pass it over.
constexpr qint32 AnnotationBegin = 1420;
constexpr qint32 AnnotationText = 1421;
constexpr qint32 AnnotationSample = 1422;
constexpr qint32 AnnotationAngle = 1423;
constexpr qint32 AnnotationDistance = 1424;
constexpr qint16 AnnotationColor = 1425;
constexpr qint32 AnnotationEnd = 1429;
constexpr qint16 PlotEnd = 1440;
} // namespace graphtags

// A text pinned to one sample of a plot.
class CGraphTextAnnotation
{
public:
    CGraphTextAnnotation() = default;
    CGraphTextAnnotation(const QString &text, int sampleIndex)
        : m_sampleIndex(sampleIndex)
        , m_text(text)
    {
    }

    // Writes the record after its announcing tag; always 0.
    int saveToFile(QDataStream *stream) const;
    // Reads the rest of a record: 0 at its end tag, -4 when the stream ends first.
    int loadFromFile(QDataStream *stream);

    int m_sampleIndex = 0;
    QString m_text;
    // Direction of the text box from the sample in radians (0 straight above, clockwise).
    double m_angle = 0.0;
    // Pixels from the sample to the text box.
    double m_distance = 0.0;
    // The box as last drawn, for hit testing; not saved.
    QRect m_boxRect;
    // How far that drawing moved the box to keep it inside the plot; not saved.
    QPoint m_boxShift;
    double m_dragAngle = 0.0;
    double m_dragDistance = 0.0;
    QColor m_color = QColor(Qt::yellow);
};

// One plotted series with its display settings; refers to the series by key only.
class CGraphPlot
{
public:
    CGraphPlot() { init(); }

    // Resets the display settings; the annotations, unit group and scale index stay.
    void init();

    void AddAnnotation(const CGraphTextAnnotation &annotation) { m_annotations.append(annotation); }
    int GetNumAnnotations() const { return m_annotations.size(); }
    // A default annotation (empty text, yellow) for an index out of range.
    CGraphTextAnnotation GetAnnoation(int index) const;
    void RemoveAnnotation(int index);

    int saveToFile(QDataStream *stream) const;
    // Reads the rest of a record whose begin tag the caller read: 0, or -4 when the stream ends.
    // A shown prefix in the record sets m_unitPrefix; without one it keeps its value.
    int loadFromFile(QDataStream *stream);

    // Takes the unit of the plotted series (its text with the prefix in front, and the prefix
    // code): the one source of every unit the graph shows. The plot shows the series' own prefix.
    void setSeriesUnit(const QString &unitText, int prefix);
    // The unit as shown: the chosen prefix, then the unit.
    QString unitText() const;
    // The name, followed by the shown unit in brackets when the plot has a unit.
    QString nameWithUnit() const;

    int m_key = -1;
    QString m_name;
    // The unit without its prefix.
    QString m_unit;
    bool m_bAutoScale = true;
    double m_min = 0.0;
    double m_max = 10.0;
    bool m_bLogScale = false;
    // Unit prefix codes: 0 none, 1 kilo, 2 milli, 3 micro. m_basePrefix is the prefix of the
    // series' values, m_unitPrefix the one they are shown in.
    int m_unitPrefix = 0;
    int m_basePrefix = 0;
    int m_decimals = 2;
    bool m_bScientific = false;
    QColor m_color = QColor(Qt::gray);
    // 0 line, 1 dashed line, 2 line with dots, 3 dots.
    int m_plotStyle = 0;
    bool m_bVisible = true;
    int m_rateCode = 7;
    QList<CGraphTextAnnotation> m_annotations;
    double m_dragMax = 0.0;
    // Plots of one non-zero group share a scale; 0 is no group.
    int m_unitGroup = 0;
    int m_scaleIndex = 0;
};

// One Y scale and copies of the plots drawn against it.
class CGraphScale
{
public:
    void addPlot(const CGraphPlot &plot) { m_plots.append(plot); }
    // Position of the first plot with the given plot's key; -1 if none.
    int getPlotIndex(const CGraphPlot &plot) const;
    bool containsUnitGroup(const CGraphPlot &plot) const;

    double m_min = 0.0;
    double m_max = 11.0;
    QString m_name;
    int m_unitGroup = 0;
    QList<CGraphPlot> m_plots;
};

// A prediction curve drawn by the user.
class CPredictPlot
{
public:
    CGraphPlot m_plot;
    QList<double> m_xValues;
    QList<double> m_yValues;
};

Q_DECLARE_METATYPE(CGraphPlot)
