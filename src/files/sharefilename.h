#pragma once
// The file name of a share file written for the mail. Its base name is the subject the user
// sees, which holds the group name as typed, so it is made safe before it becomes a path.

#include <QString>

// The text with / \ : * ? " < > | and control characters replaced by "_", leading dots and
// blanks removed and cut to a length every file system takes (also with a temporary suffix).
QString shareFileNameComponent(const QString &text);

// folder + "/" + the safe component of baseName + ".qvs"; empty when nothing usable is left
// or the result would not lie directly in the folder.
QString shareFilePathIn(const QString &folder, const QString &baseName);
