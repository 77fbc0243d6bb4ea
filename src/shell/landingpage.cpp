/*
 * Runs the start page that chooses how the program is used. The constructor loads the QML page and
 * ties its signals by name to the slots here; a slot may first ask about weather data, then stores
 * the application mode in the settings and speaks to the rest of the program through the global
 * signal hub. Hiding takes the view out of the layout, and a later showing loads the page afresh.
 * The settings and the hub are looked up again at each use and tested for null. Closing the window
 * asks the main window first and then signals the program's exit.
 */
#include "shell/landingpage.h"

#include "app/logfile.h"
#include "app/multilanguage.h"
#include "app/quickpage.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"
#include "workbooks/workbooklogindialog.h"

#include "ui_landingpage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>

#include <utility>

namespace
{
const char *const kPageUrl = "qrc:/QML/Landing_research.qml";

CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

CSettings *settings()
{
    return CSettings::m_pSettings;
}
}

CLandingPage::CLandingPage(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CLandingPage)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Quvarin"));
    initLandingWidget();
    // Stays false when the page did not load, so the first showPage tries the load again.
    m_bFreshPage = rootItem() != nullptr;
}

CLandingPage::~CLandingPage()
{
    // Comes first, while the dialog is still whole: the view is a child widget and would otherwise
    // go only with the base class, after this body. Deleting ui frees the holder of the pointers,
    // not the widgets.
    releaseQuickPage(m_pQuickWidget);
    delete ui;
}

QQuickItem *CLandingPage::rootItem() const
{
    return m_pQuickWidget ? m_pQuickWidget->rootObject() : nullptr;
}

QString CLandingPage::acceptedRoot(const QString &root)
{
    return CSettings::acceptedRoot(root);
}

void CLandingPage::initLandingWidget()
{
    m_pQuickWidget = ui->quickWidget;
    // hidePage took the view out of the layout; a page shown again fills the window as before.
    if (ui->horizontalLayout->indexOf(m_pQuickWidget) < 0)
        ui->horizontalLayout->addWidget(m_pQuickWidget);

    QString promoRoot;
    if (CSettings *s = settings()) {
        const QString configured = s->m_promoImageRoot;
        promoRoot = acceptedRoot(configured);
        if (promoRoot.isEmpty() && !configured.isEmpty())
            log_file(QStringLiteral("Landing page: promotional images root refused (https only): ") + configured);
        // The root ends without a slash, however many were configured: "host/img//" becomes
        // "host/img".
        while (promoRoot.endsWith(QLatin1Char('/')))
            promoRoot.chop(1);
    }
    // Set before the source, so that the page's bindings find the value when they are first
    // evaluated.
    m_pQuickWidget->rootContext()->setContextProperty(QStringLiteral("landingPromoRoot"), promoRoot);
    m_pQuickWidget->setSource(QUrl(QString::fromLatin1(kPageUrl)));

    QQuickItem *root = rootItem();
    if (root) {
        if (QObject *video = root->findChild<QObject *>(QStringLiteral("ravlo_video_obj")))
            video->setProperty("applicationDirPath", QCoreApplication::applicationDirPath());
    }
    log_file(QStringLiteral("applicationDirPath: ") + QCoreApplication::applicationDirPath());
    if (root && settings()) {
        if (QObject *edit = root->findChild<QObject *>(QStringLiteral("username_edit_obj")))
            edit->setProperty("text", settings()->m_workbookLastUser.value());
    }

    ui->horizontalLayout->setContentsMargins(0, 0, 0, 0);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    fillScreen();
    connectPageSignals(root);
    // Each load makes a new root: it starts on its first slide with the ticker running.
    if (root)
        QMetaObject::invokeMethod(root, "initState");
    setVisible(true);
}

