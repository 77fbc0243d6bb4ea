/*
 * Builds the main window and decides when the user may leave the workspace. The constructor makes
 * the widgets and the logic manager; init, which does its work once, fills, connects and lays them
 * out and creates the landing page. From then on hub signals, timers and buttons drive the slots
 * here, most of which hand on to the windows manager. Each way out goes through one chain of
 * questions, leaveWorkspace, and ends at the landing page. The program itself ends through the
 * exit or restart slot, which take down the logic manager before the event loop stops.
 */
#include "shell/mainwindow.h"

#include "app/etoastr.h"
#include "app/settings.h"
#include "app/logfile.h"
#include "app/multiaction.h"
#include "app/singleapplication.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/mainwindowstate.h"
#include "logger/dravionmanager.h"
#include "logger/connectionbutton.h"
#include "research/researchwindow.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "setup/setupdravionwindows.h"
#include "setup/setupwindow.h"
#include "shell/landingpage.h"
#include "shell/prompt.h"
#include "shell/settingsboxes.h"
#include "upload/xmlrpc.h"

#include <QAction>
#include <QCloseEvent>
#include <QProcess>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

MainWindow *p_MainWindow = nullptr;

namespace
{
// A grey button takes no clicks; a release over it still says why it is grey.
class GreyButtonPress : public QObject
{
public:
    // The filter is the button's child, so it lives just as long as the button it watches.
    GreyButtonPress(QWidget *button, std::function<void()> onPress)
        : QObject(button)
        , m_onPress(std::move(onPress))
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An event filter sees the mouse event before the disabled widget drops it. The release
        // must lie inside the button, as for a real click, and the callback runs from the event
        // loop, so a box it opens does not hold up this event's delivery.
        auto *button = qobject_cast<QWidget *>(watched);
        if (button && !button->isEnabled() && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && button->rect().contains(static_cast<QMouseEvent *>(event)->pos()))
            QTimer::singleShot(0, this, m_onPress);
        return false;
    }

private:
    std::function<void()> m_onPress;
};

// A note shown without buttons still goes on Escape and on the window's own close: the box
// itself ignores both when it has no button to take them.
class ButtonlessNoteClose : public QObject
{
public:
    explicit ButtonlessNoteClose(QMessageBox *box)
        : QObject(box)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        // As soon as the note has a button, the message box handles Escape and closing by itself,
        // and this filter keeps out.
        if (!box || !box->buttons().isEmpty())
            return false;
        const bool escape = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel);
        if (escape) {
            box->hide();
            return true;
        }
        // Taken here, the close event stays accepted and the window goes.
        return event->type() == QEvent::Close;
    }
};

} // namespace

// The note stays on top of every window, but a modal window blocks its buttons: over a modal
// message box it would hide the box that holds the keyboard behind buttons that do nothing.
// While such a box is up the note waits hidden, and it comes back when the box goes. Over a
// larger modal window (a wizard) it still shows what it tells.
class ModelessNoteWait : public QObject
{
public:
    explicit ModelessNoteWait(QMessageBox *note)
        : QObject(note)
        , m_note(note)
    {
        // Watches the whole application, because the modal boxes that may cover the note are made
        // in many places and are not known beforehand.
        qApp->installEventFilter(this);
    }

    // Shows the note now, or once no modal message box blocks it.
    void show()
    {
        m_waiting = blocked();
        if (!m_waiting)
            m_note->show();
    }

    // Drops a pending return, so that a note hidden on purpose does not reappear when the modal
    // box goes.
    void forget() { m_waiting = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the events of every object in the application, so the cheap test of the
        // type comes first.
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || box == m_note || !box->isModal())
            return false;
        if (event->type() == QEvent::Show) {
            if (m_note->isVisible()) {
                // Hiding the note sends a Hide event through this same filter; the test against
                // m_note above lets it pass without effect.
                m_note->hide();
                m_waiting = true;
            }
        } else if (m_waiting) {
            // The box that hides is still the modal one until its hiding is done.
            QTimer::singleShot(0, this, [this] {
                // Tested again because, in the meantime, the note may have been forgotten or
                // another modal message box may have come up.
                if (m_waiting && !blocked()) {
                    m_waiting = false;
                    m_note->show();
                }
            });
        }
        return false;
    }

private:
    // Gives true just for a message box: with a wizard on top the cast yields null, and the note
    // is shown.
    static bool blocked() { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; }

    QMessageBox *m_note;
    bool m_waiting = false;
};

