/*
 * Builds a combo box of checkable items, sends synthetic mouse events to its open list, and
 * compares the resulting check states, signals, current index and list visibility. Every test
 * calls make() for a new box with its list open and ends by destroying that box, so nothing
 * carries over between tests. The gesture test is table driven, while the others cover queries,
 * reopening, changes from code, row height and the caption. Mouse positions are computed from the
 * live view and style, so the list has to be laid out before they are asked for.
 */
#include "setup/checkablecombobox.h"

#include "testmain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

// The check box list driven through presses and releases on its open list's viewport.
class TestCheckableCombo : public QObject
{
    Q_OBJECT

    std::unique_ptr<CheckableComboBox> m_box;
    // Owned by the box as its QObject parent, so the pointer is stale after m_box.reset() until
    // make() runs again.
    QStandardItemModel *m_model = nullptr;

    // Three checkable items (unchecked, checked, partially checked) and one without a state.
    void make(bool closeOnTextClick)
    {
        // The assignment also destroys a box left behind by a failed test, because a failing
        // QVERIFY or QCOMPARE returns before the reset at the end.
        m_box = std::make_unique<CheckableComboBox>();
        m_box->setFixedWidth(250);
        // The 10 is the extra height that rowsAreTaller() expects on top of a plain delegate's
        // size hint.
        m_box->setItemDelegate(new SpacedItemDelegate(m_box.get(), 10));
        m_model = new QStandardItemModel(m_box.get());
        const Qt::CheckState states[] = { Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked };
        for (int i = 0; i < 3; ++i) {
            auto *item = new QStandardItem(QStringLiteral("Item %1").arg(i));
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(states[i]);
            m_model->appendRow(item);
        }
        // Without a setCheckState() call this item holds no value for Qt::CheckStateRole, which
        // the "no state" rows of the gesture table rely on.
        auto *plain = new QStandardItem(QStringLiteral("Plain"));
        plain->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(plain);
        m_box->setModel(m_model);
        m_box->m_closeOnTextClick = closeOnTextClick;
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box.get()));
        m_box->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(m_box->view()->isVisible(), 10000);
    }

    QAbstractItemView *view() const { return m_box->view(); }
    QRect itemRect(int row) const { return view()->visualRect(m_model->index(row, 0)); }
    // Asks the style where it places the indicator instead of assuming an offset. The
    // HasCheckIndicator feature is needed for the style to reserve room for it. The result is in
    // viewport coordinates, like visualRect().
    QPoint checkPoint(int row) const
    {
        QStyleOptionViewItem option;
        option.initFrom(view());
        option.rect = itemRect(row);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = Qt::Checked;
        return m_box->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view())
            .center();
    }
    // Twenty pixels in from the right edge lands far from the indicator in a left-to-right layout,
    // as the box is 250 pixels wide.
    QPoint textPoint(int row) const { return QPoint(itemRect(row).right() - 20, itemRect(row).center().y()); }
    QPoint at(int row, bool check) const { return check ? checkPoint(row) : textPoint(row); }
    Qt::CheckState state(int row) const { return m_model->item(row)->checkState(); }

