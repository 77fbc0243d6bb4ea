/*
 * Writes a report when the process dies, either by a fatal signal or through std::terminate.
 * Installation does the work that needs the heap, Qt or time zone data and leaves the results in
 * static buffers; the handlers then read those and write with plain system calls. A fatal signal
 * overwrites one fixed report and ends the process by the same signal, while terminate writes a
 * time-stamped dump and exits. When the configuration folder changes, the buffers must be
 * refreshed.
 */
#include "app/crashhandler.h"

#include "app/paths.h"
#include "update/versions.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{

// Limit on printed lines. The capture is 16 larger, so that skipping the handler's own frames does
// not shorten the trace.
constexpr int kMaxFrames = 64;
// Room for the handler's own frames above the faulting one.
constexpr int kCapturedFrames = kMaxFrames + 16;
constexpr int kSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };

// Prepared at install: the handlers only read these.
char g_reportPath[PATH_MAX];
char g_baseDir[PATH_MAX];
char g_versionLine[128];
// Seconds to add to UTC, as of the last prepare(). A clock change after that is not followed until
// the next refresh.
long g_utcOffset = 0;
bool g_installed = false;
// Large enough for the unwinder and, in sanitizer builds, its instrumented callers.
alignas(16) char g_altStack[256 * 1024];

// Fixed-buffer line writer for the handlers: no allocation, plain write(2).
class Writer
{
public:
    explicit Writer(int fd)
        : m_fd(fd)
    {
    }
    // Flushing here means a Writer has to go out of scope before its descriptor is closed; hence
    // the inner blocks around its uses.
    ~Writer() { flush(); }

    Writer &text(const char *s)
    {
        while (*s)
            put(*s++);
        return *this;
    }
    // Digits come out lowest first and are emitted in reverse: 0x1f is stored as f, 1 and printed
    // as 1f. The do loop makes 0 print one digit.
    Writer &hex(uintptr_t v)
    {
        char digits[2 * sizeof(uintptr_t)];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xf];
            v >>= 4;
        } while (v);
        while (n)
            put(digits[--n]);
        return *this;
    }
    // width is a minimum filled with leading zeros: 7 with width 2 prints 07, and a longer number
    // is printed in full.
    Writer &dec(unsigned long v, int width = 0)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        for (int i = n; i < width; ++i)
            put('0');
        while (n)
            put(digits[--n]);
        return *this;
    }
    Writer &crlf() { return text("\r\n"); }
    void flush()
    {
        size_t done = 0;
        while (done < m_len) {
            const ssize_t w = ::write(m_fd, m_buf + done, m_len - done);
            // On an error or a write of nothing the rest of the buffer is dropped, so a full disk
            // cannot hold the handler in a loop.
            if (w <= 0)
                break;
            done += size_t(w);
        }
        m_len = 0;
    }

private:
    void put(char c)
    {
        if (m_len == sizeof m_buf)
            flush();
        m_buf[m_len++] = c;
    }

    int m_fd;
    size_t m_len = 0;
    char m_buf[2048];
};

struct CivilTime {
    unsigned year, month, day, hour, minute, second;
};

// Local time from the offset taken at install; localtime() may lock and allocate.
CivilTime localNow()
{
    const long long t = static_cast<long long>(::time(nullptr)) + g_utcOffset;
    long long days = t / 86400;
    long long secs = t % 86400;
    // Division truncates toward zero, so a time before 1970 leaves negative seconds; one day is
    // borrowed to bring them into 0..86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    days += 719468;
    // An era is 400 years of 146097 days. Years start in March here, which puts the leap day last
    // and makes mp 0 March. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10,
    // hence day 1, month 1, and the year 1600 + 369 + 1 = 1970.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const unsigned year = unsigned(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return { year, month, day, unsigned(secs / 3600), unsigned(secs % 3600 / 60), unsigned(secs % 60) };
}

// target must hold PATH_MAX bytes. A longer path is cut, and the result is terminated in either
// case.
void copyPath(char *target, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const size_t n = std::min<size_t>(size_t(bytes.size()), PATH_MAX - 1);
    std::memcpy(target, bytes.constData(), n);
    target[n] = '\0';
}

