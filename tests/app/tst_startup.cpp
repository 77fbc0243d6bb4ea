/*
 * Tests program start-up at two levels. Translators, the sandbox switch, the instance decision and
 * the file filter are called directly in the test process, while complete starts run as child
 * processes. One child is this same binary: main() sends it to startupChild(), which starts the
 * application, prints its state as one JSON line and leaves through the exit signal, and the
 * parent test compares that line. The other children are the built program, whose behaviour is
 * read from the log file they write under the test's private home. init() prepares that home and
 * the environment before each test, and cleanup() ends the children before removing the shared
 * block and semaphore.
 */
#include "testmain.h"

#include "boxcloser.h"
#include "scriptedprompt.h"

#include "app/keepawake.h"
#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/sorvantaapp.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "sensors/sensorinfo.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QDialogButtonBox>
#include <QFileOpenEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSettings>
#include <QSharedMemory>
#include <QSystemSemaphore>

#include <cstdio>
#include <cstring>

namespace
{

using quvarin::test::BoxCloser;

// The three source texts are spread unevenly over the test catalogues, so the translation that
// comes back tells which translator answered. This one is in every catalogue and shows which has
// the highest priority.
const char *const kRunning = "is already running.";
// Besides the English file, the qtbase catalogues carry this text too, with another translation;
// the German file lacks it.
const char *const kOnlyEnglish = "only in the English file";
const char *const kOnlyQt = "only in Qt's files";

// Records whether a keep-awake request gets through. It reports success, so a request that reached
// it would show in the return value as well as in the count.
class CountingKeepAwake : public KeepAwakeBackend
{
public:
    bool inhibit(const QString &, const QString &) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

// --- child side: "--startup-child <file to send as a file-open event>" ------------------

int startupChild(int argc, char **argv)
{
    // main() comes here only with exactly three arguments, so argv[2] exists.
    const QString eventPath = QString::fromLocal8Bit(argv[2]);
    int childArgc = 1; // the program alone: no path on the command line
    // QApplication keeps references to argc and argv, so both must live as long as the run; as
    // locals of this function they last until runQuvarin() returns.
    char *childArgv[] = { argv[0], nullptr };
    Q_UNUSED(argc)
    return runQuvarin(childArgc, childArgv, [eventPath](CSorvantaApp &app, MainWindow &window) {
        // The file sent is empty: opening it says so in a box nobody would close.
        ScopedScriptedPrompt answers;
        // Each key is read back by name in builtProgramIdentityAndEvents(); a key renamed here
        // must be renamed there too.
        QJsonObject state;
        state[QStringLiteral("name")] = QCoreApplication::applicationName();
        state[QStringLiteral("version")] = QCoreApplication::applicationVersion();
        state[QStringLiteral("organisation")] = QCoreApplication::organizationName();
        state[QStringLiteral("domain")] = QCoreApplication::organizationDomain();
        state[QStringLiteral("scale")] = QString::fromLocal8Bit(qgetenv("QT_AUTO_SCREEN_SCALE_FACTOR"));
        // The offscreen theme turns the general switch off, which hides the five flags we read.
        QApplication::setEffectEnabled(Qt::UI_General, true);
        // One boolean per flag, in the order of the loop; the parent expects five times true.
        QJsonArray effects;
        for (Qt::UIEffect e : { Qt::UI_AnimateMenu, Qt::UI_FadeMenu, Qt::UI_AnimateCombo,
                 Qt::UI_AnimateTooltip, Qt::UI_FadeTooltip })
            effects.append(QApplication::isEffectEnabled(e));
        state[QStringLiteral("effects")] = effects;
        state[QStringLiteral("title")] = window.windowTitle();
        state[QStringLiteral("visible")] = window.isVisible();
        state[QStringLiteral("primary")] = app.isPrimary();
        // A null pointer becomes an empty string, which the parent's check rejects, so a catalogue
        // that was not loaded fails the test instead of crashing the child.
        state[QStringLiteral("catalogue")]
            = CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->record(0).m_name : QString();
        state[QStringLiteral("languageMenu")]
            = window.languageMenu() ? window.languageMenu()->title() : QString();
        // The start-up has made its keep-awake request already: a later one goes nowhere.
        CountingKeepAwake fake;
        // The left side of || runs first, so the counter is read after the request. Either a true
        // result or a counted call marks the request as not ignored.
        state[QStringLiteral("keepAwakeAgain")] = requestKeepAwake(&fake) || fake.calls != 0;

        QFileOpenEvent open(eventPath);
        // sendEvent() delivers before it returns, so the last opened file can be read on the next
        // line.
        state[QStringLiteral("handled")] = QCoreApplication::sendEvent(&app, &open);
        state[QStringLiteral("opened")] = window.windowsManager()->lastOpenedFile();
        std::printf("%s\n", QJsonDocument(state).toJson(QJsonDocument::Compact).constData());
        // Standard output is a pipe here and therefore buffered; flushing sends the state out even
        // if the shutdown that follows goes wrong.
        std::fflush(stdout);
        // Leave as the landing page does: through the hub's exit signal, which stops the controller.
        QObject::connect(p_LogicManager, &QObject::destroyed, []() {
            std::printf("CONTROLLER GONE\n");
            std::fflush(stdout);
        });
        // The timer's timeout is connected straight to the signal. With a delay of zero it fires
        // from the event loop, so the exit starts after this callback has returned and not in the
        // middle of it.
        QTimer::singleShot(0, CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::SignalExitQuvar);
    });
}

// --- test side -------------------------------------------------------------------------

bool writeQm(const QString &folder, const QString &name, const QList<QPair<const char *, QString>> &texts)
{
    // The context must be QObject, the one translated() looks in. Texts go into the XML unescaped,
    // so they must not contain characters such as & or <.
    QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                "<TS version=\"2.1\"><context><name>QObject</name>\n");
    for (const auto &t : texts)
        ts += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>\n")
                  .arg(QString::fromLatin1(t.first), t.second);
    ts += QStringLiteral("</context></TS>\n");
    const QString tsFile = folder + QLatin1Char('/') + name + QStringLiteral(".ts");
    QFile file(tsFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(ts.toUtf8()) < 0)
        return false;
    // Closing writes the buffered text to disk before lrelease reads the file.
    file.close();
    QProcess lrelease;
    lrelease.start(QStringLiteral("lrelease"),
        { QStringLiteral("-silent"), tsFile, QStringLiteral("-qm"),
            folder + QLatin1Char('/') + name + QStringLiteral(".qm") });
    // False when lrelease is not on the PATH, takes longer than 30 seconds or reports an error.
    // The exit code is looked at only after the process has finished.
    return lrelease.waitForFinished(30000) && lrelease.exitCode() == 0;
}

// Asks the installed translators, the latest installed first. If none knows the text, the source
// text itself comes back, which is how a test sees that the translators are gone.
QString translated(const char *source)
{
    return QCoreApplication::translate("QObject", source);
}

// Gives an empty string while the log does not exist yet, so waitForLog() can poll from the moment
// a child is started.
QString logText(const QString &configHome)
{
    QFile file(configHome + QStringLiteral("/Ostrevan Learning/Quvarin/log_file.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The time stamp of the first log line that ends with the text, or an invalid time.
QDateTime logTime(const QString &log, const QString &lineEnd)
{
    for (const QString &line : log.split(QStringLiteral("\r\n"))) {
        // The stamp takes 23 characters: 10 for the date, a space and 12 for the time with
        // milliseconds. The length check skips lines too short to hold a stamp and a message.
        if (line.endsWith(lineEnd) && line.size() > 25)
            return QDateTime::fromString(line.left(23), QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
    }
    return {};
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around every test function and every
// data row, so rows share nothing but the catalogues in m_qm and the test process's own settings
// and log.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_qm.isValid());
        // Both languages get the same texts in Qt's catalogues, so differences between the en and
        // de rows come from the sorvanta files alone.
        for (const QString code : { QStringLiteral("en"), QStringLiteral("de") }) {
            // The qt_ and qtbase_ files translate the same two texts differently, which makes
            // their order relative to each other visible.
            QVERIFY(writeQm(m_qm.path(), QStringLiteral("qt_") + code,
                { { kRunning, QStringLiteral("QT running") }, { kOnlyQt, QStringLiteral("from qt") } }));
            QVERIFY(writeQm(m_qm.path(), QStringLiteral("qtbase_") + code,
                { { kRunning, QStringLiteral("QTBASE running") }, { kOnlyQt, QStringLiteral("from qtbase") },
                    { kOnlyEnglish, QStringLiteral("from qtbase") } }));
        }
        QVERIFY(writeQm(m_qm.path(), QStringLiteral("sorvanta_en"),
            { { kRunning, QStringLiteral("EN running") },
                { kOnlyEnglish, QStringLiteral("from English") } }));
        // German has just one text. Looking up kOnlyEnglish must therefore fall through to the
        // next translator, which shows whether English or qtbase comes next.
        QVERIFY(writeQm(
            m_qm.path(), QStringLiteral("sorvanta_de"), { { kRunning, QStringLiteral("DE running") } }));
    }

    void init()
    {
        // Own home, runtime folder and key files per test, as the program and the guard see them.
        m_dir.reset(new QTemporaryDir(QStringLiteral("/tmp/qvstart-XXXXXX")));
        const QString root = m_dir->path();
        for (const char *sub : { "tmp", "run", ".config/Ostrevan Learning/Quvarin" })
            QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
        // The XDG rules require a runtime folder that its owner alone can access.
        QFile::setPermissions(root + QStringLiteral("/run"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // These variables reach the children through start(). The test process keeps its own
        // environment, so tests that call the code directly do not use this home.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), root);
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        // Qt derives the key files for shared memory and semaphores from the temporary folder, so
        // a private one separates the children from any instance running outside the test.
        m_env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        // The log file keeps writing once the settings exist.
        QSettings settings(root + QStringLiteral("/.config/Ostrevan Learning/Quvarin/SV4Settings.qsf"),
            QSettings::IniFormat);
        // The value is written to disk when settings is destroyed at the end of init(), before a
        // test can start a child.
        settings.setValue(QStringLiteral("DebugMode"), true);
    }
    void cleanup()
    {
        // Tests leave the primary running and may also return early from a failed check. The
        // processes must be gone before the shared block is released below, since a block still
        // attached elsewhere would stay.
        for (QProcess *p : qAsConst(m_processes)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        qDeleteAll(m_processes);
        m_processes.clear();
        // Remove the guard's block and lock (a killed primary leaves them).
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // The guard's key files lie in the children's temporary folder. This process has to point
        // there for the moment, or the same key would lead to other files.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path() + QStringLiteral("/tmp")));
        {
            // On Unix the last process to detach removes the segment, so attaching and detaching
            // clears one left by a killed primary. If there is no block, attach() fails and
            // nothing is left to do.
            QSharedMemory memory(SingleApplicationPrivate::sharedMemoryKey());
            if (memory.attach())
                memory.detach();
        }
        {
            // Create mode makes this object the owner of the semaphore, also when it existed
            // already, so its destructor removes it at the closing brace.
            QSystemSemaphore lock(SingleApplicationPrivate::sharedMemoryKey(), 1, QSystemSemaphore::Create);
        }
        qputenv("TMPDIR", oldTmp);
    }

    // The index is the value saved as the selected language. The last column is the text expected
    // once the language object, and with it the translator it owns, is gone.
    void translatorOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("withoutLanguageObject");
        // English: the English file is the language object's own; the third translator stays out.
        QTest::newRow("en") << 0 << "EN running"
                            << "QTBASE running";
        QTest::newRow("de") << 2 << "DE running"
                            << "EN running";
    }
    // Finds the translator order by lookups: first with everything installed, then without the
    // language object, then without any translator.
    void translatorOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, running);
        QFETCH(QString, withoutLanguageObject);
        // Held by pointer so that it can be destroyed halfway through, while the start-up
        // translators are still installed.
        auto language = std::make_unique<MultiLanguage>(nullptr);
        {
            // The block ends the life of the settings object, which puts the choice into the file
            // before LoadSelectedLanguage() is called.
            QSettings file(language->m_languageFile, QSettings::IniFormat);
            file.setValue(QStringLiteral("Language/Selected"), index);
        }
        language->LoadSelectedLanguage();
        {
            // The folder ends in a double slash, the same form the program logs as its APP PATH.
            StartupTranslators translators(*language, m_qm.path() + QStringLiteral("//"));
            QCOMPARE(translated(kRunning), running);
            // In the de row the German file has no such text, so English must answer ahead of
            // qtbase, which would give "from qtbase".
            QCOMPARE(translated(kOnlyEnglish), QStringLiteral("from English"));
            // Both Qt catalogues know this text; getting qtbase's version shows that it is asked
            // before qt_.
            QCOMPARE(translated(kOnlyQt), QStringLiteral("from qtbase"));

            // Must exist before the box is shown: it closes the box and keeps its title and text
            // for the two checks.
            BoxCloser boxes;
            showAlreadyRunningBox();
            QCOMPARE(boxes.m_titles, QStringList { QStringLiteral("Quvarin") });
            QCOMPARE(boxes.m_texts, QStringList { QStringLiteral("Quvarin ") + running });

            language.reset(); // its translator goes with it
            // With German selected, English is a translator of its own and takes over: "DE
            // running" becomes "EN running". With English selected, the English file went with the
            // language object, so qtbase answers.
            QCOMPARE(translated(kRunning), withoutLanguageObject);
        }
        // StartupTranslators has left its scope, and its destructor must have taken out the
        // remaining translators.
        QCOMPARE(translated(kRunning), QString::fromLatin1(kRunning));
        // The choice lies in the test process's own settings, outside m_dir, so it is removed here
        // to keep it from later rows and tests.
        QFile::remove(MultiLanguage(nullptr).m_languageFile);
    }

    // Qt's standard buttons follow the language even without Qt's files beside the program.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("en") << 0 << "Cancel";
        QTest::newRow("de") << 2 << "Abbrechen";
        QTest::newRow("fr") << 4 << "Annuler";
    }
    void qtTextsFollowTheLanguage()
    {
        QFETCH(int, index);
        QFETCH(QString, cancel);
        // An empty folder stands for the program's own, so no catalogue can be found beside the
        // program.
        QTemporaryDir program;
        MultiLanguage language(nullptr);
        {
            QSettings file(language.m_languageFile, QSettings::IniFormat);
            file.setValue(QStringLiteral("Language/Selected"), index);
        }
        language.LoadSelectedLanguage();
        StartupTranslators translators(language, program.path() + QStringLiteral("//"));
        // A standard button gets its text when it is created, so the box has to come after the
        // translators.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), cancel);
        QFile::remove(language.m_languageFile);
    }

    // A null byte array stands for a variable that is not set, both before and after the call. A
    // value that is already there must survive even for root, and then nothing is logged.
    void webEngineSandboxForRoot_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("logged");
        QTest::newRow("root") << true << QByteArray() << QByteArray("1") << true;
        QTest::newRow("not root") << false << QByteArray() << QByteArray() << false;
        QTest::newRow("root, already chosen") << true << QByteArray("0") << QByteArray("0") << false;
    }
    void webEngineSandboxForRoot()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, logged);
        const char *name = "QTWEBENGINE_DISABLE_SANDBOX";
        const QByteArray saved = qgetenv(name);
        // qgetenv() gives an empty result for an unset variable and for an empty one, so whether
        // it was set is remembered separately.
        const bool wasSet = qEnvironmentVariableIsSet(name);
        // A failing QCOMPARE returns from the function at once; the guard restores the variable on
        // that path too.
        auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv(name, saved);
            else
                qunsetenv(name);
        });
        if (before.isNull())
            qunsetenv(name);
        else
            qputenv(name, before);
        const QString line
            = QStringLiteral("Running as root: the assistant's web view starts without its sandbox.");
        const QString log = configFolder() + QStringLiteral("/log_file.txt");
        // The log of the test process can hold this line from an earlier row, so the difference is
        // checked and not the total.
        const int linesBefore = QString::fromUtf8(quvarin::test::readAll(log)).count(line);

        QCOMPARE(disableWebEngineSandboxForRoot(root), logged);
        // Comparing values alone would not tell unset from empty, as a null and an empty
        // QByteArray compare equal.
        QCOMPARE(qEnvironmentVariableIsSet(name), !after.isNull());
        QCOMPARE(qgetenv(name), after);
        QCOMPARE(QString::fromUtf8(quvarin::test::readAll(log)).count(line) - linesBefore, logged ? 1 : 0);
    }

    // kRunAsPrimary means that start-up goes on; the secondary rows expect 0, the code to exit
    // with. An empty "sent" means that no message may go out. The box belongs to a secondary
    // without a path: with one, it hands over silently.
    void instanceRole_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("boxes");
        // The non-ASCII letters show that the path is sent as UTF-8.
        const QString path = QStringLiteral("/home/ünï/day 2.swk");
        QTest::newRow("primary") << true << QStringList { "quvarin" } << kRunAsPrimary << QByteArray() << 0;
        QTest::newRow("primary, path")
            << true << QStringList { "quvarin", path } << kRunAsPrimary << QByteArray() << 0;
        QTest::newRow("secondary") << false << QStringList { "quvarin" } << 0 << QByteArray() << 1;
        QTest::newRow("secondary, path")
            << false << QStringList { "quvarin", path } << 0 << path.toUtf8() << 0;
        QTest::newRow("secondary, last argument counts")
            << false << QStringList { "quvarin", "first.swk", path } << 0 << path.toUtf8() << 0;
    }
    void instanceRole()
    {
        QFETCH(bool, primary);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, sent);
        QFETCH(int, boxes);
        QList<QByteArray> messages;
        BoxCloser closer;
        QElapsedTimer timer;
        timer.start();
        // The sender is replaced by a recorder, but the box is the real one, so its wording is
        // checked too. No test translator is installed at this point, hence the plain source text
        // below.
        const int result = decideInstanceRole(
            primary, arguments,
            [&messages](const QByteArray &m) {
                messages << m;
                return false; // a failed hand-over changes nothing
            },
            showAlreadyRunningBox);
        QCOMPARE(result, exitCode);
        QCOMPARE(messages.isEmpty(), sent.isEmpty());
        if (!sent.isEmpty()) {
            QCOMPARE(messages, QList<QByteArray> { sent });
            // A hand-over has to take at least half a second even though the sender returns at
            // once. The rows without a message are not timed.
            QVERIFY(timer.elapsed() >= 500);
        }
        QCOMPARE(closer.m_texts.size(), boxes);
        if (boxes)
            QCOMPARE(closer.m_titles[0] + QLatin1Char('|') + closer.m_texts[0],
                QStringLiteral("Quvarin|Quvarin is already running."));
    }

    // The suffix decides, in any mix of upper and lower case, and the path must be an existing
    // file. "swk" has no dot and so no suffix; a name with a trailing slash is created as a
    // folder, which is refused despite its suffix.
    void onlyOurFilesAreOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("opened");
        QTest::newRow("workspace") << "run.swk" << true << true;
        QTest::newRow("upper case") << "RUN.SWK" << true << true;
        QTest::newRow("exchange") << "phone.qvd" << true << true;
        QTest::newRow("share") << "compare.Qvs" << true << true;
        QTest::newRow("missing") << "gone.swk" << false << false;
        QTest::newRow("other suffix") << "notes.txt" << true << false;
        QTest::newRow("no suffix") << "swk" << true << false;
        QTest::newRow("folder") << "folder.swk/" << true << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void onlyOurFilesAreOpened()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        // filePath() with an empty name would give the folder itself, so the empty row passes an
        // empty path explicitly.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        if (create) {
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile file(path);
                // The file is closed when it leaves this block, before the manager looks at it.
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        // The files made here are empty: opening one says so instead of opening it.
        ScopedScriptedPrompt answers;
        CWindowsManager manager(nullptr);
        QCOMPARE(manager.openRequestedFile(path), opened);
        // A refused path must leave no trace: the last opened file stays empty.
        QCOMPARE(manager.lastOpenedFile(), opened ? path : QString());
    }

    // Runs the real start-up in a process of its own, because the test process already has its
    // application object, and checks the state that startupChild() prints.
    void builtProgramIdentityAndEvents()
    {
        const QString file = touch(QStringLiteral("event.QVD"));
        QProcess *child
            = start(QCoreApplication::applicationFilePath(), { QStringLiteral("--startup-child"), file });
        QVERIFY(child->waitForFinished(60000));
        QCOMPARE(child->exitCode(), 0);
        const QList<QByteArray> output = child->readAllStandardOutput().split('\n');
        QCOMPARE(output.value(1), QByteArray("CONTROLLER GONE")); // the exit signal ended the run
        const QJsonObject state = QJsonDocument::fromJson(output.value(0)).object();
        QCOMPARE(state[QStringLiteral("name")].toString(), QStringLiteral("Quvarin"));
        QCOMPARE(state[QStringLiteral("version")].toString(), QStringLiteral("4.22.00"));
        QCOMPARE(state[QStringLiteral("organisation")].toString(), QStringLiteral("Ostrevan Learning"));
        QVERIFY(!state[QStringLiteral("domain")].toString().isEmpty());
        QCOMPARE(state[QStringLiteral("scale")].toString(), QStringLiteral("1"));
        QCOMPARE(state[QStringLiteral("effects")].toArray(), (QJsonArray { true, true, true, true, true }));
        QCOMPARE(state[QStringLiteral("title")].toString(), QStringLiteral("Quvarin"));
        QVERIFY(state[QStringLiteral("visible")].toBool());
        QVERIFY(state[QStringLiteral("primary")].toBool());
        QVERIFY(!state[QStringLiteral("catalogue")].toString().isEmpty()); // loaded by init
        QCOMPARE(state[QStringLiteral("languageMenu")].toString(), QStringLiteral("Language"));
        QVERIFY(!state[QStringLiteral("keepAwakeAgain")].toBool());
        QVERIFY(state[QStringLiteral("handled")].toBool());
        QCOMPARE(state[QStringLiteral("opened")].toString(), file);
        // The configuration folder is the identity's: the language choice was saved there.
        QVERIFY(QFile::exists(
            configHome() + QStringLiteral("/Ostrevan Learning/Quvarin/SorvantaLangSettings.ini")));
    }

    // With two paths on the command line the last one counts, and it is opened about a second
    // after the start.
    void primaryOpensItsPathAfterASecond()
    {
        const QString first = touch(QStringLiteral("first.swk"));
        const QString last = touch(QStringLiteral("last.swk"));
        start(quvarin(), { first, last });
        QVERIFY(waitForLog(QStringLiteral("openFile: ") + last));
        const QString log = logText(configHome());
        const QString folder = QFileInfo(quvarin()).absolutePath() + QStringLiteral("//");
        QVERIFY2(
            log.contains(QStringLiteral(": APP PATH: ") + folder + QStringLiteral("\r\n")), qPrintable(log));
        QVERIFY(
            log.contains(QStringLiteral(": APP TRANS PATH: ") + folder + QStringLiteral("sorvanta_en\r\n")));
        // The log already holds the line for the last path, so the first one was passed over and
        // is not merely late.
        QVERIFY(!log.contains(QStringLiteral("openFile: ") + first));
        const qint64 delay = logTime(log, QStringLiteral("APP PATH: ") + folder)
                                 .msecsTo(logTime(log, QStringLiteral("openFile: ") + last));
        // The limit of 950 ms lets the opening come up to 50 ms short of the full second.
        QVERIFY2(delay >= 950, qPrintable(QString::number(delay)));
    }

    // Starts one primary and then three further instances in turn. All share m_env, so they meet
    // the same guard and write to the same log. Every path is handed over, but just the workspace
    // is opened.
    void secondInstanceHandsOver()
    {
        const QString workspace = touch(QStringLiteral("handed over.swk"));
        const QString text = touch(QStringLiteral("notes.txt"));
        const QString missing = m_dir->path() + QStringLiteral("/missing.qvs");
        start(quvarin(), {});
        QVERIFY(waitForLog(QStringLiteral("APP TRANS PATH")));
        // The hand-over allows 100 ms: let the primary reach its event loop first.
        QTest::qWait(500);

        for (const QString &path : { workspace, text, missing }) {
            QElapsedTimer timer;
            timer.start();
            QProcess *second = start(quvarin(), { path });
            QVERIFY(second->waitForFinished(30000));
            QCOMPARE(second->exitStatus(), QProcess::NormalExit);
            QCOMPARE(second->exitCode(), 0);
            QVERIFY(timer.elapsed() >= 500);
            // The primary logs each path it receives, suitable or not. Waiting for that line makes
            // sure the message has arrived before the next instance starts.
            QVERIFY(waitForLog(QStringLiteral("onRreceivedMessage openFile: ") + path));
        }
        QVERIFY(waitForLog(QStringLiteral("openFile: ") + workspace));
        const QString log = logText(configHome());
        QVERIFY(log.contains(QStringLiteral("Main not primary, open:") + workspace));
        // Opened at once: no landing-page delay for a handed-over path.
        const qint64 delay = logTime(log, QStringLiteral("Main not primary, open:") + workspace)
                                 .msecsTo(logTime(log, QStringLiteral(": openFile: ") + workspace));
        QVERIFY2(delay >= 0 && delay < 500, qPrintable(QString::number(delay)));
        // The leading colon and space matter: the line for the received message has
        // "onRreceivedMessage" directly before "openFile: " and contains the same path, so without
        // them the search would match it.
        QVERIFY(!log.contains(QStringLiteral(": openFile: ") + text));
        QVERIFY(!log.contains(QStringLiteral(": openFile: ") + missing));
        // Only the primary went through the main window's start-up.
        QCOMPARE(log.count(QStringLiteral("APP PATH: ")), 1);
    }

