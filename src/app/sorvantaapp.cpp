#include "app/sorvantaapp.h"

#include "app/crashhandler.h"
#include "app/keepawake.h"
#include "app/logfile.h"
#include "app/multilanguage.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QFileOpenEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace
{

constexpr int kGuardTimeoutMs = 1000;
constexpr int kHandOverTimeoutMs = 100;
constexpr int kHandOverWaitMs = 500;
constexpr int kOpenDelayMs = 1000;
const char *const kWebEngineNoSandbox = "QTWEBENGINE_DISABLE_SANDBOX";

// Qt's own texts: the file beside the program when there is one, else Qt's installed
// translations (Debian's qttranslations5-l10n), so standard dialogs follow the choice.
void loadQtTranslation(
    QTranslator &translator, const QString &prefix, const QString &code, const QString &folder)
{
    if (translator.load(folder + prefix + code))
        return;
    translator.load(QLocale(code), prefix, QString(), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

} // namespace

bool runsAsRoot()
{
    return ::getuid() == 0 || ::geteuid() == 0;
}

bool disableWebEngineSandboxForRoot(bool isRoot)
{
    // A sandbox choice already made in the environment stands.
    if (!isRoot || qEnvironmentVariableIsSet(kWebEngineNoSandbox))
        return false;
    qputenv(kWebEngineNoSandbox, "1");
    log_file(QStringLiteral("Running as root: the assistant's web view starts without its sandbox."));
    return true;
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quvarin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.22.00"));
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan Learning"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ostrevan-learning.example"));
}

CSorvantaApp::CSorvantaApp(int &argc, char **argv)
    : SingleApplication(argc, argv, true, Mode::User, kGuardTimeoutMs)
{
    setApplicationIdentity();
    refreshCrashHandler();
}

bool CSorvantaApp::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        loadFile(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

void CSorvantaApp::loadFile(const QString &path)
{
    if (m_pWindowsManager)
        m_pWindowsManager->openRequestedFile(path);
}

StartupTranslators::StartupTranslators(MultiLanguage &language, const QString &folder)
{
    // A missing file leaves its translator empty; the texts then stay in their source language.
    const QString code = MultiLanguage::selectedLocale();
    loadQtTranslation(m_qt, QStringLiteral("qt_"), code, folder);
    QCoreApplication::installTranslator(&m_qt);
    loadQtTranslation(m_qtBase, QStringLiteral("qtbase_"), code, folder);
    QCoreApplication::installTranslator(&m_qtBase);
    m_english.load(folder + QStringLiteral("sorvanta_en"));
    language.m_languageTranslator->load(folder + QStringLiteral("sorvanta_") + code);
    if (code != QLatin1String("en"))
        QCoreApplication::installTranslator(&m_english);
    // Installed last, so consulted first.
    QCoreApplication::installTranslator(language.m_languageTranslator);
}

// Members go in reverse order: the English file, then qtbase, then qt; each removes itself.
StartupTranslators::~StartupTranslators() = default;

void enableInterfaceEffects()
{
    for (Qt::UIEffect effect : { Qt::UI_AnimateMenu, Qt::UI_FadeMenu, Qt::UI_AnimateCombo,
             Qt::UI_AnimateTooltip, Qt::UI_FadeTooltip })
        QApplication::setEffectEnabled(effect, true);
}

QString fileArgument(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.last() : QString();
}

void showAlreadyRunningBox()
{
    QMessageBox::about(
        nullptr, QStringLiteral("Quvarin"), QStringLiteral("Quvarin ") + QObject::tr("is already running."));
}

int decideInstanceRole(bool isPrimary, const QStringList &arguments,
    const std::function<bool(const QByteArray &)> &sendToPrimary,
    const std::function<void()> &showAlreadyRunning)
{
    if (isPrimary)
        return kRunAsPrimary;
    const QString path = fileArgument(arguments);
    if (!path.isEmpty()) {
        log_file(QStringLiteral("Main not primary, open:") + path);
        // A failed hand-over is not reported: the primary simply does not open it.
        sendToPrimary(path.toUtf8());
        QThread::msleep(kHandOverWaitMs);
        return 0;
    }
    showAlreadyRunning();
    return 0;
}

int runQuvarin(
    int &argc, char **argv, const std::function<void(CSorvantaApp &, MainWindow &)> &beforeEventLoop)
{
    setApplicationIdentity();
    InstallCrashHandler(QStringLiteral("Quvarin"));
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    // Chromium refuses to start as root with its sandbox: the assistant would end the program.
    disableWebEngineSandboxForRoot(runsAsRoot());
    // Qt WebEngine (the assistant's view) needs it before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    int result = 0;
    {
        CSorvantaApp app(argc, argv);
        const QStringList arguments = QCoreApplication::arguments();
        const QString translationFolder = QCoreApplication::applicationDirPath() + QStringLiteral("//");

        // A second instance builds no main window and no controller (they would open the
        // logger ports beside the primary's): it hands over or says so, and leaves.
        if (app.isSecondary()) {
            std::unique_ptr<MultiLanguage> language;
            std::unique_ptr<StartupTranslators> translators;
            if (fileArgument(arguments).isEmpty()) {
                language = std::make_unique<MultiLanguage>(nullptr);
                language->LoadSelectedLanguage();
                translators = std::make_unique<StartupTranslators>(*language, translationFolder);
            }
            return decideInstanceRole(
                false, arguments,
                [&app](const QByteArray &message) {
                    return app.sendMessage(message, kHandOverTimeoutMs, SingleApplication::NonBlocking);
                },
                showAlreadyRunningBox);
        }

        MainWindow window;
        window.multiLanguage()->LoadSelectedLanguage();
        const QString code = MultiLanguage::selectedLocale();
        StartupTranslators translators(*window.multiLanguage(), translationFolder);
        enableInterfaceEffects();
        requestKeepAwake();
        window.setWindowTitle(window.m_appTitle);
        window.init();
        window.show();
        app.m_pWindowsManager = window.windowsManager();

        const QString path = fileArgument(arguments);
        if (!path.isEmpty()) {
            window.m_pendingOpenPath = path;
            QTimer::singleShot(kOpenDelayMs, &window, &MainWindow::openFileDelayed);
        }
        log_file(QStringLiteral("APP PATH: ") + translationFolder);
        log_file(QStringLiteral("APP TRANS PATH: ") + translationFolder + QStringLiteral("sorvanta_") + code);

        if (beforeEventLoop)
            beforeEventLoop(app, window);
        result = QApplication::exec();
        // Shutdown runs in reverse: translators, main window, application object.
    }
    // A restart starts the new process only now that the single-instance claim is released.
    MainWindow::launchPendingRestart();
    return result;
}
