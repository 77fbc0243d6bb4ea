// Assistive technology sees the main window and the work windows with all their widgets.
// The main window is a scroll area, and Qt's accessible scroll area lists only its viewport and
// scroll bars: the menu bar, the run button, the tool tabs and the workspace were out of a
// screen reader's reach. An accessible MDI sub-window lists only its one content widget, while
// the graph window paints itself and holds its combo boxes and tool bar directly.

#include "app/sorvantawindow.h"
#include "shell/mainwindow.h"

#include <QAccessibleWidget>

namespace
{

// A work window: named by its title, as an MDI sub-window is, with every child widget.
class WorkWindowAccessible : public QAccessibleWidget
{
public:
    explicit WorkWindowAccessible(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(MainWindow::staticMetaObject.className())) {
        if (auto *window = qobject_cast<MainWindow *>(object))
            return new QAccessibleWidget(window, QAccessible::Window);
    } else if (className == QLatin1String(CSorvantaWindow::staticMetaObject.className())) {
        if (auto *window = qobject_cast<CSorvantaWindow *>(object))
            return new WorkWindowAccessible(window);
    }
    return nullptr;
}

void installWindowAccessible()
{
    QAccessible::installFactory(windowAccessible);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(installWindowAccessible)
