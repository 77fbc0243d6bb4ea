#pragma once
// The move of an earlier version's downloads into the download folder, and the checked copies it
// and the store's other copies make. Works on paths alone, so that the move can run on a thread of
// its own while the program stays in use.

#include <QString>
#include <QStringList>

#include <atomic>

namespace workbookstore
{

// Removed folders pass through this folder of the store's root; no user's folder can have the
// name, as a folder name made of a user name has a "%" only before two hexadecimal digits.
inline const QString RemovingName = QStringLiteral("%removing");
// An earlier version's download folder is moved through this folder of the store's root.
inline const QString MovingName = QStringLiteral("%moving");

// Removes a folder recursively, only when it lies strictly inside the store's root: moved out of
// its place in one step first, so a folder the system does not let go keeps all it holds. A link
// is removed as itself. False with *failure saying why.
bool removeInsideStore(const QString &root, const QString &path, QString *failure = nullptr);

// Whether both are plain files of the same size and content.
bool sameFile(const QString &a, const QString &b);

// Where an earlier version's downloads lie and where they go.
struct OldDownloads {
    QString root; // the store's root, which every folder below lies in
    QString workbooks; // the earlier layout: <workbooks>/download/<id> names <workbooks>/<id>
    QString download; // the download folder
    QString downloadName; // its name, the earlier layout's list folder
};

// What one move did.
struct OldDownloadsMoved {
    QStringList moved; // ids whose download folder is whole now
    QStringList kept; // old folders that stay, each with its reason in reasons
    QStringList reasons;
};

// Removes a workbook's download with what an earlier version's download of it left in the earlier
// layout, so that no move brings it back: the old folder (only a real folder of this user's, as the
// store makes them; anything else there stays, no longer named), then the entry naming it, then
// the download folder. Not to be called while a move runs. False with *failure at the first step
// refused, the later ones not taken; false without a reason when the id or the store names no
// folder.
bool removeDownload(const OldDownloads &store, const QString &id, QString *failure = nullptr);

// Moves each earlier download whole: its new folder is built apart through the program's confirmed
// copy, compared file by file with the old one, and put in place only where nothing is; the old
// folder goes then, and a start ended before that removes it. A download already in the place is
// never written into: its old folder stays, as does one holding something that cannot be copied
// or whose copy fails. An entry whose old folder is gone goes, as do the copies a move cut short
// left (an earlier version's too). stop ends the move between two blocks of a copy; the next move
// starts it again.
OldDownloadsMoved moveOldDownloads(const OldDownloads &store, const std::atomic_bool &stop);

} // namespace workbookstore
