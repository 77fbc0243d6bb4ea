#pragma once

#include <QString>

// The program's configuration folder: settings, log files, crash report and dumps and the
// interface-language file live here. It is the per-application folder, so that on Linux
// nothing lands loose in ~/.config.
QString configFolder();
