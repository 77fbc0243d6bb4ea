#pragma once

#include <QFont>

class QWidget;

// The one way the table asks the user for a font. The default runs a QFontDialog; tests install
// a backend that answers for the user.
class CFontPrompt
{
public:
    virtual ~CFontPrompt() = default;
    // The chosen font, or false when the user cancelled.
    virtual bool choose(QWidget *parent, const QFont &initial, QFont *chosen);

    // Installs a backend (null restores the dialog); returns the previous one.
    static CFontPrompt *setBackend(CFontPrompt *backend);
    static bool getFont(QWidget *parent, const QFont &initial, QFont *chosen);
};