namespace
{
const char *const kWhiteToolBarStyle
    = "QToolBar { background-color: rgb(255,255,255)}  QToolButton {background-color: rgb(255,255,255)} ";

const char *const kToolTabsStyle
    = "QTabWidget::pane {     top:0px;   background: rgb(255, 255, 255) }QTabBar::tab { height: 20px; "
      "width: 160px; background-color: rgb(255,255,255); color: black}QTabBar {background-color: "
      "rgb(255,255,255)}QTabBar::tab:selected {border-bottom-left-radius: 5px;border-bottom-right-radius: "
      "5px;background-color: rgb(0,124,194); color: white} ";

const char *const kRecordButtonStyle
    = "QPushButton{border: none;background-image: "
      "url(://images/VideoCaptureButton/CaptureVideo_normal3.png);}"
      "QPushButton:pressed{background-image: url(://images/VideoCaptureButton/CaptureVideo_sampling.png);}"
      "QPushButton:hover{background-image: url(://images/VideoCaptureButton/CaptureVideo_hover.png);}"
      "QPushButton:disabled{background-image: url(://images/VideoCaptureButton/CaptureVideo_disable.png);}";

const char *const kExperimentModeButtonStyle
    = "QPushButton{border: none;background-repeat: no-repeat;background-image: "
      "url(://images/RunModes/settings_normal.png);}"
      "QPushButton:pressed{background-image: url(://images/RunModes/settings_press.png);}"
      "QPushButton:hover{background-image: url(://images/RunModes/settings_rollover.png);}"
      "QPushButton:disabled{background-image: url(://images/RunModes/settings_disable.png);}";

constexpr int kConnectionButtonY = 2;
// The application mode of the lab experiments.
constexpr int kLabMode = 1;

// One arg() call fills all four places of %1, so the button shows the same picture in each state.
const char *const kLockButtonStyle
    = "QPushButton{border: none;background-repeat: no-repeat;background-image: url(%1);}"
      "QPushButton:pressed{background-image: url(%1);}"
      "QPushButton:hover{background-image: url(%1);}"
      "QPushButton:disabled{background-image: url(%1);}";

bool startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

// Made on first use and kept for the whole process, so that a launcher installed through
// setRestartLauncher stays in force until it is replaced.
MainWindow::RestartLauncher &restartLauncher()
{
    static MainWindow::RestartLauncher launcher = startDetached;
    return launcher;
}

// The program to start again once the process is gone; empty when no restart was asked for.
QString &pendingRestart()
{
    static QString program;
    return program;
}
}