void CLandingPage::connectPageSignals(QQuickItem *root)
{
    // Counted anew at each load; after a complete one it equals PageSignalCount, and a failed load
    // leaves 0.
    m_connectedSignals = 0;
    if (!root) {
        log_file(QStringLiteral("Landing page: the page did not load"));
        return;
    }
    // QML signals are reached by name only; the old root and its connections went with the reload.
    const std::pair<const char *, const char *> pairs[] = {
        { SIGNAL(startQuvarSignal()), SLOT(startQuvar()) },
        { SIGNAL(connectWorkgroupSignal(QString)), SLOT(connectWorkgroup(QString)) },
        { SIGNAL(connectUserSignal(QString, QString)), SLOT(connectUser(QString, QString)) },
        { SIGNAL(weatherStationSignal()), SLOT(connectWeatherStation()) },
        { SIGNAL(showWorkbooksSignal()), SLOT(showWorkbooks()) },
        { SIGNAL(showResearchSignal()), SLOT(showResearch()) },
        { SIGNAL(openRegisterPageSignal()), SLOT(openRegisterPage()) },
        { SIGNAL(openForgotPasswordPageSignal()), SLOT(openForgotPasswordPage()) },
    };
    for (const auto &pair : pairs) {
        // A connect by name fails at run time, not when compiling, so each miss is logged.
        // SIGNAL() puts a code digit before the signature, and the + 1 skips it:
        // "2startQuvarSignal()" is logged as "startQuvarSignal()".
        if (connect(root, pair.first, this, pair.second))
            ++m_connectedSignals;
        else
            log_file(QStringLiteral("Landing page: could not connect ") + QLatin1String(pair.first + 1));
    }
}

// The first call after a good load in the constructor uses up the fresh flag and keeps that page.
// hidePage clears the flag too, so a page hidden before its first showPage is also loaded again.
void CLandingPage::showPage()
{
    setVisible(true);
    fillScreen();
    // Any later showing reloads, so that the page starts again on its first slide.
    if (!std::exchange(m_bFreshPage, false))
        initLandingWidget();
    bringToFront();
}

void CLandingPage::bringToFront()
{
    // Made before the main window is shown, the page is visible already: a window manager stacks
    // the main window, shown later, on top of it and activates it. Asked again, it comes up over
    // the main window.
    raise();
    activateWindow();
}

