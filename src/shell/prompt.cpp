/*
 * Puts modal boxes and a colour dialog in front of the user through one replaceable object. The
 * static calls pack their arguments into a Request and hand it to whatever s_backend points at;
 * the built-in object's ask and askColor then run the Qt dialogs. That pointer is shared by all
 * callers and is not locked or owned, so an installed backend has to outlive its use.
 */
#include "shell/prompt.h"

#include "app/busycursor.h"

#include <QColorDialog>

namespace
{
CPrompt s_messageBoxes;
CPrompt *s_backend = &s_messageBoxes;
}

QMessageBox::StandardButton CPrompt::ask(QWidget *parent, const Request &request)
{
    // Lives until the function returns, so it covers the whole time the box is open, on every
    // return path.
    const CBusyCursorPause pointer;
    switch (request.kind) {
    case Information:
        return QMessageBox::information(
            parent, request.title, request.text, request.buttons, request.defaultButton);
    case Warning:
        return QMessageBox::warning(
            parent, request.title, request.text, request.buttons, request.defaultButton);
    case Critical:
        return QMessageBox::critical(
            parent, request.title, request.text, request.buttons, request.defaultButton);
    // QMessageBox::about takes no button set and returns nothing, so Ok stands in as the answer
    // and request.buttons is not read.
    case About:
        QMessageBox::about(parent, request.title, request.text);
        return QMessageBox::Ok;
    // Leaving the switch here makes the question box the fallback for a kind outside the enum as
    // well.
    case Question:
        break;
    }
    return QMessageBox::question(parent, request.title, request.text, request.buttons, request.defaultButton);
}

CPrompt *CPrompt::setBackend(CPrompt *backend)
{
    // The built-in object is reported as null, so the result can be passed straight back to
    // setBackend to restore what was there before.
    CPrompt *previous = s_backend == &s_messageBoxes ? nullptr : s_backend;
    s_backend = backend ? backend : &s_messageBoxes;
    return previous;
}

QMessageBox::StandardButton CPrompt::show(QWidget *parent, const Request &request)
{
    return s_backend->ask(parent, request);
}

QMessageBox::StandardButton CPrompt::information(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, { Information, title, text, buttons, defaultButton });
}

QMessageBox::StandardButton CPrompt::warning(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, { Warning, title, text, buttons, defaultButton });
}

QMessageBox::StandardButton CPrompt::critical(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, { Critical, title, text, buttons, defaultButton });
}

QMessageBox::StandardButton CPrompt::question(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, { Question, title, text, buttons, defaultButton });
}

void CPrompt::about(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, { About, title, text, QMessageBox::Ok, QMessageBox::NoButton });
}

QColor CPrompt::askColor(QWidget *parent, const QColor &initial)
{
    QColorDialog dialog(initial, parent);
    QFont font = dialog.font();
    // Changed on a copy of the dialog's own font, so the family and style stay as they were.
    font.setPointSize(10);
    dialog.setFont(font);
    dialog.exec();
    return dialog.currentColor();
}

QColor CPrompt::color(QWidget *parent, const QColor &initial)
{
    return s_backend->askColor(parent, initial);
}
