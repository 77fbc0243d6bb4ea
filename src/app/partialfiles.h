#pragma once
// What a start-up sweep does with an entry it finds under a download's partial name ("*.part").

#include <QString>

// Removes it whatever it is, never through a link: a link goes as itself, a folder only while
// it is empty (what is in it is nobody's download), anything else is unlinked. False when
// something stays.
bool removePartialEntry(const QString &path);
