/*
 * Crashes a second copy of this test binary on purpose and checks the files its crash handler
 * leaves behind. Our own main picks the role: with "--crash-child" and a mode it installs the
 * handler and dies in that way, otherwise it runs the tests. A test slot starts the child through
 * runChild, waits for its end, then compares the exit status and the text files found under
 * crashFolder. Parent and child meet only through the temporary home passed in the environment, so
 * the folder names on both sides must agree. The last two slots need no child and call the
 * handler's functions directly.
 */
#include "testmain.h"

#include "app/crashhandler.h"
#include "update/versions.h"

#include <QDateTime>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <sys/resource.h>

namespace
{

// --- child side: the test binary re-executed with "--crash-child <mode>" -----------------

__attribute__((noinline, no_sanitize("undefined", "address"))) void crashByNullPointer()
{
    // A volatile pointer: the optimiser may not assume it is null and drop the store.
    volatile int *volatile p = nullptr;
    *p = 1;
}

// Volatile locals used after the call keep one real frame per level, even when optimised.
__attribute__((noinline)) int recurseThenCrash(int depth)
{
    volatile int frame[2] = {depth, 0};
    if (depth == 0)
        crashByNullPointer();
    else
        frame[1] = recurseThenCrash(depth - 1);
    return frame[0] + frame[1];
}

// Jumps to address 0, so the faulting address is itself 0 and belongs to no module. That is the
// case in which the report has to say "Module: <unknown>".
__attribute__((noinline, no_sanitize("undefined", "address"))) void callNullFunction()
{
    void (*volatile fn)() = nullptr;
    fn();
}

// The return values 3 (handler not installed) and 2 (unknown mode, or a crash that did not happen)
// differ from the results the tests expect: 1 after a throw, otherwise a signal number.
int crashChild(const char *mode)
{
    // No core files from the deliberate crashes.
    struct rlimit none = { 0, 0 };
    setrlimit(RLIMIT_CORE, &none);
    // crashFolder spells out the same two names as path parts, so a change here must be made there
    // too.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan Learning"));
    QCoreApplication::setApplicationName(QStringLiteral("Quvarin"));
    if (!InstallCrashHandler(QStringLiteral("Quvarin")))
        return 3;
    if (!std::strcmp(mode, "null"))
        crashByNullPointer();
    else if (!std::strcmp(mode, "recurse"))
        return recurseThenCrash(150);
    else if (!std::strcmp(mode, "nullcall"))
        callNullFunction();
    else if (!std::strcmp(mode, "abort"))
        std::abort();
    else if (!std::strcmp(mode, "throw"))
        throw std::runtime_error("nobody catches this");
    return 2;
}

// --- test side -------------------------------------------------------------------------

struct ChildResult {
    // After CrashExit, code holds the number of the signal that ended the child, not an exit code.
    QProcess::ExitStatus status;
    int code;
};

ChildResult runChild(const QString &mode, const QString &home)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // An inherited XDG_CONFIG_HOME would take precedence over HOME and send the child's files to
    // the real user's configuration.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // The sanitizer's own handlers would take the signals first.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        QStringLiteral("detect_leaks=0:handle_segv=0:handle_abort=0:handle_sigbus=0:"
                       "handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--crash-child"), mode });
    // False also when the child could not be started. The code -1 equals no signal number, so the
    // caller's comparison fails even where it expects CrashExit.
    if (!child.waitForFinished(60000))
        return { QProcess::CrashExit, -1 };
    return { child.exitStatus(), child.exitCode() };
}

QString crashFolder(const QString &home)
{
    return home + QStringLiteral("/.config/Ostrevan Learning/Quvarin");
}

} // namespace

