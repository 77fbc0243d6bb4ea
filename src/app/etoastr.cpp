/*
 * Slides toasts in from an edge of the parent, keeps them for a while and slides them out,
 * stacking the open ones by their index in one static list. show appends the toast, places it at
 * its start position and starts the slide, the timelapse animation and the hide timer. When the
 * timer fires, hideAnimation runs timelapse back to 0; its end calls hide, which slides the toast
 * out and lets the end of that slide call Quit. A click goes straight to Quit, which takes the
 * toast off the list and moves the others up. Text and icon belong before show, which measures the
 * toast.
 */
#include "app/etoastr.h"

#include "ui_etoastr.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>

QVector<EToastr *> EToastr::vectorToastr;
int EToastr::COUNT_TOASTR = 0;
int EToastr::TIMEOUT = 2000;

namespace
{

// Distance from the parent's edge, and the gap between stacked toasts.
constexpr int kEdgeMargin = 36;
constexpr int kStackGap = 10;

// setStyleSheet replaces the whole sheet, so the font has to be repeated with each colour.
QString textStyleSheet(const QString &color)
{
    return QStringLiteral("QLabel {font: 600 10pt 'Segoe UI Semibold'; color: %1}").arg(color);
}

// Caps the value because timers and animations take an int: 4000000000 becomes 2147483647 instead
// of a negative number.
int toMilliseconds(unsigned int ms)
{
    return int(std::min<unsigned int>(ms, std::numeric_limits<int>::max()));
}

} // namespace

