#include "testmain.h"

#include "app/sorvantawindow.h"
#include "files/sharedialog.h"
#include "setup/runbuttons.h"
#include "shell/mainwindow.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/workbooksmanager.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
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

    // The workbooks browser with its views, on its store tab, offline so that it asks the server
    // nothing.
    static bool openBrowser(CWorkbooksDialog &browser, CWorkbooksManager &manager)
    {
        browser.m_pWorkbooksManager = &manager;
        browser.init();
        browser.initViews();
        browser.settOffline(true);
        browser.setUserName(QString(), QString());
        browser.show();
        return QTest::qWaitForWindowExposed(&browser);
    }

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
        QVERIFY(openBrowser(browser, manager));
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

    // The browser's search buttons are pictures: a screen reader finds each by what it does, and
    // no button it can reach in the browser is left without a name.
    void workbooksSearchButtonsHaveNames()
    {
        CWorkbooksManager manager;
        CWorkbooksDialog browser(nullptr);
        QVERIFY(openBrowser(browser, manager));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&browser);
        for (const auto &[name, button] :
            { std::pair<QString, QAbstractButton *> { "Clear Search", browser.m_pClearSearchButton },
                { "Search", browser.m_pSearchButton } }) {
            const QList<QAccessibleInterface *> found = findNamed(root, QAccessible::Button, name);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->object(), button);
            QCOMPARE(button->toolTip(), name);
        }
        QStringList nameless;
        for (QAccessibleInterface *node : descendants(root)) {
            const QAccessible::Role role = node->role();
            if ((role == QAccessible::Button || role == QAccessible::ButtonMenu) && !node->state().invisible
                && node->text(QAccessible::Name).trimmed().isEmpty())
                nameless << node->object()->metaObject()->className() + QStringLiteral(" ")
                        + node->object()->objectName();
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));

        // Pressed by its accessible action, the clear button empties the search field.
        browser.m_pSearchLineEdit->setText(QStringLiteral("pendulum"));
        QAccessibleInterface *clear = findObject(root, browser.m_pClearSearchButton);
        QVERIFY(clear && clear->actionInterface());
        clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(browser.m_pSearchLineEdit->text(), QString());
    }

    // A filter section's toggle shows only an arrow: its name says what a press does to which
    // section, and follows each press.
    void workbooksFilterTogglesNameTheirSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("topics") << QStringLiteral("Topics");
        QTest::newRow("measurements") << QStringLiteral("Measurements");
        QTest::newRow("level") << QStringLiteral("Level");
    }
    void workbooksFilterTogglesNameTheirSection()
    {
        QFETCH(QString, section);
        CWorkbooksManager manager;
        CWorkbooksDialog browser(nullptr);
        QVERIFY(openBrowser(browser, manager));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&browser);
        const QMap<QString, QPair<QPushButton *, QListWidget *>> sections {
            { "Topics", { browser.m_pTopicsShowHide, browser.m_pTopicsList } },
            { "Measurements", { browser.m_pMeasurementsShowHide, browser.m_pMeasurementsList } },
            { "Level", { browser.m_pLevelsShowHide, browser.m_pLevelsList } }
        };
        QPushButton *toggle = sections.value(section).first;
        QListWidget *list = sections.value(section).second;
        QVERIFY(toggle && list && !list->isHidden());

        QList<QAccessibleInterface *> found = findNamed(root, QAccessible::Button, "Hide " + section);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->object(), toggle);
        QVERIFY(found.first()->actionInterface());
        found.first()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(list->isHidden());
        found = findNamed(root, QAccessible::Button, "Show " + section);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->object(), toggle);
        found.first()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!list->isHidden());
        QCOMPARE(findNamed(root, QAccessible::Button, "Hide " + section).size(), 1);
    }
};

QUVARIN_TEST_MAIN(TestAccessibleWindows)
#include "tst_accessiblewindows.moc"