private slots:
    void gestures_data()
    {
        QTest::addColumn<bool>("closeOnText");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<bool>("pressCheck");
        QTest::addColumn<int>("releaseRow");
        QTest::addColumn<bool>("releaseCheck");
        // A value of -1 means the row must still have no check state at all.
        QTest::addColumn<int>("expected"); // check state of pressRow afterwards
        QTest::addColumn<bool>("open"); // list still open
        QTest::addColumn<int>("emitted");
        QTest::addColumn<int>("current"); // -1: unchanged

        QTest::newRow("check, close on text")
            << true << 0 << true << 0 << true << int(Qt::Checked) << true << 1 << -1;
        QTest::newRow("check, keep open")
            << false << 1 << true << 1 << true << int(Qt::Unchecked) << true << 1 << -1;
        // Pressing on the indicator and releasing on the text of the same row still counts as a
        // check gesture: row 0 toggles and the list stays open, although a text click would close
        // it.
        QTest::newRow("press check, release text")
            << true << 0 << true << 0 << false << int(Qt::Checked) << true << 1 << -1;
        QTest::newRow("text, toggles")
            << false << 0 << false << 0 << false << int(Qt::Checked) << true << 1 << -1;
        // Picking by text leaves the check state alone: row 2 stays partially checked, nothing is
        // emitted, and the current index moves from 0 to 2.
        QTest::newRow("text, picks and closes")
            << true << 2 << false << 2 << false << int(Qt::PartiallyChecked) << false << 0 << 2;
        QTest::newRow("press one, release another")
            << false << 0 << true << 1 << true << int(Qt::Unchecked) << true << 0 << -1;
        QTest::newRow("partial becomes checked")
            << false << 2 << true << 2 << true << int(Qt::Checked) << true << 1 << -1;
        QTest::newRow("no state, text") << false << 3 << false << 3 << false << -1 << true << 0 << -1;
        QTest::newRow("no state, check area") << true << 3 << true << 3 << true << -1 << true << 0 << -1;
    }
    void gestures()
    {
        QFETCH(bool, closeOnText);
        QFETCH(int, pressRow);
        QFETCH(bool, pressCheck);
        QFETCH(int, releaseRow);
        QFETCH(bool, releaseCheck);
        QFETCH(int, expected);
        QFETCH(bool, open);
        QFETCH(int, emitted);
        QFETCH(int, current);
        make(closeOnText);
        // A known start makes the pick of row 2 a real change of index.
        m_box->setCurrentIndex(0);
        QSignalSpy toggled(m_box.get(), &CheckableComboBox::itemCheckStateChanged);
        QWidget *port = view()->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, at(pressRow, pressCheck));
        QTest::mouseRelease(port, Qt::LeftButton, {}, at(releaseRow, releaseCheck));
        if (expected >= 0)
            QCOMPARE(int(state(pressRow)), expected);
        else
            QVERIFY(!m_model->item(pressRow)->data(Qt::CheckStateRole).isValid());
        QCOMPARE(toggled.count(), emitted);
        // The signal carries the row and whether it is now checked, so unchecking row 1 gives (1,
        // false) and checking the partial row 2 gives (2, true).
        if (emitted)
            QCOMPARE(toggled.first(), (QVariantList { pressRow, expected == Qt::Checked }));
        if (current >= 0)
            QCOMPARE(m_box->currentIndex(), current);
        if (open)
            QVERIFY(view()->isVisible());
        else
            QTRY_VERIFY_WITH_TIMEOUT(!view()->isVisible(), 10000);
        m_box.reset();
    }

    void isItemChecked()
    {
        CheckableComboBox empty;
        empty.setModel(nullptr);
        QVERIFY(!empty.isItemChecked(0));
        make(false);
        QVERIFY(!m_box->isItemChecked(-1));
        // With four items the valid rows are 0 to 3, so this asks for the first row past the end.
        QVERIFY(!m_box->isItemChecked(m_box->count()));
        QVERIFY(!m_box->isItemChecked(0));
        QVERIFY(m_box->isItemChecked(1));
        QVERIFY(!m_box->isItemChecked(2)); // partially checked is not checked
        bool viaMeta = false;
        // The call by name is resolved at run time, so it succeeds only while the method stays
        // known to the meta-object system with this signature.
        QVERIFY(QMetaObject::invokeMethod(
            m_box.get(), "isItemChecked", Q_RETURN_ARG(bool, viaMeta), Q_ARG(int, 1)));
        QVERIFY(viaMeta);
        m_box.reset();
    }

    void openedTwiceTogglesOnce()
    {
        make(false);
        // Opening a second time would expose handlers installed on each showPopup(): two toggles
        // would emit twice and leave row 0 unchecked again.
        m_box->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isVisible(), 10000);
        m_box->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(view()->isVisible(), 10000);
        QSignalSpy toggled(m_box.get(), &CheckableComboBox::itemCheckStateChanged);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, checkPoint(0));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(state(0), Qt::Checked);
        m_box.reset();
    }

    void codeChangesEmitNothing()
    {
        make(false);
        QSignalSpy toggled(m_box.get(), &CheckableComboBox::itemCheckStateChanged);
        // Changing the item directly bypasses the mouse path; the signal must stay silent, yet
        // isItemChecked() must see the new state.
        m_model->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(toggled.count(), 0);
        QVERIFY(m_box->isItemChecked(0));
        m_box.reset();
    }

    void pressOnClosedBoxOpens()
    {
        make(false);
        m_box->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isVisible(), 10000);
        // Only a press is sent, so opening must not depend on the release.
        QTest::mousePress(m_box.get(), Qt::LeftButton, {}, m_box->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(view()->isVisible(), 10000);
        m_box.reset();
    }

    void rowsAreTaller()
    {
        make(false);
        QStyledItemDelegate plain;
        QStyleOptionViewItem option;
        option.initFrom(view());
        const QModelIndex index = m_model->index(0, 0);
        // Both hints use the same option and index, so any difference comes from the delegate
        // alone.
        const QSize base = plain.sizeHint(option, index);
        const QSize spaced = m_box->itemDelegate()->sizeHint(option, index);
        QCOMPARE(spaced.height(), base.height() + 10);
        QCOMPARE(spaced.width(), base.width());
        QCOMPARE(itemRect(0).height(), itemRect(1).height());
        QVERIFY(itemRect(0).height() >= base.height() + 10);
        m_box.reset();
    }

    // The caption replaces the current text only when set.
    void caption()
    {
        make(false);
        m_box->hidePopup();
        m_box->setCurrentIndex(1);
        // Rendered images are compared because the caption affects what is painted, not the
        // current index.
        const QImage current = m_box->grab().toImage();
        m_box->setDisplayText(QString());
        QCOMPARE(m_box->grab().toImage(), current);
        m_box->setDisplayText(QStringLiteral("Grade levels"));
        const QImage captioned = m_box->grab().toImage();
        QVERIFY(captioned != current);
        // Moving from row 1 to row 0 would alter the picture if the item text were still drawn.
        m_box->setCurrentIndex(0);
        QCOMPARE(m_box->grab().toImage(), captioned);
        m_box.reset();
    }
};

QUVARIN_TEST_MAIN(TestCheckableCombo)
#include "tst_checkablecombo.moc"
