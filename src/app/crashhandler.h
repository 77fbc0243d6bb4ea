#pragma once

#include <QString>

// Turns a crash into files in the configuration folder:
// - a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes the text report
//   "exception_info.txt" and the process then ends by that same signal;
// - an exception nobody catches (std::terminate) writes "crash_yyyyMMdd_HHmmss.dmp"
//   (backtrace and memory map) and ends the process with exit code 1.
// Everything the handlers need is prepared here, so they neither allocate nor lock.
// An empty program name installs nothing and returns false.
bool InstallCrashHandler(const QString &programName);

// Takes the configuration folder again; call after the application identity changed.
void refreshCrashHandler();

// Full path of the text report.
QString crashFileName();
// The folder of the report and the dumps, with a trailing "/".
QString crashBaseDir();
