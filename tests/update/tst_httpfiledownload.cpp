/*
 * Runs CHTTPFileDownload against a local update server, over plain HTTP and TLS, and checks what
 * reaches the disk, the signals and the message boxes. The server lives for the whole run, while
 * init() gives each case an emptied data folder, new settings, a scripted prompt and a new
 * download object. Bytes collect in a partial file, and a complete transfer gives them the final
 * name. Success is told by downloadFinished and closing the progress dialog by downloadCanceled; a
 * failure sends neither signal and shows a box if progress was asked for. Most cases therefore
 * wait for isDownloading() or the partial file to change.
 */
#include "app/settings.h"
#include "update/updatemanager.h"

#include "fakeupdateserver.h"
#include "onecpu.h"
#include "peakmemory.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using quvarin::test::FakeUpdateServer;
using quvarin::test::OneCpu;
using quvarin::test::PeakMemory;

namespace
{

// The marker for a file that cannot be opened keeps it apart from an empty file, so a comparison
// with expected content shows which of the two happened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A port nothing listens on: bound once, then released.
int closedPort()
{
    QTcpServer server;
    // No port is given, so the system picks a free one. The listener closes when the function
    // returns, after the number has been read.
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

// Lets the limits travel through the columns of the data-driven tests, which store their values as
// QVariant. It has to stand at global scope, before the first addColumn() or QFETCH with this
// type.
Q_DECLARE_METATYPE(CDownloadLimits)

class TestHTTPFileDownload : public QObject
{
    Q_OBJECT

    FakeUpdateServer m_server;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    CPrompt *m_previousPrompt = nullptr;
    std::unique_ptr<QWidget> m_owner;
    // Not deleted by hand: its parent m_owner takes it along in cleanup().
    CHTTPFileDownload *m_download = nullptr;
    std::unique_ptr<QSignalSpy> m_finished;
    std::unique_ptr<QSignalSpy> m_canceled;

    // Writes straight to the settings file and syncs, so the entry is on disk before a download
    // starts. failure() calls this after init() has built the download object, so the object must
    // not fix its CA file at construction.
    void trustTestCa(bool trust)
    {
        QSettings file(m_settings->settingsFile(), QSettings::IniFormat);
        file.setValue(QStringLiteral("WorkbooksService/CaFile"), trust ? m_server.caFile() : QString());
        file.sync();
    }

    // Root and path are joined without a separator, so the path brings its own leading slash.
    QString url(bool tls, const QString &path) const
    {
        return (tls ? m_server.tlsRoot() : m_server.plainRoot()) + path;
    }

private slots:
    void initTestCase()
    {
        // The server must run before any _data function, because those build addresses with url().
        // Qt Test calls them after initTestCase() but before init(), so they must not touch the
        // members that init() creates.
        QVERIFY(m_server.start(quvarin::test::python(), quvarin::test::supportFile("update_server.py")));
        QVERIFY(m_server.putFile("installer.bin", QByteArray(300000, 'i')));
    }

    void init()
    {
        // Each case starts without the files earlier ones downloaded under the same names.
        QDir(QStandardPaths::writableLocation(QStandardPaths::DataLocation)).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        // The CA entry is written after SaveSettings(), on top of the file which that call leaves.
        m_settings->SaveSettings();
        trustTestCa(true);
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        m_owner = std::make_unique<QWidget>();
        m_download = new CHTTPFileDownload(m_owner.get());
        m_finished = std::make_unique<QSignalSpy>(m_download, &CHTTPFileDownload::downloadFinished);
        m_canceled = std::make_unique<QSignalSpy>(m_download, &CHTTPFileDownload::downloadCanceled);
    }

    void cleanup()
    {
        // The download object goes while the scripted prompt is still installed, so a box raised
        // during its destruction would not open for real. The previous backend is back in place
        // before the prompt is freed, so CPrompt never points to a deleted one.
        m_finished.reset();
        m_canceled.reset();
        m_owner.reset();
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_settings.reset();
    }

    void success_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain loopback") << url(false, "/installer.bin");
        QTest::newRow("tls with the test CA") << url(true, "/installer.bin");
        // Redirects are followed from https to https and from http up to https. The way down, from
        // https to http, is a case of failure().
        QTest::newRow("redirect to https") << url(true, "/redirect/https/installer.bin");
        QTest::newRow("http redirect up to https") << url(false, "/redirect/https/installer.bin");
    }

    void success()
    {
        QFETCH(QString, address);
        const QString path = CHTTPFileDownload::targetPath(QUrl(address));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("installer.bin"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            // A stale file of an earlier download is replaced.
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }
        m_download->downloadFile(QUrl(address), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 1, 60000);
        // The first argument repeats the progress flag given to downloadFile(): false here, true
        // for the second download below.
        QCOMPARE(m_finished->at(0).at(0).toBool(), false);
        QCOMPARE(m_finished->at(0).at(1).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
        QCOMPARE(readFile(path), QByteArray(300000, 'i'));
        QCOMPARE(m_download->filePath(), path);
        // After a redirect this is the address that was finally served, so
        // "/redirect/https/installer.bin" has become "/installer.bin".
        QCOMPARE(m_download->finalUrl().path(), QStringLiteral("/installer.bin"));
        QVERIFY(m_prompt->m_requests.isEmpty());

        QVERIFY(m_server.putFile("second.bin", "second"));
        // The same object is used again without a reset, and the spy keeps counting, so the second
        // success brings the count to 2.
        m_download->downloadFile(QUrl(url(false, "/second.bin")), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 2, 60000);
        QCOMPARE(m_finished->at(1).at(0).toBool(), true);
        QCOMPARE(
            readFile(CHTTPFileDownload::targetPath(QUrl(url(false, "/second.bin")))), QByteArray("second"));
        QCOMPARE(m_canceled->count(), 0);
    }

    void noFileName()
    {
        m_download->downloadFile(QUrl(url(false, "/files/")), true);
        // Checked without running the event loop: the address is turned down inside
        // downloadFile(), before it returns.
        QCOMPARE(m_prompt->m_requests.size(), 1);
        QCOMPARE(m_prompt->m_requests.at(0).title, QString());
        QCOMPARE(m_prompt->m_requests.at(0).text,
            QStringLiteral("Unable to download file.\nThe address names no file."));
        // Gives a late signal time to show up. Counts cannot be negative, so a sum of 0 means that
        // neither signal was sent.
        QTest::qWait(200);
        QCOMPARE(m_finished->count() + m_canceled->count(), 0);
    }

    // A data folder that takes no file (here a file holds its name, which stops root as well): the
    // box names the folder and the system's reason, and no request goes out.
    void dataFolderTakesNoFile()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A failed check returns from the test at once. Without the guard the file would keep the
        // folder's name, which removeRecursively() in init() does not clear, and later cases could
        // not store anything.
        auto restore = qScopeGuard([folder] { QFile::remove(folder); });

        m_download->downloadFile(QUrl(url(false, "/installer.bin")), true);

        QCOMPARE(m_prompt->m_requests.size(), 1);
        QCOMPARE(m_prompt->m_requests.at(0).title, QString());
        const QString text = m_prompt->m_requests.at(0).text;
        const QString named = QStringLiteral("Unable to download file.\nNo file can be made in the folder ")
            + folder + QStringLiteral(": ");
        // The system's wording is not fixed, so the test asks only that some text follows the
        // folder.
        QVERIFY2(text.startsWith(named) && text.size() > named.size(), qPrintable(text));
        QVERIFY(!m_download->isDownloading());
        QTest::qWait(200);
        QCOMPARE(m_finished->count() + m_canceled->count(), 0);
    }

    void failure_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<bool>("showProgress");
        // The second line of "Download failed!": the cause, where one is known.
        QTest::addColumn<QString>("cause");
        const QString serverError = QStringLiteral("The update server answered with an error.");
        // Each cause is tried with and without the progress dialog, since the same failure must
        // show a box in one case and stay quiet in the other. The suffix keeps the row names
        // distinct.
        for (bool progress : { true, false }) {
            const char *suffix = progress ? " with progress" : " silent";
            QTest::addRow("404%s", suffix) << url(false, "/missing.bin") << true << progress << serverError;
            QTest::addRow("refused port%s", suffix)
                << QStringLiteral("http://127.0.0.1:%1/installer.bin").arg(closedPort()) << true << progress
                << "No connection to the update server.";
            QTest::addRow("error page%s", suffix)
                << url(false, "/error500") << true << progress << serverError;
            // This row and the next two leave the cause empty, so the box is expected to hold
            // "Download failed!" without a second line.
            QTest::addRow("redirect without target%s", suffix)
                << url(false, "/bare302") << true << progress << QString();
            QTest::addRow("multiple choices%s", suffix)
                << url(false, "/choices300") << true << progress << QString();
            QTest::addRow("redirect down to http%s", suffix)
                << url(true, "/redirect/http/installer.bin") << true << progress << QString();
            // The address is one that success() downloads without trouble; only the missing trust
            // in the test CA makes it fail.
            QTest::addRow("untrusted certificate%s", suffix) << url(true,
                "/installer.bin") << false << progress << "The update server's certificate was not accepted.";
        }
    }

