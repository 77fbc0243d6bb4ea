// The main window's window animations, the floating assistant button and the Research flash.
#include "shell/mainwindow.h"

#include "app/multilanguage.h"
#include "app/settings.h"
#include "logger/connectionbutton.h"
#include "research/researchwindow.h"
#include "workbooks/ui/workbooksdialog.h"

#include <QEasingCurve>
#include <QIcon>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTabWidget>
#include <QTimer>

namespace
{
// Animates windows as they open, collapse and move, places the floating assistant button and
// flashes the Research action. Animations are children of their window and carry a fixed object
// name, by which a newer request finds and stops the older ones. The button's place follows
// m_aiBotButtonState: 0 hidden, 1 large in the tool strip, 2 small at a spot that depends on the
// application mode. Handlers change the state or open the assistant window and then call
// repositionAIBot, which applies it.
const QString kGeometryAnimation = QStringLiteral("__geomAnim");
const QString kWindowAnimation = QStringLiteral("__winAnim");
const QString kResearchFlashTimer = QStringLiteral("__researchFlashTimer");

// These are compared with m_applicationMode. The 0 used when there are no settings matches none of
// them, so the small button then keeps its place.
constexpr int kModeLab = 1;
constexpr int kModeWorkbooks = 2;
constexpr int kModeWeatherStation = 3;
constexpr int kModeResearch = 4;

// The large floating button's picture.
constexpr QSize kLargeAssistantSize(195, 86);

constexpr int kBotBlinkIntervalMs = 120;
// An even count brings a visible button back to visible: six toggles of 120 ms make three blinks
// in 720 ms.
constexpr int kBotBlinkToggles = 6;
constexpr int kResearchFlashIntervalMs = 300;
// Ten ticks of 300 ms make a flash of three seconds.
constexpr int kResearchFlashTicks = 10;

// The band of zero height just below a rectangle's bottom edge.
QRect bandBelow(const QRect &rect)
{
    // QRect's bottom() is top + height - 1, hence the + 1. A rectangle at 10, 20 of size 100 x 50
    // has bottom 69 and gives the band at 10, 70 of size 100 x 0.
    return QRect(rect.left(), rect.bottom() + 1, rect.width(), 0);
}

// The name lets stopAnimForWindow find the animation. The window is its first parent; adding it to
// a group hands it over to that group, which then deletes it.
QPropertyAnimation *windowAnimation(QWidget *window, const QByteArray &property, const QVariant &from,
    const QVariant &to, int ms, const QEasingCurve &curve)
{
    auto *animation = new QPropertyAnimation(window, property, window);
    animation->setObjectName(kWindowAnimation);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    return animation;
}

QParallelAnimationGroup *windowAnimationGroup(QWidget *window)
{
    auto *group = new QParallelAnimationGroup(window);
    group->setObjectName(kWindowAnimation);
    return group;
}
}

// --- window animations ---------------------------------------------------------------------

