/*
 * Both functions act on the directory entry itself: lstat() describes a link rather than its
 * target, and clearPartialEntry() falls back to a rename only after plain removal has failed on a
 * filled folder.
 */
#include "app/partialfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

bool removePartialEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return true;
    return (S_ISDIR(st.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0;
}

bool clearPartialEntry(const QString &path, QString *aside)
{
    if (removePartialEntry(path))
        return true;
    // Kept before the calls below can overwrite errno; POSIX lets rmdir() report a filled folder
    // as either ENOTEMPTY or EEXIST.
    const int why = errno;
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if ((why != ENOTEMPTY && why != EEXIST) || ::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const QFileInfo named(path);
    const QString to = named.path() + QStringLiteral("/.") + named.fileName() + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128);
    if (std::rename(name.constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    if (aside)
        *aside = to;
    return true;
}
