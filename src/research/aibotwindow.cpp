/*
 * Hosts the assistant's web page in a window, and supplies a button with a separately clickable
 * area and an event filter that keeps a widget on top. The window creates its web view at the
 * first ShowWindow and keeps it, since closing merely hides the window. The page address comes
 * from the update server's root, and its host also heads the list of hosts given to the view. The
 * button handles presses inside its special rectangle itself and leaves the others to QPushButton.
 */
#include "research/aibotwindow.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "research/webview2widget.h"
#include "shell/mainwindow.h"

#include "ui_aibotwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace
{
const char *const kAssistantPagePath = "/bot_redirect.html";
// Shared by all windows and read at each ShowWindow; turning it off does not remove a view that
// already exists.
bool g_webViewEnabled = true;
}

AIBotWindow::AIBotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , ui(new Ui::AIBotWindow)
{
    ui->setupUi(this);
    setWindowModality(Qt::NonModal);
}

AIBotWindow::~AIBotWindow()
{
    delete ui;
}

QUrl AIBotWindow::assistantPageUrl()
{
    // The built-in default passes through the same acceptedRoot check as a configured root; an
    // empty result means there is no page.
    const QString root = CSettings::m_pSettings
        ? CSettings::acceptedRoot(CSettings::m_pSettings->m_updateServerRoot)
        : CSettings::acceptedRoot(QString::fromLatin1(CSettings::kDefaultUpdateServerRoot));
    if (root.isEmpty())
        return QUrl();
    QUrl url(root);
    // setPath replaces the root's own path instead of appending to it: /updates/ becomes
    // /bot_redirect.html.
    url.setPath(QString::fromLatin1(kAssistantPagePath));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QStringList AIBotWindow::allowedAssistantHosts()
{
    QStringList hosts;
    const QUrl page = assistantPageUrl();
    if (!page.host().isEmpty())
        hosts << page.host();
    if (CSettings::m_pSettings) {
        const QString extra = CSettings::m_pSettings->m_assistantHosts;
        // Blank entries are dropped and the rest trimmed, so "a, ,b" adds two hosts.
        for (const QString &host : extra.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!host.trimmed().isEmpty())
                hosts << host.trimmed();
        }
    }
    return hosts;
}

void AIBotWindow::setWebViewEnabled(bool enabled)
{
    g_webViewEnabled = enabled;
}

