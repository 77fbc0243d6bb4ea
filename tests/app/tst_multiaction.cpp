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

// The faces of the tool bar action, one colour each.
const QColor Construction(Qt::red);
const QColor Normal(Qt::green);
const QColor Hover(Qt::blue);
const QColor Pressed(Qt::magenta);
const QColor Disabled(Qt::darkYellow);
const QColor Sentinel(Qt::yellow);

// How a window hands the action its faces.
enum Binding {
    AllFaces, // normal, hover, pressed and disabled pictures (video, table)
    NormalOnly, // made with its disabled picture, then given the normal one (graph)
    ConstructionOnly, // one picture for everything (main window tabs)
};

} // namespace

Q_DECLARE_METATYPE(QEvent::Type)

class TestMultiAction : public QObject
{
    Q_OBJECT

    std::unique_ptr<QToolBar> m_bar;
    MultiAction *m_action = nullptr;
    QWidget *m_button = nullptr;

    // Shows a tool bar action the way the windows bind it to its button.
    void bindAction(Binding binding = AllFaces)
    {
        m_bar = std::make_unique<QToolBar>();
        m_action = new MultiAction(
            solidIcon(binding == NormalOnly ? Qt::darkYellow : Qt::red), QStringLiteral("Zoom"), m_bar.get());
        m_action->setKey(MA_GRAPH_ZOOM);
        if (binding != ConstructionOnly)
            m_action->setNormalIcon(solidIcon(Qt::green));
        if (binding == AllFaces) {
            m_action->setHoverIcon(solidIcon(Qt::blue));
            m_action->setPressedIcon(solidIcon(Qt::magenta));
            m_action->setDisabledIcon(solidIcon(Qt::darkYellow));
        }
        m_bar->addAction(m_action);
        m_button = m_bar->widgetForAction(m_action);
        m_action->setAssociatedWidget(m_button);
        m_button->installEventFilter(m_action);
        m_bar->show();
    }

