#pragma once
// Checked extraction of a workbook's zipped data file. Archives come from other users through
// the server, so every entry is checked before anything is written: nothing may land outside
// the target folder, and an archive that breaks a rule is refused as a whole.

#include <QString>
#include <QStringList>

#include <functional>

// Caps of one extraction: what a workbook needs by default; callers may pass smaller ones.
struct WorkbookZipLimits {
    int maxEntries = 10000;
    // Bytes the entries declare, and bytes actually written, whatever the entries declare.
    qint64 maxBytes = qint64(1) << 30;
};

enum class WorkbookZipStatus {
    Extracted,
    // The archive could not be opened at all (missing, not a zip, not complete yet).
    Unreadable,
    // The archive broke a rule or its content was damaged.
    Refused,
    // The disk could not take it (full, or a file or folder could not be made).
    Unwritten,
};

// Extracts the archive into the folder (created as needed), overwriting files of the same
// names; entries whose path (relative to the folder) `skip` names are checked like every other
// but neither written nor listed. Every name is checked against the folder and the links
// already in it before anything is created; the entries are written to a fresh staging folder
// beside the target and moved in only when the whole archive passed, each destination's folders
// checked again (no link leading out) just before its move. `progress` is told each entry's
// relative name once it is in the staging folder.
// Returns the extracted files in archive order (each once), or an empty list when the archive
// cannot be read or is refused, and the reason is logged; when the disk could not take it,
// *writeFailure says why in the system's words. A refusal leaves the folder as it was:
// files already moved in are taken out again and the files they replaced put back, and the
// folders made for them removed; only what cannot be undone stays, each path logged. A kill
// while moving in can leave some files replaced and others not.
QStringList extractWorkbookArchive(const QString &archive, const QString &folder,
    WorkbookZipStatus *status = nullptr, const std::function<bool(const QString &)> &skip = {},
    const WorkbookZipLimits &limits = WorkbookZipLimits(),
    const std::function<void(const QString &)> &progress = {}, QString *writeFailure = nullptr);
