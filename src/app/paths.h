#pragma once

#include <QString>

// The user's configuration folder: settings, log files, crash report and dumps live here.
QString configFolder();

// The application's own configuration folder: the interface-language file lives here.
QString appConfigFolder();
