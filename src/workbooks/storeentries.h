#pragma once
// What lies at a path of the workbook store, and the names a saved workbook's folder holds, for
// the store and the lock of its saved folders. The helpers never follow a link: recovery and saves
// change only real folders of the store and take only plain files.

#include <QDir>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace workbookstore
{

// A saved workbook's folder: its side file and the staging folder a save fills before anything
// in the folder changes.
inline const QString SavedFileName = QStringLiteral("saveWorkbook.j");
inline const QString StagingName = QStringLiteral("copy");

QString join(const QString &a, const QString &b);
// The folder below base named by a workbook id; empty when either cannot be used.
QString under(const QString &base, const QString &id);
QStringList listing(const QString &folder, QDir::Filters kind);

bool realFolder(const QString &path);
bool plainFile(const QString &path);
bool nothingAt(const QString &path);

// Reads a plain file whole, without following a link and without waiting on a pipe or a device
// put at its name: anything but a plain file reads as nothing. False with *failure (when given)
// saying why.
bool readPlainFile(const QString &path, QByteArray *data, QString *failure = nullptr);

// The workbook id that the folder's side file names, or else the one that its staging folder's
// side file names; empty when neither does.
QString namedWorkbook(const QString &folder);

// Names stored in a saved workbook's file are joined below its folder: only the last
// component of what the file holds is taken.
QString storedFileName(const QString &stored);

// The names a saved workbook's side file gives its document, icon and previews.
QSet<QString> sideFileNames(const QJsonObject &saved);

// The files of a workbook's folder that its side file ("saveWorkbook.j"), the side file of a
// save's staging folder, or its index ("index.json") names, by name: the workbook's own, whatever
// their names look like.
QSet<QString> namedFiles(const QString &folder);

} // namespace workbookstore