// One temporary home serves the whole run; cleanup removes the crash folder after each slot, so no
// slot reads a report or counts a dump left by an earlier one.
class TestCrashHandler : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_home.isValid()); }
    void cleanup() { QDir(crashFolder(m_home.path())).removeRecursively(); }

    void fatalSignalWritesReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("moduleKnown");
        QTest::newRow("null dereference") << "null" << SIGSEGV << true;
        QTest::newRow("call through null") << "nullcall" << SIGSEGV << false;
        QTest::newRow("abort") << "abort" << SIGABRT << true;
    }
    void fatalSignalWritesReport()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(bool, moduleKnown);
        // The report gives whole seconds: a child started at 12:00:05.3 may write 12:00:05, which
        // is earlier than its start. The second taken off here keeps that valid.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const ChildResult result = runChild(mode, m_home.path());
        QCOMPARE(result.status, QProcess::CrashExit);
        QCOMPARE(result.code, signal); // ended by the signal itself

        QFile file(crashFolder(m_home.path()) + QStringLiteral("/exception_info.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.endsWith(QLatin1String("\r\n")));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        // Without the final line break cut off, split would add an empty last element and
        // lines.last() would not be the closing address line.
        const QStringList lines = text.left(text.size() - 2).split(QStringLiteral("\r\n"));

        // value() gives an empty string past the end, so a report cut short fails a comparison
        // instead of indexing out of range.
        QCOMPARE(lines.value(0), QStringLiteral("Quvarin 4.24.7 "));
        const QDateTime when = QDateTime::fromString(lines.value(1), QStringLiteral("dd-MM-yyyy HH:mm:ss"));
        QVERIFY2(when.isValid(), qPrintable(lines.value(1)));
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));
        QCOMPARE(lines.value(2), QStringLiteral("addr2line -e Sorvanta.exe -f addr"));
        QCOMPARE(lines.value(3), QString());
        // The code is the signal number in hex: SIGSEGV, 11, reads 0xb.
        QCOMPARE(lines.value(4), QStringLiteral("Exception code: 0x%1").arg(signal, 0, 16));

        const QRegularExpression hexLine(QStringLiteral("^Exception address: 0x(0|[1-9a-f][0-9a-f]*)$"));
        const QRegularExpressionMatch address = hexLine.match(lines.value(5));
        QVERIFY2(address.hasMatch(), qPrintable(lines.value(5)));
        const quint64 addr = address.captured(1).toULongLong(nullptr, 16);

        int next = 6;
        if (moduleKnown) {
            QVERIFY2(lines.value(6).startsWith(QLatin1String("Module: /")), qPrintable(lines.value(6)));
            // Skips the 8 characters of "Module: " to leave the path.
            QVERIFY(QFileInfo::exists(lines.value(6).mid(8)));
            const QRegularExpression baseLine(QStringLiteral("^Module base: 0x([1-9a-f][0-9a-f]*)$"));
            const QRegularExpression rvaLine(QStringLiteral("^RVA: 0x(0|[1-9a-f][0-9a-f]*)$"));
            const auto base = baseLine.match(lines.value(7));
            const auto rva = rvaLine.match(lines.value(8));
            QVERIFY2(base.hasMatch() && rva.hasMatch(), qPrintable(lines.mid(7, 2).join('|')));
            // The RVA is the distance from the module's base: address 0x7f001234 with base
            // 0x7f000000 gives 0x1234.
            QCOMPARE(
                rva.captured(1).toULongLong(nullptr, 16), addr - base.captured(1).toULongLong(nullptr, 16));
            next = 9;
        } else {
            QCOMPARE(addr, quint64(0));
            QCOMPARE(lines.value(6), QStringLiteral("Module: <unknown>"));
            next = 7;
        }
        QCOMPARE(lines.value(next), QStringLiteral("Stack trace:"));
        const QRegularExpression frameLine(QStringLiteral("^#(\\d+) 0x([1-9a-f][0-9a-f]*) (\\S.*)$"));
        int frames = 0;
        bool named = false;
        // Stops before the last line, which is no frame but the exception address again. The
        // counter doubles as the number each frame must carry, from #0 without gaps.
        for (int i = next + 1; i < lines.size() - 1; ++i, ++frames) {
            const auto m = frameLine.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1).toInt(), frames);
            named = named || m.captured(3) != QLatin1String("<unknown>");
        }
        QVERIFY(frames > 0 && frames <= 64);
        if (moduleKnown) // a jump to address 0 leaves nothing to unwind from
            QVERIFY(named);
        QCOMPARE(lines.last(), lines.value(5));
        if (moduleKnown && mode == QLatin1String("null")) // the trace starts at the faulting frame
            QCOMPARE(frameLine.match(lines.value(next + 1)).captured(2).toULongLong(nullptr, 16), addr);
    }

    void deepStackGivesAtMost64Frames()
    {
        const ChildResult result = runChild(QStringLiteral("recurse"), m_home.path());
        QCOMPARE(result.code, SIGSEGV);
        QFile file(crashFolder(m_home.path()) + QStringLiteral("/exception_info.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        // The child recurses from depth 150 to 0, 151 nested calls, so the limit is what ends the
        // trace: exactly #0 to #63.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^#\\d+ 0x"))).size(), 64);
        QVERIFY(lines.contains(QStringLiteral("#63 "), Qt::CaseSensitive) == false);
        QVERIFY(!lines.filter(QRegularExpression(QStringLiteral("^#63 0x"))).isEmpty());
    }

    void uncaughtExceptionWritesOnlyTheDump()
    {
        const QString folder = crashFolder(m_home.path());
        QVERIFY(QDir().mkpath(folder));
        // Planted so that a report rewritten, emptied or removed on the exception path shows up as
        // a difference below.
        const QByteArray oldReport = "an earlier report\r\n";
        {
            QFile old(folder + QStringLiteral("/exception_info.txt"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(oldReport);
        }
        const ChildResult result = runChild(QStringLiteral("throw"), m_home.path());
        // The child must end by itself with code 1; an abort after the exception would show as
        // CrashExit.
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, 1);

        QFile report(folder + QStringLiteral("/exception_info.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(report.readAll(), oldReport);

        const QStringList dumps = QDir(folder).entryList({ QStringLiteral("crash_*.dmp") }, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^crash_\\d{8}_\\d{6}\\.dmp$")).match(dumps[0]).hasMatch(),
            qPrintable(dumps[0]));
        QFile dump(folder + QLatin1Char('/') + dumps[0]);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(dump.readAll());
        QVERIFY(text.contains(QLatin1String("runtime_error")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\n#0 0x[0-9a-f]+ "))));
        // The memory map names the test binary itself.
        const int map = text.indexOf(QLatin1String("Memory map:\n"));
        // Rules out both a missing heading (-1) and one with nothing before it (0).
        QVERIFY(map > 0);
        // Searches from the heading on, since the binary's name may also stand in the stack frames
        // above it.
        QVERIFY(text.mid(map).contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    }

    void emptyNameInstallsNothing()
    {
        // Runs in the test process itself: sigaction with a null new action only reads the current
        // handler, so before and after can be compared without changing anything.
        struct sigaction before[5], after[5];
        const int sigs[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
        for (int i = 0; i < 5; ++i)
            sigaction(sigs[i], nullptr, &before[i]);
        const std::terminate_handler terminateBefore = std::get_terminate();
        QVERIFY(!InstallCrashHandler(QString()));
        for (int i = 0; i < 5; ++i) {
            sigaction(sigs[i], nullptr, &after[i]);
            QVERIFY(before[i].sa_sigaction == after[i].sa_sigaction);
        }
        QVERIFY(std::get_terminate() == terminateBefore);
    }

    void reportLiesInTheConfigurationFolder()
    {
        QVERIFY(crashFileName().endsWith(QLatin1String("/exception_info.txt")));
        // Together with the line above, this requires crashBaseDir() to end in a slash.
        QCOMPARE(crashFileName(), crashBaseDir() + QStringLiteral("exception_info.txt"));
        // The trailing space belongs to the version string and reappears at the end of the
        // report's first line.
        QCOMPARE(CVersions().GetQuvarVersionString(), QStringLiteral("4.24.7 "));
    }

private:
    QTemporaryDir m_home;
};

// Renames the main that the macro defines to runTests, which leaves the name free for the one
// below.
#define main runTests
QUVARIN_TEST_MAIN(TestCrashHandler)
#undef main

int main(int argc, char **argv)
{
    // Decided before the test runner sees the arguments, as it would not know this option.
    if (argc == 3 && !std::strcmp(argv[1], "--crash-child"))
        return crashChild(argv[2]);
    return runTests(argc, argv);
}

#include "tst_crashhandler.moc"
