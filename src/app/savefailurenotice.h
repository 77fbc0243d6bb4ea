#pragma once

#include <QString>

// Tells the user that a file the program keeps for itself (the settings) could not be saved:
// once per file until a later save of it succeeds, so the many places that save bring one box,
// not one per attempt. Callable from any thread. The box comes up from the GUI thread's event
// loop, so that no caller's lock is held while it waits for the user; a save that succeeds
// before then drops it, as the file then holds everything again.
class CSaveFailureNotice
{
public:
    // The save of `file` failed; `message` says so to the user, with the reason and the folder.
    static void failed(const QString &file, const QString &message);
    // The save of `file` succeeded: its next failure is told again.
    static void succeeded(const QString &file);
};