// Prepares the page but does not show the window itself; that is left to the caller.
void AIBotWindow::ShowWindow()
{
    if (!g_webViewEnabled)
        return;
    if (m_pWebView) {
        // A page that loaded stays with its conversation; our page for one that could not be
        // loaded asks the user to open the assistant again, and that tries the page again.
        const QUrl page = assistantPageUrl();
        if (m_pWebView->showsOfflinePage() && page.isValid())
            m_pWebView->navigate(page);
        return;
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pWebView = new QWebView2Widget(this);
    // The host list is set before the first navigation so that it already applies to it. It is
    // read just once, so later changes to the settings do not reach this view.
    m_pWebView->setAllowedHosts(allowedAssistantHosts());
    connect(m_pWebView, &QWebView2Widget::botAnswered, this, &AIBotWindow::onBotAnswered);
    const QUrl page = assistantPageUrl();
    if (page.isValid())
        m_pWebView->navigate(page);
    else
        qWarning() << "Assistant: the update server's address is not usable; no page to open";
    m_pWebView->show();
    layout->addWidget(m_pWebView);
}

void AIBotWindow::onLoadFinished(bool) { }

void AIBotWindow::onBotAnswered()
{
    if (CSorvantaSignals::m_pGlobalSorvantaSignals)
        CSorvantaSignals::m_pGlobalSorvantaSignals->SignalBotAnswerd();
}

void AIBotWindow::closeEvent(QCloseEvent *event)
{
    // The window only hides: the page and its conversation stay for the next opening.
    event->ignore();
    // Without a main window there is nothing to run the animation or reposition the button, so the
    // window hides at once.
    if (!p_MainWindow) {
        hide();
        return;
    }
    p_MainWindow->animateWindowHideCollapseBottom(
        this, CloseAnimationMs, QEasingCurve(QEasingCurve::InCubic), true);
    p_MainWindow->m_aiBotButtonState = 1;
    p_MainWindow->repositionAIBotDelayed();
}

CAIBotButton::CAIBotButton(QWidget *parent)
    : QPushButton(parent)
{
    // Move events now arrive with no button held too; mouseMoveEvent passes those on because
    // m_hotSpotPress is false.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

CAIBotButton::CAIBotButton(const QString &text, QWidget *parent)
    : CAIBotButton(parent)
{
    setText(text);
}

void CAIBotButton::setSpecialRect(const QRect &rect)
{
    if (rect == m_specialRect)
        return;
    m_specialRect = rect;
    // A fixed rectangle ends the scaling: recompute() leaves it alone on later resizes.
    m_proportional = false;
    emit specialRectChanged(m_specialRect);
    update();
}

// Takes the rectangle in pixels at the button's present size, not in percent; that size becomes
// the reference for later scaling.
void CAIBotButton::setSpecialRectPercent(const QRect &rect)
{
    m_sourceRect = rect;
    m_referenceSize = size().isValid() ? size() : QSize(1, 1);
    m_proportional = true;
    recompute();
    emit specialRectChanged(m_specialRect);
    update();
}

// Scales position and size separately. A 20x20 source at (10, 10) with reference 100x50 and
// current size 200x50 has sx = 2 and sy = 1, giving a 40x20 rectangle at (20, 10).
QRect CAIBotButton::proportionalRect(const QRect &source, const QSize &reference, const QSize &current)
{
    const QSize now = current.isValid() ? current : QSize(1, 1);
    const double sx = double(now.width()) / reference.width();
    const double sy = double(now.height()) / reference.height();
    // std::lround rounds halves away from zero.
    const int left = int(std::lround(source.left() * sx));
    const int top = int(std::lround(source.top() * sy));
    // QRect::right() is left + width - 1, hence the + 1 here and the - 1 when the result is built.
    const int width = int(std::lround((source.right() - source.left() + 1) * sx));
    const int height = int(std::lround((source.bottom() - source.top() + 1) * sy));
    return QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
}

void CAIBotButton::recompute()
{
    // A zero reference side would divide by zero, so the previous rectangle is kept. Scaling
    // starts from m_sourceRect each time, so rounding errors do not add up over many resizes.
    if (!m_proportional || m_referenceSize.width() <= 0 || m_referenceSize.height() <= 0)
        return;
    m_specialRect = proportionalRect(m_sourceRect, m_referenceSize, size());
}

void CAIBotButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        m_hotSpotPress = false;
        QPushButton::mousePressEvent(event);
        return;
    }
    // Where the press lands decides who handles the moves and the release that follow. For a press
    // inside, QPushButton never sees it and clicked() is not emitted, so the pressed look is set
    // by hand.
    m_hotSpotPress = m_specialRect.contains(event->localPos().toPoint());
    if (!m_hotSpotPress) {
        QPushButton::mousePressEvent(event);
        return;
    }
    setDown(true);
    event->accept();
}

void CAIBotButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_hotSpotPress) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    // Dragging off the area releases the pressed look, and dragging back restores it.
    setDown(m_specialRect.contains(event->localPos().toPoint()));
    event->accept();
}

void CAIBotButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_hotSpotPress) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    // The press is cleared before the signal, so a slot finds the button back at rest.
    m_hotSpotPress = false;
    setDown(false);
    event->accept();
    // Letting go outside the area cancels the click.
    if (event->button() == Qt::LeftButton && m_specialRect.contains(event->localPos().toPoint()))
        emit specialClicked();
}

void CAIBotButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // The area follows the new size without a specialRectChanged signal.
    recompute();
}

// Being a child of the main window, the filter is deleted with it. The constructor installs
// nothing: the creator must call installEventFilter on the objects to watch.
FloatAboveAll::FloatAboveAll(QWidget *mainWindow, QWidget *target)
    : QObject(mainWindow)
    , m_pMainWindow(mainWindow)
    , m_pTarget(target)
{
}

bool FloatAboveAll::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_pMainWindow || !m_pTarget)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::ApplicationStateChange:
        // These events can change the stacking order or uncover other widgets, so the target is
        // raised again after each.
        m_pTarget->raise();
        break;
    default:
        break;
    }
    // The base filter returns false, so the watched object still receives the event.
    return QObject::eventFilter(watched, event);
}