private:
    // The built program is expected one folder above the one that holds this test binary.
    QString quvarin() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/../quvarin"); }
    QString configHome() const { return m_dir->path() + QStringLiteral("/.config"); }
    // Creates an empty file in the test's folder and gives its full path. The file is closed on
    // return, so a child can open it.
    QString touch(const QString &name)
    {
        const QString path = m_dir->path() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
    // The process stays owned by m_processes, and cleanup() ends and deletes it; callers must not
    // delete the pointer.
    QProcess *start(const QString &program, const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(m_env);
        // Standard output is kept for the test to read, while the child's error output goes
        // straight to that of the test.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        m_processes << process;
        return process;
    }
    // Looks for the text about every 50 ms for up to 30 seconds. qWait() keeps the event loop
    // running meanwhile. On a timeout the entire log is printed, as the failed check alone would
    // not show how far the child came.
    bool waitForLog(const QString &text)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            if (logText(configHome()).contains(text))
                return true;
            QTest::qWait(50);
        }
        qWarning().noquote() << logText(configHome());
        return false;
    }

    // Lives as long as the test object, since the catalogues are built once and only read
    // afterwards.
    QTemporaryDir m_qm;
    // Replaced by init() for every test and data row.
    QScopedPointer<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    QList<QProcess *> m_processes;
};

// The test macro defines a function called main. Renaming it for this one line turns it into
// runTests(), which leaves the name free for the main() below.
#define main runTests
QUVARIN_TEST_MAIN(TestStartup)
#undef main

int main(int argc, char **argv)
{
    // The check comes before anything of the test framework runs, so a child never starts the
    // tests again. Any other command line goes to Qt Test unchanged.
    if (argc == 3 && !std::strcmp(argv[1], "--startup-child")) {
        // The child's own environment (set by the test) names its folders: no hermetic home.
        return startupChild(argc, argv);
    }
    return runTests(argc, argv);
}

#include "tst_startup.moc"
