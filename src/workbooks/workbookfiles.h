#pragma once
// Writes and copies of the workbook store that say why the disk refused them, in the system's
// words: a write cut short (a full disk, a file size limit) leaves the file's error without
// words until the next write, and QFile::copy names none ("Failure to write block").

#include <QString>

class QFileDevice;

// Writes every byte, again after a write cut short. False when the device refused; its
// errorString() then says why.
bool writeWhole(QFileDevice &out, const char *data, qint64 size);

// Copies a file to a new one at the destination, every byte checked; an existing destination
// is not replaced. False with *failure saying why, and no copy left.
bool copyWhole(const QString &from, const QString &to, QString *failure = nullptr);
