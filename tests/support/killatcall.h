#pragma once
// A program ended (or stopped) at a chosen step, as by a power cut or a kill: once armed with n, the n-th call
// that changes a folder or opens a file for writing (rename, renameat, renameat2, link, linkat,
// unlink, unlinkat, remove, and open, open64, openat, openat64, creat, creat64 that may write or
// create) ends the process with SIGKILL before it is made. Unarmed, every call goes through. The
// test that includes this header gets the C library's calls replaced in its whole program (the
// definitions below come before the library's, and before the address sanitizer's runtime), so
// the calls Qt makes count as well as the program's own. Include it in one file of one test only,
// and arm it only in a child process the test can lose.

#include <atomic>
#include <csignal>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace quvarin::test::killatcall
{

inline std::atomic<long> &callsLeft()
{
    static std::atomic<long> left { 0 };
    return left;
}

// Whether the n-th call stops the process (SIGSTOP) instead, to go on once it is continued.
inline std::atomic<bool> &stops()
{
    static std::atomic<bool> stop { false };
    return stop;
}

// From now on the n-th counted call ends the process; 0 disarms.
inline void arm(long n)
{
    stops() = false;
    callsLeft() = n;
}

// From now on the n-th counted call stops the process before it is made, as a save another
// program is in the middle of: continued (SIGCONT), the call and the rest go on.
inline void armStop(long n)
{
    stops() = true;
    callsLeft() = n;
}

inline void count()
{
    long left = callsLeft().load();
    while (left > 0 && !callsLeft().compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1)
        ::raise(stops() ? SIGSTOP : SIGKILL);
}

inline bool writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The mode argument, present only when the call may create a file.
inline mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : mode_t(0);
}

using Rename = int (*)(const char *, const char *);
using RenameAt = int (*)(int, const char *, int, const char *);
using RenameAt2 = int (*)(int, const char *, int, const char *, unsigned int);
using LinkAt = int (*)(int, const char *, int, const char *, int);
using Unlink = int (*)(const char *);
using UnlinkAt = int (*)(int, const char *, int);
using Open = int (*)(const char *, int, ...);
using OpenAt = int (*)(int, const char *, int, ...);
using Creat = int (*)(const char *, mode_t);

} // namespace quvarin::test::killatcall

// Named by their symbols: with large-file names on, the headers would turn open into open64.
extern "C" {
int killatcall_rename(const char *from, const char *to) __asm__("rename");
int killatcall_renameat(int fromDir, const char *from, int toDir, const char *to) __asm__("renameat");
int killatcall_renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) __asm__(
    "renameat2");
int killatcall_link(const char *from, const char *to) __asm__("link");
int killatcall_linkat(int fromDir, const char *from, int toDir, const char *to, int flags) __asm__("linkat");
int killatcall_unlink(const char *path) __asm__("unlink");
int killatcall_unlinkat(int dir, const char *path, int flags) __asm__("unlinkat");
int killatcall_remove(const char *path) __asm__("remove");
int killatcall_open(const char *path, int flags, ...) __asm__("open");
int killatcall_open64(const char *path, int flags, ...) __asm__("open64");
int killatcall_openat(int dir, const char *path, int flags, ...) __asm__("openat");
int killatcall_openat64(int dir, const char *path, int flags, ...) __asm__("openat64");
int killatcall_creat(const char *path, mode_t mode) __asm__("creat");
int killatcall_creat64(const char *path, mode_t mode) __asm__("creat64");
}

#define QUVARIN_KILLATCALL_PATH_CALL(symbol, Type, ...)                                                        \
    {                                                                                                          \
        using namespace quvarin::test::killatcall;                                                             \
        static const Type real = next<Type>(symbol);                                                           \
        count();                                                                                               \
        return real(__VA_ARGS__);                                                                              \
    }

extern "C" int killatcall_rename(const char *from, const char *to)
    QUVARIN_KILLATCALL_PATH_CALL("rename", Rename, from, to)

extern "C" int killatcall_renameat(int fromDir, const char *from, int toDir, const char *to)
    QUVARIN_KILLATCALL_PATH_CALL("renameat", RenameAt, fromDir, from, toDir, to)

extern "C" int killatcall_renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
    QUVARIN_KILLATCALL_PATH_CALL("renameat2", RenameAt2, fromDir, from, toDir, to, flags)

extern "C" int killatcall_link(const char *from, const char *to)
    QUVARIN_KILLATCALL_PATH_CALL("link", Rename, from, to)

extern "C" int killatcall_linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
    QUVARIN_KILLATCALL_PATH_CALL("linkat", LinkAt, fromDir, from, toDir, to, flags)

extern "C" int killatcall_unlink(const char *path) QUVARIN_KILLATCALL_PATH_CALL("unlink", Unlink, path)

extern "C" int killatcall_unlinkat(int dir, const char *path, int flags)
    QUVARIN_KILLATCALL_PATH_CALL("unlinkat", UnlinkAt, dir, path, flags)

extern "C" int killatcall_remove(const char *path) QUVARIN_KILLATCALL_PATH_CALL("remove", Unlink, path)

extern "C" int killatcall_creat(const char *path, mode_t mode)
    QUVARIN_KILLATCALL_PATH_CALL("creat", Creat, path, mode)

extern "C" int killatcall_creat64(const char *path, mode_t mode)
    QUVARIN_KILLATCALL_PATH_CALL("creat64", Creat, path, mode)

#undef QUVARIN_KILLATCALL_PATH_CALL

// The arguments before the flags, then the flags and the mode (0 when none was handed in).
#define QUVARIN_KILLATCALL_OPEN(symbol, Type, ...)                                                             \
    {                                                                                                          \
        using namespace quvarin::test::killatcall;                                                             \
        static const Type real = next<Type>(symbol);                                                           \
        va_list args;                                                                                          \
        va_start(args, flags);                                                                                 \
        const mode_t mode = modeOf(flags, args);                                                               \
        va_end(args);                                                                                          \
        if (writes(flags))                                                                                     \
            count();                                                                                           \
        return real(__VA_ARGS__, flags, mode);                                                                 \
    }

extern "C" int killatcall_open(const char *path, int flags, ...) QUVARIN_KILLATCALL_OPEN("open", Open, path)
extern "C" int killatcall_open64(const char *path, int flags, ...) QUVARIN_KILLATCALL_OPEN("open64", Open, path)
extern "C" int killatcall_openat(int dir, const char *path, int flags, ...)
    QUVARIN_KILLATCALL_OPEN("openat", OpenAt, dir, path)
extern "C" int killatcall_openat64(int dir, const char *path, int flags, ...)
    QUVARIN_KILLATCALL_OPEN("openat64", OpenAt, dir, path)

#undef QUVARIN_KILLATCALL_OPEN
