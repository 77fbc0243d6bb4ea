#pragma once

#include <QString>

#include <optional>

// The program's configuration folder: settings, log files, crash report and dumps and the
// interface-language file live here. It is the per-application folder, so that on Linux
// nothing lands loose in ~/.config.
QString configFolder();

// The user's first Documents folder; empty when the system names none.
QString documentsFolder();
// Points documentsFolder() at a folder (an empty string: at none); nullopt restores the system's.
void overrideDocumentsFolder(std::optional<QString> folder);
