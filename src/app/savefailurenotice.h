#pragma once

#include <QString>

#include <functional>

// Tells the user that a file the program keeps for itself (the settings) could not be saved:
// once per file until a later save of it succeeds, so the many places that save bring one word,
// not one per attempt. Callable from any thread. The word is passed on from the GUI thread's
// event loop, so that no caller's lock is held while the user reads it; a save that succeeds
// before then drops it, as the file then holds everything again. How the user is told is the
// reporter's, which the shell installs with the main window; a failure before then (or before
// the application exists) waits for it and is told once it is installed.
class CSaveFailureNotice
{
public:
    // Shows `message` to the user. Runs on the GUI thread.
    using Reporter = std::function<void(const QString &message)>;

    // Installs `reporter` (empty: none) and returns the one installed before.
    static Reporter setReporter(Reporter reporter);
    // The save of `file` failed; `message` says so to the user, with the reason and the folder.
    static void failed(const QString &file, const QString &message);
    // The save of `file` succeeded: its next failure is told again.
    static void succeeded(const QString &file);
};
