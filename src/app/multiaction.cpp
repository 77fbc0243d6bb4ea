/*
 * Follows the mouse over one tool button and sets the action's icon to the face that fits. Events
 * reach eventFilter, which updates the hover and pressed flags; currentFace picks a face from them
 * and the checked state, and show sets it. When the disabled picture differs from the normal face,
 * show wraps both in an icon engine, so the button can switch between them by icon mode. Events
 * are ignored until setAssociatedWidget has named the button.
 */
#include "app/multiaction.h"

#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace
{

// A face with the button's own disabled picture: Qt would otherwise grey the face, or grey the
// disabled picture a second time.
class FaceIconEngine : public QIconEngine
{
public:
    FaceIconEngine(const QIcon &face, const QIcon &disabled)
        : m_face(face)
        , m_disabled(disabled)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        iconFor(mode).paint(painter, rect, Qt::AlignCenter, modeFor(mode), state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(mode).pixmap(size, modeFor(mode), state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(mode).actualSize(size, modeFor(mode), state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return iconFor(mode).availableSizes(modeFor(mode), state);
    }
    QIconEngine *clone() const override { return new FaceIconEngine(m_face, m_disabled); }

private:
    const QIcon &iconFor(QIcon::Mode mode) const { return mode == QIcon::Disabled ? m_disabled : m_face; }
    // The disabled picture is asked for in Normal mode, since asking in Disabled mode would let Qt
    // grey it.
    static QIcon::Mode modeFor(QIcon::Mode mode) { return mode == QIcon::Disabled ? QIcon::Normal : mode; }

    QIcon m_face;
    QIcon m_disabled;
};

// Callers pass the same picture as separate icons too (one QIcon per file name).
bool samePicture(const QIcon &a, const QIcon &b)
{
    // Equal keys mean shared icon data, which spares the pixel comparison below.
    if (a.cacheKey() == b.cacheKey())
        return true;
    // Only one size is compared: the first that `a` offers, or 32 by 32 when it lists none.
    const QSize size = a.availableSizes().value(0, QSize(32, 32));
    return a.pixmap(size).toImage() == b.pixmap(size).toImage();
}

} // namespace

MultiAction::MultiAction(QObject *parent)
    : QAction(parent)
{
}

MultiAction::MultiAction(const QString &text, QObject *parent)
    : QAction(text, parent)
{
}

MultiAction::MultiAction(const QIcon &icon, const QString &text, QObject *parent)
    : QAction(icon, text, parent)
    , m_disabledIcon(icon)
    , m_normalIcon(icon)
{
}

void MultiAction::setNormalIcon(const QIcon &icon)
{
    m_normalIcon = icon;
    updateOwnDisabled();
}

void MultiAction::setDisabledIcon(const QIcon &icon)
{
    m_disabledIcon = icon;
    updateOwnDisabled();
}

void MultiAction::updateOwnDisabled()
{
    // Without a picture of its own, the action leaves the greying to Qt.
    m_ownDisabled = !m_disabledIcon.isNull() && !samePicture(m_disabledIcon, m_normalIcon);
}

void MultiAction::setAssociatedWidget(QWidget *widget)
{
    m_pAssociatedWidget = widget;
    // The flags described the previous button, so tracking starts afresh.
    m_hovered = false;
    m_pressed = false;
    // A check set by the program (a tool mode, Play while playing) shows like one set by a click.
    connect(this, &QAction::toggled, this, &MultiAction::RefreshIcon, Qt::UniqueConnection);
    RefreshIcon();
}

const QIcon &MultiAction::currentFace() const
{
    const QIcon *face = &m_normalIcon;
    // A held button wins over everything; a checked one shows its hover face while the pointer is
    // on it.
    if (m_pressed || (!m_hovered && isCheckable() && isChecked()))
        face = &m_pressedIcon;
    else if (m_hovered)
        face = &m_hoverIcon;
    return face->isNull() ? m_normalIcon : *face;
}

void MultiAction::show(const QIcon &face)
{
    // A null face is set as it is, since wrapping it would yield an icon that has only a disabled
    // picture.
    if (m_ownDisabled && !face.isNull())
        setIcon(QIcon(new FaceIconEngine(face, m_disabledIcon)));
    else
        setIcon(face);
}

bool MultiAction::eventFilter(QObject *object, QEvent *event)
{
    // The pointer clears itself when the button is destroyed, so a late event ends here.
    if (!m_pAssociatedWidget || object != m_pAssociatedWidget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this event, not as a press.
    case QEvent::MouseButtonDblClick:
        m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    case QEvent::Enter:
        m_hovered = true;
        m_pAssociatedWidget->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::Leave:
        m_hovered = false;
        m_pressed = false;
        break;
    default:
        // Leaving early matters: setting an icon makes the button repaint, so doing it for paint
        // events would cause repaint after repaint.
        return false;
    }
    // A disabled button shows its disabled picture whatever face is set.
    if (isEnabled())
        show(currentFace());
    // The button handles every event as usual.
    return false;
}

void MultiAction::SetEnabledWithIcon(bool enabled)
{
    setEnabled(enabled);
    // The flags are updated even while the action is disabled, so enabling it under the pointer
    // can show the hover face at once.
    show(enabled ? currentFace() : m_disabledIcon);
}
