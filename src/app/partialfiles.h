#pragma once
// What a start-up sweep does with an entry it finds under a download's partial name ("*.part").

#include <QString>

// Removes it whatever it is, never through a link: a link goes as itself, a folder only while
// it is empty (what is in it is nobody's download), anything else is unlinked. False when
// something stays.
bool removePartialEntry(const QString &path);

// As removePartialEntry, and a folder with something in it is moved aside under a hidden name
// beside it (".<name>-<random>"), so nothing in it is lost and the name is free for a file of
// its own (*aside names where it went). False when something still holds the name.
bool clearPartialEntry(const QString &path, QString *aside = nullptr);
