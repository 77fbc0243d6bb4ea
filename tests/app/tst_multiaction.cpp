#include "testmain.h"

#include "app/multiaction.h"

#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace
{

QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Which icon the action shows after an event.
enum Shown { Construction, Normal, Unchanged };

} // namespace

Q_DECLARE_METATYPE(QEvent::Type)

class TestMultiAction : public QObject
{
    Q_OBJECT

    QIcon m_construction = solidIcon(Qt::red);
    QIcon m_normal = solidIcon(Qt::green);
    QIcon m_other = solidIcon(Qt::blue);
    QIcon m_sentinel = solidIcon(Qt::yellow);

    std::unique_ptr<QToolBar> m_bar;
    MultiAction *m_action = nullptr;
    QWidget *m_button = nullptr;

    // Shows a tool bar action the way the windows bind it to its button.
    void bindAction()
    {
        m_bar = std::make_unique<QToolBar>();
        m_action = new MultiAction(m_construction, QStringLiteral("Zoom"), m_bar.get());
        m_action->setKey(MA_GRAPH_ZOOM);
        m_action->setNormalIcon(m_normal);
        m_action->setHoverIcon(m_other);
        m_action->setPressedIcon(m_other);
        m_action->setDisabledIcon(m_other);
        m_bar->addAction(m_action);
        m_button = m_bar->widgetForAction(m_action);
        m_action->setAssociatedWidget(m_button);
        m_button->installEventFilter(m_action);
        m_bar->show();
    }

    qint64 expectedKey(Shown shown) const
    {
        switch (shown) {
        case Construction:
            return m_construction.cacheKey();
        case Normal:
            return m_normal.cacheKey();
        case Unchanged:
            break;
        }
        return m_sentinel.cacheKey();
    }

    static void send(QWidget *target, QEvent::Type type)
    {
        const QPoint centre = target->rect().center();
        if (type == QEvent::Enter) {
            QEnterEvent enter(centre, target->mapToGlobal(centre), target->mapToGlobal(centre));
            QCoreApplication::sendEvent(target, &enter);
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            QMouseEvent mouse(type, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &mouse);
        } else {
            QEvent event(type);
            QCoreApplication::sendEvent(target, &event);
        }
    }

private slots:
    void init() { bindAction(); }
    void cleanup() { m_bar.reset(); }

    // The hover, pressed and disabled icons stay the construction icon whatever the setters got.
    void iconFollowsTheMouse_data()
    {
        QTest::addColumn<QEvent::Type>("event");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("shown");
        const QEvent::Type press = QEvent::MouseButtonPress;
        const QEvent::Type release = QEvent::MouseButtonRelease;
        QTest::newRow("enter") << QEvent::Enter << false << false << true << int(Construction);
        QTest::newRow("enter, disabled") << QEvent::Enter << false << false << false << int(Unchanged);
        QTest::newRow("leave") << QEvent::Leave << false << false << true << int(Normal);
        QTest::newRow("leave, checkable unchecked") << QEvent::Leave << true << false << true << int(Normal);
        QTest::newRow("leave, checked") << QEvent::Leave << true << true << true << int(Construction);
        QTest::newRow("leave, checked, disabled") << QEvent::Leave << true << true << false << int(Unchanged);
        QTest::newRow("press") << press << false << false << true << int(Normal);
        QTest::newRow("press, checked") << press << true << true << true << int(Construction);
        QTest::newRow("press, disabled") << press << false << false << false << int(Unchanged);
        QTest::newRow("release") << release << false << false << true << int(Construction);
        QTest::newRow("release, checked") << release << true << true << true << int(Construction);
        QTest::newRow("release, disabled") << release << false << false << false << int(Unchanged);
    }
    void iconFollowsTheMouse()
    {
        QFETCH(QEvent::Type, event);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(int, shown);
        m_action->setCheckable(checkable);
        m_action->setChecked(checked);
        m_action->setEnabled(enabled);
        m_action->setIcon(m_sentinel);
        m_button->setCursor(Qt::WaitCursor);

        send(m_button, event);

        QCOMPARE(m_action->icon().cacheKey(), expectedKey(Shown(shown)));
        const Qt::CursorShape cursor = event == QEvent::Enter ? Qt::ArrowCursor : Qt::WaitCursor;
        QCOMPARE(m_button->cursor().shape(), cursor);
    }