// Makes the objects and sets the start size; connecting, filling and laying them out waits for
// init. A resize may therefore arrive while parts that init makes do not exist yet, which
// resizeEvent allows for.
MainWindow::MainWindow(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_language(nullptr)
    , m_windowsManager(this)
    , m_appTitle(tr("Quvarin"))
    , m_menuBar(this)
{
    p_MainWindow = this;
    // The settings below report what the user must hear; the boxes are the shell's.
    settingsboxes::installSaveFailureBox();
    settingsboxes::showLanguageBoxes(m_language, this);

    m_pMainLayout = new QVBoxLayout(this);
    m_pCentralWidget = new QWidget(this);
    m_pCentralLayout = new QVBoxLayout(m_pCentralWidget);
    m_pTopBar = new QWidget(m_pCentralWidget);
    m_pTopBarLayout = new QHBoxLayout(m_pTopBar);

    m_pBasicToolBar = new QToolBar(tr("Basic Tools"), this);
    m_pWorkSpaceToolBar = new QToolBar(tr("Work Space"), this);
    m_pAnalysisToolBar = new QToolBar(tr("Analysis"), this);

    m_pRunButton = new CustomRunButton(this);
    m_pRunButton->setObjectName(QStringLiteral("m_pRunButton"));
    m_pToolTabs = new QTabWidget(this);
    m_pExitAction = new QAction(tr("Exit"), this);

    m_pUpdateActionsTimer = new QTimer(this);
    m_pModelessMsgBox = new QMessageBox(this);
    new ButtonlessNoteClose(m_pModelessMsgBox);
    m_pModelessMsgWait = new ModelessNoteWait(m_pModelessMsgBox);
    m_pPreventSleepTimer = new QTimer(this);

    m_pLogicManager = new CLogicManager();
    // The questions on leaving save, clear and stop through these three functions, not by direct
    // calls, and test each for being empty before using it.
    m_exitCommands.save = [this]() { return m_windowsManager.OnSave(); };
    m_exitCommands.clearWorkspace = [this]() { m_windowsManager.OnNew(); };
    m_exitCommands.toggleRun = [this]() { m_windowsManager.OnRun(); };
    // The reader holds this window's pointer, so the destructor has to take it away again.
    CMainWindowState::setRunModeReader([this]() { return m_currentRunMode; });

    // Without a window manager (a virtual X server) nobody maximises: start at the screen's size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_currentRunMode = 0;
    setMinimumSize(500, 500);

    // The cast gives null when the application object is of another class; the window then simply
    // gets no messages from further instances.
    if (auto *app = qobject_cast<SingleApplication *>(QCoreApplication::instance()))
        connect(app, &SingleApplication::receivedMessage, this, &MainWindow::onRreceivedMessage);
    CSetupDravionWindows::instance()->attach(&m_windowsManager);
}

MainWindow::~MainWindow()
{
    // Before the workspace goes: the Dravion stack's calls find no windows from here on.
    CSetupDravionWindows::instance()->detach();
    CMainWindowState::setRunModeReader({});
    // Normally gone through the exit signal; a window closed any other way takes it along.
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
    // The menu bar and the windows manager sit in this layout but are members, not heap objects.
    // They are destroyed after this body and leave their parent as they go, so the base class does
    // not delete them again with its children.
    delete m_pCentralLayout;
    m_pCentralLayout = nullptr;
    delete m_pTopBarLayout;
    m_pTopBarLayout = nullptr;
    // Cleared only if it still points here: a window made later has put itself in its place.
    if (p_MainWindow == this)
        p_MainWindow = nullptr;
}

void MainWindow::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // Qt takes the backend choice only before the first scene graph exists, so this stands ahead
    // of everything that shows QML, such as the landing page made further down.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    if (MultiLanguage::isRTL())
        QApplication::setLayoutDirection(Qt::RightToLeft);
    // Once, before any logger link starts; read without locks afterwards.
    m_pLogicManager->sensorInfo()->LoadSensorInfo();

    // The order matters: the layouts take the buttons made here, and initTabs puts on the tool
    // bars whatever the action lists hold at that moment, so CreateActions must have run by then.
    initButtons();
    initLayouts();
    m_windowsManager.init();
    m_language.init();
    CreateActions();
    AddWidgetsToLayouts();
    initMenus();
    initTabs();
    m_pLogicManager->InitLogicManager();
    // Queued: the box waits until the reply that ended the upload has been handled.
    if (XMLRPC *upload = m_pLogicManager->m_pXmlRpc)
        connect(
            upload, &XMLRPC::UploadEnded, &m_windowsManager,
            [this](XMLRPC::UploadOutcome outcome, const QString &cause) {
                m_windowsManager.tellUploadEnded(outcome, cause);
            },
            Qt::QueuedConnection);

    setStyleSheet(QStringLiteral("QMainWindow { background: transparent;    }"));
    m_isRecording = false;

    CSorvantaSignals *hub = m_windowsManager.m_pSignals;
    connect(hub, &CSorvantaSignals::RestartApp, this, &MainWindow::OnRestartApp);
    // The page loads and shows itself in its constructor. The timer below brings it up again
    // through showPage, which keeps that first load and raises the page over the main window.
    m_pLandingPage = new CLandingPage(this);
    m_pLandingPage->m_pWindowsManager = &m_windowsManager;
    connect(hub, &CSorvantaSignals::ExitQuvar, this, &MainWindow::onExitQuvar);
    QTimer::singleShot(LandingPageDelayMs, this, &MainWindow::onShowLandingPageTrue);
    qApp->setStyleSheet(
        QStringLiteral("QToolTip { color: #ffffff; background-color: #2a82da; border: 0px solid white; }"));
    connect(hub, &CSorvantaSignals::ShowToast, this, &MainWindow::onShowToast);
    // Queued: the setup's own handlers of these run first.
    for (auto change : { &CSorvantaSignals::sensorListHasChanged, &CSorvantaSignals::SetupWindowUpdated,
             &CSorvantaSignals::LoggerDisconnected })
        connect(hub, change, this, &MainWindow::updateRunButtonState, Qt::QueuedConnection);
    connect(hub, &CSorvantaSignals::LoggerEndDetection, this, &MainWindow::updateRunButtonState,
        Qt::QueuedConnection);
    connect(hub, &CSorvantaSignals::LoggerStatusArrived, this, &MainWindow::updateRunButtonState,
        Qt::QueuedConnection);
    connect(hub, &CSorvantaSignals::HideToast, this, &MainWindow::onHideToast);
    m_pAIBotWindow = new AIBotWindow(&m_windowsManager);
    m_pAIBotWindow->hide();
    connect(hub, &CSorvantaSignals::BotAnswerd, this, &MainWindow::onBotAnswered);
    m_aiBotButtonState = 0;
}

void MainWindow::initButtons()
{
    m_pRunButton->init();
    m_pRunButton->AddManualButton();
    m_pRunButton->ShowManualButton(false);

    m_pRecordButton = new CustomRecordButton(this);
    m_pRecordButton->init();
    m_pRecordButton->setFixedSize(52, 52);
    m_pRecordButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pRecordButton->setStyleSheet(QString::fromLatin1(kRecordButtonStyle));
    m_pRecordButton->setCheckable(true);
    m_pRecordButton->setToolTip(tr("Video Recording"));

    m_pLockButton = new QPushButton(this);
    m_pLockButton->setFixedSize(32, 52);
    m_pLockButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pLockButton->setToolTip(tr("Lock Video Recording and Logger Run"));
    // Called directly to give the button its first picture; later changes of the lock come through
    // the same slot.
    OnVideoLock(m_windowsManager.m_videoLock);

    m_pExperimentModeButton = new QPushButton(this);
    m_pExperimentModeButton->setStyleSheet(QString::fromLatin1(kExperimentModeButtonStyle));
    m_pExperimentModeButton->setToolTip(tr("Experiment Mode"));
    m_pExperimentModeButton->setFixedSize(32, 32);
    m_pExperimentModeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // Belongs to the tab widget but to no layout: resizeEvent works out its place and moves it.
    m_pConnectionButton = new CConnectionButton(m_pToolTabs);
    m_pConnectionButton->m_pMainWindow = this;
    m_pConnectionButton->init();
}

