/*
 * Drives toast popups through their life over a 1000 x 700 parent: slide in, rest, fade, slide
 * out, deletion. Toasts share static state (the display time TIMEOUT, the list vectorToastr and
 * the count COUNT_TOASTR), so init sets the time to 0 before each test, and cleanup quits what is
 * left and checks that list and count are empty. Most positions follow from a 330 x 86 toast, a 36
 * pixel margin and a 10 pixel gap between stacked toasts. Slides run on the event loop, so a check
 * right after show sees the start position and later ones poll with the QTRY macros.
 */
#include "testmain.h"

#include "app/etoastr.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace
{

// Records where a toast was when it was hidden (the end of its slide-out, or a click).
class HideWatcher : public QObject
{
public:
    explicit HideWatcher(QWidget *toast) { toast->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            // Caught here because the toast deletes itself after hiding; asking it for its
            // position later could use a dead pointer.
            hidden = true;
            where = static_cast<QWidget *>(watched)->pos();
        }
        // False lets the event go on to the toast, so watching does not change how it hides.
        return false;
    }
    bool hidden = false;
    QPoint where;
};

// Counts the fires of a timer.
class TimerCounter : public QObject
{
public:
    // A QTimer gets each timeout as a QEvent::Timer sent to itself, so a filter on it also sees
    // the fires that the toast answers by doing nothing.
    explicit TimerCounter(QTimer *timer) { timer->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++fires;
        return false;
    }
    int fires = 0;
};

// Relies on the object name set inside the toast. With another name findChild gives null, and the
// tests use the result without checking it.
QLabel *iconLabel(EToastr *toast)
{
    return toast->findChild<QLabel *>(QStringLiteral("iconLabel"));
}

QLabel *textLabel(EToastr *toast)
{
    return toast->findChild<QLabel *>(QStringLiteral("textLabel"));
}

} // namespace

// Test columns are stored by meta type, so enums used in addColumn and QFETCH have to be declared.
Q_DECLARE_METATYPE(EToastr::TOASTR_DIRECTION)
Q_DECLARE_METATYPE(EToastr::TOASTR_STYLE)

class TestEToastr : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_parent;

    // A toast over the 1000 x 700 parent that stays until it is clicked or quit.
    EToastr *newToast(const QString &text = QStringLiteral("Saved"))
    {
        // The parent owns the toast, so a test may leave one unshown or still up; deleting
        // m_parent deletes it.
        auto *toast = new EToastr(m_parent.get(), false);
        toast->setText(text);
        // Short slides keep the polling quick. A test that has to catch a toast on its way out
        // sets a longer hide duration itself.
        toast->setShowDuration(10);
        toast->setHideDuration(10);
        return toast;
    }

    // Calls hideAnimation by name instead of waiting for the timer. The display time is raised
    // first, because at 0 a timer fire leaves the toast up (see durationZeroKeepsTheToast).
    // Returns once isHiding is true, which the tests take as the slide-out, after the fade.
    static void startHiding(EToastr *toast)
    {
        EToastr::TIMEOUT = 2000;
        QVERIFY(QMetaObject::invokeMethod(toast, "hideAnimation"));
        QTRY_VERIFY(toast->isHiding());
    }