    // A click through the real button: press shows normal, release hover, the action still fires.
    void clickStillReachesTheButton()
    {
        QSignalSpy triggered(m_action, &QAction::triggered);
        m_action->setIcon(m_sentinel);
        QTest::mousePress(m_button, Qt::LeftButton);
        QCOMPARE(m_action->icon().cacheKey(), m_normal.cacheKey());
        QTest::mouseRelease(m_button, Qt::LeftButton);
        QCOMPARE(m_action->icon().cacheKey(), m_construction.cacheKey());
        QCOMPARE(triggered.count(), 1);
    }

    void otherObjectsPassUntouched()
    {
        QWidget other;
        other.installEventFilter(m_action);
        other.setCursor(Qt::WaitCursor);
        m_action->setIcon(m_sentinel);
        for (QEvent::Type type :
            { QEvent::Enter, QEvent::Leave, QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            send(&other, type);
            QCOMPARE(m_action->icon().cacheKey(), m_sentinel.cacheKey());
        }
        QCOMPARE(other.cursor().shape(), Qt::WaitCursor);
        QEvent enter(QEvent::Enter);
        QVERIFY(!m_action->eventFilter(&other, &enter));
        QVERIFY(!m_action->eventFilter(m_button, &enter));
    }

    void enablingWithAndWithoutIcon()
    {
        m_action->setIcon(m_sentinel);
        m_action->Disable();
        QVERIFY(!m_action->isEnabled());
        QCOMPARE(m_action->icon().cacheKey(), m_sentinel.cacheKey());
        m_action->Enable();
        QVERIFY(m_action->isEnabled());
        QCOMPARE(m_action->icon().cacheKey(), m_sentinel.cacheKey());

        m_action->SetEnabledWithIcon(false);
        QVERIFY(!m_action->isEnabled());
        QCOMPARE(m_action->icon().cacheKey(), m_construction.cacheKey());
        m_action->SetEnabledWithIcon(true);
        QVERIFY(m_action->isEnabled());
        QCOMPARE(m_action->icon().cacheKey(), m_normal.cacheKey());

        m_action->RefreshIcon();
        QCOMPARE(m_action->icon().cacheKey(), m_construction.cacheKey());
        m_action->RefreshNormal();
        QCOMPARE(m_action->icon().cacheKey(), m_normal.cacheKey());
    }

    void keysAndConstructors()
    {
        QCOMPARE(m_action->getKey(), MA_GRAPH_ZOOM);
        QCOMPARE(int(m_action->getKey()), 44);

        MultiAction separator(nullptr);
        QCOMPARE(separator.getKey(), MA_NONE);
        QVERIFY(separator.text().isEmpty());
        QVERIFY(separator.icon().isNull());

        MultiAction menuEntry(QStringLiteral("Error Bar"), nullptr);
        QCOMPARE(menuEntry.text(), QStringLiteral("Error Bar"));
        menuEntry.setKey(MultiActionKeyType(43));
        QCOMPARE(menuEntry.getKey(), MA_PHOTOGATE);
        menuEntry.setIcon(m_sentinel);
        menuEntry.SetEnabledWithIcon(false);
        QVERIFY(menuEntry.icon().isNull());
        menuEntry.RefreshNormal();
        QVERIFY(menuEntry.icon().isNull());
    }

    // The button may go before the action; the action then watches nothing.
    void buttonDeletedFirst()
    {
        QToolButton *button = new QToolButton;
        m_action->setAssociatedWidget(button);
        button->installEventFilter(m_action);
        delete button;
        m_action->setIcon(m_sentinel);
        QWidget stranger;
        send(&stranger, QEvent::Enter);
        QCOMPARE(m_action->icon().cacheKey(), m_sentinel.cacheKey());
    }
};

QUVARIN_TEST_MAIN(TestMultiAction)
#include "tst_multiaction.moc"