void MainWindow::initLayouts()
{
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pCentralLayout->setMenuBar(&m_menuBar);
    m_pCentralWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pCentralLayout->setSpacing(0);
    m_pCentralLayout->setContentsMargins(0, 0, 0, 0);
    m_pTopBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pTopBar->setStyleSheet(QString::fromLatin1(kWhiteToolBarStyle));
    m_pTopBarLayout->setContentsMargins(0, 0, 0, 0);
}

void MainWindow::AddWidgetsToLayouts()
{
    m_pMainLayout->addWidget(m_pCentralWidget);
    m_pMainLayout->setSpacing(0);
    // The menu bar was set with setMenuBar and is no item of the layout, so index 0 is the row
    // right below it.
    m_pCentralLayout->insertWidget(0, m_pTopBar);
    m_pCentralLayout->insertWidget(1, &m_windowsManager);
    m_pCentralLayout->setSpacing(0);
    m_pTopBarLayout->insertWidget(0, m_pRunButton);
    m_pTopBarLayout->insertWidget(1, m_pLockButton);
    m_pTopBarLayout->insertWidget(2, m_pRecordButton);
    // The gap is an item of its own and takes index 3, which is why the next button goes in at 4.
    m_pTopBarLayout->insertSpacing(3, 5);
    m_pTopBarLayout->insertWidget(4, m_pExperimentModeButton);
    m_pTopBarLayout->insertWidget(5, m_pToolTabs);
}

void MainWindow::CreateActions()
{
    CSorvantaSignals *hub = m_windowsManager.m_pSignals;
    connect(m_pRunButton, &QPushButton::released, &m_windowsManager, &CWindowsManager::OnRun);
    // The button gives no released signal while it is disabled, so this covers the case the
    // connection above cannot. The button owns the filter.
    new GreyButtonPress(m_pRunButton, [this] { m_windowsManager.onGreyRunPressed(); });
    if (m_pRunButton->m_pManualButton)
        connect(m_pRunButton->m_pManualButton, &QPushButton::released, &m_windowsManager,
            &CWindowsManager::OnManual);
    connect(hub, &CSorvantaSignals::ManualSample, &m_windowsManager, &CWindowsManager::OnManual);

    // The full-screen sequence, not the quit one: that is what the Exit entry has always shown.
    m_pExitAction->setShortcut(QKeySequence::FullScreen);
    // Called without an event: there is no close to refuse, only the questions to ask.
    connect(m_pExitAction, &QAction::triggered, this, [this]() { onExit(); });

    initBasicActionsList();
    initFileMenuActionList();
    initEditMenuActionList();
    initLoggerMenuActionList();
    initHelpMenuActionList();
    initWorkSpaceActionsList();
    initAnalysisActionsList();
    initOpenMenuActionList();
    initTerranodeMenuActionList();

    connect(m_pUpdateActionsTimer, &QTimer::timeout, this, &MainWindow::updateActions);
    m_pUpdateActionsTimer->start(UpdateActionsIntervalMs);
    connect(m_pPreventSleepTimer, &QTimer::timeout, this, &MainWindow::OnPreventSleepTimer);
    m_pPreventSleepTimer->start(PreventSleepIntervalMs);

    connect(m_pRecordButton, &QPushButton::clicked, &m_windowsManager, &CWindowsManager::OnVideoRecordButton);
    connect(
        m_pLockButton, &QPushButton::released, &m_windowsManager, qOverload<>(&CWindowsManager::OnVideoLock));
    connect(hub, &CSorvantaSignals::VideoRecordStart, this, &MainWindow::OnStartRecording);
    connect(hub, &CSorvantaSignals::VideoRecordStop, this, &MainWindow::OnStopRecording);

    connect(m_pExperimentModeButton, &QPushButton::released, &m_windowsManager,
        &CWindowsManager::OnExperimentModeButton);
    connect(m_pConnectionButton, &QPushButton::released, &m_windowsManager,
        &CWindowsManager::OnConnectionCenterButton);
}

void MainWindow::initToolBars()
{
    const std::pair<QToolBar *, QList<MultiAction *> *> tabs[] = { { m_pBasicToolBar, &m_basicActions },
        { m_pWorkSpaceToolBar, &m_workSpaceActions }, { m_pAnalysisToolBar, &m_analysisActions } };
    for (const auto &tab : tabs) {
        for (MultiAction *action : qAsConst(*tab.second)) {
            tab.first->addAction(action);
            // The button exists only once the action is on the bar, and widgetForAction gives null
            // if there is none. From here the action sees its button's events as their filter.
            if (QWidget *button = tab.first->widgetForAction(action)) {
                action->setAssociatedWidget(button);
                button->installEventFilter(action);
            }
        }
    }
}

