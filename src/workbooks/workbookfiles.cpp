#include "workbooks/workbookfiles.h"

#include "app/savefile.h"

#include <QByteArray>
#include <QFile>

bool writeWhole(QFileDevice &out, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool closeConfirmed(QFileDevice &file, QString *failure)
{
    QString why;
    const int fd = file.handle();
    if (!file.flush() || fd < 0)
        why = file.errorString();
    else if (const int error = syncToDisk(fd))
        why = qt_error_string(error);
    file.close();
    // The close's own result, which a network file system may still refuse.
    if (why.isEmpty() && file.error() != QFileDevice::NoError)
        why = file.errorString();
    if (!why.isEmpty() && failure)
        *failure = why;
    return why.isEmpty();
}

bool copyWhole(const QString &from, const QString &to, QString *failure)
{
    const auto fail = [failure](const QString &why) {
        if (failure)
            *failure = why;
        return false;
    };
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(out.errorString());
    QByteArray block(64 * 1024, Qt::Uninitialized);
    QString why;
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read == 0) {
            if (closeConfirmed(out, &why))
                return true;
            break;
        }
        if (read < 0 || !writeWhole(out, block.constData(), read)) {
            why = read < 0 ? in.errorString() : out.errorString();
            out.close();
            break;
        }
    }
    out.remove();
    return fail(why);
}
