#include "app/desktopopener.h"

#include "standinopener.h"
#include "testmain.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using quvarin::test::StandInOpener;

namespace
{

struct Report {
    int calls = 0;
    bool opened = false;
    QString cause;
    bool duringTheCall = false;
    bool asked = false; // open() has returned
    int stillRunning = 0; // notices that the opener runs on
    int callsAtNotice = -1; // answers given when the notice came
};

// Hands `url` to the desktop; the report fills in once the opener has answered.
void openInto(const QUrl &url, QObject *context, Report &report)
{
    CDesktopOpener::open(
        url, context,
        [&report](bool opened, const QString &cause) {
            ++report.calls;
            report.opened = opened;
            report.cause = cause;
            report.duringTheCall = !report.asked;
        },
        [&report] {
            ++report.stillRunning;
            report.callsAtNotice = report.calls;
        });
    report.asked = true;
}

// A temporary folder of the test's own in place of the shared one while it lives.
class TemporaryFolderInPlace
{
public:
    TemporaryFolderInPlace()
        : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
    }
    ~TemporaryFolderInPlace() { qputenv("TMPDIR", m_previous); }
    TemporaryFolderInPlace(const TemporaryFolderInPlace &) = delete;
    TemporaryFolderInPlace &operator=(const TemporaryFolderInPlace &) = delete;

    QStringList entries() const
    {
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_folder;
    const QByteArray m_previous;
};

// The child of programExitLeavesTheOpenerRunning: opens one address, and ends as soon as the
// opener is known to run on (0), or answers (1).
int openAndQuit(int argc, char **argv, const QString &address)
{
    QApplication app(argc, argv);
    CDesktopOpener::open(
        QUrl(address), &app, [](bool, const QString &) { QCoreApplication::exit(1); },
        [] { QCoreApplication::exit(0); });
    return app.exec();
}

} // namespace

class TestDesktopOpener : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    QUrl file(const QString &name) const { return QUrl::fromLocalFile(m_files.filePath(name)); }

