#include "testmain.h"

#include <QSettings>

#include <csignal>

// The built program, started as the run command starts it: it reaches its event loop with the
// main window shown, and is ended by its process id.
class TestSmoke : public QObject
{
    Q_OBJECT
private slots:
    void programStartsIntoItsMainWindow()
    {
        QTemporaryDir home(QStringLiteral("/tmp/qvsmoke-XXXXXX"));
        QVERIFY(home.isValid());
        const QString root = home.path();
        for (const char *sub : { "tmp", "run", "dev", "sys", ".config/Ostrevan Learning/Quvarin" })
            QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(root + QStringLiteral("/run"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString config = root + QStringLiteral("/.config/Ostrevan Learning/Quvarin");
        // The log keeps writing only with the debug switch on.
        QSettings(config + QStringLiteral("/SV4Settings.qsf"), QSettings::IniFormat)
            .setValue(QStringLiteral("DebugMode"), true);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No real logger port is touched.
        env.insert(QStringLiteral("QUVARIN_DEV_ROOT"), root + QStringLiteral("/dev"));
        env.insert(QStringLiteral("QUVARIN_SYSFS_ROOT"), root + QStringLiteral("/sys"));

        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quvarin");
        QProcess primary;
        primary.setProcessEnvironment(env);
        primary.setProcessChannelMode(QProcess::ForwardedChannels);
        primary.start(program, QStringList());
        QVERIFY(primary.waitForStarted(10000));

        // Logged after the main window was shown, just before the event loop.
        const QString log = config + QStringLiteral("/log_file.txt");
        QVERIFY(waitFor(log, QStringLiteral("APP PATH: ")));

        // A path handed over by a second instance is delivered only by a running event loop.
        const QString workspace = root + QStringLiteral("/lab.swk");
        QFile(workspace).open(QIODevice::WriteOnly);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, { workspace });
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitFor(log, QStringLiteral("onRreceivedMessage openFile: ") + workspace));
        QCOMPARE(primary.state(), QProcess::Running);

        QCOMPARE(::kill(pid_t(primary.processId()), SIGTERM), 0);
        if (!primary.waitForFinished(10000)) {
            primary.kill();
            primary.waitForFinished(5000);
        }
    }

private:
    static bool waitFor(const QString &path, const QString &text)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
};

QUVARIN_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
