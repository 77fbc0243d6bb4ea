#pragma once
// The graph's plots as a table of separated values, for a spreadsheet.

#include <QChar>
#include <QString>

class CGraphWindow;
class QIODevice;
class QLocale;

namespace graphexport
{

// "," beside a decimal point, else ";".
QChar separator(const QLocale &locale);

// A header cell as written: CR and LF become blanks, and a title that a spreadsheet would take
// for a formula (leading =, +, -, @, TAB or CR) is made plain text by a leading apostrophe.
QString headerCell(const QString &title);

// One column per plot in list order and one row per sample number, UTF-8 with CR LF line ends;
// nothing at all for a graph without plots. False when the device refused a write.
bool writeCsv(QIODevice *out, const CGraphWindow &graph, const QLocale &locale);

} // namespace graphexport