void MainWindow::animateSetGeometry(QWidget *window, const QRect &target, int ms, const QEasingCurve &curve)
{
    if (!window)
        return;
    // With no duration, or already in place, nothing needs animating.
    if (ms <= 0 || window->geometry() == target) {
        window->setGeometry(target);
        return;
    }
    // Two animations on the same property would pull the window in different directions, so the
    // earlier one is stopped first. Only this name is searched: show and collapse animations have
    // another one and are left alone.
    for (QPropertyAnimation *old : window->findChildren<QPropertyAnimation *>(kGeometryAnimation)) {
        old->stop();
        old->deleteLater();
    }
    auto *animation = new QPropertyAnimation(window, "geometry", window);
    animation->setObjectName(kGeometryAnimation);
    animation->setStartValue(window->geometry());
    animation->setEndValue(target);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    // An easing curve need not end at its full value, so the target is set once more. The window
    // as context drops the handler if the window is destroyed first.
    connect(animation, &QAbstractAnimation::finished, window,
        [window, target]() { window->setGeometry(target); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::animateSetGeometry(
    QWidget *window, int x, int y, int width, int height, int ms, const QEasingCurve &curve)
{
    animateSetGeometry(window, QRect(x, y, width, height), ms, curve);
}

void MainWindow::stopAnimForWindow(QWidget *window)
{
    if (!window)
        return;
    // The search goes through all levels, so it finds a group and also the animations inside it.
    // Stopping one before its end emits no finished, so an interrupted collapse cannot hide a
    // window that has just been shown again.
    for (QAbstractAnimation *old : window->findChildren<QAbstractAnimation *>(kWindowAnimation)) {
        old->stop();
        old->deleteLater();
    }
}

void MainWindow::animateWindowShowLikeSetGeometry(
    QWidget *window, const QRect &target, int ms, const QEasingCurve &curve, bool fade)
{
    if (!window)
        return;
    // A window without a parent is attached to the main window but stays a window of its own
    // through Qt::Window. setParent hides the widget, so show() must follow, as it does on both
    // paths below.
    if (!window->parentWidget())
        window->setParent(this, window->windowFlags() | Qt::Window);
    if (ms <= 0 || window->geometry() == target) {
        window->setGeometry(target);
        window->setWindowOpacity(1.0);
        window->show();
        stopAnimForWindow(window);
        return;
    }
    stopAnimForWindow(window);
    const QRect start = bandBelow(target);
    auto *group = windowAnimationGroup(window);
    group->addAnimation(windowAnimation(window, "geometry", start, target, ms, curve));
    if (fade) {
        window->setWindowOpacity(0.0);
        group->addAnimation(
            windowAnimation(window, "windowOpacity", 0.0, 1.0, ms, QEasingCurve(QEasingCurve::Linear)));
    }
    // Geometry, and with fade the opacity, are at their start values before show(), or the window
    // would appear for a moment at its old place.
    window->setGeometry(start);
    window->show();
    connect(group, &QAbstractAnimation::finished, window, [window, target]() {
        window->setGeometry(target);
        window->setWindowOpacity(1.0);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::animateWindowHideCollapseBottom(
    QWidget *window, int ms, const QEasingCurve &curve, bool fade)
{
    if (!window)
        return;
    if (ms <= 0) {
        stopAnimForWindow(window);
        window->hide();
        window->setWindowOpacity(1.0);
        return;
    }
    stopAnimForWindow(window);
    // Remembered before the animation shrinks the window to zero height; the finished handler
    // needs it to restore the size.
    const QRect before = window->geometry();
    auto *group = windowAnimationGroup(window);
    group->addAnimation(windowAnimation(window, "geometry", before, bandBelow(before), ms, curve));
    if (fade)
        group->addAnimation(
            windowAnimation(window, "windowOpacity", 1.0, 0.0, ms, QEasingCurve(QEasingCurve::Linear)));
    // Hidden at its old size and fully opaque: ready to be shown again.
    connect(group, &QAbstractAnimation::finished, window, [window, before]() {
        window->hide();
        window->setWindowOpacity(1.0);
        window->setGeometry(before);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- assistant button ----------------------------------------------------------------------

QRect MainWindow::assistantWindowRect() const
{
    // The right-hand third below the menu bar and tool tabs, with 30 pixels to spare. For a 1200 x
    // 800 window with tabs of 100 and a menu bar of 20, left is 800, top 150, and the size 400 x
    // 650.
    const int w = width();
    const int h = height();
    const int left = int(2.0 * w / 3.0);
    const int top = (m_pToolTabs ? m_pToolTabs->height() : 0) + m_menuBar.height() + 30;
    return QRect(left, top, int(w / 3.0), h - top);
}

void MainWindow::repositionAIBot()
{
    if (!m_pAIBotButton)
        return;
    // A visible assistant window wins over any button state: it is fitted to the main window, and
    // the state is set to 0 so that the button stays hidden after it closes until a handler sets
    // another state.
    if (m_pAIBotWindow && m_pAIBotWindow->isVisible()) {
        m_pAIBotWindow->setGeometry(assistantWindowRect());
        m_aiBotButtonState = 0;
        m_pAIBotButton->hide();
        return;
    }
    CAIBotButton *button = m_pAIBotButton;
    const int w = width();
    switch (m_aiBotButtonState) {
    case 0:
        button->hide();
        break;
    case 1: {
        button->setIcon(QIcon(QStringLiteral(":/images/AIBot/AIBot_float.png")));
        // A floating window of its own from here on; changing the flags re-creates the window,
        // so only when they differ.
        const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
        if (button->windowFlags() != flags)
            button->setWindowFlags(flags);
        // In the tool strip beside the connection center, where it covers no work window's
        // contents or scroll bars; its picture scaled to the strip's height.
        const QRect strip = m_pTopBar && m_pTopBar->isVisibleTo(this)
            ? QRect(m_pTopBar->mapTo(this, QPoint(0, 0)), m_pTopBar->size())
            : QRect(0, m_menuBar.height(), w, kLargeAssistantSize.height() + 4);
        // Two pixels stay free above and below, within 24 to 86. A strip of 47 gives height 43 and
        // width 195 * 43 / 86 = 97; the fallback strip of 90 gives the full 195 x 86.
        const int height = qBound(24, strip.height() - 4, kLargeAssistantSize.height());
        const QSize size(kLargeAssistantSize.width() * height / kLargeAssistantSize.height(), height);
        int left = w - size.width() - 10;
        if (m_pConnectionButton) {
            const QRect connection(m_pConnectionButton->mapTo(this, QPoint(0, 0)), m_pConnectionButton->size());
            // Keeps 8 pixels from the connection button, on its left, or on its right in
            // right-to-left languages. With that button at 900 and a width of 97, left is 795.
            left = MultiLanguage::isRTL() ? connection.right() + 8 : connection.left() - 8 - size.width();
        }
        // The button is a top-level window, so its position must be in screen coordinates.
        button->setGeometry(QRect(mapToGlobal(QPoint(left, strip.top() + 2)), size));
        button->setIconSize(size);
        // The hot spot is a square in the top right corner that shrinks with the picture: 27
        // pixels at height 86, 13 at height 43.
        const int spot = 27 * height / kLargeAssistantSize.height();
        button->setSpecialRect(QRect(size.width() - spot, 0, spot, spot));
        button->show();
        // The hot spot's specialClicked was connected once when the button was made.
        break;
    }
    case 2: {
        button->show();
        button->setIcon(QIcon(QStringLiteral(":/images/AIBot/AIBot_top.png")));
        const int mode = CSettings::m_pSettings ? int(CSettings::m_pSettings->m_applicationMode) : 0;
        const int connectionHeight = m_pConnectionButton ? m_pConnectionButton->height() : 0;
        QPoint corner;
        QSize iconSize(33, 33);
        if (mode == kModeLab || mode == kModeWeatherStation) {
            corner = mapToGlobal(QPoint(w - 50, connectionHeight + (mode == kModeLab ? 25 : 19)));
            iconSize = QSize(34, 34);
        } else if (mode == kModeWorkbooks && m_windowsManager.m_pWorkbooksDialog) {
            const QPoint p = m_windowsManager.m_pWorkbooksDialog->getAIBOtButtonPoint();
            // The button is 34 wide, so 38 leaves a gap of 4 pixels to the left of the dialog's
            // point.
            corner = QPoint(p.x() - 38, p.y());
        } else if (mode == kModeResearch && m_windowsManager.m_pResearchWindow) {
            const QPoint p = m_windowsManager.m_pResearchWindow->getAIBOtButtonPoint();
            corner = QPoint(p.x() - 38, p.y());
        } else {
            // No known place for this mode, or its window is not there yet: the button is shown
            // with the small picture but not moved.
            break;
        }
        button->setIconSize(iconSize);
        animateSetGeometry(button, QRect(corner, QSize(34, 34)), m_timings.moveAnimationMs,
            QEasingCurve(QEasingCurve::OutCubic));
        break;
    }
    default:
        break;
    }
}

// start() on a running timer begins its wait anew, so a burst of requests leads to a single
// reposition once they pause. The timer is made on first use and found again by name.
void MainWindow::repositionAIBotDelayed()
{
    // One pending reposition: a later request moves it on.
    auto *timer = findChild<QTimer *>(QStringLiteral("aiBotRepositionTimer"), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("aiBotRepositionTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &MainWindow::repositionAIBot);
    }
    timer->start(m_timings.repositionDelayMs);
}

void MainWindow::onAIBotButtoncClicked(bool checked)
{
    Q_UNUSED(checked)
    if (!m_pAIBotWindow)
        return;
    m_pAIBotWindow->ShowWindow();
    // The empty rectangle differs from the target, so the call below does not take its shortcut
    // for a window already in place, and the opening is animated each time.
    m_pAIBotWindow->setGeometry(QRect(0, 0, 0, 0));
    animateWindowShowLikeSetGeometry(m_pAIBotWindow, assistantWindowRect(), m_timings.openAnimationMs,
        QEasingCurve(QEasingCurve::OutCubic), true);
    // The assistant window is visible now, so this sets the state to 0 and hides the button.
    repositionAIBot();
}

void MainWindow::showMentarixAssistant()
{
    onAIBotButtoncClicked(false);
}

void MainWindow::onAIBotButtonCloseClicked()
{
    // State 2 lasts only if the assistant window is not visible; otherwise repositionAIBot sets it
    // back to 0.
    m_aiBotButtonState = 2;
    repositionAIBot();
}

void MainWindow::onBotAnswered()
{
    // The blinking ends with show(), which would bring up a button that state 0 keeps hidden.
    if (m_aiBotButtonState == 0 || !m_pAIBotButton)
        return;
    CAIBotButton *button = m_pAIBotButton;
    auto *timer = new QTimer(button);
    timer->setInterval(kBotBlinkIntervalMs);
    int toggles = 0;
    // The count is copied into the lambda, and mutable lets that copy grow from one timeout to the
    // next. Each call thus has its own count and timer.
    connect(timer, &QTimer::timeout, button, [button, timer, toggles]() mutable {
        button->setVisible(!button->isVisible());
        if (++toggles < kBotBlinkToggles)
            return;
        timer->stop();
        button->show();
        timer->deleteLater();
    });
    timer->start();
}

// --- Research flash ------------------------------------------------------------------------

void MainWindow::flashResearchButton()
{
    MultiAction *action = m_pResearchAction;
    if (!action)
        return;
    // The text is taken away for the length of the flash and set again on the last tick.
    action->setText(QString());
    // All of them: a timer stopped a moment ago may still wait for its deletion.
    for (QTimer *old : action->findChildren<QTimer *>(kResearchFlashTimer, Qt::FindDirectChildrenOnly)) {
        old->stop();
        old->deleteLater();
    }
    auto *timer = new QTimer(action);
    timer->setObjectName(kResearchFlashTimer);
    timer->setInterval(kResearchFlashIntervalMs);
    int ticks = 0;
    connect(timer, &QTimer::timeout, action, [this, action, timer, ticks]() mutable {
        if (action->icon().isNull())
            action->RefreshNormal();
        else
            action->setIcon(QIcon());
        if (++ticks < kResearchFlashTicks)
            return;
        timer->stop();
        // Restores the picture whatever the phase. A flash restarted while the icon was empty
        // begins with a refresh, so its tenth tick would otherwise leave the action without an
        // icon.
        action->RefreshNormal();
        timer->deleteLater();
        action->setText(tr("Research"));
    });
    timer->start();
}
