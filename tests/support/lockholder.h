#pragma once
// Another program instance, or another computer sharing the store, in the middle of a save: a
// forked child that holds a lock file, as a save holds the one beside a workbook's folder.

#include "childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <sys/file.h>

namespace quvarin::test
{

// A lock file's text as QLockFile writes it, which earlier versions held: process id, program
// and host name, one a line.
inline QByteArray lockFileText(qint64 pid, const QString &program, const QString &host)
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n';
}

// The text naming this very process: what a program started again in a fresh process-id
// namespace, where it gets the same id, finds left by the one before.
inline QByteArray ownLockFileText()
{
    return lockFileText(QCoreApplication::applicationPid(),
        QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QSysInfo::machineHostName());
}

// Forks a child that takes an exclusive flock(2) on the file at path (its folder made), writes
// text into it and holds it until it is killed; -1 when it could not take it.
inline pid_t holdLockFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = inChild([&] {
        ::close(ends[0]);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0
            || ::write(fd, text.constData(), size_t(text.size())) != text.size())
            return 1;
        const char held = 'h';
        if (::write(ends[1], &held, 1) != 1)
            return 2;
        for (;;)
            ::pause();
    });
    ::close(ends[1]);
    char held = 0;
    ssize_t got = 0;
    while ((got = ::read(ends[0], &held, 1)) < 0 && errno == EINTR) { }
    ::close(ends[0]);
    if (got != 1) {
        childOutcome(pid);
        return -1;
    }
    return pid;
}

} // namespace quvarin::test