// Prefers the program counter from the saved context. For a bad memory access si_addr is the data
// address, which would match no stack frame; it serves as the fallback on other processors or
// without a context.
uintptr_t faultAddress(const siginfo_t *info, const void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    if (uc)
        return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    if (uc)
        return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    if (uc)
        return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
#endif
    return uintptr_t(info ? info->si_addr : nullptr);
}

// "#n 0x<pc> <symbol>" for each frame from `first` on, at most kMaxFrames lines.
void writeFrames(Writer &out, void *const *frames, int count, int first, const char *eol)
{
    // Lines are numbered from 0 whatever first is. A frame without a symbol name still prints its
    // address, which can be resolved later.
    for (int i = first, n = 0; i < count && n < kMaxFrames; ++i, ++n) {
        Dl_info info;
        const char *name = nullptr;
        if (dladdr(frames[i], &info) && info.dli_sname && *info.dli_sname)
            name = info.dli_sname;
        out.text("#").dec(unsigned(n)).text(" 0x").hex(uintptr_t(frames[i])).text(" ");
        out.text(name ? name : "<unknown>").text(eol);
    }
}

void writeReport(int sig, uintptr_t address)
{
    // Truncating keeps just the latest report, readable and writable by the user alone. If the
    // file cannot be opened, the signal still ends the process.
    const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    {
        Writer out(fd);
        const CivilTime now = localNow();
        out.text(g_versionLine).crlf();
        out.dec(now.day, 2).text("-").dec(now.month, 2).text("-").dec(now.year, 4).text(" ");
        out.dec(now.hour, 2).text(":").dec(now.minute, 2).text(":").dec(now.second, 2).crlf();
        out.text("addr2line -e Sorvanta.exe -f addr").crlf();
        out.crlf();
        out.text("Exception code: 0x").hex(unsigned(sig)).crlf();
        out.text("Exception address: 0x").hex(address).crlf();

        Dl_info module;
        if (dladdr(reinterpret_cast<void *>(address), &module) && module.dli_fname && module.dli_fbase) {
            const uintptr_t base = uintptr_t(module.dli_fbase);
            out.text("Module: ").text(module.dli_fname).crlf();
            out.text("Module base: 0x").hex(base).crlf();
            // The offset does not depend on where the module was loaded: address 0x7f1000001234
            // with base 0x7f1000000000 gives 1234.
            out.text("RVA: 0x").hex(address - base).crlf();
        } else {
            out.text("Module: <unknown>").crlf();
        }

        void *frames[kCapturedFrames];
        const int count = backtrace(frames, kCapturedFrames);
        // Start at the faulting frame so the handler's own frames stay out of the trace.
        int first = 0;
        // Looks for an exact match with the faulting program counter. Without one, first stays 0
        // and the trace includes the handler's frames.
        for (int i = 0; i < count; ++i) {
            if (uintptr_t(frames[i]) == address) {
                first = i;
                break;
            }
        }
        out.text("Stack trace:").crlf();
        writeFrames(out, frames, count, first, "\r\n");
        out.text("Exception address: 0x").hex(address).crlf();
    }
    ::close(fd);
}

