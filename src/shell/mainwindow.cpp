#include "shell/mainwindow.h"

#include "app/etoastr.h"
#include "app/logfile.h"
#include "app/multiaction.h"
#include "app/singleapplication.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/mainwindowstate.h"
#include "logger/connectionbutton.h"
#include "research/researchwindow.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "shell/landingpage.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QQuickWindow>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

MainWindow *p_MainWindow = nullptr;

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
}

MainWindow::MainWindow(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_language(nullptr)
    , m_windowsManager(this)
    , m_appTitle(tr("Quvarin"))
    , m_menuBar(this)
{
    p_MainWindow = this;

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
    m_pPreventSleepTimer = new QTimer(this);

    m_pLogicManager = new CLogicManager();
    CMainWindowState::setRunModeReader([this]() { return m_currentRunMode; });

    // Without a window manager (a virtual X server) nobody maximises: start at the screen's size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_currentRunMode = 0;
    setMinimumSize(500, 500);

    if (auto *app = qobject_cast<SingleApplication *>(QCoreApplication::instance()))
        connect(app, &SingleApplication::receivedMessage, this, &MainWindow::onRreceivedMessage);
}

MainWindow::~MainWindow()
{
    CMainWindowState::setRunModeReader({});
    // Normally gone through the exit signal; a window closed any other way takes it along.
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
    delete m_pCentralLayout;
    m_pCentralLayout = nullptr;
    delete m_pTopBarLayout;
    m_pTopBarLayout = nullptr;
    if (p_MainWindow == this)
        p_MainWindow = nullptr;
}

void MainWindow::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    if (MultiLanguage::isRTL())
        QApplication::setLayoutDirection(Qt::RightToLeft);
    // Once, before any logger link starts; read without locks afterwards.
    m_pLogicManager->sensorInfo()->LoadSensorInfo();

    initButtons();
    initLayouts();
    m_windowsManager.init();
    m_language.init();
    CreateActions();
    AddWidgetsToLayouts();
    initMenus();
    initTabs();
    m_pLogicManager->InitLogicManager();

    setStyleSheet(QStringLiteral("QMainWindow { background: transparent;    }"));
    m_isRecording = false;

    CSorvantaSignals *hub = m_windowsManager.m_pSignals;
    connect(hub, &CSorvantaSignals::RestartApp, this, &MainWindow::OnRestartApp);
    m_pLandingPage = new CLandingPage(this);
    m_pLandingPage->m_pWindowsManager = &m_windowsManager;
    connect(hub, &CSorvantaSignals::ExitQuvar, this, &MainWindow::onExitQuvar);
    QTimer::singleShot(LandingPageDelayMs, this, &MainWindow::onShowLandingPageTrue);
    qApp->setStyleSheet(
        QStringLiteral("QToolTip { color: #ffffff; background-color: #2a82da; border: 0px solid white; }"));
    connect(hub, &CSorvantaSignals::ShowToast, this, &MainWindow::onShowToast);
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
    OnVideoLock(m_windowsManager.m_videoLock);

    m_pExperimentModeButton = new QPushButton(this);
    m_pExperimentModeButton->setStyleSheet(QString::fromLatin1(kExperimentModeButtonStyle));
    m_pExperimentModeButton->setToolTip(tr("Experiment Mode"));
    m_pExperimentModeButton->setFixedSize(32, 32);
    m_pExperimentModeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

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
    m_pCentralLayout->insertWidget(0, m_pTopBar);
    m_pCentralLayout->insertWidget(1, &m_windowsManager);
    m_pCentralLayout->setSpacing(0);
    m_pTopBarLayout->insertWidget(0, m_pRunButton);
    m_pTopBarLayout->insertWidget(1, m_pLockButton);
    m_pTopBarLayout->insertWidget(2, m_pRecordButton);
    m_pTopBarLayout->insertSpacing(3, 5);
    m_pTopBarLayout->insertWidget(4, m_pExperimentModeButton);
    m_pTopBarLayout->insertWidget(5, m_pToolTabs);
}

