#include "testmain.h"

#include "app/sorvantawindow.h"
#include "setup/runbuttons.h"
#include "shell/mainwindow.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPushButton>

// What a screen reader reaches: the main window (a scroll area, whose stock accessible lists
// only its viewport) and a work window that holds its buttons as direct children.

namespace
{

// Every accessible below `root`, depth first.
QList<QAccessibleInterface *> descendants(QAccessibleInterface *root)
{
    QList<QAccessibleInterface *> found;
    for (int i = 0; root && i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child)
            continue;
        found << child << descendants(child);
    }
    return found;
}

QAccessibleInterface *findObject(QAccessibleInterface *root, const QObject *object)
{
    const QList<QAccessibleInterface *> all = descendants(root);
    for (QAccessibleInterface *node : all) {
        if (node->object() == object)
            return node;
    }
    return nullptr;
}

} // namespace

class TestAccessibleWindows : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowShowsItsWidgets()
    {
        MainWindow window;
        window.init();
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(root);
        QCOMPARE(root->role(), QAccessible::Window);
        QVERIFY(findObject(root, &window.m_menuBar));
        QAccessibleInterface *run = findObject(root, window.m_pRunButton);
        QVERIFY(run);
        QCOMPARE(run->text(QAccessible::Name), QStringLiteral("Run"));
        QVERIFY(findObject(root, window.m_pToolTabs));
        QVERIFY(findObject(root, window.windowsManager()));
    }

    // The button's name follows what pressing it does.
    void runButtonSaysWhatItDoes()
    {
        CustomRunButton button;
        button.init();
        QCOMPARE(button.accessibleName(), QStringLiteral("Run"));
        button.Play();
        QCOMPARE(button.accessibleName(), QStringLiteral("Stop"));
        button.Stop();
        QCOMPARE(button.accessibleName(), QStringLiteral("Run"));
    }

    void workWindowShowsItsChildrenUnderItsTitle()
    {
        CSorvantaWindow window;
        window.setWindowTitle(QStringLiteral("Graph"));
        auto *button = new QPushButton(QStringLiteral("Export"), &window);
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(root);
        QCOMPARE(root->text(QAccessible::Name), QStringLiteral("Graph"));
        QAccessibleInterface *found = findObject(root, button);
        QVERIFY(found);
        QCOMPARE(found->text(QAccessible::Name), QStringLiteral("Export"));
    }
};

QUVARIN_TEST_MAIN(TestAccessibleWindows)
#include "tst_accessiblewindows.moc"
