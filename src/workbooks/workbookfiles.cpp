#include "workbooks/workbookfiles.h"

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
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read == 0)
            return true;
        const bool written = read > 0 && writeWhole(out, block.constData(), read);
        if (!written) {
            const QString why = read < 0 ? in.errorString() : out.errorString();
            out.close();
            out.remove();
            return fail(why);
        }
    }
}