void MainWindow::initTabs()
{
    initToolBars();
    for (QToolBar *bar : { m_pBasicToolBar, m_pWorkSpaceToolBar, m_pAnalysisToolBar })
        bar->setStyleSheet(QString::fromLatin1(kWhiteToolBarStyle));

    m_pToolTabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pToolTabs->setDocumentMode(true);
    m_pToolTabs->setStyleSheet(QString::fromLatin1(kToolTabsStyle));
    m_pToolTabs->addTab(m_pBasicToolBar, tr("Basic Tools"));
    m_pToolTabs->addTab(m_pWorkSpaceToolBar, tr("Work Space"));
    m_pToolTabs->addTab(m_pAnalysisToolBar, tr("Analysis"));
    QFont font = m_pToolTabs->font();
    font.setPointSize(10);
    m_pToolTabs->setFont(font);

    // Floats over the window outside any layout. repositionAIBot places it, called after each
    // resize that gets as far as placing the connection button, and on the hub's signal.
    m_pAIBotButton = new CAIBotButton(this);
    m_pAIBotButton->setText(QString());
    m_pAIBotButton->resize(40, 40);
    m_pAIBotButton->setFlat(true);
    m_pAIBotButton->setToolTip(tr("Zephalon Assitant"));
    m_pAIBotButton->setAccessibleName(tr("Assistant"));
    m_pAIBotButton->hide();
    m_pFloatAboveAll = new FloatAboveAll(this, m_pAIBotButton);
    qApp->installEventFilter(m_pFloatAboveAll);
    m_pAIBotButton->raise();
    connect(m_pAIBotButton, &QPushButton::clicked, this, &MainWindow::onAIBotButtoncClicked);
    connect(m_pAIBotButton, &CAIBotButton::specialClicked, this, &MainWindow::onAIBotButtonCloseClicked);
    connect(
        m_windowsManager.m_pSignals, &CSorvantaSignals::RepositionAIBot, this, &MainWindow::repositionAIBot);
}

// The window's rectangle with its bottom raised by the top bar's minimum height and 10 more: at a
// height of 800 and a bar of 52, the result is 738 high. The top edge stays where it was.
QRect MainWindow::internalRect() const
{
    QRect area = geometry();
    const int band = m_pTopBarLayout ? m_pTopBarLayout->minimumSize().height() : 0;
    area.setBottom(area.bottom() - band - 10);
    return area;
}

// In the window's own coordinates, everything below the menu bar: a window of 1000 by 800 with the
// bar's lower edge at 25 gives 0, 25, 1000, 775. A hidden bar leaves the whole area, and the
// height does not go below 0.
QRect MainWindow::researchArea() const
{
    const int top = m_menuBar.isVisibleTo(this) ? m_menuBar.mapTo(this, QPoint(0, m_menuBar.height())).y() : 0;
    return QRect(0, top, width(), std::max(0, height() - top));
}

EToastr *MainWindow::toast() const
{
    return m_pToast;
}

// Kept in both places: the button gets its own copy for drawing, while the reader installed by the
// constructor gives this window's value to code that has no window at hand.
void MainWindow::SetCurrentRunMode(int mode)
{
    m_currentRunMode = mode;
    m_pRunButton->SetCurrentRunMode(mode);
    m_pRunButton->update();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (CResearchWindow *research = m_windowsManager.m_pResearchWindow; research && research->isVisible())
        research->setGeometry(researchArea());
    // Until init has made the button there is nothing to place.
    if (!m_pConnectionButton)
        return;
    const int width = this->width();
    int x;
    if (MultiLanguage::isRTL()) {
        x = 5;
    } else if (m_pExperimentModeButton && m_pExperimentModeButton->isVisibleTo(this)) {
        // Leaves room for the buttons at the right: with a width of 1000, an experiment button of
        // 32 and a connection button of 60, x is 1000 - 32 - 180 - 60 = 728; a visible manual
        // button of 50 moves it to 678. With the experiment button hidden, the branch below gives
        // 1000 - 60 - 100 = 840.
        const QPushButton *manual = m_pRunButton->m_pManualButton;
        const int manualWidth = manual && manual->isVisibleTo(this) ? manual->width() : 0;
        x = width - m_pExperimentModeButton->width() - 180 - m_pConnectionButton->width() - manualWidth;
    } else {
        x = width - m_pConnectionButton->width() - 100;
    }
    m_pConnectionButton->move(x, kConnectionButtonY);
    repositionAIBot();
}

// --- start-up hand-over, toasts and exit ---------------------------------------------------

void MainWindow::openFileDelayed()
{
    // A path that will not open changes no mode either.
    if (!CWindowsManager::isOpenableFile(m_pendingOpenPath)) {
        m_windowsManager.openRequestedFile(m_pendingOpenPath);
        return;
    }
    // Makes the same hand-over as the page's startQuvar: mode 1, then the logger and standard mode
    // signals. It is finished before the file is opened below, so the file meets the lab
    // workspace. If the page is not up, the current mode stays.
    if (m_pLandingPage && m_pLandingPage->isVisible()) {
        if (CSettings::m_pSettings)
            CSettings::m_pSettings->m_applicationMode = 1;
        if (CSorvantaSignals *hub = m_windowsManager.m_pSignals) {
            hub->SignalConnectLogger();
            hub->SignalStartStandardMode();
        }
        showLandingPage(false);
    }
    m_windowsManager.openRequestedFile(m_pendingOpenPath);
}