EToastr::EToastr(QWidget *parent, bool showIcon)
    : QFrame(parent)
    , m_pParentWindow(parent)
    , ui(new Ui::Toastr)
    , m_showIcon(showIcon)
{
    ui->setupUi(this);

    if (parent)
        parent->installEventFilter(this);

    setAttribute(Qt::WA_Hover);
    // Keeps the corners outside the rounded rectangle drawn by paintEvent transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Flags without a window type leave a parented toast a child widget, so its positions count
    // from the parent's corner. Without a parent it has to be a window of its own.
    if (parent)
        setWindowFlags(Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    ui->textLabel->setStyleSheet(textStyleSheet(m_textColor));
    ui->iconLabel->setVisible(m_showIcon);

    m_timelapseAnimation.setTargetObject(this);
    m_timelapseAnimation.setPropertyName("timelapse");
    connect(&m_timelapseAnimation, &QPropertyAnimation::finished, this, &EToastr::hide);

    m_pHideTimer = new QTimer(this);
    connect(m_pHideTimer, &QTimer::timeout, this, &EToastr::hideAnimation);
}

EToastr::~EToastr()
{
    // A toast deleted without Quit must not stay on the stack or in the count.
    if (!m_quit && vectorToastr.contains(this)) {
        deleteFromList(this);
        --COUNT_TOASTR;
    }
    // Frees only the struct of pointers; the labels are children of the toast and go with it.
    delete ui;
}

// The order matters: restPosition needs the index that the append gives and the size that
// adjustSize gives, and the slide starts from wherever setGeometry has put the toast.
void EToastr::show(TOASTR_DIRECTION direction)
{
    m_direction = direction;
    vectorToastr.append(this);
    ++COUNT_TOASTR;

    adjustSize();
    QRect start;
    calculateStartXY(geometry(), direction, start);
    setGeometry(start);

    m_timelapseAnimation.setStartValue(0.0f);
    m_timelapseAnimation.setEndValue(1.0f);
    m_timelapseAnimation.setDuration(m_showDuration);

    if (!m_hiding)
        updateLocations();

    QFrame::show();
    connect(&m_timelapseAnimation, &QVariantAnimation::valueChanged, this,
        static_cast<void (QWidget::*)()>(&QWidget::update), Qt::UniqueConnection);
    m_timelapseAnimation.start();

    if (TIMEOUT != 0)
        m_pHideTimer->start(TIMEOUT);
}

// The flag is set first, so a click during the slide-out and the end of that slide cannot both
// count the toast off. The toast leaves the list before the others are placed, so their indexes
// have already closed up.
void EToastr::Quit()
{
    if (m_quit)
        return;
    m_quit = true;
    m_pHideTimer->stop();
    m_timelapseAnimation.stop();
    QFrame::hide();
    --COUNT_TOASTR;
    deleteFromList(this);
    All_updateLocations();
    // Quit may run inside this toast's own mouse handler or animation signal.
    deleteLater();
}

// TIMEOUT is read again when the timer fires, so setting it to 0 in the meantime keeps toasts that
// are already waiting.
void EToastr::hideAnimation()
{
    if (TIMEOUT == 0)
        return;
    // The timer repeats; left running, it would restart the fade at its next timeout.
    m_pHideTimer->stop();
    m_timelapseAnimation.setStartValue(1.0f);
    m_timelapseAnimation.setEndValue(0.0f);
    m_timelapseAnimation.setDuration(m_hideDuration);
    m_timelapseAnimation.start();
}

// The comparison with 0 is exact because the disappearing run ends on its end value, 0.0f.
void EToastr::hide()
{
    // The end of the appear animation also lands here.
    if (m_timelapse != 0.0f || m_quit)
        return;
    m_pHideAnimation = createAnimation(pos(), slideOutEnd(pos()));
    m_hiding = true;
    connect(m_pHideAnimation, &QAbstractAnimation::finished, this, &EToastr::Quit);
}

void EToastr::setText(const QString &text)
{
    ui->textLabel->setText(text);
}

// Sets the time for all toasts, not just this one; a hide timer already running keeps its
// interval.
void EToastr::setDuration(unsigned int ms)
{
    TIMEOUT = toMilliseconds(ms);
}

void EToastr::setShowDuration(unsigned int ms)
{
    m_showDuration = toMilliseconds(ms);
}

void EToastr::setHideDuration(unsigned int ms)
{
    m_hideDuration = toMilliseconds(ms);
}

void EToastr::setIcon(const QPixmap &pixmap)
{
    ui->iconLabel->setPixmap(pixmap);
    ui->iconLabel->show();
}

void EToastr::setBackgroundColor(const QString &colorName)
{
    m_backgroundColor = QColor(colorName);
}

// Values above 255 are capped, so 300 gives 255. The stored value outlives later colour changes,
// as setStyle and paintEvent apply it again.
void EToastr::setOpacity(unsigned int alpha)
{
    m_opacity = int(std::min(alpha, 255u));
    m_backgroundColor.setAlpha(m_opacity);
}

void EToastr::setTextColor(const QString &color)
{
    ui->textLabel->setStyleSheet(textStyleSheet(color));
}

void EToastr::setStyle(TOASTR_STYLE style)
{
    struct Look {
        QColor EToastr::*background;
        const char *textColor; // null: the text colour stays
        const char *iconFile;
    };
    // Indexed by TOASTR_STYLE, so the rows must keep the order of the enum. Member pointers let
    // one static table serve toasts that each hold their own colours.
    static const Look looks[] = {
        { &EToastr::m_messageColor, "#EFEFEF", "message.png" },
        { &EToastr::m_checkColor, "#121212", "check.png" },
        { &EToastr::m_warningColor, nullptr, "warning.png" },
        { &EToastr::m_infoColor, "#EDEDED", "info.png" },
        { &EToastr::m_shieldColor, "#EFEFEF", "shield.png" },
    };
    if (style < MESSAGE || style > SHIELD)
        return;
    const Look &look = looks[style];
    m_backgroundColor = this->*look.background;
    m_backgroundColor.setAlpha(m_opacity);
    if (look.textColor)
        setTextColor(QLatin1String(look.textColor));
    // Only the picture changes; unlike setIcon, this does not make a hidden icon label visible.
    ui->iconLabel->setPixmap(QPixmap(QStringLiteral(":/img/") + QLatin1String(look.iconFile)));
}

void EToastr::setPopupOpacity(float opacity)
{
    m_popupOpacity = opacity;
    setWindowOpacity(opacity);
}

void EToastr::setTimelapse(float value)
{
    m_timelapse = value;
    // This is a step, not a gradual fade: 0 gives 0.85, while 0.01 already gives 1.
    setPopupOpacity(value == 0.0f ? 0.85f : 1.0f);
}

QRect EToastr::getParentGeometry() const
{
    if (m_pParentWindow)
        return m_pParentWindow->geometry();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect();
}

// Only the size of `current` is used. With a parent 1000 wide, a toast from the RIGHT starts at x
// = 1036, beyond the edge.
void EToastr::calculateStartXY(QRect current, TOASTR_DIRECTION direction, QRect &result) const
{
    const QRect parent = getParentGeometry();
    const int pw = parent.width();
    const int ph = parent.height();
    const int w = current.width();
    QPoint start;
    switch (direction) {
    case RIGHT:
        start = QPoint(pw + kEdgeMargin, kEdgeMargin);
        break;
    case TOP:
        start = QPoint((pw - w) / 2, -kEdgeMargin);
        break;
    case BOTTOM:
        start = QPoint((pw - w) / 2, ph + kEdgeMargin);
        break;
    case LEFT:
        start = QPoint(-kEdgeMargin, kEdgeMargin);
        break;
    }
    result = QRect(start, current.size());
}

// Each index moves the toast by its own height plus the gap: at height 50 the step is 60, so index
// 2 at the RIGHT rests at y = 36 + 120 = 156. BOTTOM stacks upwards instead.
QPoint EToastr::restPosition(int index) const
{
    const QRect parent = getParentGeometry();
    const int pw = parent.width();
    const int ph = parent.height();
    const int w = width();
    const int h = height();
    const int step = index * (h + kStackGap);
    switch (m_direction) {
    case RIGHT:
        return QPoint(pw - w - kEdgeMargin, kEdgeMargin + step);
    case TOP:
        return QPoint((pw - w) / 2, kEdgeMargin + step);
    case BOTTOM:
        return QPoint((pw - w) / 2, ph - h - kEdgeMargin - step);
    case LEFT:
        return QPoint(kEdgeMargin, kEdgeMargin + step);
    }
    return pos();
}

// Moves by the toast's size plus the margin. In a parent 1000 wide, a toast 300 wide rests at the
// RIGHT at x = 664 and ends at 1000, just out of view.
QPoint EToastr::slideOutEnd(QPoint from) const
{
    switch (m_direction) {
    case RIGHT:
        return QPoint(from.x() + width() + kEdgeMargin, from.y());
    case TOP:
        return QPoint(from.x(), from.y() - height() - kEdgeMargin);
    case BOTTOM:
        return QPoint(from.x(), from.y() + height() + kEdgeMargin);
    case LEFT:
        return QPoint(from.x() - width() - kEdgeMargin, from.y());
    }
    return from;
}

// Qt stops a running animation of the same property when a new one starts, so a re-stack in
// mid-slide simply continues from the current position.
QPropertyAnimation *EToastr::createAnimation(QPoint start, QPoint end)
{
    // Owned by the toast, so a slide never outlives it; it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(this, "pos", this);
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setDuration(m_moveDuration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void EToastr::moveCustom(QPoint point, bool slide)
{
    if (slide)
        createAnimation(pos(), point);
    else
        move(point);
}

int EToastr::getCurrentIndex() const
{
    return vectorToastr.indexOf(const_cast<EToastr *>(this));
}

void EToastr::deleteFromList(EToastr *toast)
{
    vectorToastr.removeOne(toast);
}

// A leaving toast must not be moved: a new slide would stop the slide-out before its end,
// `finished` would not come and Quit would not be called.
void EToastr::updateLocations()
{
    if (m_hiding)
        return;
    // Only toasts on the stack have a place.
    const int index = getCurrentIndex();
    if (index < 0)
        return;
    moveCustom(restPosition(index), true);
}

void EToastr::All_updateLocations()
{
    // Copy: a slide never changes the list, but stay safe against re-entry.
    const QVector<EToastr *> toasts = vectorToastr;
    for (EToastr *toast : toasts) {
        if (!toast->m_hiding)
            toast->updateLocations();
    }
}

void EToastr::SlotParentResized(QResizeEvent *event)
{
    Q_UNUSED(event)
    updateLocations();
}

void EToastr::SlotParentMoved(QMoveEvent *event)
{
    Q_UNUSED(event)
    updateLocations();
}

// Only watches: the event goes on to the parent as usual. Moves need no handling, since a child
// toast moves with its parent.
bool EToastr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pParentWindow && event->type() == QEvent::Resize)
        SlotParentResized(static_cast<QResizeEvent *>(event));
    return QFrame::eventFilter(watched, event);
}

// The width is always the maximum width; only the height follows the text. With a maximum of 300,
// an icon of 32 and margins of 9 each side, the text wraps at 250.
QSize EToastr::sizeHint() const
{
    const int maxWidth = maximumWidth();
    if (!m_pParentWindow)
        return QSize(maxWidth, 36);

    ui->textLabel->adjustSize();
    ui->iconLabel->adjustSize();
    ui->textLabel->setAlignment(Qt::AlignCenter);

    int textWidth = maxWidth;
    // isHidden, not isVisible: before the toast is shown its labels are not visible, even those
    // that will appear.
    if (!ui->iconLabel->isHidden())
        textWidth -= ui->iconLabel->width();
    const QMargins margins = ui->gridLayout->contentsMargins();
    textWidth -= margins.left() + margins.right();

    const QFontMetrics metrics(ui->textLabel->font());
    const QRect text = metrics.boundingRect(
        QRect(0, 0, textWidth, 0), Qt::TextWordWrap | Qt::TextDontClip, ui->textLabel->text());
    return QSize(maxWidth, std::max(text.height(), ui->iconLabel->height()) + 36);
}

void EToastr::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    Quit();
}

void EToastr::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
}

void EToastr::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

void EToastr::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Works on a copy whose alpha comes from m_opacity, so an alpha given with the colour has no
    // effect.
    QColor fill = m_backgroundColor;
    fill.setAlpha(m_opacity);
    painter.setBrush(QBrush(fill, Qt::SolidPattern));
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 10, 10, Qt::AbsoluteSize);
}

// The class declares resizeEvent and moveEvent as signals, so their bodies come from moc and each
// event is emitted to the connected slots.
EWidget::EWidget(QMainWindow *parent)
    : QMainWindow(parent)
{
}
