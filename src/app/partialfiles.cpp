#include "app/partialfiles.h"

#include <QFile>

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
