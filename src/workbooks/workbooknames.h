#pragma once
// The one check for names from outside that become folders of the workbook store. Ids come
// from server replies and user names and workgroup ids are typed; their folders are later
// removed recursively, so none of them may name a path outside its parent.

#include <QString>

// A workbook id is used as one folder name only when this holds: not empty, not "." or "..",
// no "/", "\" or control character, at most 200 characters.
bool workbookIdUsable(const QString &id);

// A user name or workgroup id as one folder name: "%", "/", "\" and control characters are
// written as %XX, and a name that is then "." or ".." has its dots written so too. Ordinary
// names come back unchanged.
QString workbookFolderName(const QString &name);
