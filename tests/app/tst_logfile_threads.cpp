/*
 * Four threads write 500 numbered lines each through log_file, and the file must then hold 2000
 * well-formed lines with none repeated. The count alone would miss one line lost and another
 * doubled, so each line's writer and number also go into a set. The settings object exists before
 * the threads start and outlives them.
 */
#include "testmain.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"

#include <QRegularExpression>

#include <thread>
#include <vector>

class TestLogFileThreads : public QObject
{
    Q_OBJECT

private slots:
    // Four writers at once: every line arrives once, whole, in its own line.
    void concurrentWritersNeitherLoseNorMixLines()
    {
        QDir(configFolder()).removeRecursively();
        CSettings settings;
        // With a settings object alive and debug mode off, log_file would write nothing.
        settings.m_debugMode = true;

        constexpr int writers = 4;
        constexpr int linesEach = 500;
        const QString padding(80, QLatin1Char('.'));
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([w, &padding] {
                for (int n = 0; n < linesEach; ++n)
                    log_file(QStringLiteral("writer %1 line %2 %3").arg(w).arg(n).arg(padding));
            });
        }
        for (std::thread &t : threads)
            t.join();

        QFile file(configFolder() + QStringLiteral("/log_file.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.endsWith("\r\n"));
        // Without the last line break the split leaves no empty entry; the other lines keep their
        // "\r", which the pattern allows.
        const QList<QByteArray> lines = content.left(content.size() - 2).split('\n');
        QCOMPARE(lines.size(), writers * linesEach);

        const QRegularExpression format(QStringLiteral(
            "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}: writer (\\d) line (\\d+) \\.{80}\r?$"));
        QSet<QString> seen;
        for (const QByteArray &line : lines) {
            const QRegularExpressionMatch match = format.match(QString::fromUtf8(line));
            QVERIFY2(match.hasMatch(), line.constData());
            seen.insert(match.captured(1) + QLatin1Char('/') + match.captured(2));
        }
        QCOMPARE(seen.size(), writers * linesEach);
    }
};

QUVARIN_TEST_MAIN(TestLogFileThreads)
#include "tst_logfile_threads.moc"
