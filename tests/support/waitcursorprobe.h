#pragma once
// Looks at the override cursor from inside a step: each time a widget of class W is shown,
// it records whether the wait cursor was up.

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QList>

namespace quvarin::test
{

template <class W> class WaitCursorProbe : public QObject
{
public:
    WaitCursorProbe() { qApp->installEventFilter(this); }
    ~WaitCursorProbe() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent && qobject_cast<W *>(watched)) {
            const QCursor *cursor = QApplication::overrideCursor();
            m_shown << (cursor && cursor->shape() == Qt::WaitCursor);
        }
        return false;
    }
    // Shown at least once, always under the wait cursor, and the cursor is back now.
    bool busyWhileShown() const
    {
        return !m_shown.isEmpty() && !m_shown.contains(false) && !QApplication::overrideCursor();
    }

    QList<bool> m_shown;
};

} // namespace quvarin::test
