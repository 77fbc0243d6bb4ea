#pragma once
// What a start-up sweep of unfinished downloads may meet under a partial name ("*.part"), for
// the sweeps' tables: each kind made at a path, with a folder outside that must stay as it is.

#include "testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

namespace quvarin::test
{

// Columns: kind (what makePartialEntry makes), gone (whether the sweep removes it).
inline void addPartialEntryRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("gone");
    QTest::newRow("plain file") << "file" << true;
    QTest::newRow("dangling link") << "dangling link" << true;
    QTest::newRow("link to a file outside") << "file link" << true;
    QTest::newRow("link to a folder outside") << "folder link" << true;
    QTest::newRow("named pipe") << "pipe" << true;
    QTest::newRow("empty folder") << "empty folder" << true;
    // Nothing of a download is in a folder: what is there is someone else's and stays.
    QTest::newRow("folder with a file") << "full folder" << false;
}

// Makes an entry of the kind at path; the links point into outside, which holds a file and a
// folder with a file.
inline bool makePartialEntry(const QString &path, const QString &kind, const QString &outside)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QDir().mkpath(outside + QStringLiteral("/folder"));
    for (const QString &name : { QStringLiteral("file"), QStringLiteral("folder/inner") }) {
        QFile file(outside + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("outside") != 7)
            return false;
    }
    if (kind == QLatin1String("file") || kind == QLatin1String("full folder")) {
        const QString file = kind == QLatin1String("file") ? path : path + QStringLiteral("/left");
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile part(file);
        return part.open(QIODevice::WriteOnly) && part.write("partial") == 7;
    }
    if (kind == QLatin1String("dangling link"))
        return QFile::link(outside + QStringLiteral("/gone"), path);
    if (kind == QLatin1String("file link"))
        return QFile::link(outside + QStringLiteral("/file"), path);
    if (kind == QLatin1String("folder link"))
        return QFile::link(outside + QStringLiteral("/folder"), path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return kind == QLatin1String("empty folder") && QDir().mkdir(path);
}

// The files in the folders moved aside from path (hidden, ".<name>-<random>" beside it), each
// as "<n>/<relative path>" with n counting the folders.
inline QStringList keptAside(const QString &path)
{
    const QFileInfo named(path);
    QStringList files;
    const QStringList folders = QDir(named.path())
                                    .entryList({ QLatin1Char('.') + named.fileName() + QStringLiteral("-*") },
                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (int n = 0; n < folders.size(); ++n) {
        const QString folder = named.path() + QLatin1Char('/') + folders.at(n);
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QString::number(n) + QLatin1Char('/') + QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// Something is at path, a dangling link included.
inline bool entryAt(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The files outside that the links point to are there and as they were.
inline bool outsideIntact(const QString &outside)
{
    return readAll(outside + QStringLiteral("/file")) == "outside"
        && readAll(outside + QStringLiteral("/folder/inner")) == "outside";
}

} // namespace quvarin::test
