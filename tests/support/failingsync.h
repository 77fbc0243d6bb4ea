#pragma once
// A disk that takes every write but does not confirm it: for as long as the object lives,
// fsync(2) and fdatasync(2), or close(2), of any file in one folder fail with the given error, as
// on a pulled USB stick (EIO) or a network home folder that reports a full disk or quota only
// then (ENOSPC, EDQUOT). A test that uses it gets the C library's calls replaced in its whole
// program (failingsync.cpp defines them, and the program's own definitions come before the
// library's), so the calls Qt makes are caught as well as the program's own. A replaced close
// still closes the descriptor.

#include <QString>

namespace quvarin::test
{

class FailingSync
{
public:
    enum Call { Sync, Close };

    FailingSync(const QString &folder, int error, Call call = Sync);
    ~FailingSync();
    FailingSync(const FailingSync &) = delete;
    FailingSync &operator=(const FailingSync &) = delete;

    // How many calls failed so far.
    int failures() const;
};

} // namespace quvarin::test
