#pragma once

#include <QApplication>
#include <QCursor>
#include <QList>

// The wait cursor for as long as it lives: for a step the user started that can take a while
// (opening a video window, a PDF, a large workspace).
class CBusyCursor
{
public:
    CBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CBusyCursor() { QApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(CBusyCursor)
};

// Takes every override cursor away for as long as it lives and puts them back after, so that
// a box asked in the middle of a busy step shows the ordinary pointer.
class CBusyCursorPause
{
public:
    CBusyCursorPause()
    {
        while (const QCursor *cursor = QApplication::overrideCursor()) {
            m_cursors.prepend(*cursor);
            QApplication::restoreOverrideCursor();
        }
    }
    ~CBusyCursorPause()
    {
        for (const QCursor &cursor : qAsConst(m_cursors))
            QApplication::setOverrideCursor(cursor);
    }
    Q_DISABLE_COPY_MOVE(CBusyCursorPause)

private:
    QList<QCursor> m_cursors;
};
