#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <memory>

class QDataStream;

// One column of the table window: which series it shows and how it looks. The table window
// owns the data columns; the header delegate owns the index and time columns.
class CTableColumn
{
public:
    static constexpr int COLUMN_CELL_BASE_HEIGHT = 40;
    static constexpr int COLUMN_CELL_BASE_WIDTH = 100;

    // Tags of the column's workspace record, each a qint16.
    enum RecordTag : qint16 {
        TagColour = 1200,
        TagKey = 1202,
        TagDecimals = 1203,
        TagName = 1204,
        TagUnit = 1205,
        TagFontFamily = 1206,
        TagFontSize = 1207,
        TagBold = 1208,
        TagItalic = 129,
        TagUnderline = 1210,
        TagOverline = 1211,
        TagStrikeOut = 1212,
        TagRunName = 1213,
        TagErrorBarKind = 1214,
        TagEnd = 17,
    };
    // loadFromFile: the stream ended or failed before the end tag.
    static constexpr int LoadTruncated = -4;

    CTableColumn();
    ~CTableColumn();
    CTableColumn(const CTableColumn &) = delete;
    CTableColumn &operator=(const CTableColumn &) = delete;

    void init();
    QFont getColumnFont() const { return *m_pFont; }
    void setColumnFont(QFont font);
    // Family, size, bold or not, italic or not and the three lines of f.
    void copyFontSettings(QFont f);
    void setColumnWidth(int width) { m_Width = width; }
    int getColumnWidth() const { return m_Width; }

    int saveToFile(QDataStream *stream) const;
    // 0, or LoadTruncated; the key read is shifted by keyOffset.
    int loadFromFile(QDataStream *stream, int keyOffset);

    QColor m_Color;
    QPixmap m_Icon;
    int m_Key = -1;
    int m_DecimalPlaces = 4;
    QString m_Unit;
    int m_DefaultWidth = COLUMN_CELL_BASE_WIDTH;
    int m_CellHeight = COLUMN_CELL_BASE_HEIGHT;
    int m_ErrorBarKind = -1;
    QString m_Name;
    QString m_RunName;
    int m_Width = COLUMN_CELL_BASE_WIDTH;

private:
    std::unique_ptr<QFont> m_pFont;
};
