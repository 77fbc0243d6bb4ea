#include "app/multiaction.h"

#include <QEvent>
#include <QWidget>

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
    , m_pressedIcon(icon)
    , m_disabledIcon(icon)
    , m_hoverIcon(icon)
    , m_normalIcon(icon)
{
}

void MultiAction::setHoverIcon(const QIcon &icon)
{
    Q_UNUSED(icon)
}

void MultiAction::setPressedIcon(const QIcon &icon)
{
    Q_UNUSED(icon)
}

void MultiAction::setDisabledIcon(const QIcon &icon)
{
    Q_UNUSED(icon)
}

bool MultiAction::eventFilter(QObject *object, QEvent *event)
{
    if (!m_pAssociatedWidget || object != m_pAssociatedWidget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Leave:
        if (isEnabled())
            setIcon(isCheckable() && isChecked() ? m_pressedIcon : m_normalIcon);
        break;
    case QEvent::MouseButtonRelease:
        if (isEnabled())
            setIcon(m_hoverIcon);
        break;
    case QEvent::Enter:
        if (isEnabled())
            setIcon(m_hoverIcon);
        m_pAssociatedWidget->setCursor(Qt::ArrowCursor);
        break;
    default:
        break;
    }
    // The button handles every event as usual.
    return false;
}

void MultiAction::SetEnabledWithIcon(bool enabled)
{
    setEnabled(enabled);
    setIcon(enabled ? m_normalIcon : m_disabledIcon);
}
