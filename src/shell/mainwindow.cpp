#include "shell/mainwindow.h"

#include "app/etoastr.h"
#include "app/logfile.h"
#include "app/multilanguage.h"
#include "app/singleapplication.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "sensors/sensorinfo.h"
#include "shell/windowsmanager.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenuBar>
#include <QQuickWindow>
#include <QThread>

MainWindow *p_MainWindow = nullptr;

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_title(tr("Quvarin"))
    , m_pMultiLanguage(std::make_unique<MultiLanguage>(nullptr))
    , m_pWindowsManager(new CWindowsManager(this))
{
    setCentralWidget(m_pWindowsManager);
    menuBar();
    m_pLogicManager = new CLogicManager();
    p_MainWindow = this;
    setWindowState(Qt::WindowMaximized);
    setMinimumSize(500, 500);
    if (auto *app = qobject_cast<SingleApplication *>(QCoreApplication::instance()))
        connect(app, &SingleApplication::receivedMessage, this, &MainWindow::onRreceivedMessage);
}

MainWindow::~MainWindow()
{
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
    delete m_pWindowsManager;
    m_pWindowsManager = nullptr;
    m_pMultiLanguage.reset();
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
    m_pMultiLanguage->init();
    initMenus();
    m_pLogicManager->InitLogicManager();
    connect(
        m_pWindowsManager->m_pSorvantaSignals, &CSorvantaSignals::ExitQuvar, this, &MainWindow::onExitQuvar);
    connect(m_pWindowsManager->m_pSorvantaSignals, &CSorvantaSignals::ShowToast, this, &MainWindow::onShowToast);
    connect(m_pWindowsManager->m_pSorvantaSignals, &CSorvantaSignals::HideToast, this, &MainWindow::onHideToast);
}

void MainWindow::initMenus()
{
    m_languageMenu = menuBar()->addMenu(tr("Language"));
    m_languageMenu->addActions(m_pMultiLanguage->languageGroup()->actions());
}

void MainWindow::openFileDelayed()
{
    openFile(m_fileToOpen);
}

void MainWindow::onRreceivedMessage(quint32 instanceId, QByteArray message)
{
    Q_UNUSED(instanceId)
    const int zero = message.indexOf('\0');
    const QString path = QString::fromUtf8(zero >= 0 ? message.left(zero) : message);
    log_file(QStringLiteral("onRreceivedMessage openFile: ") + path);
    openFile(path);
}

void MainWindow::openFile(const QString &path)
{
    m_pWindowsManager->openRequestedFile(path);
}

void MainWindow::onExitQuvar()
{
    if (m_pLogicManager)
        m_pLogicManager->ExitLogicManager();
    QThread::msleep(200);
    delete m_pLogicManager;
    m_pLogicManager = nullptr;
    QCoreApplication::exit(0);
}

QRect MainWindow::internalRect() const
{
    QRect area = geometry();
    // The lower button bar's layout height is subtracted here too once the bar exists.
    area.setBottom(area.bottom() - 10);
    return area;
}

EToastr *MainWindow::toast() const
{
    return m_pToast;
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
