#pragma once

#include "app/multiaction.h"
#include "app/multilanguage.h"
#include "shell/windowsmanager.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class AIBotWindow;
class CAIBotButton;
class CConnectionButton;
class CLandingPage;
class CLogicManager;
class CustomRecordButton;
class CustomRunButton;
class EToastr;
class FloatAboveAll;
class QAbstractButton;
class QAction;
class QCloseEvent;
class QEasingCurve;
class QHBoxLayout;
class QMenu;
class QMessageBox;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QVBoxLayout;

// The program's one top-level window: menu bar, tool strip with the run, lock, record and
// experiment-mode buttons and the tool tabs, and the workspace below them. Start-up builds it,
// installs the translators, then runs init().
class ModelessNoteWait;

class MainWindow : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int UpdateActionsIntervalMs = 500;
    static constexpr int PreventSleepIntervalMs = 30000;
    static constexpr int LandingPageDelayMs = 20;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Second stage, once the translators are installed.
    void init();
    void initButtons();
    void initLayouts();
    void AddWidgetsToLayouts();
    void CreateActions();
    void initTabs();
    void initToolBars();
    void initMenus();
    // The tool and menu action lists, built by CreateActions in this order.
    void initBasicActionsList();
    void initFileMenuActionList();
    void initEditMenuActionList();
    void initLoggerMenuActionList();
    void initHelpMenuActionList();
    void initWorkSpaceActionsList();
    void initAnalysisActionsList();
    void initOpenMenuActionList();
    void initTerranodeMenuActionList();
    // Checks or unchecks the outside-platform menu's actions of that key.
    void SetCheckedMenuItem(bool checked, MultiActionKeyType key);

    // The area work windows stay inside: the window's geometry less the tool strip's band.
    QRect internalRect() const;
    // Where the research pages go, in this window's coordinates: everything below the menu bar.
    QRect researchArea() const;
    void SetCurrentRunMode(int mode);
    void updateToolbarsByMode(int mode);
    int exit_loggerIsRunning();
    int exit_hasDataToSave(QString text);
    // Exit's questions about what is at stake, then the landing page; false when the user stays
    // (or a logger detection ends the program instead). `answered`: what earlier questions of
    // this leaving covered already.
    bool leaveWorkspace(const CWindowsManager::WorkAtStake &answered = CWindowsManager::WorkAtStake());
    // For whatever ends the program: true at once when nothing is at stake, else Exit's questions.
    bool mayQuit();

    // The workspace commands the exit questions run. They default to the workspace manager's
    // OnSave (0 saved, -1 no file name chosen, other values failed), OnNew and OnRun; tests
    // replace them.
    struct ExitCommands {
        std::function<int()> save;
        std::function<void()> clearWorkspace;
        std::function<void()> toggleRun;
    };
    ExitCommands m_exitCommands;

    // What starts the program again once this process has let go of the single-instance claim
    // and the logger ports; tests replace it. The default starts a detached process.
    using RestartLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void setRestartLauncher(RestartLauncher launcher);
    // Called by the start-up after the event loop and the application object are gone.
    static void launchPendingRestart();

    CWindowsManager *windowsManager() { return &m_windowsManager; }
    MultiLanguage *multiLanguage() { return &m_language; }
    QMenu *languageMenu() const { return m_pLanguageMenu; }
    EToastr *toast() const;

    CLogicManager *m_pLogicManager = nullptr;
    MultiLanguage m_language;
    CWindowsManager m_windowsManager;
    CustomRunButton *m_pRunButton = nullptr;
    QString m_appTitle;
    CustomRecordButton *m_pRecordButton = nullptr;
    QPushButton *m_pLockButton = nullptr;
    bool m_isRecording = false;
    QPushButton *m_pExperimentModeButton = nullptr;
    QPointer<QAbstractButton> m_pModelessMsgCloseButton;
    CConnectionButton *m_pConnectionButton = nullptr;
    // A path from the command line, opened by openFileDelayed().
    QString m_pendingOpenPath;
    // 0 normal run, 1 photogate timing run.
    int m_currentRunMode = 0;
    QMessageBox *m_pModelessMsgBox = nullptr;
    // Holds the note back while a modal message box blocks its buttons.
    ModelessNoteWait *m_pModelessMsgWait = nullptr;
    QVBoxLayout *m_pMainLayout = nullptr;
    QWidget *m_pTopBar = nullptr;
    QHBoxLayout *m_pTopBarLayout = nullptr;
    QWidget *m_pCentralWidget = nullptr;
    QVBoxLayout *m_pCentralLayout = nullptr;
    QMenuBar m_menuBar;
    QMenu *m_pFileMenu = nullptr;
    QMenu *m_pEditMenu = nullptr;
    QMenu *m_pLoggerMenu = nullptr;
    QMenu *m_pHelpMenu = nullptr;
    QMenu *m_pLanguageMenu = nullptr;
    QTabWidget *m_pToolTabs = nullptr;
    QToolBar *m_pBasicToolBar = nullptr;
    QToolBar *m_pWorkSpaceToolBar = nullptr;
    QToolBar *m_pAnalysisToolBar = nullptr;
    QTimer *m_pUpdateActionsTimer = nullptr;
    QTimer *m_pPreventSleepTimer = nullptr;
    QAction *m_pExitAction = nullptr;
    MultiAction *m_pHelpAction = nullptr;
    MultiAction *m_pCheckUpdatesAction = nullptr;
    MultiAction *m_pAutoCheckUpdatesAction = nullptr;
    MultiAction *m_pAboutAction = nullptr;
    QList<MultiAction *> m_basicActions;
    QList<MultiAction *> m_workSpaceActions;
    QList<MultiAction *> m_analysisActions;
    QList<MultiAction *> m_fileMenuActions;
    QList<MultiAction *> m_editMenuActions;
    QList<MultiAction *> m_loggerMenuActions;
    QList<MultiAction *> m_openMenuActions;
    QList<MultiAction *> m_terranodeMenuActions;
    CLandingPage *m_pLandingPage = nullptr;
    AIBotWindow *m_pAIBotWindow = nullptr;
    // The one toast shown last; it deletes itself when it quits.
    QPointer<EToastr> m_pToast;
    CAIBotButton *m_pAIBotButton = nullptr;
    // 0 hidden, 1 large floating button, 2 small button.
    int m_aiBotButtonState = 0;
    MultiAction *m_pResearchAction = nullptr;

    // The assistant's delays and animation times; tests shorten them.
    struct AssistantTimings {
        int repositionDelayMs = 1000;
        int openAnimationMs = 500;
        int moveAnimationMs = 400;
    };
    AssistantTimings m_timings;

    // Where the assistant window opens, in screen pixels: the right third of the window below
    // the tool strip, down to its bottom edge.
    QRect assistantWindowRect() const;

    // Window animations. Each is a child of the widget it moves, found again by its name, so a
    // new animation stops the older one of its kind first; null widgets are ignored.
    void animateSetGeometry(QWidget *window, const QRect &target, int ms, const QEasingCurve &curve);
    void animateSetGeometry(
        QWidget *window, int x, int y, int width, int height, int ms, const QEasingCurve &curve);
    void stopAnimForWindow(QWidget *window);
    // Grows the window up from a band just below the target's bottom edge.
    void animateWindowShowLikeSetGeometry(
        QWidget *window, const QRect &target, int ms, const QEasingCurve &curve, bool fade);