void CLandingPage::fillScreen()
{
    // With no screen at all the geometry stays as it is and just the window state is set.
    const QScreen *display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (display)
        setGeometry(display->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

void CLandingPage::hidePage()
{
    setVisible(false);
    m_bFreshPage = false;
    // Nothing animates behind a hidden window.
    if (QQuickItem *root = rootItem())
        root->setProperty("landingVisible", false);
    // The view leaves the layout but remains the dialog's child, so the pointer stays good;
    // initLandingWidget puts it back when it finds it missing there.
    ui->horizontalLayout->removeWidget(m_pQuickWidget);
}

// True means go on. Without a window manager there is nobody to ask, and the answer is true.
bool CLandingPage::askWeather() const
{
    return !m_pWindowsManager || m_pWindowsManager->confirmExitWeather();
}

// The slots pass 1 for startQuvar, 2 for workgroup, user and workbooks, 3 for the weather station
// and 4 for research. They store the mode before they raise the signals that connect the logger or
// start a mode.
void CLandingPage::setMode(int mode)
{
    if (CSettings *s = settings())
        s->m_applicationMode = mode;
}

void CLandingPage::init() { }

void CLandingPage::connectWorkgroup(QString workgroup)
{
    if (!askWeather())
        return;
    const int server = settings() ? int(settings()->m_workbookServer) : 0;
    if (hub())
        hub()->SignalWorkgroupStartConnect(server, workgroup);
    hidePage();
    setMode(2);
    if (hub())
        hub()->SignalConnectLogger();
}

// The slot leaves the page up. The user name, the digest and the server are in the settings before
// the login signal is raised; the name fills the page's user box at the next load.
void CLandingPage::connectUser(QString user, QString password)
{
    if (!askWeather())
        return;
    // The workbooks login sends this digest: it goes to the settings only, never to the log.
    const QString hash = workbookPasswordHash(password);
    int server = 0;
    if (CSettings *s = settings()) {
        s->m_workbookLastUser = user;
        s->m_workbookLPH = hash;
        s->m_workbookLPL = 0;
        server = s->m_workbookServer;
    }
    if (hub())
        hub()->SignalWorkbooksStartLogin(server);
    setMode(2);
    if (hub()) {
        hub()->SignalConnectLogger();
        hub()->SignalStartStandardMode();
    }
}

void CLandingPage::startQuvar()
{
    if (!askWeather())
        return;
    hidePage();
    setMode(1);
    if (hub()) {
        hub()->SignalConnectLogger();
        hub()->SignalStartStandardMode();
    }
}

// Asks nothing through askWeather: the weather station is what is being entered here, not left.
void CLandingPage::connectWeatherStation()
{
    setMode(3);
    hidePage();
    if (hub()) {
        hub()->SignalConnectLogger();
        hub()->SignalStartWeatherStation();
    }
}

void CLandingPage::showWorkbooks()
{
    if (!askWeather())
        return;
    setMode(2);
    if (hub())
        hub()->SignalShowWorkbooks();
}

void CLandingPage::showResearch()
{
    if (!askWeather())
        return;
    // Reached once the user has agreed to leave the weather station: its run is stopped and its
    // data no longer counts as unsaved, all before the mode changes.
    if (CSettings::weatherMode()) {
        if (hub())
            hub()->SignalUserStopRun();
        if (m_pWindowsManager)
            m_pWindowsManager->m_hasDataToSave = false;
    }
    setMode(4);
    if (hub())
        hub()->SignalShowResearch();
}

// Joins root, locale and path with one slash between root and locale: root "host/x", locale "en"
// and path "/signup/um" give "host/x/en/signup/um". A refused or empty root gives an invalid URL,
// which openAccountUrl turns away.
QUrl CLandingPage::accountUrl(const QString &path) const
{
    QString root = settings() ? acceptedRoot(settings()->m_accountSiteRoot) : QString();
    if (root.isEmpty())
        return QUrl();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return QUrl(root + MultiLanguage::selectedLocale() + path, QUrl::TolerantMode);
}

QUrl CLandingPage::registerPageUrl() const
{
    return accountUrl(QStringLiteral("/signup/um"));
}

QUrl CLandingPage::forgotPasswordPageUrl() const
{
    return accountUrl(QStringLiteral("/login/view/?retrievepassword=email"));
}

static void openAccountUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        log_file(QStringLiteral("Landing page: account site root refused (https only)"));
        return;
    }
    QDesktopServices::openUrl(url);
}

void CLandingPage::openRegisterPage()
{
    openAccountUrl(registerPageUrl());
}

void CLandingPage::openForgotPasswordPage()
{
    openAccountUrl(forgotPasswordPageUrl());
}

void CLandingPage::debugStartQuvar()
{
    startQuvar();
}

void CLandingPage::closeEvent(QCloseEvent *event)
{
    // Closing the page ends the program: work still at stake (a research left open behind the
    // page, the weather station's data) gets Exit's questions first.
    MainWindow *main = m_pWindowsManager ? m_pWindowsManager->m_pMainWindow : nullptr;
    // A refusal keeps the page open and raises no exit signal. Without a main window nothing is
    // asked.
    if (main && !main->mayQuit()) {
        event->ignore();
        return;
    }
    if (hub())
        hub()->SignalExitQuvar();
    event->accept();
}

void CLandingPage::showEvent(QShowEvent *)
{
    setWindowState(Qt::WindowMaximized);
}

void CLandingPage::changeEvent(QEvent *)
{
    // Restoring or minimising the page ends up here and is turned back to maximised.
    // setWindowState does nothing when the state is already the wanted one, so the change event it
    // causes does not start a loop.
    setWindowState(Qt::WindowMaximized);
}

void CLandingPage::moveEvent(QMoveEvent *) { }
void CLandingPage::mouseMoveEvent(QMouseEvent *) { }
void CLandingPage::resizeEvent(QResizeEvent *) { }
