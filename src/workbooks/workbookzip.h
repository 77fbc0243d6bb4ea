#pragma once
// Checked extraction of a workbook's zipped data file. Archives come from other users through
// the server, so every entry is checked before anything is written: nothing may land outside
// the target folder, and an archive that breaks a rule is refused as a whole.

#include <QString>
#include <QStringList>

// Caps held by the extractor; generous for real workbooks, set small by tests.
struct WorkbookZipLimits {
    int maxEntries = 100000;
    // Bytes actually written, whatever the entries declare.
    qint64 maxBytes = qint64(8) * 1024 * 1024 * 1024;
};
WorkbookZipLimits &workbookZipLimits();

// Extracts the archive into the folder (created as needed), overwriting files of the same
// names. Entries are written to a staging folder beside the target first and moved in only
// when all of them succeeded. Returns the extracted files in archive order, or an empty list
// when the archive cannot be read or is refused; then nothing new stays and the reason is
// logged.
QStringList extractWorkbookArchive(const QString &archive, const QString &folder);
