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

// Copies a plain file under a hidden name beside the destination, compares the copy, read back
// from the disk, with what was read from the source (size and content), and only then renames it
// to its name, replacing what is there. A link, a pipe or a device is not read. stop, when set
// during the copy, ends it. False with *failure saying why; the hidden copy is gone then.
bool copyWhole(const QString &source, const QString &destination, QString *failure,
    const std::atomic_bool *stop = nullptr);

// Whether both are plain files of the same size and content.
bool sameFile(const QString &a, const QString &b);

// Removes the hidden copies that copyWhole() left in a folder when it was ended half-way.
void sweepHiddenCopies(const QString &folder);

// How closely the files are compared: by size alone is for a decision the user waits on.
enum class Compare { Sizes, Contents };

// An earlier version's download whose new folder exists but does not hold it all: a file its
// index names, or a file of one of its subfolders, is missing or differs there (a copy cut short),
// or the old folder holds something no copy can bring (a link, a pipe, a folder that cannot be
// read).
bool halfMoved(const QString &source, const QString &destination, Compare compare);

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

// Moves each earlier download whole: its new folder appears, or gets what it lacks, only through
// copies checked whole, and the old folder goes only once the new one holds all of it. One that
// holds something that cannot be copied, or whose copy fails, keeps its old folder. stop ends the
// move between two blocks of a copy; the next move goes on from there.
OldDownloadsMoved moveOldDownloads(const OldDownloads &store, const std::atomic_bool &stop);

} // namespace workbookstore
