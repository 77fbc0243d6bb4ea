/*
 * Loops until the whole buffer has gone out, because one write may take only part of it.
 */
#include "workbooks/workbookfiles.h"

#include <QFileDevice>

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
