#pragma once
// A file a save puts beside the workspace file (a video copy), in place of one already there.

#include <QString>

// The workspace file and a file beside it that it names cannot change in one step. So the new
// file is written under a hidden name of its own, takes its name just before the workspace file
// is committed, and the file it replaces waits under another hidden name until the commit. A note
// beside them, written first, holds those names and a digest of the workspace file as it was:
// should the program end before the save settles, the next open or save of that workspace file
// puts the waiting file back when the workspace file is still the one before, and removes it when
// the new one was committed (settleInterruptedSaves). Nothing here replaces a file it did not
// make, except the target, which goes aside.
class CBesideFile
{
public:
    // Leaves the note and picks the hidden names; false with *failure saying why.
    bool begin(const QString &workspacePath, const QString &target, QString *failure);
    // Where the new file is written, by a writer that creates it (it is not there yet).
    QString stagedPath() const { return m_staged; }

    // The new file takes the target's name; a file there (or a link) goes aside. On a failure
    // both are as they were and *failure says why.
    bool place(QString *failure);
    // The workspace file was not committed: the file placed over comes back, or the new one goes.
    void undo();
    // The workspace file was committed: the file placed over goes.
    void keep();
    // Never placed: the staged file goes.
    void drop();

private:
    void removeNote();

    QString m_target;
    QString m_staged;
    QString m_aside;
    QString m_note;
    bool m_setAside = false;
};

// Settles what saves of this workspace file that ended half-way left beside it: each waiting file
// comes back when the workspace file is still the one before that save, else it goes.
void settleInterruptedSaves(const QString &workspacePath);