    // The colour in the middle of the button as it paints itself.
    QColor painted() const
    {
        const QImage image = m_button->grab().toImage();
        return image.pixelColor(image.rect().center());
    }
    // The colour of the icon the action holds, in one of its modes.
    QColor held(QIcon::Mode mode = QIcon::Normal) const
    {
        return m_action->icon().pixmap(16, mode).toImage().pixelColor(8, 8);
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
    void cleanup() { m_bar.reset(); }

    void buttonShowsTheFaceOfTheMoment_data()
    {
        QTest::addColumn<QList<QEvent::Type>>("events");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("face");
        const QEvent::Type enter = QEvent::Enter;
        const QEvent::Type leave = QEvent::Leave;
        const QEvent::Type press = QEvent::MouseButtonPress;
        const QEvent::Type release = QEvent::MouseButtonRelease;
        using Events = QList<QEvent::Type>;
        QTest::newRow("at rest") << Events { enter, leave } << false << true << Normal;
        QTest::newRow("pointer over it") << Events { enter } << false << true << Hover;
        QTest::newRow("held down") << Events { enter, press } << false << true << Pressed;
        QTest::newRow("released") << Events { enter, press, release } << false << true << Hover;
        QTest::newRow("dragged off while held") << Events { enter, press, leave } << false << true << Normal;
        QTest::newRow("checked, at rest") << Events { enter, leave } << true << true << Pressed;
        QTest::newRow("checked, pointer over it") << Events { enter } << true << true << Hover;
        QTest::newRow("disabled") << Events {} << false << false << Disabled;
        QTest::newRow("disabled, pointer over it") << Events { enter, press } << false << false << Disabled;
        QTest::newRow("disabled, checked") << Events { enter, leave } << true << false << Disabled;
    }
    void buttonShowsTheFaceOfTheMoment()
    {
        QFETCH(QList<QEvent::Type>, events);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(QColor, face);
        bindAction();
        m_action->setCheckable(true);
        m_action->setChecked(checked);
        m_action->setEnabled(enabled);
        for (QEvent::Type type : events)
            send(m_button, type);
        // The disabled picture is drawn as it is, not greyed once more.
        QCOMPARE(painted(), face);
    }

    // Four faces, four different buttons: what a person sees changes with each state.
    void theFourStatesPaintDifferently()
    {
        bindAction();
        QList<QImage> states;
        send(m_button, QEvent::Leave);
        states << m_button->grab().toImage();
        send(m_button, QEvent::Enter);
        states << m_button->grab().toImage();
        send(m_button, QEvent::MouseButtonPress);
        states << m_button->grab().toImage();
        send(m_button, QEvent::MouseButtonRelease);
        m_action->setEnabled(false);
        states << m_button->grab().toImage();
        for (int i = 0; i < states.size(); ++i)
            for (int j = i + 1; j < states.size(); ++j)
                QVERIFY2(states.at(i) != states.at(j), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
    }

    void windowsThatGiveFewerFaces_data()
    {
        QTest::addColumn<int>("binding");
        QTest::addColumn<QColor>("hover");
        QTest::addColumn<QColor>("pressed");
        QTest::addColumn<bool>("ownDisabled");
        // The graph makes its actions with the disabled picture: hovering shows the normal one.
        QTest::newRow("normal face only") << int(NormalOnly) << Normal << Normal << true;
        QTest::newRow("construction icon only") << int(ConstructionOnly) << Construction << Construction << false;
    }
    void windowsThatGiveFewerFaces()
    {
        QFETCH(int, binding);
        QFETCH(QColor, hover);
        QFETCH(QColor, pressed);
        QFETCH(bool, ownDisabled);
        bindAction(Binding(binding));
        send(m_button, QEvent::Enter);
        QCOMPARE(painted(), hover);
        send(m_button, QEvent::MouseButtonPress);
        QCOMPARE(painted(), pressed);
        send(m_button, QEvent::MouseButtonRelease);
        send(m_button, QEvent::Leave);
        m_action->setEnabled(false);
        // Without a disabled picture of its own, Qt greys the face.
        if (ownDisabled)
            QCOMPARE(painted(), Disabled);
        else
            QVERIFY(painted() != hover);
    }

    // Separate icons of one picture (one per file name) are no disabled picture of its own.
    void samePictureAsDisabledIsGreyed()
    {
        bindAction(ConstructionOnly);
        m_action->setNormalIcon(solidIcon(Qt::green));
        m_action->setDisabledIcon(solidIcon(Qt::green));
        m_action->RefreshNormal();
        m_action->setEnabled(false);
        QVERIFY(painted() != Normal);
    }

    // A check the program sets (a tool mode, Play while playing) shows like a click's.
    void programmaticCheckShowsThePressedFace()
    {
        bindAction();
        m_action->setCheckable(true);
        m_action->setChecked(true);
        QCOMPARE(painted(), Pressed);
        m_action->setChecked(false);
        QCOMPARE(painted(), Normal);
    }

    // A click through the real button: pressed while held, hover after, the action still fires.
    void clickStillReachesTheButton()
    {
        bindAction();
        QSignalSpy triggered(m_action, &QAction::triggered);
        send(m_button, QEvent::Enter);
        QTest::mousePress(m_button, Qt::LeftButton);
        QCOMPARE(held(), Pressed);
        QTest::mouseRelease(m_button, Qt::LeftButton);
        QCOMPARE(held(), Hover);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(m_button->cursor().shape(), Qt::ArrowCursor);
    }

    void otherObjectsPassUntouched()
    {
        bindAction();
        QWidget other;
        other.installEventFilter(m_action);
        other.setCursor(Qt::WaitCursor);
        m_action->setIcon(solidIcon(Qt::yellow));
        for (QEvent::Type type :
            { QEvent::Enter, QEvent::Leave, QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            send(&other, type);
            QCOMPARE(held(), Sentinel);
        }
        QCOMPARE(other.cursor().shape(), Qt::WaitCursor);
        QEvent enter(QEvent::Enter);
        QVERIFY(!m_action->eventFilter(&other, &enter));
        QVERIFY(!m_action->eventFilter(m_button, &enter));
    }

    void enablingWithAndWithoutIcon()
    {
        bindAction();
        m_action->setIcon(solidIcon(Qt::yellow));
        m_action->Disable();
        QVERIFY(!m_action->isEnabled());
        QCOMPARE(held(), Sentinel);
        m_action->Enable();
        QVERIFY(m_action->isEnabled());
        QCOMPARE(held(), Sentinel);

        m_action->SetEnabledWithIcon(false);
        QVERIFY(!m_action->isEnabled());
        QCOMPARE(held(), Disabled);
        QCOMPARE(held(QIcon::Disabled), Disabled);
        m_action->SetEnabledWithIcon(true);
        QVERIFY(m_action->isEnabled());
        QCOMPARE(held(), Normal);
        // Whatever face shows, disabling the action shows the disabled picture.
        QCOMPARE(held(QIcon::Disabled), Disabled);

        m_action->RefreshIcon();
        QCOMPARE(held(), Normal);
        send(m_button, QEvent::Enter);
        m_action->RefreshNormal();
        QCOMPARE(held(), Normal);
        m_action->RefreshIcon();
        QCOMPARE(held(), Hover);
    }

    void keysAndConstructors()
    {
        bindAction();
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
        menuEntry.setIcon(solidIcon(Qt::yellow));
        menuEntry.SetEnabledWithIcon(false);
        QVERIFY(menuEntry.icon().isNull());
        menuEntry.RefreshNormal();
        QVERIFY(menuEntry.icon().isNull());
    }

    // The button may go before the action; the action then watches nothing.
    void buttonDeletedFirst()
    {
        bindAction();
        QToolButton *button = new QToolButton;
        m_action->setAssociatedWidget(button);
        button->installEventFilter(m_action);
        delete button;
        m_action->setIcon(solidIcon(Qt::yellow));
        QWidget stranger;
        send(&stranger, QEvent::Enter);
        QCOMPARE(held(), Sentinel);
    }
};

QUVARIN_TEST_MAIN(TestMultiAction)
#include "tst_multiaction.moc"