void onFatalSignal(int sig, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    writeReport(sig, faultAddress(info, context));
    errno = savedErrno;
    // End by the same signal: it stays blocked until the handler returns, then hits the default action.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

// Runs on the ordinary stack in normal context, not in a signal handler. It leaves through _exit,
// so SIGABRT is not raised and onFatalSignal does not write a second report.
[[noreturn]] void onTerminate()
{
    const CivilTime now = localNow();
    // The folder takes at most PATH_MAX - 1 bytes, and the name with its terminator 26 more, which
    // the extra 64 cover.
    char path[PATH_MAX + 64];
    {
        // Build "<folder>crash_yyyyMMdd_HHmmss.dmp" without the heap.
        size_t len = std::strlen(g_baseDir);
        std::memcpy(path, g_baseDir, len);
        // Fills the digits from the right, so 7 with width 2 gives 07. Higher digits beyond the
        // width are lost, and width must not exceed the 8 bytes of d.
        auto put = [&](unsigned v, int width) {
            char d[8];
            for (int i = width - 1; i >= 0; --i, v /= 10)
                d[i] = char('0' + v % 10);
            std::memcpy(path + len, d, size_t(width));
            len += size_t(width);
        };
        const char prefix[] = "crash_";
        std::memcpy(path + len, prefix, sizeof prefix - 1);
        len += sizeof prefix - 1;
        put(now.year, 4);
        put(now.month, 2);
        put(now.day, 2);
        path[len++] = '_';
        put(now.hour, 2);
        put(now.minute, 2);
        put(now.second, 2);
        const char suffix[] = ".dmp";
        // Copies the terminator as well, unlike the prefix, since this ends the path.
        std::memcpy(path + len, suffix, sizeof suffix);
    }

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        {
            Writer out(fd);
            out.text(g_versionLine).text(" crash dump\n");
            out.text("Time: ").dec(now.day, 2).text("-").dec(now.month, 2).text("-").dec(now.year, 4);
            out.text(" ")
                .dec(now.hour, 2)
                .text(":")
                .dec(now.minute, 2)
                .text(":")
                .dec(now.second, 2)
                .text("\n");
            out.text("Process: ").dec(unsigned(::getpid())).text("\n");
            // Null when terminate was called with no exception in flight; the reason line then
            // ends without a type. The name is printed in its mangled form.
            const std::type_info *type = abi::__cxa_current_exception_type();
            out.text("Reason: std::terminate");
            if (type)
                out.text(", uncaught exception of type ").text(type->name());
            out.text("\n");
            void *frames[kCapturedFrames];
            const int count = backtrace(frames, kCapturedFrames);
            out.text("Stack trace:\n");
            writeFrames(out, frames, count, 0, "\n");
            out.text("Memory map:\n");
        }
        // The map gives the load address of each module, needed to turn the frame addresses into
        // offsets. It is copied after the Writer's block has ended, so the buffered heading is
        // already in the file.
        const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(maps, buf, sizeof buf)) > 0) {
                if (::write(fd, buf, size_t(n)) != n)
                    break;
            }
            ::close(maps);
        }
        ::close(fd);
    }
    ::_exit(1);
}

} // namespace

// The trailing slash matters: onTerminate appends the file name directly to this string.
QString crashBaseDir()
{
    return configFolder() + QLatin1Char('/');
}

QString crashFileName()
{
    return crashBaseDir() + QStringLiteral("exception_info.txt");
}

namespace
{

// Must run in normal context, as it allocates. The folder is created here because open() in the
// handlers creates a file but no missing directory.
void prepare()
{
    QDir().mkpath(configFolder());
    copyPath(g_reportPath, crashFileName());
    copyPath(g_baseDir, crashBaseDir());
    const QByteArray version = QStringLiteral("Quvarin %1").arg(CVersions().GetQuvarVersionString()).toUtf8();
    const size_t n = std::min<size_t>(size_t(version.size()), sizeof g_versionLine - 1);
    std::memcpy(g_versionLine, version.constData(), n);
    g_versionLine[n] = '\0';

    const time_t now = ::time(nullptr);
    struct tm local = {};
    g_utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

} // namespace

// Does nothing before installation, since InstallCrashHandler prepares the buffers itself.
void refreshCrashHandler()
{
    if (g_installed)
        prepare();
}

// A repeated call refreshes the prepared texts and returns true without installing again. The
// program name is merely tested for being empty.
bool InstallCrashHandler(const QString &programName)
{
    if (programName.isEmpty())
        return false;
    prepare();
    if (g_installed)
        return true;

    // Loads the unwinder now: its first use would otherwise allocate inside a handler.
    void *warmUp[2];
    backtrace(warmUp, 2);

    // After a stack overflow the normal stack has no room for a handler, so the signal handler
    // gets its own. The setting belongs to the calling thread.
    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO supplies the info and context that faultAddress reads; SA_ONSTACK is what makes
    // the handler use the alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);

    std::set_terminate(onTerminate);
    g_installed = true;
    return true;
}