void MainWindow::CreateActions()
{
    CSorvantaSignals *hub = m_windowsManager.m_pSignals;
    connect(m_pRunButton, &QPushButton::released, &m_windowsManager, &CWindowsManager::OnRun);
    if (m_pRunButton->m_pManualButton)
        connect(m_pRunButton->m_pManualButton, &QPushButton::released, &m_windowsManager,
            &CWindowsManager::OnManual);
    connect(hub, &CSorvantaSignals::ManualSample, &m_windowsManager, &CWindowsManager::OnManual);

    // The full-screen sequence, not the quit one: that is what the Exit entry has always shown.
    m_pExitAction->setShortcut(QKeySequence::FullScreen);
    connect(m_pExitAction, &QAction::triggered, this, [this]() { onExit(); });

    // The tab and menu action lists come with the tool actions.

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

    m_pAIBotButton = new CAIBotButton(this);
    m_pAIBotButton->hide();
    m_pFloatAboveAll = new FloatAboveAll(this, m_pAIBotButton);
    qApp->installEventFilter(m_pFloatAboveAll);
    connect(m_pAIBotButton, &QPushButton::clicked, this, &MainWindow::onAIBotButtoncClicked);
    connect(m_pAIBotButton, &CAIBotButton::specialClicked, this, &MainWindow::onAIBotButtonCloseClicked);
    connect(
        m_windowsManager.m_pSignals, &CSorvantaSignals::RepositionAIBot, this, &MainWindow::repositionAIBot);
}

void MainWindow::initMenus()
{
    // The entries of each menu come with the tool actions.
    m_pFileMenu = m_menuBar.addMenu(tr("File"));
    m_pEditMenu = m_menuBar.addMenu(tr("Edit"));
    m_pLoggerMenu = m_menuBar.addMenu(tr("Logger"));
    m_pHelpMenu = m_menuBar.addMenu(tr("Help"));
    m_pLanguageMenu = m_pFileMenu->addMenu(tr("Language"));
    m_pLanguageMenu->addActions(m_language.languageGroup()->actions());
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(m_pExitAction);
}

QRect MainWindow::internalRect() const
{
    QRect area = geometry();
    const int band = m_pTopBarLayout ? m_pTopBarLayout->minimumSize().height() : 0;
    area.setBottom(area.bottom() - band - 10);
    return area;
}

EToastr *MainWindow::toast() const
{
    return m_pToast;
}

void MainWindow::SetCurrentRunMode(int mode)
{
    m_currentRunMode = mode;
    m_pRunButton->SetCurrentRunMode(mode);
    m_pRunButton->update();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!m_pConnectionButton)
        return;
    const int width = this->width();
    int x;
    if (MultiLanguage::isRTL()) {
        x = 5;
    } else if (m_pExperimentModeButton && m_pExperimentModeButton->isVisibleTo(this)) {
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
    openFile(m_pendingOpenPath);
}

void MainWindow::onRreceivedMessage(quint32 instanceId, QByteArray message)
{
    Q_UNUSED(instanceId)
    const int zero = message.indexOf('\0');
    const QString path = QString::fromUtf8(zero >= 0 ? message.left(zero) : message);
    log_file(QStringLiteral("onRreceivedMessage openFile: ") + path);
    openFile(path);
}

void MainWindow::openFile(QString path)
{
    m_windowsManager.openRequestedFile(path);
}

void MainWindow::onExitQuvar()
{
    m_pUpdateActionsTimer->stop();
    if (m_pLogicManager)
        m_pLogicManager->ExitLogicManager();
    QThread::msleep(200);
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
    QCoreApplication::exit(0);
}

void MainWindow::onShowToast(QString text, int ms)
{
    if (EToastr::COUNT_TOASTR > 0 && m_pToast)
        m_pToast->Quit();
    m_pToast = new EToastr(this, false);
    m_pToast->setText(text);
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

// Filled by the modes, messages, recording, tool-action and assistant work.
void MainWindow::showModelessMessage(QString, QString, bool, bool) { }
void MainWindow::HideModallesMsgBox() { }
void MainWindow::OnStartRecording() { }
void MainWindow::OnStopRecording() { }
void MainWindow::OnVideoLock(bool) { }
void MainWindow::OnModalMessageBoxRejected() { }
void MainWindow::showLandingPage(bool) { }
void MainWindow::onShowLandingPageTrue() { }
void MainWindow::onExit(QCloseEvent *) { }
void MainWindow::updateActions() { }
void MainWindow::OnPreventSleepTimer() { }
void MainWindow::OnRestartApp() { }
void MainWindow::repositionAIBot() { }
void MainWindow::onAIBotButtoncClicked(bool) { }
void MainWindow::onAIBotButtonCloseClicked() { }
void MainWindow::onBotAnswered() { }
void MainWindow::showMentarixAssistant() { }
