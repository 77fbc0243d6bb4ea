#include "testmain.h"

#include "app/sorvantawindow.h"
#include "files/sharedialog.h"
#include "setup/runbuttons.h"
#include "shell/mainwindow.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/workbooksmanager.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// What a screen reader reaches: the main window (a scroll area, whose stock accessible lists
// only its viewport), a work window that holds its buttons as direct children, and buttons that
// show only a picture.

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

// Every accessible below `root` with this role and name: what a screen reader finds by them.
QList<QAccessibleInterface *> findNamed(
    QAccessibleInterface *root, QAccessible::Role role, const QString &name)
{
    QList<QAccessibleInterface *> found;
    for (QAccessibleInterface *node : descendants(root)) {
        if (node->role() == role && node->text(QAccessible::Name) == name)
            found << node;
    }
    return found;
}

QStringList childNames(QAccessibleInterface *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(QAccessible::Name);
    return names;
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

    // The two share choices are pictures: a screen reader tells them apart by name and picks one.
    void shareChoicesHaveNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("choice");
        QTest::newRow("e-mail") << QStringLiteral("Share by e-mail") << int(CShareDialog::Email);
        QTest::newRow("save") << QStringLiteral("Save to a file") << int(CShareDialog::Export);
    }
    void shareChoicesHaveNames()
    {
        QFETCH(QString, name);
        QFETCH(int, choice);
        CShareDialog dialog(nullptr);
        dialog.m_choice = -1;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QAccessibleInterface *> found
            = findNamed(QAccessible::queryAccessibleInterface(&dialog), QAccessible::Button, name);
        QCOMPARE(found.size(), 1);
        auto *button = qobject_cast<QPushButton *>(found.first()->object());
        QVERIFY(button);
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->toolTip(), name);
        QVERIFY(found.first()->actionInterface());
        found.first()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_choice, choice);
    }

    // The workbooks browser's account button is a picture that opens a menu: a screen reader
    // finds it by name, reads the menu's entries and opens it.
    void workbooksAccountButtonListsItsMenu()
    {
        CWorkbooksManager manager;
        CWorkbooksDialog browser(nullptr);
        browser.m_pWorkbooksManager = &manager;
        browser.init();
        // Offline, the store tab asks the server for nothing.
        browser.settOffline(true);
        browser.setUserName(QString(), QString());
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&browser);
        QList<QAccessibleInterface *> found
            = findNamed(root, QAccessible::ButtonMenu, QStringLiteral("Account"));
        QCOMPARE(found.size(), 1);
        QAccessibleInterface *account = found.first();
        QCOMPARE(account->object(), browser.m_pUserButton);
        QVERIFY(account->state().hasPopup);
        QCOMPARE(account->childCount(), 1);
        QAccessibleInterface *menu = account->child(0);
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QCOMPARE(menu->object(), browser.m_pUserButton->menu());
        QCOMPARE(account->indexOfChild(menu), 0);
        QCOMPARE(childNames(menu), QStringList { "Log In" });

        // Opened through the accessible action; the menu runs its own loop until it closes.
        bool opened = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QMenu *shown = browser.m_pUserButton->menu(); shown && shown->isVisible()) {
                opened = true;
                shown->close();
            }
        });
        watch.start(10);
        QVERIFY(account->actionInterface());
        QVERIFY(
            account->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        account->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(opened);

        // Logged in, the menu reads the user's name before Log Out.
        manager.m_loginStatus = CWorkbooksManager::StatusLoggedIn;
        browser.setUserName(QStringLiteral("dana"), QString());
        found = findNamed(root, QAccessible::ButtonMenu, QStringLiteral("Account"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(childNames(found.first()->child(0)), (QStringList { "dana", "Log Out" }));
    }
};

QUVARIN_TEST_MAIN(TestAccessibleWindows)
#include "tst_accessiblewindows.moc"
