#include "testmain.h"

#include "files/workspacebesidefile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using quvarin::test::readAll;
using quvarin::test::writeAll;

namespace
{

// The run of this program that settles a workspace file, as the folder's owner.
const char *const kSettle = "QUVARIN_SETTLE_WORKSPACE";
// Run as root, the test settles as this account, and the files it plants are another account's.
const uid_t kUser = 65534;

bool asRoot()
{
    return ::geteuid() == 0;
}

// The child: becomes the user (when started as root) and settles the workspace file.
int settleAsChild()
{
    if (asRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0))
        return 2;
    settleInterruptedSaves(qEnvironmentVariable(kSettle));
    // No leak check at exit: it cannot trace a process that changed its user.
    ::_exit(0);
}

// Where the test runs as root, the steps of the user's own save run as the user.
class AsUser
{
public:
    AsUser()
    {
        if (asRoot())
            m_changed = ::setegid(kUser) == 0 && ::seteuid(kUser) == 0;
    }
    ~AsUser()
    {
        if (m_changed && (::seteuid(0) != 0 || ::setegid(0) != 0))
            std::abort();
    }
    AsUser(const AsUser &) = delete;
    AsUser &operator=(const AsUser &) = delete;

private:
    bool m_changed = false;
};

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// What a save that was ended half-way leaves beside a workspace file, and how the next open or
// save of that file settles it: only what its own save made, and never a file another account
// made or anything that is not a regular file of the user's own.
class TestWorkspaceBesideFile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // A shared folder of the user's own (a teacher's hand-in folder) that anyone may write.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777) == 0);
        own(m_dir->path());
        QVERIFY(writeOwn("lab.swk", "the workspace as saved before"));
        QVERIFY(writeOwn("lab.avi", "the video it was saved with"));
        QVERIFY(writeOwn(".bashrc", "the user's own settings"));
    }
    void cleanup() { m_dir.reset(); }

    // The save is ended at a step; settled, the copy beside lab.swk is the one it names (the
    // old one unless the new workspace file was committed, whatever its bytes) and nothing the
    // save wrote is left. Another workspace file's settling changes nothing.
    void settlesWhatAnEndedSaveLeft_data()
    {
        QTest::addColumn<QString>("endedAt");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QByteArray>("workspace");
        QTest::addColumn<QByteArray>("copy");
        const QByteArray old = "the video it was saved with";
        const QByteArray before = "the workspace as saved before";
        QTest::newRow("written, not placed") << "written"
                                             << "lab.swk" << before << old;
        QTest::newRow("placed, not committed") << "placed"
                                               << "lab.swk" << before << old;
        QTest::newRow("placed, same bytes, not committed") << "placed same"
                                                           << "lab.swk" << before << old;
        QTest::newRow("committed, not kept")
            << "committed"
            << "lab.swk" << QByteArray("the new workspace") << QByteArray("the new video");
        QTest::newRow("committed, same bytes") << "committed same"
                                               << "lab.swk" << before << QByteArray("the new video");
        QTest::newRow("another workspace file settled")
            << "placed"
            << "other.swk" << before << QByteArray("the new video");
    }
    void settlesWhatAnEndedSaveLeft()
    {
        QFETCH(QString, endedAt);
        QFETCH(QString, settled);
        QFETCH(QByteArray, workspace);
        QFETCH(QByteArray, copy);
        const QStringList before = entries();
        {
            const AsUser user;
            CSaveNote note;
            CBesideFile file;
            QString failure;
            QFile written;
            QVERIFY2(note.begin(path("lab.swk"), &failure), qPrintable(failure));
            QVERIFY2(note.openWorkspace(&written, &failure), qPrintable(failure));
            written.write(endedAt.endsWith(QLatin1String("same")) ? "the workspace as saved before"
                                                                  : "the new workspace");
            written.close();
            QVERIFY2(file.begin(&note, path("lab.avi"), true, &failure), qPrintable(failure));
            QVERIFY(writeAll(file.stagedPath(), "the new video"));
            QVERIFY2(note.recordWritten(&failure), qPrintable(failure));
            if (endedAt != QLatin1String("written"))
                QVERIFY2(file.place(&failure), qPrintable(failure));
            if (endedAt.startsWith(QLatin1String("committed")))
                QVERIFY2(note.commit(&failure), qPrintable(failure));
            // The objects go as with the program: nothing of them runs, the lock goes.
        }
        QVERIFY(entries() != before);

        QVERIFY(settle(path(settled)));
        QCOMPARE(readAll(path("lab.swk")), workspace);
        QCOMPARE(readAll(path("lab.avi")), copy);
        if (settled == QLatin1String("lab.swk"))
            QCOMPARE(entries(), before);
        else
            QVERIFY(entries() != before);
    }

    // A copy placed at a free name (the user's file holds the first) by a save that was ended
    // before its commit goes; the user's file stays.
    void copyAtAFreeNameGoes()
    {
        const QStringList before = entries();
        {
            const AsUser user;
            CSaveNote note;
            CBesideFile file;
            QString failure;
            QFile written;
            QVERIFY2(note.begin(path("lab.swk"), &failure), qPrintable(failure));
            QVERIFY2(note.openWorkspace(&written, &failure), qPrintable(failure));
            written.write("the new workspace");
            written.close();
            QVERIFY2(file.begin(&note, path("lab-1.avi"), false, &failure), qPrintable(failure));
            QVERIFY(writeAll(file.stagedPath(), "the new video"));
            QVERIFY2(note.recordWritten(&failure), qPrintable(failure));
            QVERIFY2(file.place(&failure), qPrintable(failure));
        }
        QCOMPARE(readAll(path("lab-1.avi")), QByteArray("the new video"));
        QVERIFY(settle(path("lab.swk")));
        QCOMPARE(entries(), before);
    }

    // A save ended after its copy took its name, and the folder copied as it was (to a stick, to
    // another computer): the copies there have other inodes. Settled, the copy placed is still
    // known by its bytes: the copy the old workspace file names comes back, or the copy at a
    // free name goes.
    void copiedFolderIsSettledByItsBytes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("placed over the copy") << "lab.avi" << true;
        QTest::newRow("placed at a free name") << "lab-1.avi" << false;
    }
    void copiedFolderIsSettledByItsBytes()
    {
        QFETCH(QString, target);
        QFETCH(bool, replaces);
        const QStringList before = entries();
        endSaveAfterPlace(path("lab.swk"), path(target), replaces);
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir copied;
        QVERIFY(copied.isValid());
        QVERIFY(::chmod(QFile::encodeName(copied.path()).constData(), 01777) == 0);
        own(copied.path());
        for (const QString &name : entries()) {
            const QString to = copied.filePath(name);
            QVERIFY(QFile::copy(path(name), to));
            QVERIFY(QFile::setPermissions(to, QFile::permissions(path(name))));
            own(to);
        }

        QVERIFY(settle(copied.filePath(QStringLiteral("lab.swk"))));
        QCOMPARE(readAll(copied.filePath(QStringLiteral("lab.swk"))), QByteArray("the workspace as saved before"));
        QCOMPARE(readAll(copied.filePath(QStringLiteral("lab.avi"))), QByteArray("the video it was saved with"));
        QCOMPARE(QDir(copied.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            before);
    }

    // Whatever the workspace file's name, the copy beside it has a plain name of its own, and a
    // save of it ended half-way is settled.
    void anyWorkspaceNameIsSettled_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::newRow("named as its suffix") << "swk.swk";
        QTest::newRow("hidden") << ".pendulum.swk";
        QTest::newRow("the suffix alone") << ".swk";
    }
    void anyWorkspaceNameIsSettled()
    {
        QFETCH(QString, workspace);
        const QString copy = besideFileBase(path(workspace)) + QStringLiteral(".avi");
        QVERIFY2(!copy.startsWith(QLatin1Char('.')), qPrintable(copy));
        QVERIFY(writeOwn(workspace, "its workspace as saved before"));
        QVERIFY(writeOwn(copy, "its video"));
        const QStringList before = entries();
        endSaveAfterPlace(path(workspace), path(copy), true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(readAll(path(copy)), QByteArray("the new video"));

        QVERIFY(settle(path(workspace)));
        QCOMPARE(readAll(path(workspace)), QByteArray("its workspace as saved before"));
        QCOMPARE(readAll(path(copy)), QByteArray("its video"));
        QCOMPARE(entries(), before);
    }

    // Notes and files planted in the shared folder: by another account where the test runs as
    // root (the settling then runs as another user, the folder's owner), else made by hand. The
    // settling never replaces, removes or blocks on anything but its own save's files: each
    // planted file stays where it is, and so does every file of the user's.
    void leavesWhatIsNotItsOwn_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a note naming the workspace file itself") << "workspace";
        QTest::newRow("a dangling link set aside for the copy") << "link";
        QTest::newRow("a name cut by NUL") << "nul";
        QTest::newRow("a FIFO set aside for the copy") << "fifo";
        QTest::newRow("another account's note") << "account";
        // The file at the copy's name may be the user's: an earlier version's note cannot tell.
        QTest::newRow("an earlier version's note, a file at the copy's name") << "earlier version";
    }
    void leavesWhatIsNotItsOwn()
    {
        QFETCH(QString, planted);
        const QByteArray current = digest("the workspace as saved before");
        // Notes as an earlier version of the program wrote them, which it still reads: each would
        // put its set-aside file back (the workspace file is the one before).
        const auto note = [&](const QByteArray &target, const QByteArray &aside) {
            return "Quvarin save note 1\n" + target + '\n' + aside + '\n' + "." + target + ".89abcdef\n"
                + current + '\n';
        };
        if (planted == QLatin1String("workspace")) {
            QVERIFY(writeAll(path(".lab.swk.0123abcd"), "a pupil's own workspace"));
            QVERIFY(writeAll(path(".lab.swk.01234567.saving"), note("lab.swk", ".lab.swk.0123abcd")));
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(path("nowhere"), path(".lab.avi.0123abcd")));
            QVERIFY(writeAll(path(".lab.swk.01234567.saving"), note("lab.avi", ".lab.avi.0123abcd")));
        } else if (planted == QLatin1String("nul")) {
            // The C calls would see ".bashrc" in each hidden name.
            QVERIFY(writeAll(path(".lab.swk.01234567.saving"),
                "Quvarin save note 1\nbashrc%00x\n.bashrc%00x.89abcdef\n.bashrc%00x.0123abcd\n" + current
                    + '\n'));
        } else if (planted == QLatin1String("earlier version")) {
            QVERIFY(writeAll(path(".lab.avi.0123abcd"), "the copy that version set aside"));
            QVERIFY(writeAll(path(".lab.swk.01234567.saving"), note("lab.avi", ".lab.avi.0123abcd")));
        } else if (planted == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path(".lab.avi.0123abcd")).constData(), 0666) == 0);
            QVERIFY(writeAll(path(".lab.swk.01234567.saving"), note("lab.avi", ".lab.avi.0123abcd")));
        } else {
            if (!asRoot())
                QSKIP("Another account's files are made only where the test runs as root.");
            QVERIFY(writeAll(path(".lab.avi.0123abcd"), "a pupil's own video"));
            QVERIFY(writeAll(path(".lab.swk.01234567.saving"), note("lab.avi", ".lab.avi.0123abcd")));
        }
        // All but another account's are the user's own: only what they are keeps them apart.
        if (planted != QLatin1String("account")) {
            for (const QString &name : entries())
                own(path(name));
        }
        const QStringList before = entries();

        QVERIFY(settle(path("lab.swk")));
        QCOMPARE(entries(), before);
        QCOMPARE(readAll(path("lab.swk")), QByteArray("the workspace as saved before"));
        QCOMPARE(readAll(path("lab.avi")), QByteArray("the video it was saved with"));
        QCOMPARE(readAll(path(".bashrc")), QByteArray("the user's own settings"));
    }

    // Another account keeps a note that turns between a plain file and a FIFO. Opens of the
    // workspace file settle it, each in a program that must end: none waits on the FIFO.
    void noteTurningIntoAFifoNeverBlocks()
    {
        // A full folder (a class's hand-ins): a while passes between looking at the note and
        // opening it.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(writeAll(path(QStringLiteral("hand-in %1.txt").arg(i)), "work"));
        const QByteArray note = QFile::encodeName(path(".lab.swk.01234567.saving"));
        std::atomic<bool> stop { false };
        std::thread swapper([&] {
            while (!stop) {
                ::unlink(note.constData());
                writeAll(QFile::decodeName(note), "Quvarin save note 1\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ::unlink(note.constData());
                ::mkfifo(note.constData(), 0666);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        bool ended = true;
        for (int i = 0; i < 10 && ended; ++i)
            ended = settle(path("lab.swk"));
        stop = true;
        swapper.join();
        QVERIFY2(ended, "a settling waited on the FIFO");
        QCOMPARE(readAll(path("lab.swk")), QByteArray("the workspace as saved before"));
        QCOMPARE(readAll(path("lab.avi")), QByteArray("the video it was saved with"));
    }

    // The copy a save replaces is the file at its name as the save began: a film the user put at
    // the name while the save was copying fails the place and stays, and once the save is
    // dropped nothing it wrote is left.
    void fileAtTheNameMeanwhileStays()
    {
        const QStringList before = entries();
        auto user = std::make_unique<AsUser>();
        CSaveNote note;
        CBesideFile file;
        writeSave(&note, &file, path("lab.swk"), path("lab.avi"), true);
        if (QTest::currentTestFailed())
            return;
        user.reset();
        QVERIFY(writeOwn("lab.avi.part", "the user's new film"));
        QVERIFY(::rename(QFile::encodeName(path("lab.avi.part")).constData(),
                    QFile::encodeName(path("lab.avi")).constData())
            == 0);
        user = std::make_unique<AsUser>();

        QString failure;
        QVERIFY(!file.place(&failure));
        QCOMPARE(failure, QStringLiteral("File exists"));
        QVERIFY(file.drop());
        note.end(true);
        QCOMPARE(readAll(path("lab.avi")), QByteArray("the user's new film"));
        QCOMPARE(entries(), before);
    }

    // A save going on holds its note: a settling (another run of the program opening the
    // workspace file meanwhile) passes it over; once the save ended without settling, the next
    // settling puts the copy back.
    void noteOfASaveGoingOnIsPassedOver()
    {
        const QStringList before = entries();
        auto user = std::make_unique<AsUser>();
        auto note = std::make_unique<CSaveNote>();
        CBesideFile file;
        QString failure;
        QFile written;
        QVERIFY2(note->begin(path("lab.swk"), &failure), qPrintable(failure));
        QVERIFY2(note->openWorkspace(&written, &failure), qPrintable(failure));
        written.write("the new workspace");
        written.close();
        QVERIFY2(file.begin(note.get(), path("lab.avi"), true, &failure), qPrintable(failure));
        QVERIFY(writeAll(file.stagedPath(), "the new video"));
        QVERIFY2(note->recordWritten(&failure), qPrintable(failure));
        QVERIFY2(file.place(&failure), qPrintable(failure));
        const QStringList during = entries();
        user.reset();

        QVERIFY(settle(path("lab.swk")));
        QCOMPARE(entries(), during);
        QCOMPARE(readAll(path("lab.avi")), QByteArray("the new video"));

        note.reset();
        QVERIFY(settle(path("lab.swk")));
        QCOMPARE(entries(), before);
        QCOMPARE(readAll(path("lab.avi")), QByteArray("the video it was saved with"));
    }

private:
    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A file of the user's: the test's own, or (run as root) the other user's.
    static void own(const QString &file)
    {
        if (asRoot())
            QVERIFY(::lchown(QFile::encodeName(file).constData(), kUser, kUser) == 0);
    }
    bool writeOwn(const QString &name, const QByteArray &bytes) const
    {
        if (!writeAll(path(name), bytes))
            return false;
        own(path(name));
        return true;
    }
    // A save of the workspace file, as the user, ended once its new copy took the target's name:
    // the new workspace file is written, not committed.
    static void endSaveAfterPlace(const QString &workspace, const QString &target, bool replaces)
    {
        const AsUser user;
        CSaveNote note;
        CBesideFile file;
        writeSave(&note, &file, workspace, target, replaces);
        if (QTest::currentTestFailed())
            return;
        QString failure;
        QVERIFY2(file.place(&failure), qPrintable(failure));
    }
    // A save of the workspace file with its new copy for the target, written, not yet placed.
    static void writeSave(
        CSaveNote *note, CBesideFile *file, const QString &workspace, const QString &target, bool replaces)
    {
        QString failure;
        QFile written;
        QVERIFY2(note->begin(workspace, &failure), qPrintable(failure));
        QVERIFY2(note->openWorkspace(&written, &failure), qPrintable(failure));
        written.write("the new workspace");
        written.close();
        QVERIFY2(file->begin(note, target, replaces, &failure), qPrintable(failure));
        QVERIFY(writeAll(file->stagedPath(), "the new video"));
        QVERIFY2(note->recordWritten(&failure), qPrintable(failure));
    }
    // Settles the workspace file in another run of this program, as the user; false when it did
    // not end in time (it waited on something) or failed.
    bool settle(const QString &workspace)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSettle), workspace);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return false;
        }
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    if (qEnvironmentVariableIsSet(kSettle)) {
        QCoreApplication app(argc, argv);
        return settleAsChild();
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    TestWorkspaceBesideFile tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_workspacebesidefile.moc"