    void failure()
    {
        QFETCH(QString, address);
        QFETCH(bool, trustCa);
        QFETCH(bool, showProgress);
        QFETCH(QString, cause);
        trustTestCa(trustCa);
        const QString path = CHTTPFileDownload::targetPath(QUrl(address));
        m_download->downloadFile(QUrl(address), showProgress);
        // The partial file is there as soon as downloadFile() returns. Without this check the wait
        // for its removal could pass because it had never existed.
        QVERIFY(QFile::exists(m_download->partPath()));
        // The partial file goes when the transfer has ended; nothing ever had the final name.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_download->partPath()), 60000);
        QVERIFY(!QFile::exists(path));
        QTest::qWait(100);
        QCOMPARE(m_finished->count() + m_canceled->count(), 0);

        QStringList expected;
        // The TLS box comes first and does not depend on the progress flag. The untrusted
        // certificate thus gives two boxes with progress and one without, while the other rows
        // give one and none.
        if (!trustCa) {
            // On an empty list value() returns a default request, so a missing box fails the
            // comparisons below and does not stop the program on a bad index.
            const CPrompt::Request tlsBox = m_prompt->m_requests.value(0);
            QCOMPARE(tlsBox.kind, CPrompt::Warning);
            QCOMPARE(tlsBox.title, QStringLiteral("HTTP"));
            QCOMPARE(tlsBox.buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
            QVERIFY2(
                tlsBox.text.startsWith("One or more SSL errors has occurred: "), qPrintable(tlsBox.text));
            // The details come from the TLS library, so only the start is checked. The text as
            // received then joins the list, which still verifies the number and order of the
            // boxes.
            expected << tlsBox.text;
        }
        if (showProgress)
            expected << QStringLiteral("Download failed!")
                    + (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause);
        QCOMPARE(m_prompt->texts(), expected);
        if (showProgress)
            QCOMPARE(m_prompt->m_requests.last().title, QStringLiteral("Quvarin"));
    }

    void closingProgressCancels()
    {
        const QString address = url(false, "/slow/50000000");
        const QString path = CHTTPFileDownload::targetPath(QUrl(address));
        m_download->downloadFile(QUrl(address), true);
        auto *dialog = m_download->findChild<QProgressDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Quvarin"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Downloading updates ..."));
        // Cancelling has to hit a transfer that has already stored bytes, so that there is a
        // partial file to clean up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_download->partPath()).size() > 0, 60000);
        // While it runs, the bytes are only under the partial name.
        QVERIFY(!QFile::exists(path));
        dialog->close();
        // No event loop runs between close() and this check, so the signal must be sent from
        // within close(). The later count shows that the aborted transfer does not report itself a
        // second time, and the empty prompt that it is not taken for a failure.
        QCOMPARE(m_canceled->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_download->partPath()), 60000);
        QVERIFY(!QFile::exists(path));
        QTest::qWait(100);
        QCOMPARE(m_finished->count(), 0);
        QCOMPARE(m_canceled->count(), 1);
        QVERIFY(m_prompt->m_requests.isEmpty());
    }

    // A download that fails or is given up leaves the file that was under its name before, byte
    // for byte; the next good one replaces it.
    void failedRedownloadKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<CDownloadLimits>("limits");
        QTest::addColumn<bool>("cancel");
        const CDownloadLimits usual = CDownloadLimits::installer();
        QTest::newRow("server error") << url(false, "/error500/installer.bin") << usual << false;
        QTest::newRow("cut short") << url(false, "/cut/300000/100000/installer.bin") << usual << false;
        QTest::newRow("stalled") << url(true, "/stall/headers/installer.bin")
                                 << CDownloadLimits { 1000, 1 << 20 } << false;
        QTest::newRow("under the least rate") << url(false, "/trickle/100/100000/installer.bin")
                                              << CDownloadLimits { 1000, 1 << 20, 0, 100, 1000 } << false;
        QTest::newRow("over the limit")
            << url(false, "/big/400000000/installer.bin") << CDownloadLimits { 60000, 100000 } << false;
        QTest::newRow("cancelled") << url(false, "/slow/50000000/installer.bin") << usual << true;
    }
    void failedRedownloadKeepsTheOldFile()
    {
        QFETCH(QString, address);
        QFETCH(CDownloadLimits, limits);
        QFETCH(bool, cancel);
        // Every row's address ends in installer.bin, so the failing download and the good one at
        // the end share this target. The check below guards that, as the test would prove nothing
        // with two different names.
        const QString path = CHTTPFileDownload::targetPath(QUrl(address));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("installer.bin"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QByteArray old = QByteArray("the installer downloaded before\n").repeated(1000);
        {
            // The braces close the file, and so flush the old content, before the download starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        m_download->setLimits(limits);
        m_download->downloadFile(QUrl(address), true);
        if (cancel) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_download->partPath()).size() > 0, 60000);
            m_download->findChild<QProgressDialog *>()->close();
        }
        // A failure sends no signal, so the end is read from the object's state.
        QVERIFY(QTest::qWaitFor([&] { return !m_download->isDownloading(); }, 60000));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_download->partPath()), 60000);
        QCOMPARE(readFile(path), old);
        QTest::qWait(100);
        QCOMPARE(m_finished->count(), 0);
        QCOMPARE(m_canceled->count(), cancel ? 1 : 0);

        // Limits stay with the object from one download to the next. Left at the row's values,
        // such as 100000 bytes, they would stop the good file of 300000.
        m_download->setLimits(CDownloadLimits::installer());
        m_download->downloadFile(QUrl(url(false, "/installer.bin")), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 1, 60000);
        QCOMPARE(readFile(path), QByteArray(300000, 'i'));
        QVERIFY(!QFile::exists(m_download->partPath()));
    }

    // A reply that ends without an error but with fewer bytes than it announced is judged by
    // its size, not by its error: without the race, a local file reply announces the file's
    // size when it opens and reads what is left of it when the event loop runs.
    void cutShortReplyFails_data()
    {
        QTest::addColumn<int>("kept"); // of 100000 announced bytes
        QTest::newRow("cut short") << 40000;
        QTest::newRow("one byte short") << 99999;
        QTest::newRow("whole") << 100000;
    }
    void cutShortReplyFails()
    {
        QFETCH(int, kept);
        QTemporaryDir source;
        const QString served = source.filePath(QStringLiteral("cut.bin"));
        QFile file(served);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(100000, 'c')), qint64(100000));
        file.close();
        const QUrl address = QUrl::fromLocalFile(served);
        const QString path = CHTTPFileDownload::targetPath(address);
        m_download->downloadFile(address, true);
        // Confirms that the size was announced before the file is cut below. Had the event loop
        // run in between, the whole file might already have been read.
        QCOMPARE(
            m_download->reply()->header(QNetworkRequest::ContentLengthHeader).toLongLong(), qint64(100000));
        QVERIFY(QFile::resize(served, kept));
        QVERIFY(QTest::qWaitFor([&] { return !m_download->isDownloading(); }, 60000));
        // The uncut file is the control: it shows that the size check lets an exact match through,
        // while 99999 of 100000 bytes must already fail.
        if (kept == 100000) {
            QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 1, 10000);
            QCOMPARE(readFile(path), QByteArray(100000, 'c'));
            QVERIFY(m_prompt->texts().isEmpty());
            return;
        }
        // The box may appear only after isDownloading() has turned false, so it is waited for
        // separately.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts(),
            QStringList { QStringLiteral("Download failed!\nThe update server's answer was incomplete.") },
            10000);
        QCOMPARE(m_finished->count(), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(m_download->partPath()));
    }

    // Stress: the same over a real connection. Qt may finish a reply whose connection closed
    // before the announced size without an error, when it sees the close together with the last
    // bytes: a cut installer must never pass. On one CPU the server sends all it has and closes
    // before this side reads, as on a busy machine; how often that happens is up to the machine.
    void cutShortNeverPasses()
    {
        // Declared outside the loop so that it covers all 40 transfers.
        const quvarin::test::OneCpu oneCpu({ QCoreApplication::applicationPid(), m_server.processId() });
        QVERIFY(oneCpu.pinned());
        for (int i = 0; i < 40; ++i) {
            // The first number is the announced size, the second what is sent before the
            // connection closes. They run from 200000 and 100000 at i = 0 to 359861 and 138883 at
            // i = 39, so the reply is always short while the last bytes fall at a different place
            // each time.
            const QString address = url(
                false, QStringLiteral("/cut/%1/%2/cut.bin").arg(200000 + i * 4099).arg(100000 + i * 997));
            const QString path = CHTTPFileDownload::targetPath(QUrl(address));
            m_download->downloadFile(QUrl(address), true);
            QVERIFY(QTest::qWaitFor([&] { return !m_download->isDownloading(); }, 60000));
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_download->partPath()), 60000);
            QVERIFY2(!QFile::exists(path), qPrintable(QStringLiteral("attempt %1").arg(i)));
            QCOMPARE(m_finished->count(), 0);
        }
        // Boxes add up over the loop: 40 in all, and 40 with the failure text, means one per
        // attempt and no others. The cause is left unchecked, since the cut may be seen as an
        // error or as a short size.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts().size(), 40, 60000);
        QCOMPARE(m_prompt->texts().filter(QStringLiteral("Download failed!")).size(), 40);
    }

    // A server that stalls, trickles, sends more than the limit (announced or not) or compresses
    // what it sends ends the transfer as a failure, soon, and leaves no file.
    void limitsEndTheTransfer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<CDownloadLimits>("limits");
        QTest::addColumn<bool>("showProgress");
        QTest::addColumn<QString>("cause");
        const QString stopped = QStringLiteral("The update server stopped answering.");
        const QString tooLarge = QStringLiteral("The update server sent more than expected.");
        const QString tooSlow = QStringLiteral("The update server answered too slowly.");
        const QString encoding
            = QStringLiteral("The update server sent the file in an encoding that was not asked for.");
        // The values are, in order, the longest silence in milliseconds, the most bytes, the time
        // for the whole transfer in milliseconds, and the least number of bytes per period,
        // followed by that period in milliseconds. For a byte every 100 ms, a period of 1000 ms
        // brings about 10 bytes where 100 are required.
        const CDownloadLimits quiet { 1000, 1 << 20 };
        const CDownloadLimits small { 60000, 100000 };
        // A byte every 100 ms is never silent for a second, but takes longer than 1.5 s in all...
        const CDownloadLimits deadline { 1000, 1 << 20, 1500 };
        // ... and comes slower than 100 bytes in any second.
        const CDownloadLimits rate { 1000, 1 << 20, 0, 100, 1000 };
        for (bool progress : { true, false }) {
            const char *suffix = progress ? " with progress" : " silent";
            QTest::addRow("no answer%s", suffix)
                << url(false, "/stall/installer.bin") << quiet << progress << stopped;
            QTest::addRow("stops after the headers%s", suffix)
                << url(true, "/stall/headers/installer.bin") << quiet << progress << stopped;
            QTest::addRow("announces too much%s", suffix)
                << url(false, "/big/400000000/installer.bin") << small << progress << tooLarge;
            // Without an announced size there is nothing to refuse up front, so the limit has to
            // act on the bytes as they arrive.
            QTest::addRow("sends too much unannounced%s", suffix)
                << url(false, "/unsized/400000000/installer.bin") << small << progress << tooLarge;
            QTest::addRow("trickles past the deadline%s", suffix)
                << url(false, "/trickle/100/100000/installer.bin") << deadline << progress << tooSlow;
            QTest::addRow("trickles under the least rate%s", suffix)
                << url(true, "/trickle/100/100000/installer.bin") << rate << progress << tooSlow;
            // 256 MiB of zeros in 256 KiB of gzip: counted as sent, it stays under the limit of 4 MiB.
            QTest::addRow("compressed%s", suffix)
                << url(false, "/gzipbomb/268435456/installer.bin") << CDownloadLimits { 60000, 4 << 20 }
                << progress << encoding;
        }
    }
    void limitsEndTheTransfer()
    {
        QFETCH(QString, address);
        QFETCH(CDownloadLimits, limits);
        QFETCH(bool, showProgress);
        QFETCH(QString, cause);
        const qint64 maxBytes = limits.maxBytes;
        m_download->setLimits(limits);
        // The peak is reset first, so that the difference taken later belongs to this transfer and
        // not to earlier cases.
        QVERIFY(PeakMemory::reset());
        const qint64 before = PeakMemory::bytes();
        QElapsedTimer timer;
        timer.start();
        m_download->downloadFile(QUrl(address), showProgress);
        qint64 largest = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Sampled while the transfer runs, because the partial file is gone once it has
                // ended.
                largest = qMax(largest, QFileInfo(m_download->partPath()).size());
                return !m_download->isDownloading();
            },
            30000));
        // The size rows allow 60000 ms of silence, so an end within 20000 ms shows that it was not
        // the silence limit that stopped them.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(largest <= maxBytes, qPrintable(QString::number(largest)));
        // Nothing was inflated or held beyond the limits.
        QVERIFY2(PeakMemory::bytes() - before < 256 * CDownloadLimits::MiB,
            qPrintable(QString::number(PeakMemory::bytes() - before)));
        QTest::qWait(100);
        QCOMPARE(m_finished->count() + m_canceled->count(), 0);
        QCOMPARE(
            m_prompt->texts(), showProgress ? QStringList { "Download failed!\n" + cause } : QStringList());
        QVERIFY(!QFile::exists(m_download->partPath()));
        QVERIFY(!QFile::exists(m_download->filePath()));
    }

    // The server is asked for the bytes as they are, so none are inflated behind the limits.
    void asksForTheBytesAsTheyAre()
    {
        // The served file holds the Accept-Encoding header of the request. Qt asks for compressed
        // data and inflates it unnoticed unless the request sets this header itself, so "identity"
        // must have been set on purpose.
        const QString address = url(false, "/echo/accept-encoding/encoding.txt");
        m_download->downloadFile(QUrl(address), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 1, 60000);
        QCOMPARE(readFile(CHTTPFileDownload::targetPath(QUrl(address))), QByteArray("identity"));
    }

    // A transfer ended by neither the user nor a limit is not blamed on a slow server.
    void endedFromOutside()
    {
        m_download->downloadFile(QUrl(url(false, "/slow/50000000/installer.bin")), true);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_download->partPath()).size() > 0, 60000);
        QNetworkReply *reply = m_download->reply();
        QVERIFY(reply);
        // Goes past the dialog and the limits. Qt reports the same cancelled error for every
        // abort(), so the class has to remember whether it ended the transfer itself, and why.
        reply->abort();
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompt->m_requests.isEmpty(), 60000);
        QCOMPARE(m_prompt->texts(), QStringList { "Download failed!\nThe download was cancelled." });
        QCOMPARE(m_finished->count() + m_canceled->count(), 0);
        QVERIFY(!QFile::exists(m_download->partPath()));
    }

    // A link under the final name, dangling or not, is replaced by the file: nothing is written
    // through it out of the data folder.
    void linkUnderTheFinalName_data()
    {
        QTest::addColumn<bool>("commitWhenDone");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("dangling link, committed when done") << true << false;
        QTest::newRow("dangling link, committed by the caller") << false << false;
        QTest::newRow("link to a file, committed when done") << true << true;
        QTest::newRow("link to a file, committed by the caller") << false << true;
    }
    void linkUnderTheFinalName()
    {
        QFETCH(bool, commitWhenDone);
        QFETCH(bool, targetExists);
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("elsewhere.bin"));
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("outside");
        }
        const QString address = url(false, "/installer.bin");
        const QString path = CHTTPFileDownload::targetPath(QUrl(address));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Creating a link fails if the name is already taken.
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
        m_download->setCommitWhenDone(commitWhenDone);
        m_download->downloadFile(QUrl(address), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 1, 60000);
        // Without automatic commit, downloadFinished comes while the bytes still wait under the
        // partial name, and the caller moves them with commit().
        if (!commitWhenDone)
            QVERIFY(m_download->commit());
        const QFileInfo written(path);
        // isFile() follows links and would also be true for a surviving link to a file, so the
        // link itself is ruled out first.
        QVERIFY(!written.isSymLink());
        QVERIFY(written.isFile());
        QCOMPARE(readFile(path), QByteArray(300000, 'i'));
        // A dangling link's target must not have been created, and an existing one must keep its
        // content.
        QCOMPARE(QFile::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readFile(target), QByteArray("outside"));
        QVERIFY(m_prompt->m_requests.isEmpty());
        QFile::remove(path);
    }

    void failedWriteAborts()
    {
        const QString address = url(false, "/big/4000000");
        const QString path = CHTTPFileDownload::targetPath(QUrl(address));
        // Files of this process may grow to 64 KiB while the test runs; a larger write fails
        // (EFBIG) in place of raising SIGXFSZ.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit low = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without privileges.
        low.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
        m_download->downloadFile(QUrl(address), true);
        // The result is stored and checked later: a failing QVERIFY here would return with the
        // limit still in force for the rest of the run.
        const bool removed = QTest::qWaitFor([&] { return !m_prompt->m_requests.isEmpty(); }, 60000);
        // The limit is lifted before the signal handler comes back; the other way round, a large
        // write in between could end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(removed);
        QCOMPARE(m_prompt->texts(),
            QStringList { "Download failed!\nThe file could not be written to the disk." });
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(m_download->partPath()));
        QTest::qWait(100);
        QCOMPARE(m_finished->count() + m_canceled->count(), 0);
    }
};

QUVARIN_TEST_MAIN(TestHTTPFileDownload)
#include "tst_httpfiledownload.moc"