void MainWindow::onRreceivedMessage(quint32 instanceId, QByteArray message)
{
    Q_UNUSED(instanceId)
    const int zero = message.indexOf('\0');
    // The text ends at the first zero byte, if there is one: "a.x", a zero and "yz" give "a.x".
    const QString path = QString::fromUtf8(zero >= 0 ? message.left(zero) : message);
    log_file(QStringLiteral("onRreceivedMessage openFile: ") + path);
    openFile(path);
}

void MainWindow::openFile(QString path)
{
    m_windowsManager.openRequestedFile(path);
}

// Can be called twice: after the first time the manager is null and only the timer is stopped
// again. The timer goes first, so that no updateActions comes in while the manager is being taken
// down.
void MainWindow::shutDownController()
{
    m_pUpdateActionsTimer->stop();
    if (!m_pLogicManager)
        return;
    // The manager is told to exit first and deleted last; whatever still runs in the thread pool
    // may read its data until the wait below has returned.
    m_pLogicManager->ExitLogicManager();
    QThread::msleep(200);
    // Statistics that a closed dialog left running still read the data model and the library.
    QThreadPool::globalInstance()->waitForDone();
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
}

// Asks nothing: the landing page raises the exit signal only after its closeEvent has had the
// questions answered.
void MainWindow::onExitQuvar()
{
    shutDownController();
    QCoreApplication::exit(0);
}

void MainWindow::OnRestartApp()
{
    // A refusal leaves the program running with no restart noted.
    if (!mayQuit())
        return;
    // The new process starts only after this one has let go of the single-instance claim and
    // the logger ports, or it would take itself for a second instance.
    pendingRestart() = QCoreApplication::applicationFilePath();
    shutDownController();
    QCoreApplication::exit(0);
}

// An empty launcher brings back the real process start.
void MainWindow::setRestartLauncher(RestartLauncher launcher)
{
    restartLauncher() = launcher ? std::move(launcher) : RestartLauncher(startDetached);
}

void MainWindow::launchPendingRestart()
{
    const QString program = pendingRestart();
    if (program.isEmpty())
        return;
    // Cleared before the start is tried, so that another call does not launch a second process,
    // even if this start fails.
    pendingRestart().clear();
    if (!restartLauncher()(program, QStringList()))
        log_file(QStringLiteral("Restart: could not start ") + program);
}

void MainWindow::onShowToast(QString text, int ms)
{
    // One toast at a time: the one still showing is told to quit before its successor is made.
    if (EToastr::COUNT_TOASTR > 0 && m_pToast)
        m_pToast->Quit();
    m_pToast = new EToastr(this, false);
    m_pToast->setText(text);
    // A negative time counts as 0; cast directly, -1 would become a huge unsigned duration.
    m_pToast->setDuration(unsigned(qMax(ms, 0)));
    m_pToast->setOpacity(200);
    m_pToast->setBackgroundColor(QStringLiteral("#007cc2"));
    m_pToast->setTextColor(QStringLiteral("#ffffff"));
    m_pToast->show(EToastr::BOTTOM);
}

void MainWindow::onHideToast()
{
    if (EToastr::COUNT_TOASTR > 0 && m_pToast)
        m_pToast->Quit();
}

// --- modes, messages, recording and exit ------------------------------------------------

void MainWindow::showLandingPage(bool show)
{
    // Before init has made the page, the call does nothing.
    if (!m_pLandingPage)
        return;
    if (show) {
        m_pLandingPage->showPage();
        // The assistant's button and window go while the page is up. Hiding the page does not
        // bring them back here.
        if (m_pAIBotButton)
            m_pAIBotButton->hide();
        if (m_pAIBotWindow)
            m_pAIBotWindow->hide();
    } else {
        m_pLandingPage->hidePage();
    }
}

void MainWindow::onShowLandingPageTrue()
{
    showLandingPage(true);
}

void MainWindow::updateToolbarsByMode(int mode)
{
    // 3 is the mode that the landing page sets for the weather station, which does without the
    // tool tabs, recording, lock and experiment mode.
    if (mode == 3) {
        m_pBasicToolBar->hide();
        m_pWorkSpaceToolBar->hide();
        m_pAnalysisToolBar->hide();
        // Taken from the last to the first, because each removal moves the later tabs down by one.
        // removeTab does not delete the bars, so the other branch can add them again.
        m_pToolTabs->removeTab(2);
        m_pToolTabs->removeTab(1);
        m_pToolTabs->removeTab(0);
        m_pRecordButton->hide();
        m_pLockButton->hide();
        m_pExperimentModeButton->hide();
        m_pRunButton->ShowManualButton(false);
    } else {
        m_pBasicToolBar->show();
        // The tabs are added only when they were taken away; otherwise going from one lab mode to
        // another would add them twice.
        if (m_pToolTabs->count() == 0) {
            m_pToolTabs->addTab(m_pBasicToolBar, tr("Basic Tools"));
            m_pToolTabs->addTab(m_pWorkSpaceToolBar, tr("Work Space"));
            m_pToolTabs->addTab(m_pAnalysisToolBar, tr("Analysis"));
        }
        m_pRecordButton->show();
        m_pLockButton->show();
        m_pExperimentModeButton->show();
    }
    // Redo the layouts and the connection button's place.
    const int w = width();
    // Resizing to the same size sends no resize event, so the width goes one pixel down and back,
    // from 1200 to 1199 to 1200, and resizeEvent runs.
    resize(w - 1, height());
    resize(w, height());
}

