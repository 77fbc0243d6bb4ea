#pragma once
// Writes of the workbook store that say why the disk refused them, in the system's words: a
// write cut short (a full disk, a file size limit) leaves the file's error without words until
// the next write. The store closes what it wrote with closeConfirmed() and copies with
// copyFileChecked().

#include "app/savefile.h"

#include <QString>

class QFileDevice;

// Writes every byte, again after a write cut short. False when the device refused; its
// errorString() then says why.
bool writeWhole(QFileDevice &out, const char *data, qint64 size);
