/*
 * Drives a pop-up window, a button with a second click area and a stacking filter through real Qt
 * events, as one Qt Test class. One main window is built before the first test and destroyed after
 * the last, and its windowsManager() is the parent of the pop-ups under test. Settings and the hub
 * signal object are reached through static pointers shared by the tests, so a test that changes a
 * setting puts it back. Button tests send synchronous mouse events and count signals with spies,
 * while table-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "research/aibotwindow.h"
#include "shell/mainwindow.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>

// The assistant's window (without its web view), hot-spot button and keep-on-top filter.
class TestAIBot : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;

    // Reads the static pointer on each call; initTestCase() checks that it is set, and the tests
    // then use it without a check.
    static CSettings *settings() { return CSettings::m_pSettings; }

    // Sends a mouse event straight to the button and tells whether it was accepted.
    static bool mouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, const QPoint &at)
    {
        // Qt reports the buttons held after the event: a left press carries LeftButton, while a
        // left release carries none because that button has just gone up.
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(at), button, held, Qt::NoModifier);
        // sendEvent() delivers at once and does not take ownership, so an event on the stack is
        // fine and its accepted flag can be read on return.
        QApplication::sendEvent(widget, &event);
        // An ignored mouse event would travel on to a parent widget. The buttons tested here have
        // no parent, so the flag is the button's own answer.
        return event.isAccepted();
    }
    static bool move(QWidget *widget, const QPoint &at)
    {
        // In a move event no button caused the change, hence NoButton, while LeftButton in the
        // held set is what makes it a drag.
        QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(at), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    }

    // A 100 x 40 button with the hot spot in its top-right corner.
    static std::unique_ptr<CAIBotButton> hotSpotButton()
    {
        auto button = std::make_unique<CAIBotButton>(QStringLiteral("Ask"));
        button->resize(100, 40);
        button->show();
        // QRect takes position and size, so the hot spot covers x 80 to 99 and y 0 to 19; x 100
        // and y 20 are already outside.
        button->setSpecialRect(QRect(80, 0, 20, 20));
        return button;
    }

private slots:
    void initTestCase()
    {
        // Built but not initialised: the pop-up's close handler needs only the main window's
        // assistant members.
        m_main = std::make_unique<MainWindow>();
        // Both pointers must be set by now, because later tests use them without checking again.
        QVERIFY(settings());
        QVERIFY(CSorvantaSignals::m_pGlobalSorvantaSignals);
    }
    // Destroys the main window while the application object still exists, since a widget must not
    // outlive it.
    void cleanupTestCase() { m_main.reset(); }

    void windowLook()
    {
        // A stack object with a parent works here because the window is destroyed first and takes
        // itself off the parent's child list.
        AIBotWindow window(m_main->windowsManager());
        QCOMPARE(window.objectName(), QStringLiteral("AIBotWindow"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Mentarix"));
        QCOMPARE(window.size(), QSize(400, 300));
        // The window has a parent and is still top-level, because its type is Qt::Window; a plain
        // child widget would be drawn inside the parent instead.
        QVERIFY(window.isWindow());
        QCOMPARE(window.parentWidget(), m_main->windowsManager());
        const Qt::WindowFlags flags = window.windowFlags();
        QCOMPARE(window.windowType(), Qt::Window);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.windowModality(), Qt::NonModal);
        // The constructor creates no web view, so webView() can be null and callers have to allow
        // for that.
        QVERIFY(!window.webView());
    }

    // Closing hides through the collapse, brings the floating button back a second later and
    // keeps the window.
    void closeOnlyHides()
    {
        AIBotWindow window(m_main->windowsManager());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts from 0 so that the 1 expected after the close is proof that the close handler set
        // it.
        m_main->m_aiBotButtonState = 0;

        // Sending the event by hand, not through close(), leaves it available for reading. An
        // ignored close event is how a widget tells Qt to keep the window open.
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        QVERIFY(!event.isAccepted());
        QCOMPARE(m_main->m_aiBotButtonState, 1);
        // The timer is found by its object name among the main window's children, so that name is
        // part of what the test relies on.
        auto *timer = m_main->findChild<QTimer *>(QStringLiteral("aiBotRepositionTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 1000);
        // The spy is attached before the event loop runs again, so the single timeout cannot be
        // missed.
        QSignalSpy fired(timer, &QTimer::timeout);
        // Collapsed over half a second, then hidden.
        QVERIFY(window.isVisible());
        // The collapse needs a running event loop, which this polling macro provides. Ten seconds
        // is a ceiling, not a wait: the check ends as soon as the window is hidden.
        QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 10000);

        // And it opens again.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isVisible());
    }

    void pageAnswerRaisesTheHubSignal()
    {
        AIBotWindow window(m_main->windowsManager());
        QSignalSpy answered(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::BotAnswerd);
        // No event loop runs between the call and the count, so the hub signal has to be out
        // before onBotAnswered() returns.
        window.onBotAnswered();
        QCOMPARE(answered.count(), 1);
    }

    void assistantPageFollowsTheUpdateServer_data()
    {
        // Each row gives a configured root, the page address built from it and the hosts allowed
        // for it. A refused root is written as an empty page and an empty list.
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("hosts");
        QTest::newRow("default") << QString::fromLatin1(CSettings::kDefaultUpdateServerRoot)
                                 << QStringLiteral("https://update.quvarin.invalid/bot_redirect.html")
                                 << QStringList { QStringLiteral("update.quvarin.invalid") };
        // Path, query and fragment of the root are dropped and the page sits at the top of the
        // server. Port 8443 stays in the page address but is not part of the host entry.
        QTest::newRow("https root with a path")
            << QStringLiteral("https://updates.example:8443/feed/?x=1#top")
            << QStringLiteral("https://updates.example:8443/bot_redirect.html")
            << QStringList { QStringLiteral("updates.example") };
        // Plain http is taken for the loopback address, while the next row shows the same scheme
        // refused for another host.
        QTest::newRow("loopback http taken") << QStringLiteral("http://127.0.0.1:8000/")
                                             << QStringLiteral("http://127.0.0.1:8000/bot_redirect.html")
                                             << QStringList { QStringLiteral("127.0.0.1") };
        QTest::newRow("plain http outside refused")
            << QStringLiteral("http://updates.example/") << QString() << QStringList();
        QTest::newRow("no scheme refused") << QStringLiteral("updates.example") << QString() << QStringList();
        QTest::newRow("empty refused") << QString() << QString() << QStringList();
    }
    void assistantPageFollowsTheUpdateServer()
    {
        QFETCH(QString, root);
        QFETCH(QString, page);
        QFETCH(QStringList, hosts);
        // Both static functions read the setting when called, so the new root counts at once and
        // no window is needed.
        settings()->m_updateServerRoot = root;
        // An invalid or empty QUrl turns into an empty string, which is what the refused rows
        // compare with.
        QCOMPARE(AIBotWindow::assistantPageUrl().toString(), page);
        QCOMPARE(AIBotWindow::allowedAssistantHosts(), hosts);

        // Configured extra hosts join the update server's.
        settings()->m_assistantHosts = QStringLiteral(" chat.example, ,bot.example ");
        const QStringList withExtra
            = hosts + QStringList { QStringLiteral("chat.example"), QStringLiteral("bot.example") };
        QCOMPARE(AIBotWindow::allowedAssistantHosts(), withExtra);
        // The settings object outlives this row, so both fields are set back for the rows and
        // tests that follow.
        settings()->m_assistantHosts = QString();
        settings()->m_updateServerRoot = QString::fromLatin1(CSettings::kDefaultUpdateServerRoot);
    }

    void nullHotSpotIsAPlainButton()
    {
        CAIBotButton button;
        button.resize(60, 30);
        button.show();
        // A null QRect has its right and bottom edges one less than left and top, so it contains
        // no point at all.
        QCOMPARE(button.specialRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
        // With tracking on, the button gets move events even while no mouse button is held.
        QVERIFY(button.hasMouseTracking());
        QVERIFY(button.testAttribute(Qt::WA_TranslucentBackground));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QSignalSpy pressed(&button, &QPushButton::pressed);
        QSignalSpy special(&button, &CAIBotButton::specialClicked);

        // The press lands exactly on the null rectangle's origin. It must still count as outside
        // the hot spot and give an ordinary press and click.
        QVERIFY(mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(0, 0)));
        QCOMPARE(pressed.count(), 1);
        mouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(0, 0));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(special.count(), 0);
    }

    void hotSpotPressDragAndRelease_data()
    {
        // Each press starts inside the hot spot; the rows vary the drag path and the release
        // point. The last column is how many special clicks should follow.
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("specialClicks");
        const QPoint inside(90, 5);
        const QPoint corner(80, 19); // the hot spot's bottom-left pixel: edges count as inside
        // This point still lies on the 100 x 40 button, so a row ending here shows that releasing
        // over the button is not enough for a special click.
        const QPoint outside(40, 30);
        QTest::newRow("release inside") << QList<QPoint>() << inside << 1;
        QTest::newRow("release on the edge") << QList<QPoint>() << corner << 1;
        QTest::newRow("out and back in") << QList<QPoint> { outside, inside } << inside << 1;
        QTest::newRow("dragged out, released outside") << QList<QPoint> { outside } << outside << 0;
        // No move event comes before this release, so the release position itself must be tested,
        // not just the state left by the last move.
        QTest::newRow("released on the button, outside the hot spot") << QList<QPoint>() << outside << 0;
    }
    void hotSpotPressDragAndRelease()
    {
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, release);
        QFETCH(int, specialClicks);
        auto button = hotSpotButton();
        QSignalSpy clicked(button.get(), &QPushButton::clicked);
        QSignalSpy pressed(button.get(), &QPushButton::pressed);
        QSignalSpy released(button.get(), &QPushButton::released);
        QSignalSpy special(button.get(), &CAIBotButton::specialClicked);

        // A hot-spot press is accepted and shows the button as down, yet pressed() stays silent,
        // so listeners to the ordinary signals learn nothing of it.
        QVERIFY(mouse(button.get(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(90, 5)));
        QVERIFY(button->isDown());
        QCOMPARE(pressed.count(), 0);
        for (const QPoint &at : moves) {
            QVERIFY(move(button.get(), at));
            // The down state follows the pointer during the drag: it is up at (40, 30) and down
            // again at (90, 5).
            QCOMPARE(button->isDown(), button->specialRect().contains(at));
        }
        // The release is accepted wherever it lands, because it ends a press that the hot spot had
        // taken.
        QVERIFY(mouse(button.get(), QEvent::MouseButtonRelease, Qt::LeftButton, release));
        QVERIFY(!button->isDown());
        QCOMPARE(special.count(), specialClicks);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(released.count(), 0);

        // The next press outside the hot spot is an ordinary click again.
        mouse(button.get(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 20));
        // At x 10 the pointer is far left of the hot spot. The click shows that the release ended
        // the special handling and that no state leaks into the next press.
        mouse(button.get(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 20));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(special.count(), specialClicks);
    }

    void rightButtonGetsOrdinaryHandling()
    {
        auto button = hotSpotButton();
        QSignalSpy special(button.get(), &CAIBotButton::specialClicked);
        QSignalSpy clicked(button.get(), &QPushButton::clicked);
        // A push button leaves other buttons' presses to its parent.
        QVERIFY(!mouse(button.get(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(90, 5)));
        // The point (90, 5) lies inside the hot spot, so position alone must not start a special
        // click; the left button is needed too.
        QVERIFY(!button->isDown());
        QVERIFY(!mouse(button.get(), QEvent::MouseButtonRelease, Qt::RightButton, QPoint(90, 5)));
        QCOMPARE(special.count(), 0);
        QCOMPARE(clicked.count(), 0);
    }

    void proportionalHotSpotFollowsTheSize()
    {
        CAIBotButton button;
        button.resize(40, 40);
        button.show();
        QSignalSpy changed(&button, &CAIBotButton::specialRectChanged);
        // Despite the method's name the rectangle is in pixels at the present size, here 40 x 40.
        // That size becomes the reference for later scaling.
        button.setSpecialRectPercent(QRect(QPoint(10, 0), QPoint(19, 9)));
        QCOMPARE(button.specialRect(), QRect(QPoint(10, 0), QPoint(19, 9)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toRect(), QRect(QPoint(10, 0), QPoint(19, 9)));

        button.resize(80, 80);
        // Twice the size doubles the origin 10 to 20 and the width 10 to 20, so the last column is
        // 20 + 20 - 1 = 39.
        QTRY_COMPARE(button.specialRect(), QRect(QPoint(20, 0), QPoint(39, 19)));
        // Scaling with the button sends no signal, so a listener that needs the present rectangle
        // has to read it again after a resize.
        QCOMPARE(changed.count(), 1);

        // A pixel hot spot ends proportional mode.
        button.setSpecialRect(QRect(0, 0, 5, 5));
        button.resize(40, 40);
        QTRY_COMPARE(button.size(), QSize(40, 40));
        // Still scaled from 80 x 80, the rectangle would now be 3 x 3, since 5 x 0.5 = 2.5 rounds
        // to 3. Staying at 5 x 5 shows the mode has ended.
        QCOMPARE(button.specialRect(), QRect(0, 0, 5, 5));
    }

    void proportionalRounding_data()
    {
        QTest::addColumn<QRect>("source");
        QTest::addColumn<QSize>("reference");
        QTest::addColumn<QSize>("current");
        QTest::addColumn<QRect>("expected");
        // Origin and size are scaled and rounded separately, and the far corner follows from them.
        // In the next row the width 3 becomes 5 and the origin 1 becomes 2, which puts the corner
        // at 2 + 5 - 1 = 6.
        QTest::newRow("doubled") << QRect(QPoint(10, 0), QPoint(19, 9)) << QSize(40, 40) << QSize(80, 80)
                                 << QRect(QPoint(20, 0), QPoint(39, 19));
        // 1.5 and 3 x 1.5 = 4.5 round up, away from zero.
        QTest::newRow("halves away from zero") << QRect(QPoint(1, 1), QPoint(3, 3)) << QSize(2, 2)
                                               << QSize(3, 3) << QRect(QPoint(2, 2), QPoint(6, 6));
        QTest::newRow("shrunk") << QRect(QPoint(30, 10), QPoint(39, 19)) << QSize(40, 40) << QSize(20, 20)
                                << QRect(QPoint(15, 5), QPoint(19, 9));
        // With 1 x 1 as the current size the factor is 0.1, so the ten-pixel side becomes one
        // pixel and the result is still a valid rectangle.
        QTest::newRow("invalid size counts as 1 x 1") << QRect(QPoint(0, 0), QPoint(9, 9)) << QSize(10, 10)
                                                      << QSize(-1, -1) << QRect(QPoint(0, 0), QPoint(0, 0));
    }
    void proportionalRounding()
    {
        QFETCH(QRect, source);
        QFETCH(QSize, reference);
        QFETCH(QSize, current);
        QFETCH(QRect, expected);
        QCOMPARE(CAIBotButton::proportionalRect(source, reference, current), expected);
    }

    void sameHotSpotTwiceSignalsOnce()
    {
        CAIBotButton button;
        QSignalSpy changed(&button, &CAIBotButton::specialRectChanged);
        button.setSpecialRect(QRect(1, 2, 3, 4));
        button.setSpecialRect(QRect(1, 2, 3, 4));
        // The second call passes an equal rectangle and is silent; clearing the hot spot below is
        // a real change and does signal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(button.property("specialRect").toRect(), QRect(1, 2, 3, 4));
        button.setSpecialRect(QRect());
        QCOMPARE(changed.count(), 2);
    }

    void filterRaisesTheTarget_data()
    {
        // The first five types must bring the target back to the top. Paint and hide must leave
        // the stacking alone.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("raises");
        QTest::newRow("move") << int(QEvent::Move) << true;
        QTest::newRow("resize") << int(QEvent::Resize) << true;
        QTest::newRow("show") << int(QEvent::Show) << true;
        QTest::newRow("window activate") << int(QEvent::WindowActivate) << true;
        QTest::newRow("application state") << int(QEvent::ApplicationStateChange) << true;
        QTest::newRow("paint") << int(QEvent::Paint) << false;
        QTest::newRow("hide") << int(QEvent::Hide) << false;
    }
    void filterRaisesTheTarget()
    {
        QFETCH(int, type);
        QFETCH(bool, raises);
        QWidget main;
        auto *target = new QWidget(&main);
        // Created after the target, so it starts above it; otherwise the test could not see a
        // raise.
        auto *other = new QWidget(&main);
        QObject unrelated;
        // The order of a widget's children is their stacking order, and raise() moves a child to
        // the end, so the last one is on top.
        const auto targetOnTop = [&]() {
            return main.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).last() == target;
        };
        QVERIFY(!targetOnTop());

        // The filter has a parent but lives on the stack. It is declared after main and so
        // destroyed before it, which keeps main from deleting it.
        FloatAboveAll filter(&main, target);
        QCOMPARE(filter.parent(), &main);
        QEvent event(static_cast<QEvent::Type>(type));
        // The watched object has no link to the widgets, so the filter decides by event type
        // alone. Returning false lets the event continue to its receiver.
        QVERIFY(!filter.eventFilter(&unrelated, &event));
        QCOMPARE(targetOnTop(), raises);

        // Without either pointer nothing is raised and nothing consumed.
        other->raise();
        FloatAboveAll noMain(nullptr, target);
        QVERIFY(!noMain.eventFilter(&unrelated, &event));
        QVERIFY(!targetOnTop());
        FloatAboveAll noTarget(&main, nullptr);
        QVERIFY(!noTarget.eventFilter(&unrelated, &event));
        // The first filter was given this widget and must notice that it is gone, not use the old
        // pointer.
        delete target;
        QVERIFY(!filter.eventFilter(&unrelated, &event));
    }

    // Installed on the application, as the main window does: another widget moving brings the
    // target back on top, and the move still reaches that widget.
    void filterOnTheApplication()
    {
        QWidget main;
        main.resize(300, 200);
        auto *target = new QWidget(&main);
        auto *other = new QWidget(&main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const auto top
            = [&]() { return main.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).last(); };
        other->raise();
        QCOMPARE(top(), other);

        FloatAboveAll filter(&main, target);
        qApp->installEventFilter(&filter);
        // The widget starts at the origin, so this is a real change of position; moving to the
        // same place would send no move event.
        other->move(20, 30);
        QTRY_COMPARE(top(), target);
        QCOMPARE(other->pos(), QPoint(20, 30));
        qApp->removeEventFilter(&filter);
    }
};

// The class is declared in a source file, so its generated meta-object code is included below,
// after the full definition.
QUVARIN_TEST_MAIN(TestAIBot)
#include "tst_aibot.moc"