void MainWindow::showModelessMessage(QString title, QString text, bool withOk, bool withClose)
{
    QMessageBox *box = m_pModelessMsgBox;
    // The same text already on screen stays as it is, without flicker or a new place. A note that
    // waits hidden behind a modal box is set up again, and whether it may show is decided anew
    // below.
    if (!box->isHidden() && box->text() == text)
        return;
    if (!box->isHidden())
        box->hide();
    // This clears the standard buttons only. The Close button was added by hand, and removeButton
    // takes it out of the box without deleting it, so it is deleted here before a new one may be
    // made.
    box->setStandardButtons(QMessageBox::NoButton);
    if (m_pModelessMsgCloseButton) {
        box->removeButton(m_pModelessMsgCloseButton);
        delete m_pModelessMsgCloseButton;
    }
    m_pModelessMsgCloseButton = nullptr;
    if (withOk)
        box->setStandardButtons(QMessageBox::Ok);
    if (withClose) {
        QAbstractButton *close = box->addButton(
            QStringLiteral("   ") + tr("Close") + QStringLiteral("   "), QMessageBox::RejectRole);
        m_pModelessMsgCloseButton = close;
        // Pressing Close does more than hide the note: it also stops the search for loggers.
        connect(close, &QAbstractButton::clicked, this, &MainWindow::OnModalMessageBoxRejected);
    }
    box->setWindowTitle(title.isEmpty() ? m_appTitle : title);
    box->setText(text);
    box->setModal(false);
    box->adjustSize();
    const QRect area = geometry();
    // Needs the size that adjustSize has just set. In a window of 1000 by 800 at 0, 0 the centre
    // is 499, 399; a box of 300 by 100 has its own at 149, 49, so it goes to 350, 350.
    box->move(area.center() - box->rect().center());
    CSorvantaWindow::setWindowLook(box, false);
    // Changing the flags hides a window that is visible, so showing has to come after this. It
    // goes through the waiting object, which holds the note back while a modal message box is up.
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    m_pModelessMsgWait->show();
}

void MainWindow::HideModallesMsgBox()
{
    // Done even when the note is not visible, since it may be waiting for a modal box to go.
    m_pModelessMsgWait->forget();
    if (!m_pModelessMsgBox->isHidden())
        m_pModelessMsgBox->hide();
}

void MainWindow::OnModalMessageBoxRejected()
{
    // The manager is null once shutDownController has run, and a late click then does nothing.
    if (m_pLogicManager)
        m_pLogicManager->StopLoggerDetection();
}

void MainWindow::OnVideoLock(bool locked)
{
    const QString image = locked ? QStringLiteral("://images/Video/Lock_Close.png")
                                 : QStringLiteral("://images/Video/Lock_Open.png");
    m_pLockButton->setStyleSheet(QString::fromLatin1(kLockButtonStyle).arg(image));
}

void MainWindow::OnStartRecording()
{
    m_pRecordButton->Play();
    m_isRecording = true;
}

void MainWindow::OnStopRecording()
{
    m_pRecordButton->Stop();
    m_isRecording = false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The main window never closes: it gives way to the landing page.
    event->ignore();
    // In weather mode no question is asked here; most of the page's tiles ask theirs, through
    // askWeather, when the user picks another mode.
    if (CSettings::weatherMode())
        showLandingPage(true);
    else
        onExit(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        m_windowsManager.InitWindowsArrangement();
    // While the landing page is up the main window is empty: a window manager that activates
    // it (a new window, a click beside the page) gets the page back on top.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_pLandingPage
        && m_pLandingPage->isVisible())
        QTimer::singleShot(0, m_pLandingPage, &CLandingPage::bringToFront);
}

// No lets the user leave just as Yes does. Cancel stops it, and exit_hasDataToSave also answers
// Cancel when a save was broken off or failed.
bool MainWindow::unsavedDataAllowsLeaving(const CWindowsManager::WorkAtStake &stake)
{
    return !stake.unsavedData || exit_hasDataToSave(QString()) != QMessageBox::Cancel;
}

bool MainWindow::workbookEditorsAllowLeaving()
{
    // Each editor asks its own question; one still open after it means the user stays.
    for (QWidget *editor : m_windowsManager.unsavedWorkbookEditors()) {
        // close() lets the editor put its question, and one that agrees is no longer visible. The
        // first that stays ends the loop; those closed before it remain closed.
        editor->close();
        if (editor->isVisible())
            return false;
    }
    return true;
}

