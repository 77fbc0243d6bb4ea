/*
 * Holds the look and series key of one table column and moves them to and from a tagged stream
 * record. The record is a run of qint16 tags, each followed by its value and closed by TagEnd, so
 * saving and loading must agree on the type behind each tag. Widths, cell height and icon are not
 * in the record: a load leaves them as init or a setter left them.
 */
#include "views/tablecolumn.h"

#include <QDataStream>

namespace
{
const QString DefaultFontFamily = QStringLiteral("Helvetica [Cronyx]");
constexpr int DefaultFontSize = 10;
// Fonts are kept in two weights only.
constexpr int BoldAbove = 57;
} // namespace

CTableColumn::CTableColumn()
    : m_pFont(std::make_unique<QFont>())
{
    // init assigns through m_pFont, so the font object must exist by now.
    init();
}

CTableColumn::~CTableColumn() = default;

// Puts every field back to its default, so it also serves to reset a used column. The key -1
// stands for no series; the table's row count skips such a column.
void CTableColumn::init()
{
    m_Color = QColor(160, 160, 164);
    m_Icon = QPixmap();
    m_Key = -1;
    m_DecimalPlaces = 4;
    m_Unit.clear();
    m_DefaultWidth = COLUMN_CELL_BASE_WIDTH;
    m_CellHeight = COLUMN_CELL_BASE_HEIGHT;
    m_ErrorBarKind = -1;
    m_Name.clear();
    m_RunName.clear();
    m_Width = COLUMN_CELL_BASE_WIDTH;
    *m_pFont = QFont(DefaultFontFamily, DefaultFontSize);
}

void CTableColumn::setColumnFont(QFont font)
{
    copyFontSettings(font);
}

void CTableColumn::copyFontSettings(QFont f)
{
    m_pFont->setFamily(f.family());
    if (f.pointSize() > 0)
        m_pFont->setPointSize(f.pointSize());
    // Comes after the whole size so that a fractional one such as 10.5 survives. A font sized in
    // pixels reports -1 for both and leaves the present size alone.
    if (f.pointSizeF() > 0)
        m_pFont->setPointSizeF(f.pointSizeF());
    m_pFont->setWeight(f.weight() > BoldAbove ? QFont::Bold : QFont::Normal);
    m_pFont->setStyle(f.style() == QFont::StyleNormal ? QFont::StyleNormal : QFont::StyleItalic);
    m_pFont->setUnderline(f.underline());
    m_pFont->setOverline(f.overline());
    m_pFont->setStrikeOut(f.strikeOut());
}

// Returns 0 whatever the state of the stream; a caller that must know about a failed write has to
// ask the stream itself.
int CTableColumn::saveToFile(QDataStream *stream) const
{
    QDataStream &out = *stream;
    out << qint16(TagColour) << qint32(m_Color.red()) << qint32(m_Color.green()) << qint32(m_Color.blue());
    out << qint16(TagKey) << qint32(m_Key);
    out << qint16(TagDecimals) << qint32(m_DecimalPlaces);
    out << qint16(TagName) << m_Name;
    out << qint16(TagRunName) << m_RunName;
    out << qint16(TagUnit) << m_Unit;
    out << qint16(TagFontFamily) << m_pFont->family();
    // Whole points: a size of 10.5 comes back from the record without its fraction.
    out << qint16(TagFontSize) << qint32(m_pFont->pointSize());
    out << qint16(TagBold) << bool(m_pFont->weight() > BoldAbove);
    out << qint16(TagItalic) << bool(m_pFont->style() != QFont::StyleNormal);
    out << qint16(TagUnderline) << m_pFont->underline();
    out << qint16(TagOverline) << m_pFont->overline();
    out << qint16(TagStrikeOut) << m_pFont->strikeOut();
    out << qint16(TagErrorBarKind) << qint32(m_ErrorBarKind);
    out << qint16(TagEnd);
    return 0;
}

// Fields are set as they are read, so after LoadTruncated the column can hold a mix of old and new
// values. Tags may come in another order or be absent; an absent one leaves its field as it was.
int CTableColumn::loadFromFile(QDataStream *stream, int keyOffset)
{
    QDataStream &in = *stream;
    // The format has no lengths: an unknown tag is passed over alone, and every read is checked
    // so that a damaged record ends in an error rather than in made-up fields.
    for (;;) {
        qint16 tag = 0;
        in >> tag;
        if (in.status() != QDataStream::Ok)
            return LoadTruncated;
        // Declared inside the loop so that no value carries over from an earlier tag.
        qint32 a = 0, b = 0, c = 0;
        bool flag = false;
        QString text;
        switch (tag) {
        case TagEnd:
            return 0;
        case TagColour:
            in >> a >> b >> c;
            // Channels are clamped, so a stored 300 becomes 255, and the colour is made opaque.
            if (in.status() == QDataStream::Ok)
                m_Color = QColor(qBound(0, int(a), 255), qBound(0, int(b), 255), qBound(0, int(c), 255), 255);
            break;
        case TagKey:
            in >> a;
            // With keyOffset 100 a stored key 3 becomes 103.
            m_Key = int(a) + keyOffset;
            break;
        case TagDecimals:
            in >> a;
            m_DecimalPlaces = a;
            break;
        case TagName:
            in >> m_Name;
            break;
        case TagRunName:
            in >> m_RunName;
            break;
        case TagUnit:
            in >> m_Unit;
            break;
        case TagFontFamily:
            in >> text;
            m_pFont->setFamily(text);
            break;
        case TagFontSize:
            in >> a;
            if (a > 0)
                m_pFont->setPointSize(a);
            break;
        case TagBold:
            in >> flag;
            m_pFont->setWeight(flag ? QFont::Bold : QFont::Normal);
            break;
        case TagItalic:
            in >> flag;
            m_pFont->setStyle(flag ? QFont::StyleItalic : QFont::StyleNormal);
            break;
        case TagUnderline:
            in >> flag;
            m_pFont->setUnderline(flag);
            break;
        case TagOverline:
            in >> flag;
            m_pFont->setOverline(flag);
            break;
        case TagStrikeOut:
            in >> flag;
            m_pFont->setStrikeOut(flag);
            break;
        case TagErrorBarKind:
            in >> a;
            m_ErrorBarKind = a;
            break;
        default:
            break;
        }
        // Catches a record that ends between a tag and its value, which the check after the tag
        // cannot see.
        if (in.status() != QDataStream::Ok)
            return LoadTruncated;
    }
}