private slots:
    void init()
    {
        // A toast shown while this is 0 has no running hide timer, so none leaves in the middle of
        // a position check.
        EToastr::TIMEOUT = 0;
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(1000, 700);
        m_parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    }

    void cleanup()
    {
        // Loops over a copy, because Quit takes the toast out of vectorToastr.
        for (EToastr *toast : QVector<EToastr *>(EToastr::vectorToastr))
            toast->Quit();
        // Deleting the parent deletes its remaining toasts at once, also those that only wait for
        // a deferred delete. The call below then runs the deferred deletes still posted, so none
        // reaches the next test.
        m_parent.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
        QVERIFY(EToastr::vectorToastr.isEmpty());
        EToastr::TIMEOUT = 2000;
    }

    // Top and bottom toasts are centred: (1000 - 330) / 2 = 335. At rest a toast is 36 from its
    // edge: 1000 - 330 - 36 = 634 on the right, 700 - 86 - 36 = 578 at the bottom. The start puts
    // the top left corner 36 beyond the edge, so at -36 part of the toast already shows. The
    // slide-out covers the toast's size plus 36, which ends just outside the parent: 578 + 86 + 36
    // = 700, and 36 - 330 - 36 = -330.
    void positions_data()
    {
        QTest::addColumn<EToastr::TOASTR_DIRECTION>("direction");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("rest");
        QTest::addColumn<QPoint>("gone");
        QTest::newRow("right") << EToastr::RIGHT << QPoint(1036, 36) << QPoint(634, 36) << QPoint(1000, 36);
        QTest::newRow("top") << EToastr::TOP << QPoint(335, -36) << QPoint(335, 36) << QPoint(335, -86);
        QTest::newRow("bottom") << EToastr::BOTTOM << QPoint(335, 736) << QPoint(335, 578)
                                << QPoint(335, 700);
        QTest::newRow("left") << EToastr::LEFT << QPoint(-36, 36) << QPoint(36, 36) << QPoint(-330, 36);
    }
    void positions()
    {
        QFETCH(EToastr::TOASTR_DIRECTION, direction);
        QFETCH(QPoint, start);
        QFETCH(QPoint, rest);
        QFETCH(QPoint, gone);
        EToastr *toast = newToast();
        // Turns null when the toast deletes itself, which the last check waits for.
        QPointer<EToastr> alive(toast);
        HideWatcher watcher(toast);
        toast->show(direction);
        QCOMPARE(toast->size(), QSize(330, 86));
        // Nothing here lets the event loop run after show, so the slide has not moved the toast
        // yet.
        QCOMPARE(toast->pos(), start);
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
        QCOMPARE(EToastr::vectorToastr, QVector<EToastr *> { toast });
        QTRY_COMPARE(toast->pos(), rest);

        // Time out: fade, then slide out of the edge it came from, then gone.
        startHiding(toast);
        QTRY_VERIFY(watcher.hidden);
        QCOMPARE(watcher.where, gone);
        // List and count are already down once the toast has hidden; the deletion may come later,
        // so it is polled on its own.
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
        QVERIFY(EToastr::vectorToastr.isEmpty());
        QTRY_VERIFY(alive.isNull());
    }

    // The whole life on the hide timer, with no test help.
    void timesOutOnItsOwn()
    {
        // Has to be set before show, since a toast shown at 0 starts no timer.
        EToastr::TIMEOUT = 50;
        QPointer<EToastr> toast = newToast();
        toast->show(EToastr::BOTTOM);
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 10000);
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
    }

    void stacking()
    {
        EToastr *first = newToast();
        EToastr *second = newToast();
        EToastr *third = newToast();
        first->show(EToastr::BOTTOM);
        second->show(EToastr::BOTTOM);
        third->show(EToastr::BOTTOM);
        // The index counts from 0 in the order of show. Each place is height plus gap, 86 + 10 =
        // 96, above the last: 578, 482, 386.
        QCOMPARE(second->getCurrentIndex(), 1);
        QCOMPARE(EToastr::COUNT_TOASTR, 3);
        QTRY_COMPARE(first->pos(), QPoint(335, 578));
        QTRY_COMPARE(second->pos(), QPoint(335, 482));
        QTRY_COMPARE(third->pos(), QPoint(335, 386));

        // The click is handled inside mouseClick, so list and count change at once. The toasts
        // left then slide down one place, second from 482 to 578.
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(first->isHidden());
        QCOMPARE(EToastr::vectorToastr, (QVector<EToastr *> { second, third }));
        QCOMPARE(EToastr::COUNT_TOASTR, 2);
        QTRY_COMPARE(second->pos(), QPoint(335, 578));
        QTRY_COMPARE(third->pos(), QPoint(335, 482));
    }

    // Toasts of other directions stack on their own edge by list index.
    void stackStepUsesEachToastsHeight()
    {
        EToastr *small = newToast();
        EToastr *tall = newToast(QStringLiteral("word ").repeated(80));
        small->show(EToastr::RIGHT);
        tall->show(EToastr::RIGHT);
        QVERIFY(tall->height() > small->height());
        // The offset of the second toast uses its own height plus the gap, not the height of the
        // toast before it. With the small one's 86 it would be 36 + 86 + 10 = 132.
        QTRY_COMPARE(tall->pos(), QPoint(634, 36 + tall->height() + 10));
    }

    void slidingOutKeepsSliding()
    {
        EToastr *first = newToast();
        EToastr *second = newToast();
        first->show(EToastr::BOTTOM);
        second->show(EToastr::BOTTOM);
        QTRY_COMPARE(second->pos(), QPoint(335, 482));
        HideWatcher watcher(second);
        startHiding(second);
        // Quitting the lower toast makes the others move up in the list, but second is already
        // leaving and must not be pulled to 578.
        first->Quit();
        // A toast that is sliding out stays in the list until it hides.
        QCOMPARE(EToastr::vectorToastr, QVector<EToastr *> { second });
        QTRY_VERIFY(watcher.hidden);
        // Its own slide-out end, not the place the first one left.
        QCOMPARE(watcher.where, QPoint(335, 482 + 86 + 36));
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
    }

    // The phase says how far the toast has come when it is clicked; the result has to be the same
    // in all four.
    void clickQuitsAtOnce_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("while appearing") << 0;
        QTest::newRow("at rest") << 1;
        QTest::newRow("while fading") << 2;
        QTest::newRow("while sliding out") << 3;
    }
    void clickQuitsAtOnce()
    {
        QFETCH(int, phase);
        EToastr *other = newToast();
        other->show(EToastr::TOP);
        EToastr *toast = newToast();
        // Long enough for the click to land while the toast is on its way out.
        toast->setHideDuration(300);
        QPointer<EToastr> alive(toast);
        toast->show(EToastr::TOP);
        if (phase >= 1)
            QTRY_COMPARE(toast->pos(), QPoint(335, 36 + 86 + 10));
        // Unlike phase 3 this does not wait for isHiding, so the click comes before the slide-out.
        if (phase == 2) {
            EToastr::TIMEOUT = 2000;
            QVERIFY(QMetaObject::invokeMethod(toast, "hideAnimation"));
        }
        if (phase == 3)
            startHiding(toast);
        // Kept to show that the click hides the toast where it stands, without playing out a
        // slide.
        const QPoint clickedAt = toast->pos();

        QTest::mouseClick(toast, Qt::LeftButton);
        QVERIFY(toast->isHidden());
        QCOMPARE(toast->pos(), clickedAt);
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
        QCOMPARE(EToastr::vectorToastr, QVector<EToastr *> { other });
        // A second quit, as the end of a slide-out would give, changes nothing.
        toast->Quit();
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
        QTRY_VERIFY(alive.isNull());
        // Longer than the hide duration of 300, so the end of a left-over animation would have had
        // time to lower the count again or move the other toast.
        QTest::qWait(400);
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
        QCOMPARE(other->pos(), QPoint(335, 36));
    }

    void durationZeroKeepsTheToast()
    {
        EToastr::TIMEOUT = 40;
        EToastr *toast = newToast();
        toast->show(EToastr::LEFT);
        QTimer *timer = toast->findChild<QTimer *>();
        QVERIFY(timer);
        TimerCounter counter(timer);
        // Writes the shared TIMEOUT, so it holds for every toast, not just this one.
        toast->setDuration(0);
        QCOMPARE(EToastr::TIMEOUT, 0);
        // Several fires pass with the time at 0. Each leaves the toast up and the timer running,
        // which is why a later setDuration works without a new show.
        QTRY_VERIFY(counter.fires >= 3);
        QVERIFY(!toast->isHiding());
        QVERIFY(toast->isVisible());
        QVERIFY(timer->isActive());
        QCOMPARE(toast->getTimelapse(), 1.0f);

        // The timer tries again: with a display time back, the next fire hides the toast.
        QPointer<EToastr> alive(toast);
        toast->setDuration(40);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);

        // Shown while the time is 0: no timer runs at all.
        EToastr::TIMEOUT = 0;
        EToastr *staying = newToast();
        staying->show(EToastr::LEFT);
        // The timer object is there, but show has not started it.
        QVERIFY(!staying->findChild<QTimer *>()->isActive());
    }

    void sizeHints()
    {
        EToastr *shortText = newToast(QStringLiteral("Saved"));
        QCOMPARE(shortText->sizeHint(), QSize(330, 86));

        const QString longText = QStringLiteral("The logger stopped sending data. ").repeated(12);
        EToastr *wrapped = newToast(longText);
        const QSize hint = wrapped->sizeHint();
        QCOMPARE(hint.width(), 330);
        // 36 of the height is not text; the rest divided by the line spacing gives the wrapped
        // lines, and integer division drops a part line.
        const int lines = (hint.height() - 36) / textLabel(wrapped)->fontMetrics().lineSpacing();
        QVERIFY2(lines >= 4, qPrintable(QString::number(hint.height())));
        wrapped->show(EToastr::BOTTOM);
        QCOMPARE(wrapped->size(), hint);

        // An icon takes width from the text, so the same text needs at least as many lines.
        auto *withIcon = new EToastr(m_parent.get(), true);
        withIcon->setText(longText);
        QVERIFY(withIcon->sizeHint().height() >= hint.height());

        // Without a parent the toast is a window of its own, measures itself against the primary
        // screen and hints 330 x 36 even for the long text.
        EToastr floating(nullptr, false);
        floating.setText(longText);
        QCOMPARE(floating.sizeHint(), QSize(330, 36));
        QVERIFY(floating.parentIsDesktop());
        QVERIFY(floating.isWindow());
        QCOMPARE(floating.getParentGeometry(), QGuiApplication::primaryScreen()->geometry());
        QRect start;
        // The result comes back in the third argument: size kept, corner at the same start as the
        // left row of positions_data.
        floating.calculateStartXY(QRect(0, 0, 330, 36), EToastr::LEFT, start);
        QCOMPARE(start, QRect(-36, 36, 330, 36));
    }

    void styles_data()
    {
        QTest::addColumn<EToastr::TOASTR_STYLE>("style");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("textColor");
        QTest::addColumn<QString>("icon");
        QTest::newRow("message") << EToastr::MESSAGE << QColor(0, 0, 0) << "#EFEFEF"
                                 << "message.png";
        QTest::newRow("check") << EToastr::CHECK << QColor(117, 182, 117) << "#121212"
                               << "check.png";
        QTest::newRow("warning") << EToastr::WARNING << QColor(249, 171, 53) << "#000000"
                                 << "warning.png";
        QTest::newRow("info") << EToastr::INFO << QColor(88, 173, 196) << "#EDEDED"
                              << "info.png";
        QTest::newRow("shield") << EToastr::SHIELD << QColor(203, 94, 89) << "#EFEFEF"
                                << "shield.png";
    }
    void styles()
    {
        QFETCH(EToastr::TOASTR_STYLE, style);
        QFETCH(QColor, background);
        QFETCH(QString, textColor);
        QFETCH(QString, icon);
        // Both turns expect the same pixmap; the flag decides only whether the label is hidden.
        for (bool showIcon : { false, true }) {
            EToastr toast(m_parent.get(), showIcon);
            // The opacity goes in before the style, so a style colour that dropped the alpha of
            // 120 would fail below.
            toast.setOpacity(120);
            toast.setStyle(style);
            background.setAlpha(120);
            QCOMPARE(toast.backgroundColor(), background);
            QCOMPARE(textLabel(&toast)->styleSheet(),
                QStringLiteral("QLabel {font: 600 10pt 'Segoe UI Semibold'; color: %1}").arg(textColor));
            // A missing resource loads as a null image, which is caught here before it is
            // compared.
            const QImage expected(QStringLiteral(":/img/") + icon);
            QVERIFY(!expected.isNull());
            // QImage equality also needs equal formats, and the way through QPixmap can change the
            // format.
            QCOMPARE(
                iconLabel(&toast)->pixmap(Qt::ReturnByValue).toImage().convertToFormat(expected.format()),
                expected);
            QCOMPARE(iconLabel(&toast)->isHidden(), !showIcon);
        }
    }

    void coloursAndOpacity()
    {
        EToastr toast(m_parent.get(), false);
        // The default grey reports alpha 255 while the opacity is 200, so the two need not agree.
        QCOMPARE(toast.backgroundColor(), QColor(Qt::gray));
        QCOMPARE(toast.opacity(), 200);
        QCOMPARE(textLabel(&toast)->styleSheet(),
            QStringLiteral("QLabel {font: 600 10pt 'Segoe UI Semibold'; color: #000000}"));
        // A value that is no known style leaves the colour as it was.
        toast.setStyle(EToastr::TOASTR_STYLE(9));
        QCOMPARE(toast.backgroundColor(), QColor(Qt::gray));

        // Eight hex digits are read as alpha, red, green, blue, so 80 is alpha 128. Six digits
        // give alpha 255.
        toast.setBackgroundColor(QStringLiteral("#80ff0000"));
        QCOMPARE(toast.backgroundColor(), QColor(255, 0, 0, 128));
        toast.setBackgroundColor(QStringLiteral("#007cc2"));
        QCOMPARE(toast.backgroundColor(), QColor(0, 124, 194, 255));
        toast.setOpacity(300);
        QCOMPARE(toast.opacity(), 255);

        // The popup opacity is 0.85 at timelapse 0 and already full at 0.5.
        toast.setTimelapse(0.0f);
        QCOMPARE(toast.getPopupOpacity(), 0.85f);
        toast.setTimelapse(0.5f);
        QCOMPARE(toast.getPopupOpacity(), 1.0f);
        toast.setTimelapse(1.0f);
        QCOMPARE(toast.getPopupOpacity(), 1.0f);
        // Read by name through the property system; an undeclared name would read as 0.
        QCOMPARE(toast.property("timelapse").toFloat(), 1.0f);

        auto *pixmapIcon = new EToastr(m_parent.get(), false);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::magenta);
        pixmapIcon->setIcon(pixmap);
        // Setting an icon shows the label even on a toast made without one.
        QVERIFY(!iconLabel(pixmapIcon)->isHidden());
        delete pixmapIcon;
    }

    // A rounded frame of the background colour with the opacity as alpha.
    void paintsARoundedFrame()
    {
        EToastr *toast = newToast();
        toast->setBackgroundColor(QStringLiteral("#ff0000"));
        toast->setOpacity(255);
        toast->show(EToastr::BOTTOM);
        const QImage image = toast->grab().toImage();
        // Halfway across and 4 pixels down is inside the frame and clear of its corners; pixel (0,
        // 0) lies outside the rounding and stays transparent.
        QCOMPARE(image.pixelColor(image.width() / 2, 4), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void parentResizeRestacks()
    {
        EToastr *first = newToast();
        EToastr *second = newToast();
        first->show(EToastr::BOTTOM);
        second->show(EToastr::BOTTOM);
        QTRY_COMPARE(second->pos(), QPoint(335, 482));
        // The same sums with the new size: x = (800 - 330) / 2 = 235, y = 600 - 86 - 36 = 478, and
        // one place higher 478 - 96 = 382.
        m_parent->resize(800, 600);
        QTRY_COMPARE(first->pos(), QPoint(235, 478));
        QTRY_COMPARE(second->pos(), QPoint(235, 382));
    }

    // Toasts deleted with their parent leave the list and the count.
    void parentDeletedWithToastsShown()
    {
        newToast()->show(EToastr::RIGHT);
        newToast()->show(EToastr::RIGHT);
        QCOMPARE(EToastr::COUNT_TOASTR, 2);
        // No Quit comes first: the toasts have to take themselves off the shared list, or it would
        // keep dead pointers that cleanup then calls.
        m_parent.reset();
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
        QVERIFY(EToastr::vectorToastr.isEmpty());
    }

    void formOfTheToast()
    {
        EToastr toast(m_parent.get(), false);
        QCOMPARE(toast.objectName(), QStringLiteral("Toastr"));
        // Minimum and maximum width are equal, so only the height can follow the text.
        QCOMPARE(toast.minimumSize(), QSize(330, 30));
        QCOMPARE(toast.maximumSize(), QSize(330, QWIDGETSIZE_MAX));
        QVERIFY(toast.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(toast.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!toast.isWindow());
        QVERIFY(textLabel(&toast)->wordWrap());
        QCOMPARE(iconLabel(&toast)->size(), QSize(50, 50));
    }

    void eWidgetAnnouncesResizeAndMove()
    {
        EWidget window(nullptr);
        QSize resizedTo;
        QPoint movedTo;
        // EWidget has signals named like the event handlers, and they carry the event itself. An
        // event is only valid while it is handled, so the lambdas copy the value out.
        connect(&window, &EWidget::resizeEvent, this, [&](QResizeEvent *e) { resizedTo = e->size(); });
        connect(&window, &EWidget::moveEvent, this, [&](QMoveEvent *e) { movedTo = e->pos(); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(321, 222);
        QTRY_COMPARE(resizedTo, QSize(321, 222));
        window.move(40, 50);
        // For a top-level window pos() counts the window frame and QMoveEvent::pos() does not, so
        // the two agree only where the frame adds no offset.
        QTRY_COMPARE(movedTo, window.pos());
        QCOMPARE(window.pos(), QPoint(40, 50));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QUVARIN_TEST_MAIN(TestEToastr)
#include "tst_etoastr.moc"