private slots:
    // Opened only when the desktop's opener ends with success; where there is none, the desktop's
    // own answer counts.
    void outcome_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("ending"); // "0", "3", "crash", "unstartable"
        QTest::addColumn<bool>("desktopHandler");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("cause"); // %1: the opener's path
        QTest::newRow("opened") << true << "0" << false << true << QString();
        QTest::newRow("no program can open it")
            << true << "3" << false << false << "%1 ended with exit status 3.";
        QTest::newRow("opener crashes") << true << "crash" << false << false << "%1 crashed.";
        QTest::newRow("opener cannot be started")
            << true << "unstartable" << false << false << "%1 could not be started.";
        // The opener's answer counts even where the program has a handler of its own for files.
        QTest::newRow("opener fails, the desktop had a handler")
            << true << "3" << true << false << "%1 ended with exit status 3.";
        QTest::newRow("no opener, the desktop opens it") << false << "0" << true << true << QString();
        QTest::newRow("no opener, the desktop cannot")
            << false << "0" << false << false << "The desktop has no program to open it.";
    }
    void outcome()
    {
        QFETCH(bool, present);
        QFETCH(QString, ending);
        QFETCH(bool, desktopHandler);
        QFETCH(bool, opened);
        QFETCH(QString, cause);
        StandInOpener opener;
        QVERIFY(opener.isValid());
        opener.setPresent(present);
        if (ending == QLatin1String("crash"))
            opener.setCrashing();
        else if (ending == QLatin1String("unstartable"))
            opener.setStartable(false);
        else
            opener.setExitStatus(ending.toInt());
        UrlRecorder desktop;
        if (desktopHandler)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "handle");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });

        // A name that must reach the opener as one argument, encoded as an address.
        const QUrl url = file(QStringLiteral("lesson 7 (copy).csv"));
        QObject context;
        Report report;
        openInto(url, &context, report);
        QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 30000);
        QVERIFY(!report.duringTheCall);
        QCOMPARE(report.opened, opened);
        QCOMPARE(report.cause, cause.replace(QLatin1String("%1"), opener.program()));
        const QStringList given = ending == QLatin1String("unstartable") || !present
            ? QStringList()
            : QStringList { QString::fromUtf8(url.toEncoded()) };
        QCOMPARE(opener.opened(), given);
        QCOMPARE(desktop.m_urls, !present && desktopHandler ? QList<QUrl> { url } : QList<QUrl>());
        QCoreApplication::processEvents();
        QCOMPARE(report.calls, 1);
    }

    // An opener still running after the grace has not opened anything yet: the caller hears
    // that it runs on, and the answer is the opener's own end, however late.
    void slowOpener_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("cause"); // %1: the opener's path
        QTest::newRow("ends with success") << 0 << true << QString();
        QTest::newRow("ends with status 3") << 3 << false << "%1 ended with exit status 3.";
    }
    void slowOpener()
    {
        QFETCH(int, status);
        QFETCH(bool, opened);
        QFETCH(QString, cause);
        StandInOpener opener;
        QVERIFY(opener.isValid());
        opener.hold();
        opener.setExitStatus(status);
        QObject context;
        Report report;
        openInto(file(QStringLiteral("report.pdf")), &context, report);
        QTRY_COMPARE_WITH_TIMEOUT(report.stillRunning, 1, 30000);
        QCOMPARE(report.callsAtNotice, 0);
        QCOMPARE(report.calls, 0);
        QCOMPARE(opener.opened().size(), 1);
        QCOMPARE(opener.ended(), QStringList());
        opener.release();
        QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 30000);
        QCOMPARE(opener.ended(), QStringList { QString::number(status) });
        QCOMPARE(report.opened, opened);
        QCOMPARE(report.cause, cause.replace(QLatin1String("%1"), opener.program()));
        QCoreApplication::processEvents();
        QCOMPARE(report.calls, 1);
        QCOMPARE(report.stillRunning, 1);
    }

    // Every account can make folders in the shared temporary folder, so the opener's end must not
    // travel through one: another user could put links there by the name it writes to.
    void nothingPassesThroughTheSharedFolder()
    {
        StandInOpener opener;
        QVERIFY(opener.isValid());
        const TemporaryFolderInPlace shared;
        opener.hold();
        opener.setExitStatus(3);
        QObject context;
        Report report;
        openInto(file(QStringLiteral("report.pdf")), &context, report);
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 30000);
        QCOMPARE(shared.entries(), QStringList());
        opener.release();
        QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 30000);
        QVERIFY(!report.opened);
        QCOMPARE(shared.entries(), QStringList());
    }

    // The window that asked is gone before the opener answers: nothing is told, the opener is not
    // stopped, and nothing is left in the temporary folder.
    void askerGoneFirst()
    {
        StandInOpener opener;
        QVERIFY(opener.isValid());
        const TemporaryFolderInPlace temporary;
        opener.hold();
        opener.setExitStatus(3);
        auto context = std::make_unique<QObject>();
        Report report;
        openInto(file(QStringLiteral("report.pdf")), context.get(), report);
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 30000);
        context.reset();
        opener.release();
        QTRY_COMPARE_WITH_TIMEOUT(opener.ended(), QStringList { "3" }, 30000);
        QCoreApplication::processEvents();
        QCOMPARE(report.calls, 0);
        QCOMPARE(temporary.entries(), QStringList());
    }

    // The program ends while the opener runs on: the opener and what it runs go on.
    void programExitLeavesTheOpenerRunning()
    {
        StandInOpener opener;
        QVERIFY(opener.isValid());
        opener.hold();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            QStringLiteral("QUVARIN_OPENER_CHILD"), QString::fromUtf8(file("a.pdf").toEncoded()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(opener.opened().size(), 1);
        QCOMPARE(opener.ended(), QStringList());
        opener.release();
        QTRY_COMPARE_WITH_TIMEOUT(opener.ended(), QStringList { "0" }, 30000);
    }
};

int main(int argc, char **argv)
{
    const QString childAddress = qEnvironmentVariable("QUVARIN_OPENER_CHILD");
    if (!childAddress.isEmpty())
        return openAndQuit(argc, argv, childAddress);
    quvarin::test::environment();
    QApplication app(argc, argv);
    TestDesktopOpener tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_desktopopener.moc"
