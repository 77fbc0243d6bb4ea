#pragma once

#include "app/singleapplication.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>

class CWindowsManager;
class MainWindow;
class MultiLanguage;

// The program's application object: the single-instance guard with the program's identity,
// turning the system's file-open events into open requests to the workspace manager.
class CSorvantaApp : public SingleApplication
{
    Q_OBJECT
public:
    CSorvantaApp(int &argc, char **argv);

    bool event(QEvent *event) override;
    void loadFile(const QString &path);

    // Set by the start-up once the main window exists; not owned.
    CWindowsManager *m_pWindowsManager = nullptr;
};

// Application name, version, organisation and domain. Set before the crash handler is
// installed too, since they name the configuration folder.
void setApplicationIdentity();

// The translators of the start-up, loaded from `folder` for the language object's selected
// language and installed so that the selected language's file is consulted first, then the
// English file, then Qt's two files. Qt's two files missing from `folder` come from Qt's own
// translations folder. Destroyed in the reverse order of creation.
class StartupTranslators
{
public:
    StartupTranslators(MultiLanguage &language, const QString &folder);
    ~StartupTranslators();

private:
    QTranslator m_qt;
    QTranslator m_qtBase;
    QTranslator m_english;
};

// Whether the process runs with root's user id (real or effective).
bool runsAsRoot();
// Qt WebEngine's Chromium does not start as root with its sandbox on. For root, turns the
// sandbox off through Qt's environment variable (unless the environment already says), logs
// one line and returns true. Runs before the application object exists.
bool disableWebEngineSandboxForRoot(bool isRoot);

// Menu and tool-tip animations and fades.
void enableInterfaceEffects();

// The file path of the command line: the last argument when there is more than the program.
QString fileArgument(const QStringList &arguments);

// What a second instance does. Returns its exit code, or kRunAsPrimary in the primary.
// With a path it hands the path over and waits 500 ms; without one it shows the box.
constexpr int kRunAsPrimary = -1;
int decideInstanceRole(bool isPrimary, const QStringList &arguments,
    const std::function<bool(const QByteArray &)> &sendToPrimary,
    const std::function<void()> &showAlreadyRunning);
// "Quvarin is already running." (modal).
void showAlreadyRunningBox();

// The whole program: start-up, event loop and shutdown. `beforeEventLoop`, when given, runs
// in the primary right before the event loop starts.
int runQuvarin(
    int &argc, char **argv, const std::function<void(CSorvantaApp &, MainWindow &)> &beforeEventLoop = {});
