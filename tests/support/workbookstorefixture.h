#pragma once
// Helpers for the workbook store tests: real files and folders, zip archives written by
// python3's zipfile and side files read back by python3's json.

#include "app/paths.h"
#include "testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryFile>

#include <utime.h>

namespace quvarin::test {

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString runPython(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start(python(), QStringList { supportFile(script) } + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes an archive through workbook_zip.py; the entries are as that script describes.
inline bool makeZip(const QString &path, const QJsonArray &entries)
{
    QTemporaryFile listing;
    if (!listing.open())
        return false;
    listing.write(QJsonDocument(entries).toJson());
    listing.flush();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return runPython(QStringLiteral("workbook_zip.py"), { path, listing.fileName() }).isEmpty()
        && QFileInfo::exists(path);
}

inline QJsonObject zipFile(const QString &name, const QString &data)
{
    return QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("data"), data } };
}

// Key to "type<TAB>value" of a JSON file as python's json reads it; "error" when it does not
// parse. A top-level array reports its length under "[]" and its first element's keys.
inline QMap<QString, QString> jsonShape(const QString &path)
{
    QMap<QString, QString> shape;
    const QStringList lines = runPython(QStringLiteral("json_shape.py"), { path }).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (line == QLatin1String("error"))
            shape.insert(QStringLiteral("error"), QString());
        else if (line.startsWith(QLatin1String("array\t")))
            shape.insert(QStringLiteral("[]"), line.mid(6));
        else if (tab > 0)
            shape.insert(line.left(tab), line.mid(tab + 1));
    }
    return shape;
}

// Every file below a folder, relative to it, sorted.
inline QStringList treeOf(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    out.sort();
    return out;
}

// Sets a file's or folder's access and modification times.
inline bool setModified(const QString &path, const QDateTime &when)
{
    const time_t seconds = time_t(when.toSecsSinceEpoch());
    const struct utimbuf times { seconds, seconds };
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

inline QString logText()
{
    return QString::fromUtf8(readFile(QDir(configFolder()).filePath(QStringLiteral("log_file.txt"))));
}

} // namespace quvarin::test