void MainWindow::onExit(QCloseEvent *event)
{
    // The event is null when the call comes from the Exit action. From closeEvent it is ignored
    // already, so the window stays even when the workspace may be left.
    if (!leaveWorkspace() && event)
        event->ignore();
}

// True means that the workspace was left and the landing page is up, or that there is no logic
// manager any more. False means that the caller must stop. The argument holds what the user has
// already answered for, so that a repeated pass asks only about what is new.
bool MainWindow::leaveWorkspace(const CWindowsManager::WorkAtStake &answered)
{
    // One reading of what is at stake serves these questions and every quit that cannot ask them.
    const CWindowsManager::WorkAtStake stake = m_windowsManager.workAtStake().beyond(answered);
    if (stake.research && !m_windowsManager.m_pResearchWindow->CloseResearch())
        return false;
    if (stake.workbookEdit && !workbookEditorsAllowLeaving())
        return false;
    if (m_pLogicManager && m_pLogicManager->m_pDravionManager
        && m_pLogicManager->m_pDravionManager->detectionInProgress()) {
        // The detection exit ends the program: unsaved runs get their question first.
        if (!unsavedDataAllowsLeaving(stake))
            return false;
        // The wait cursor is not taken back, because this path ends the program. The false keeps
        // the caller from clearing the workspace as well.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_pLogicManager->DetectExitLogicManager();
        return false;
    }
    if (stake.videoTracking) {
        CPrompt::information(this, QString(), tr("Video tracking is in progress."));
        return false;
    }
    if (stake.run) {
        // Even Yes does not lead out at once: it stops the run, and the user asks to leave again
        // when the run is over and its data can be dealt with.
        exit_loggerIsRunning();
        return false;
    }
    // Leaving clears the runs an upload reads.
    XMLRPC *upload = m_pLogicManager ? m_pLogicManager->m_pXmlRpc : nullptr;
    if (stake.upload
        && CPrompt::question(this, m_appTitle,
               tr("An upload to Terranode is under way. Do you want to stop it?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return false;
    if (!unsavedDataAllowsLeaving(stake))
        return false;
    // Work may have begun while a question was open (a run a timer started, a logger that began
    // recording): it gets its own question before anything is left.
    const CWindowsManager::WorkAtStake covered = answered.with(stake);
    // Example: the first pass asked about unsaved data, and a timer started a run while that box
    // was open. Now only the run lies beyond what is covered, so the second pass asks about the
    // run and not about the data again.
    if (m_windowsManager.workAtStake().beyond(covered).any())
        return leaveWorkspace(covered);
    if (!m_pLogicManager)
        return true;
    // The upload is stopped only here, after the last question, so that a Cancel further up leaves
    // it going.
    if (upload)
        upload->StopUploading();
    // The lab's rate and duration as last shown, for its return after another mode.
    if (CSettings::m_pSettings && CSettings::m_pSettings->m_applicationMode == kLabMode
        && m_windowsManager.m_pSetupWindow)
        m_windowsManager.m_pSetupWindow->rememberRunSetup();
    // The flag is cleared before the workspace, so that clearing starts with nothing marked as
    // unsaved; the user has already decided about the data.
    m_windowsManager.setHasDataToSave(false);
    if (m_exitCommands.clearWorkspace)
        m_exitCommands.clearWorkspace();
    showLandingPage(true);
    return true;
}

// With nothing at stake it gives true at once and leaves the workspace untouched. Otherwise a true
// comes after leaveWorkspace has run, so the landing page may be showing when the restart or the
// closing page goes on.
bool MainWindow::mayQuit()
{
    return !m_windowsManager.workAtStake().any() || leaveWorkspace();
}

int MainWindow::exit_loggerIsRunning()
{
    const QMessageBox::StandardButton answer = CPrompt::question(nullptr, QString(),
        tr("Logger is running, do you want to stop?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The command toggles, so the button is asked again: if the run ended by itself while the
    // question was open, a toggle would start a new one.
    if (answer == QMessageBox::Yes && m_pRunButton->isPlaying() && m_exitCommands.toggleRun)
        m_exitCommands.toggleRun();
    return answer;
}

int MainWindow::exit_hasDataToSave(QString text)
{
    QMessageBox::StandardButton answer = CPrompt::question(this, m_appTitle,
        text.isEmpty() ? tr("Do you want to save your changes?") : text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer != QMessageBox::Yes || !m_exitCommands.save)
        return answer;
    const int saved = m_exitCommands.save();
    // -1 is a save that ends here without a report and counts as Cancel. Any other value but 0 is
    // a failure that the user is told about first; only 0 lets the Yes through.
    if (saved == -1)
        return QMessageBox::Cancel;
    if (saved != 0) {
        m_windowsManager.reportFailedSave(saved);
        // Going on would clear the workspace with the unsaved runs in it.
        return QMessageBox::Cancel;
    }
    return answer;
}

// Nothing to renew: start-up asks once, for the whole session, that the computer stay awake.
void MainWindow::OnPreventSleepTimer() { }
