/*
 * Writes through log_file, com_log and MyOutputDebugString and reads the results back from the
 * configuration folder. A live CSettings object gates the logs by its debug mode; without one,
 * log_file writes and com_log does not. That object is shared through m_pSettings, so each test
 * lets its own go before the next begins. The folder is removed before each test and data row, so
 * a log holds just what the current one wrote.
 */
#include "testmain.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <memory>
#include <sys/stat.h>

namespace
{

QString logPath(const QString &name)
{
    return configFolder() + QLatin1Char('/') + name;
}

QByteArray readAll(const QString &name)
{
    QFile file(logPath(name));
    // A file that cannot be opened reads as empty, so a log that was never written fails the
    // comparison that follows.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readAllPath(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int fileMode(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Drops the file type and keeps the permission bits, so the result compares directly with
    // 0600; the -1 above equals no mode.
    return int(status.st_mode & 07777);
}

// At file level because a Qt message handler is a plain function and cannot carry state of its
// own.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A settings object left over from an earlier test would change which calls write.
        QVERIFY(CSettings::m_pSettings == nullptr);
        // Also proves the log creates the per-application folder on a fresh machine.
        QDir(configFolder()).removeRecursively();
    }

    void lineFormat()
    {
        // The bounds are a millisecond wider on each side because the stamp in the log holds whole
        // milliseconds only.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        log_file(QStringLiteral("hello"));
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

        const QByteArray line = readAll(QStringLiteral("log_file.txt"));
        const QRegularExpression format(
            QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}): hello\r\n$"));
        const QRegularExpressionMatch match = format.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        const QDateTime stamp
            = QDateTime::fromString(match.captured(1), QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
        QVERIFY(stamp >= before && stamp <= after);
    }

    void textIsWrittenAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("empty") << QString() << QByteArray(": \r\n");
        // The text's own line break stays and the log still adds its "\r\n".
        QTest::newRow("ends in a line break") << QStringLiteral("x\n") << QByteArray(": x\n\r\n");
        // Omega does not exist in ISO-8859-1, so a write through the locale's codec would lose it;
        // in UTF-8 U+03A9 is ce a9. The expected literal is split after \xb0 because the C would
        // be read as one more hex digit.
        QTest::newRow("not latin-1") << QStringLiteral("\u03a9 \u00b0C \u03bcs")
                                     << QByteArray(": \xce\xa9 \xc2\xb0"
                                                   "C \xce\xbcs\r\n");
    }

    // UTF-8 whatever the locale's encoding is.
    void textIsWrittenAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, tail);
        QTextCodec *localeCodec = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        log_file(text);
        // Restored before the checks, since a failing check leaves the function at once and would
        // pass the codec on to later tests.
        QTextCodec::setCodecForLocale(localeCodec);
        const QByteArray line = readAll(QStringLiteral("log_file.txt"));
        // The stamp "dd.MM.yyyy hh:mm:ss.zzz" takes 10 + 1 + 12 = 23 bytes and the tail starts at
        // the colon, so the empty text gives 23 + 4 = 27.
        QCOMPARE(line.size(), 23 + tail.size());
        QVERIFY2(line.endsWith(tail), line.constData());
    }

    void debugModeGatesOnlyWhileSettingsExist()
    {
        log_file(QStringLiteral("early"));
        auto settings = std::make_unique<CSettings>();
        QVERIFY(!settings->m_debugMode);
        log_file(QStringLiteral("silent"));
        settings->m_debugMode = true;
        log_file(QStringLiteral("debug on"));
        settings->m_debugMode = false;
        log_file(QStringLiteral("silent again"));
        // With the object gone the gate is gone too, so the next line is written although debug
        // mode was last off.
        settings.reset();
        log_file(QStringLiteral("shutdown"));

        const QList<QByteArray> lines = readAll(QStringLiteral("log_file.txt")).split('\n');
        QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last one
        QVERIFY(lines.at(0).endsWith(": early\r"));
        QVERIFY(lines.at(1).endsWith(": debug on\r"));
        QVERIFY(lines.at(2).endsWith(": shutdown\r"));
    }

    void comLogWritesLowerCaseHex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("tail");
        // The length is passed because the zero byte would end the literal early. The 05 and 00
        // bytes show that each byte gives two digits: 6 bytes make 12.
        QTest::newRow("frame") << QByteArray("\x3d\xb7\x05\xAB\x00\xff", 6)
                               << QByteArray(": 3db705ab00ff\r\n");
        QTest::newRow("zero length") << QByteArray() << QByteArray(": \r\n");
    }

    void comLogWritesLowerCaseHex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, tail);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());

        com_log(data, bytes.size()); // no settings object: nothing
        QVERIFY(!QFile::exists(logPath(QStringLiteral("com_log.txt"))));
        CSettings settings;
        com_log(data, bytes.size()); // debug mode off: nothing
        QVERIFY(!QFile::exists(logPath(QStringLiteral("com_log.txt"))));

        settings.m_debugMode = true;
        com_log(data, bytes.size());
        const QByteArray line = readAll(QStringLiteral("com_log.txt"));
        QCOMPARE(line.size(), 23 + tail.size());
        QVERIFY2(line.endsWith(tail), line.constData());
    }

    // Both logs are created owner-only (an older log readable by others is narrowed on the next
    // line) and are moved aside once a line would take them past the limit.
    void logsAreOwnerOnlyAndRotate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("log") << QStringLiteral("log_file.txt");
        QTest::newRow("com log") << QStringLiteral("com_log.txt");
    }
    void logsAreOwnerOnlyAndRotate()
    {
        QFETCH(QString, name);
        CSettings settings;
        settings.m_debugMode = true;
        const bool com = name == QLatin1String("com_log.txt");
        // A line of about 64 KiB (a com line is the hex of half as many bytes).
        const QByteArray bytes(32 * 1024, '\x5a');
        // The mark becomes the first byte of the line's hex, so the checks can tell which write a
        // line came from.
        const auto writeLine = [&](char mark) {
            QByteArray chunk = bytes;
            chunk[0] = mark;
            if (com)
                com_log(reinterpret_cast<const unsigned char *>(chunk.constData()), chunk.size());
            else
                log_file(QString::fromLatin1(chunk.toHex()));
        };
        const QString path = logPath(name);
        QVERIFY(QDir().mkpath(configFolder()));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older line\r\n");
        }
        // Set explicitly, as the mode of a new file depends on the process' mask.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        writeLine('\x01');
        QCOMPARE(fileMode(path), 0600);

        // "an older line\r\n" is 15 bytes, so the rest is one log line: 23 + 2 + 65536 + 2 =
        // 65563.
        const qint64 lineSize = QFileInfo(path).size() - 15;
        // Whole lines that fit after the older text. With a limit of 1 MiB, for example, (1048576
        // - 15) / 65563 gives 15.
        const int fitting = int((LogFileLimitBytes - 15) / lineSize);
        // Starts at 1 because one line is already in the file.
        for (int i = 1; i < fitting; ++i)
            writeLine('\x01');
        QVERIFY(QFileInfo(path).size() <= LogFileLimitBytes);
        QVERIFY(!QFile::exists(rotatedLogPath(path)));
        // The next line would pass the limit: the full log moves aside whole, the new one starts.
        const QByteArray full = readAll(name);
        writeLine('\x02');
        QCOMPARE(readAllPath(rotatedLogPath(path)), full);
        // Exactly one line: the one that caused the rotation went into the new file and not into
        // the old.
        QCOMPARE(QFileInfo(path).size(), lineSize);
        QVERIFY(readAll(name).contains("025a5a"));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(fileMode(rotatedLogPath(path)), 0600);

        // A second rotation replaces the older file: never more than two of them.
        for (int i = 0; i <= fitting; ++i)
            writeLine('\x03');
        // The log held one line and got fitting + 1 more. An empty log takes at most fitting + 1
        // lines, so the limit was passed again.
        QVERIFY(QFileInfo(rotatedLogPath(path)).size() <= LogFileLimitBytes);
        QVERIFY(!readAllPath(rotatedLogPath(path)).contains("an older line"));
        QCOMPARE(QDir(configFolder()).entryList({ name + QStringLiteral("*") }, QDir::Files).size(), 2);

        // Created afresh owner-only whatever the process' mask allows.
        QFile::remove(path);
        QFile::remove(rotatedLogPath(path));
        // A mask of 0 removes no bits, so 0600 can only come from the logging code. The mask holds
        // for the whole process and is put back before the check.
        const mode_t previous = ::umask(0);
        writeLine('\x04');
        ::umask(previous);
        QCOMPARE(fileMode(path), 0600);
    }

    void debugTraceHasNoEffect_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("null");
        QTest::newRow("controller") << QByteArray("run started") << 1 << false;
        QTest::newRow("graph") << QByteArray("redraw") << 44 << false;
        QTest::newRow("negative channel") << QByteArray("x") << -3 << false;
        QTest::newRow("channel above 44") << QByteArray("x") << 1000 << false;
        // The flag is needed because constData() of a null QByteArray still points to an empty
        // string.
        QTest::newRow("null text") << QByteArray() << 2 << true;
    }

    void debugTraceHasNoEffect()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, channel);
        QFETCH(bool, null);
        CSettings settings;
        // Debug mode is on so that a trace passed on to log_file would leave a file behind.
        settings.m_debugMode = true;
        QVERIFY(QDir().mkpath(configFolder()));
        capturedMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        MyOutputDebugString(null ? nullptr : text.constData(), channel);
        // Put back before the checks, so that their own output is not captured.
        qInstallMessageHandler(previous);
        QVERIFY(capturedMessages.isEmpty());
        QCOMPARE(QDir(configFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }
};

QUVARIN_TEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