public slots:
    void showModelessMessage(QString title, QString text, bool withOk, bool withClose);
    void HideModallesMsgBox();
    void OnStartRecording();
    void OnStopRecording();
    void OnVideoLock(bool locked);
    void OnModalMessageBoxRejected();
    void openFile(QString path);
    void openFileDelayed();
    void showLandingPage(bool show = true);
    void onShowLandingPageTrue();
    void onShowToast(QString text, int ms);
    void onHideToast();
    void onExit(QCloseEvent *event = nullptr);
    void updateActions();
    // The run and experiment-mode buttons by the run's rules; also called whenever the setup or
    // the logger changes, so that no click falls between two passes of updateActions.
    void updateRunButtonState();
    // Draws the eye to the Research action after a save or an open.
    void flashResearchButton();
    void OnPreventSleepTimer();
    void OnRestartApp();
    void onExitQuvar();
    void onRreceivedMessage(quint32 instanceId, QByteArray message);
    void repositionAIBot();
    void onAIBotButtoncClicked(bool checked);
    void onAIBotButtonCloseClicked();
    void onBotAnswered();
    void showMentarixAssistant();
    // Collapses the window towards its bottom edge over the time given; the last argument is
    // the fade flag.
    void animateWindowHideCollapseBottom(QWidget *window, int ms, const QEasingCurve &curve, bool fade);
    // repositionAIBot after 1000 ms.
    void repositionAIBotDelayed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Stops the controller's loggers and threads and deletes it.
    void shutDownController();
    // Runs the unsaved-data question when that data is at stake; false when the user stays.
    bool unsavedDataAllowsLeaving(const CWindowsManager::WorkAtStake &stake);
    // Closes the workbook editors holding changes, each with its question; false when one stays.
    bool workbookEditorsAllowLeaving();

    // A tool action with its icon, or a menu action without one.
    MultiAction *makeAction(MultiActionKeyType key, const QString &text, const char *icon = nullptr);

    FloatAboveAll *m_pFloatAboveAll = nullptr;
    bool m_initialised = false;
};

extern MainWindow *p_MainWindow;
