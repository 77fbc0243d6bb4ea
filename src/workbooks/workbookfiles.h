#pragma once
// Writes and copies of the workbook store that say why the disk refused them, in the system's
// words: a write cut short (a full disk, a file size limit) leaves the file's error without
// words until the next write, and QFile::copy names none ("Failure to write block").

#include <QString>

class QFileDevice;

// Writes every byte, again after a write cut short. False when the device refused; its
// errorString() then says why.
bool writeWhole(QFileDevice &out, const char *data, qint64 size);

// Closes a file written for the store once the disk has confirmed its data (flushed, synced and
// closed, each checked), so that a rename or a copy puts only whole files in place: a pulled
// stick or a network folder that reports a full disk or quota only at the sync or the close
// would otherwise leave a file cut or empty under its name. False with *failure saying why;
// the file is closed either way.
bool closeConfirmed(QFileDevice &file, QString *failure = nullptr);

// Copies a file to a new one at the destination, every byte checked and confirmed by the disk;
// an existing destination is not replaced. False with *failure saying why, and no copy left.
bool copyWhole(const QString &from, const QString &to, QString *failure = nullptr);
