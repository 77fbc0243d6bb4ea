/*
 * Asks for a font through an installed backend or, without one, through Qt's dialog, which writes
 * the answer only when the user accepts.
 */
#include "views/fontprompt.h"

#include <QFontDialog>

namespace
{
CFontPrompt *s_backend = nullptr;
constexpr int DialogPointSize = 10;
} // namespace

bool CFontPrompt::choose(QWidget *parent, const QFont &initial, QFont *chosen)
{
    QFontDialog dialog(initial, parent);
    // This size is for the dialog's own controls, not for the font being chosen.
    QFont own = dialog.font();
    own.setPointSize(DialogPointSize);
    dialog.setFont(own);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *chosen = dialog.selectedFont();
    return true;
}

CFontPrompt *CFontPrompt::setBackend(CFontPrompt *backend)
{
    // The replaced backend is returned and not deleted; the caller keeps ownership.
    CFontPrompt *previous = s_backend;
    s_backend = backend;
    return previous;
}

bool CFontPrompt::getFont(QWidget *parent, const QFont &initial, QFont *chosen)
{
    if (s_backend)
        return s_backend->choose(parent, initial, chosen);
    CFontPrompt dialog;
    return dialog.choose(parent, initial, chosen);
}
