/*
 * Drives one shared main window through its geometry, show and collapse animations, the states of
 * the floating assistant button, the assistant window and the flashing Research action. The
 * animations are found as named children of the widget they move, so counting those children tells
 * whether one is running, replaced or gone. The button follows m_aiBotButtonState, which the tests
 * expect as 0 for hidden, 1 for large and 2 for small, and repositionAIBot() puts it on screen
 * accordingly. Because the window outlives each test, cleanup() returns the button, assistant
 * window and application mode to their starting state.
 */
#include "testmain.h"

#include "app/settings.h"
#include "logger/connectionbutton.h"
#include "research/researchwindow.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "workbooks/ui/workbooksdialog.h"

#include <QAbstractAnimation>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace
{
// Counts the show and hide events of one widget.
class VisibilityCounter : public QObject
{
public:
    int shows = 0;
    int hides = 0;
    // Returning false lets the event go on to the widget, so counting does not change what the
    // widget does.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        else if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

// The search goes through all levels below the parent. That matters for "__winAnim", where the
// group's parts carry the name too and are counted along with it.
template <typename T> int childCount(QObject *parent, const QString &name)
{
    return parent->findChildren<T *>(name).size();
}

// A press and release sent straight to the button at a point of its own.
void clickAt(QWidget *widget, const QPoint &at)
{
    // The point decides what is hit: the button treats its top right corner differently from the
    // rest. Both events are delivered before the function returns, so the caller can check the new
    // state at once.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The last button argument is empty because on release the left button is no longer held down.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(at), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
}

// The main window's window animations on plain widgets, the floating assistant button through
// its states, the assistant window it opens (without its web view) and the Research flash.
class TestMainWindowAssistant : public QObject
{
    Q_OBJECT

    QTemporaryDir m_devices;
    // One window for all tests, built in initTestCase() and destroyed in cleanupTestCase(). What a
    // test changes on it stays for the next one unless cleanup() or the test itself puts it back.
    std::unique_ptr<MainWindow> m_window;

    static QString reviewFolder()
    {
        // Taken from the program's own folder, so the picture lands in the same place whatever the
        // working directory is.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }
    CAIBotButton *button() const { return m_window->m_pAIBotButton; }
    // The large button, as a mode start or the assistant window's close leaves it.
    void showLargeButton()
    {
        // An animation still running from an earlier step would go on moving the button after it
        // has been placed.
        QTRY_COMPARE(childCount<QAbstractAnimation>(button(), QStringLiteral("__geomAnim")), 0);
        m_window->m_aiBotButtonState = 1;
        m_window->repositionAIBot();
        // The callers read the button's geometry and send clicks to it right away, which needs it
        // to be on screen.
        QVERIFY(QTest::qWaitForWindowExposed(button()));
    }
    // A top-level plain widget, shown at a place of its own.
    static std::unique_ptr<QWidget> plainWindow(const QRect &at)
    {
        // Owned by the caller, so the window also disappears when a failing check leaves the test
        // early.
        auto widget = std::make_unique<QWidget>();
        widget->setGeometry(at);
        widget->show();
        return widget;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_devices.isValid());
        // Both variables are set before the window is built and point to an empty temporary
        // folder, so code reading them does not depend on the machine the test runs on.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        // A fixed font and size keep the layout, and with it the measured heights, independent of
        // the desktop's default font.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // Switched off before the main window is created. assistantWindowOpensAndCloses() relies
        // on it when it expects no web view.
        AIBotWindow::setWebViewEnabled(false);
        QVERIFY(QDir().mkpath(reviewFolder()));

        m_window = std::make_unique<MainWindow>();
        m_window->setWindowTitle(m_window->m_appTitle);
        // The delay of 700 ms is much longer than the opening time of 150 ms on purpose:
        // assistantWindowOpensAndCloses() has to see the assistant window hidden while the large
        // button has not yet come back.
        m_window->m_timings.repositionDelayMs = 700;
        m_window->m_timings.openAnimationMs = 150;
        m_window->m_timings.moveAnimationMs = 100;
        m_window->init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(m_window->m_pLandingPage->isVisible());
        m_window->m_pLandingPage->hidePage();
        // A maximized or full screen window would not keep a geometry set on it. The size of 1200
        // by 800 set next is the base of the numbers expected in later tests.
        m_window->setWindowState(Qt::WindowNoState);
        m_window->setGeometry(0, 0, 1200, 800);
        QTRY_COMPARE(m_window->size(), QSize(1200, 800));
    }
    // State 0 followed by repositionAIBot() hides the button, whichever size the test left it in.
    // Mode 0 is the one the "no mode" row uses.
    void cleanup()
    {
        m_window->m_pAIBotWindow->hide();
        m_window->m_aiBotButtonState = 0;
        m_window->repositionAIBot();
        if (CSettings::m_pSettings)
            CSettings::m_pSettings->m_applicationMode = 0;
    }
    void cleanupTestCase()
    {
        // The window goes first, while the web view is still switched off. The switch is static,
        // so it is turned back on for whatever else runs in this process.
        m_window.reset();
        AIBotWindow::setWebViewEnabled(true);
    }

    // --- animations on a plain widget ---

    void geometrySetAtOnce_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QRect>("target");
        QTest::newRow("0 ms") << 0 << QRect(40, 50, 300, 120);
        QTest::newRow("negative time") << -5 << QRect(40, 50, 300, 120);
        // Has a time of 400 ms, but the target is the rectangle the widget starts with, so there
        // is nothing to animate.
        QTest::newRow("already at the target") << 400 << QRect(10, 20, 200, 100);
    }
    void geometrySetAtOnce()
    {
        QFETCH(int, ms);
        QFETCH(QRect, target);
        auto widget = plainWindow(QRect(10, 20, 200, 100));
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        m_window->animateSetGeometry(widget.get(), target, ms, QEasingCurve(QEasingCurve::OutCubic));
        // Read without processing events in between, so the geometry must be set before
        // animateSetGeometry() returns.
        QCOMPARE(widget->geometry(), target);
        QCOMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__geomAnim")), 0);
    }

    // Starts a slow animation of 5000 ms and replaces it with one of 300 ms to another place. If
    // the first were still alive, it would go on pulling the widget towards 500, 400 after the
    // second had finished.
    void secondGeometryAnimationWins()
    {
        auto widget = plainWindow(QRect(10, 20, 200, 100));
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        m_window->animateSetGeometry(
            widget.get(), QRect(500, 400, 50, 50), 5000, QEasingCurve(QEasingCurve::Linear));
        QCOMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__geomAnim")), 1);
        // The overload with four numbers, so both forms are covered and have to replace each
        // other's animation.
        m_window->animateSetGeometry(
            widget.get(), 30, 40, 260, 90, 300, QEasingCurve(QEasingCurve::OutCubic));
        // Waits for the count, because a replaced animation may still exist until events have been
        // processed.
        QTRY_COMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__geomAnim")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(widget->geometry(), QRect(30, 40, 260, 90), 10000);
        // Done and gone, and nothing left to pull it towards the first target.
        QTRY_COMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__geomAnim")), 0);
        QCOMPARE(widget->geometry(), QRect(30, 40, 260, 90));
    }

    void showGrowsUpFromBelow_data()
    {
        QTest::addColumn<bool>("fade");
        QTest::newRow("fading in") << true;
        QTest::newRow("opaque") << false;
    }
    void showGrowsUpFromBelow()
    {
        QFETCH(bool, fade);
        const QRect target(100, 120, 300, 200);
        auto *widget = new QWidget;
        // The call below makes the widget a child of the main window. Deleting it here first is
        // still right, since a deleted child removes itself from its parent.
        std::unique_ptr<QWidget> owner(widget);
        // Well away from the target, so that the start position checked below can only come from
        // the call.
        widget->setGeometry(600, 50, 80, 80);

        m_window->animateWindowShowLikeSetGeometry(
            widget, target, 800, QEasingCurve(QEasingCurve::OutCubic), fade);
        // A separate window of the main window's, started as a band just below the target.
        QCOMPARE(widget->parentWidget(), m_window.get());
        QVERIFY(widget->isWindow());
        QVERIFY(widget->isVisible());
        // bottom() is the last row inside the rectangle: 120 + 200 - 1 = 319. The band therefore
        // starts at 320, the first row below the target.
        QCOMPARE(widget->geometry().top(), target.bottom() + 1);
        QCOMPARE(widget->geometry().left(), target.left());
        QCOMPARE(widget->geometry().width(), target.width());
        QVERIFY2(widget->geometry().height() <= 1, qPrintable(QString::number(widget->geometry().height())));
        // Read before events are processed, so the animation has not advanced and the opacity is
        // still the starting value.
        QCOMPARE(widget->windowOpacity(), fade ? 0.0 : 1.0);
        // One group and its parts, all found by the one name.
        QCOMPARE(childCount<QAbstractAnimation>(widget, QStringLiteral("__winAnim")), fade ? 3 : 2);

        QTRY_COMPARE_WITH_TIMEOUT(
            childCount<QAbstractAnimation>(widget, QStringLiteral("__winAnim")), 0, 10000);
        QCOMPARE(widget->geometry(), target);
        QCOMPARE(widget->windowOpacity(), 1.0);
    }

    void showAtOnceAndStopping()
    {
        const QRect target(100, 120, 300, 200);
        auto widget = plainWindow(QRect(50, 50, 100, 100));
        widget->hide();
        // With a time of 0 the fade is requested as well, yet the window must end up fully opaque
        // and not at the fade's starting value.
        m_window->animateWindowShowLikeSetGeometry(
            widget.get(), target, 0, QEasingCurve(QEasingCurve::OutCubic), true);
        QCOMPARE(widget->geometry(), target);
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->windowOpacity(), 1.0);
        QCOMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__winAnim")), 0);

        // A running show stopped half-way: its parts go, nothing jumps to the target later.
        m_window->animateWindowShowLikeSetGeometry(
            widget.get(), QRect(300, 300, 200, 100), 5000, QEasingCurve(QEasingCurve::Linear), false);
        // Proves that a show is under way; otherwise stopping it would test nothing.
        QVERIFY(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__winAnim")) > 0);
        m_window->stopAnimForWindow(widget.get());
        QTRY_COMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__winAnim")), 0);
        // The linear show takes 5000 ms and is stopped right after its start, so the widget cannot
        // have arrived. Had it been finished instead of stopped, it would stand at the target.
        QVERIFY(widget->geometry() != QRect(300, 300, 200, 100));

        // Null widgets are ignored by every operation.
        const QEasingCurve curve(QEasingCurve::InCubic);
        m_window->animateSetGeometry(nullptr, target, 100, curve);
        // The calls use a time of 0 as well as 100, so that the immediate path and the animated
        // one both meet a null widget.
        m_window->animateSetGeometry(nullptr, 1, 2, 3, 4, 0, curve);
        m_window->stopAnimForWindow(nullptr);
        m_window->animateWindowShowLikeSetGeometry(nullptr, target, 100, curve, true);
        m_window->animateWindowHideCollapseBottom(nullptr, 100, curve, true);
        m_window->animateWindowHideCollapseBottom(nullptr, 0, curve, false);
    }

    void collapseLeavesItReadyToShowAgain_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("fade");
        QTest::newRow("fading") << 300 << true;
        QTest::newRow("opaque") << 300 << false;
        QTest::newRow("at once") << 0 << true;
    }
    void collapseLeavesItReadyToShowAgain()
    {
        QFETCH(int, ms);
        QFETCH(bool, fade);
        const QRect before(120, 140, 320, 220);
        auto widget = plainWindow(before);
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        m_window->animateWindowHideCollapseBottom(
            widget.get(), ms, QEasingCurve(QEasingCurve::InCubic), fade);
        // With a time of 0 there is no phase in between to look at; the widget may be hidden
        // already.
        if (ms > 0) {
            QVERIFY(widget->isVisible());
            QCOMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__winAnim")), fade ? 3 : 2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(widget->isHidden(), 10000);
        QCOMPARE(widget->windowOpacity(), 1.0);
        // The collapse shrinks the widget, so its old geometry has to be put back once it is
        // hidden. Otherwise the next show() would bring up the collapsed strip.
        QCOMPARE(widget->geometry(), before);
        QTRY_COMPARE(childCount<QAbstractAnimation>(widget.get(), QStringLiteral("__winAnim")), 0);
    }

    // --- the assistant button ---

    void largeButton()
    {
        // Before a state is chosen the button exists but is hidden. Its text is empty because the
        // picture is all it shows.
        CAIBotButton *bot = button();
        QVERIFY(bot->text().isEmpty());
        QVERIFY(bot->isFlat());
        QCOMPARE(bot->toolTip(), QStringLiteral("Zephalon Assitant"));
        QVERIFY(bot->isHidden());

        showLargeButton();
        QVERIFY(bot->isVisible());
        QVERIFY(bot->isWindow());
        QCOMPARE(bot->windowFlags(), Qt::WindowFlags(Qt::Tool | Qt::FramelessWindowHint));
        // In the tool strip beside the connection center, its picture scaled to the strip: it
        // covers no part of the workspace (a table's scroll bar sat under its old corner).
        const auto placedInTheStrip = [this, bot] {
            // The button is a window of its own, so its geometry is in screen coordinates. The
            // other rectangles are mapped to the screen too, and anew on each call, because the
            // resizes below move them.
            const QRect strip(m_window->m_pTopBar->mapToGlobal(QPoint(0, 0)), m_window->m_pTopBar->size());
            const QRect workspace(m_window->m_windowsManager.mapToGlobal(QPoint(0, 0)),
                                  m_window->m_windowsManager.size());
            const QRect connection(m_window->m_pConnectionButton->mapToGlobal(QPoint(0, 0)),
                                   m_window->m_pConnectionButton->size());
            return strip.contains(bot->geometry()) && !bot->geometry().intersects(workspace)
                && !bot->geometry().intersects(connection) && bot->geometry().right() < connection.left();
        };
        QVERIFY(placedInTheStrip());
        QCOMPARE(bot->iconSize(), bot->size());
        // The picture's proportions are 195 to 86. The integer division cuts off a fraction, a
        // height of 43 giving 97 instead of 97.5, hence the tolerance of one pixel.
        QVERIFY2(qAbs(bot->width() - 195 * bot->height() / 86) <= 1, qPrintable(QString::number(bot->width())));
        // The hot spot must be a square in the top right corner. Its lower limit of 16 pixels
        // keeps the point 10 pixels in from the right and the top, which other tests click, inside
        // it.
        const int spot = bot->specialRect().width();
        QVERIFY(spot >= 16);
        QCOMPARE(bot->specialRect(), QRect(bot->width() - spot, 0, spot, spot));
        QVERIFY(!bot->icon().isNull());

        // The main window with the button where it floats, for a reviewer.
        QTest::qWait(50);
        // Grabbing the main window does not include the button, which is a separate window, so its
        // own picture is painted in at the matching place.
        QImage image = m_window->grab().toImage();
        QPainter painter(&image);
        const QPoint at = m_window->mapFromGlobal(bot->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, bot->grab());
        // The painter has to let go of the image before it is saved and read.
        painter.end();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/mainwindow_assistant_button.png")));
        // The picture shows the button's blue.
        const QColor blue = image.pixelColor(at + QPoint(bot->width() * 20 / 195, bot->height() * 60 / 86));
        QVERIFY2(blue.blue() > 150 && blue.red() < 60, qPrintable(blue.name()));

        // A resize keeps it there.
        m_window->resize(1100, 760);
        // Size and place are checked together, as the button may follow only after the resize
        // event has been handled.
        QTRY_VERIFY(m_window->size() == QSize(1100, 760) && placedInTheStrip());
        m_window->resize(1200, 800);
        QTRY_VERIFY(m_window->size() == QSize(1200, 800) && placedInTheStrip());
    }

    void hotSpotGivesTheSmallButton_data()
    {
        // "moves" tells whether the mode offers a place for the small button. Where it is false,
        // the state still changes to 2 but the button keeps its geometry.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<bool>("moves");
        QTest::newRow("lab") << 1 << false << true;
        QTest::newRow("weather station") << 3 << false << true;
        QTest::newRow("research window") << 4 << true << true;
        QTest::newRow("research, no window") << 4 << false << false;
        QTest::newRow("workbooks dialog") << 2 << true << true;
        QTest::newRow("workbooks, no dialog") << 2 << false << false;
        QTest::newRow("no mode") << 0 << false << false;
    }
    void hotSpotGivesTheSmallButton()
    {
        QFETCH(int, mode);
        QFETCH(bool, withWindow);
        QFETCH(bool, moves);
        CSettings::m_pSettings->m_applicationMode = mode;
        // Both windows are owned here and only lent to the manager, which gets the bare pointers.
        std::unique_ptr<CResearchWindow> research;
        // Without its views the dialog gives its "no place" point, which the button follows.
        std::unique_ptr<CWorkbooksDialog> workbooks;
        if (withWindow && mode == 2) {
            workbooks = std::make_unique<CWorkbooksDialog>();
            m_window->m_windowsManager.m_pWorkbooksDialog = workbooks.get();
        }
        if (withWindow && mode == 4) {
            research = std::make_unique<CResearchWindow>();
            research->setGeometry(200, 150, 600, 400);
            research->show();
            QVERIFY(QTest::qWaitForWindowExposed(research.get()));
            m_window->m_windowsManager.m_pResearchWindow = research.get();
        }
        showLargeButton();
        CAIBotButton *bot = button();
        const QRect large = bot->geometry();
        QSignalSpy clicked(bot, &QPushButton::clicked);

        // Ten pixels from the right and the top edge, inside the hot spot.
        clickAt(bot, QPoint(bot->width() - 10, 10));
        QCOMPARE(m_window->m_aiBotButtonState, 2);
        // A click on the hot spot must not count as a click on the button, as that would open the
        // assistant.
        QCOMPARE(clicked.count(), 0);
        QVERIFY(bot->isVisible());
        QVERIFY(!m_window->m_pAIBotWindow->isVisible());

        // Holds for the rows that do not move: the button keeps its place and its icon size.
        QRect expected = large;
        QSize iconSize = large.size();
        const int connection = m_window->m_pConnectionButton->height();
        if (mode == 1 || mode == 3) {
            // With the window 1200 wide the left edge is at 1150. The top is the connection
            // button's height plus 25 in mode 1 or plus 19 in mode 3, and the result is mapped to
            // the screen.
            expected = QRect(
                m_window->mapToGlobal(QPoint(1200 - 50, connection + (mode == 1 ? 25 : 19))), QSize(34, 34));
            iconSize = QSize(34, 34);
        } else if (moves) {
            // The button goes 38 pixels to the left of the given point. The workbooks row uses
            // -1000, -1000, which puts it at -1038, -1000.
            const QPoint p = research ? research->getAIBOtButtonPoint() : QPoint(-1000, -1000);
            expected = QRect(p.x() - 38, p.y(), 34, 34);
            iconSize = QSize(33, 33);
        }
        QTRY_COMPARE_WITH_TIMEOUT(bot->geometry(), expected, 10000);
        QCOMPARE(bot->iconSize(), iconSize);
        if (!moves)
            QCOMPARE(childCount<QAbstractAnimation>(bot, QStringLiteral("__geomAnim")), 0);
        // The two objects are destroyed when this function returns, and cleanup() calls
        // repositionAIBot() after that. The manager must not keep pointers to them until then.
        m_window->m_windowsManager.m_pResearchWindow = nullptr;
        m_window->m_windowsManager.m_pWorkbooksDialog = nullptr;
    }

    // Opening from either size of button, closing, and the large button coming back.
    void assistantWindowOpensAndCloses()
    {
        const QRect assistant = m_window->assistantWindowRect();
        // A 1200 px wide window: the assistant spans 800 .. 1199, from below the tool strip to
        // the bottom edge.
        QCOMPARE(assistant.left(), 800);
        QCOMPARE(assistant.right(), 1199);
        // The menu bar and the tool tabs are added up, with 30 pixels on top of that.
        QCOMPARE(assistant.top(), m_window->m_pToolTabs->height() + m_window->m_menuBar.height() + 30);
        QCOMPARE(assistant.bottom(), 799);

        showLargeButton();
        const QRect large = button()->geometry();
        AIBotWindow *window = m_window->m_pAIBotWindow;
        // A fifth of the width and two thirds of the height: the lower left part, well outside the
        // hot spot, so this is an ordinary click that opens the assistant.
        clickAt(button(), QPoint(button()->width() / 5, button()->height() * 2 / 3));
        QVERIFY(window->isVisible());
        QVERIFY(!window->webView());
        QVERIFY(button()->isHidden());
        // The state is 0 as soon as the assistant opens, so a later repositionAIBot() does not
        // bring the button up over it.
        QCOMPARE(m_window->m_aiBotButtonState, 0);
        QVERIFY(childCount<QAbstractAnimation>(window, QStringLiteral("__winAnim")) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            childCount<QAbstractAnimation>(window, QStringLiteral("__winAnim")), 0, 10000);
        QCOMPARE(window->geometry(), assistant);
        QCOMPARE(window->windowOpacity(), 1.0);

        // The window's close collapses it; the large button is back a moment later.
        QCloseEvent close;
        // Sent as an event of the test's own, so that its acceptance can be read afterwards. The
        // window refuses the close, because it is still needed on screen while it collapses.
        QApplication::sendEvent(window, &close);
        QVERIFY(!close.isAccepted());
        // The state already says large while the button is still hidden; it appears only after the
        // collapse and the delay set in initTestCase().
        QCOMPARE(m_window->m_aiBotButtonState, 1);
        QTRY_VERIFY_WITH_TIMEOUT(window->isHidden(), 10000);
        // The collapse has restored the full geometry, so the window is ready for the next
        // opening.
        QCOMPARE(window->geometry(), assistant);
        QVERIFY(button()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(button()->isVisible(), 10000);
        QCOMPARE(button()->geometry(), large);

        // The small button and the research page's request open it the same way.
        clickAt(button(), QPoint(button()->width() - 10, 10));
        QCOMPARE(m_window->m_aiBotButtonState, 2);
        // Called while the small button is showing, so opening has to work from state 2 as well as
        // from state 1.
        m_window->showMentarixAssistant();
        QVERIFY(window->isVisible());
        QVERIFY(button()->isHidden());
        QCOMPARE(m_window->m_aiBotButtonState, 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), assistant, 10000);
    }

    void answerBlinksTheButton_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("hidden") << 0;
        QTest::newRow("large") << 1;
    }
    void answerBlinksTheButton()
    {
        QFETCH(int, state);
        // For state 0 nothing needs to be done, since cleanup() has left the button hidden.
        if (state == 1)
            showLargeButton();
        CAIBotButton *bot = button();
        VisibilityCounter counter;
        bot->installEventFilter(&counter);
        m_window->onBotAnswered();
        // The blink timer is a direct child of the button. It has no name to search for, so any
        // direct child timer counts.
        const QList<QTimer *> timers = bot->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (state == 0) {
            // A hidden button must not start blinking, because the blinking ends with the button
            // visible.
            QVERIFY(timers.isEmpty());
            QVERIFY(bot->isHidden());
            return;
        }
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first()->interval(), 120);
        QVERIFY(!timers.first()->isSingleShot());
        // Three times off and on again, then the timer is gone.
        QTRY_VERIFY_WITH_TIMEOUT(
            bot->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        QVERIFY(bot->isVisible());
        // Three of each, so the button ends as it began. An extra hide would leave it invisible,
        // which the check before this one also catches.
        QCOMPARE(counter.hides, 3);
        QCOMPARE(counter.shows, 3);
        bot->removeEventFilter(&counter);
    }

    void researchFlash()
    {
        MultiAction *research = m_window->m_pResearchAction;
        QVERIFY(research);
        // The cache key identifies the icon's contents, so the test can later tell that the same
        // icon came back and not merely some icon.
        const qint64 normalIcon = research->icon().cacheKey();
        QVERIFY(!research->icon().isNull());
        const QString timerName = QStringLiteral("__researchFlashTimer");

        m_window->flashResearchButton();
        // The text is gone as soon as the call returns and stays away during the flashing, also
        // while the icon is showing.
        QVERIFY(research->text().isEmpty());
        QCOMPARE(childCount<QTimer>(research, timerName), 1);
        QTimer *timer = research->findChild<QTimer *>(timerName);
        QCOMPARE(timer->interval(), 300);
        QVERIFY(timer->isActive());
        // The icon goes and comes back.
        QTRY_VERIFY_WITH_TIMEOUT(research->icon().isNull(), 5000);
        // Waits for the next step of the flashing; one missing and one present icon in turn show
        // that it really alternates.
        QTRY_VERIFY_WITH_TIMEOUT(!research->icon().isNull(), 5000);
        QCOMPARE(research->icon().cacheKey(), normalIcon);
        QVERIFY(research->text().isEmpty());

        // Again while it runs: it starts over with one timer.
        m_window->flashResearchButton();
        m_window->flashResearchButton();
        // Waits, because the timers of the replaced flashes may be deleted only once events are
        // processed.
        QTRY_COMPARE(childCount<QTimer>(research, timerName), 1);
        QVERIFY(research->findChild<QTimer *>(timerName)->isActive());
        QVERIFY(research->text().isEmpty());

        // Both restarts found the text already empty, so a flash that put back whatever it found
        // would end without one. The original text must return, together with the normal icon.
        QTRY_COMPARE_WITH_TIMEOUT(research->text(), QStringLiteral("Research"), 15000);
        QCOMPARE(research->icon().cacheKey(), normalIcon);
        QTRY_COMPARE(childCount<QTimer>(research, timerName), 0);
    }
};

QUVARIN_TEST_MAIN(TestMainWindowAssistant)
#include "tst_mainwindowassistant.moc"
