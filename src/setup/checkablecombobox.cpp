/*
 * Lets the rows of an open drop-down list be ticked without closing it. Opening the list puts an
 * event filter on the popup's viewport, and that filter pairs each mouse press with its release. A
 * matching pair either flips the row's check state in the model and signals it, or picks the row
 * and closes the list. The pressed row and whether the press hit the check box are kept between
 * the two events and cleared after the release. A small delegate at the end adds height to list
 * rows.
 */
#include "setup/checkablecombobox.h"

#include <QAbstractItemView>
#include <QListView>
#include <QMouseEvent>
#include <QStylePainter>

CheckableComboBox::CheckableComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

CheckableComboBox::~CheckableComboBox() = default;

void CheckableComboBox::setDisplayText(const QString &text)
{
    m_displayText = text;
    update();
}

bool CheckableComboBox::isItemChecked(int index) const
{
    if (!model() || index < 0 || index >= count())
        return false;
    // An item without a check state gives an invalid variant, which reads as 0 and so as
    // unchecked; a partially checked item (1) also returns false.
    const QModelIndex item = model()->index(index, modelColumn(), rootModelIndex());
    return item.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckableComboBox::showPopup()
{
    QComboBox::showPopup();
    QAbstractItemView *popup = view();
    if (!popup || m_filterInstalled)
        return;
    if (auto *list = qobject_cast<QListView *>(popup)) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // Mouse events of an item view arrive at its viewport, not at the view itself. The flag keeps
    // later openings from repeating the setup.
    popup->viewport()->installEventFilter(this);
    m_filterInstalled = true;
}

void CheckableComboBox::mousePressEvent(QMouseEvent *event)
{
    // Any press on the closed box opens the list, through our own showPopup.
    showPopup();
    event->accept();
}

void CheckableComboBox::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Only the painted text changes; the current item stays as it is.
    if (!m_displayText.isEmpty())
        option.currentText = m_displayText;
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CheckableComboBox::onCheck(const QModelIndex &index, const QPoint &pos) const
{
    if (!index.isValid())
        return false;
    QAbstractItemView *popup = view();
    QStyleOptionViewItem option;
    option.initFrom(popup);
    option.rect = popup->visualRect(index);
    // The style is asked for the check box area as if it were painting the row, so the option must
    // claim an indicator. The row rectangle and the position are both in viewport coordinates.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QVariant state = index.data(Qt::CheckStateRole);
    if (state.isValid())
        option.checkState = Qt::CheckState(state.toInt());
    const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, popup);
    return check.contains(pos);
}

void CheckableComboBox::toggle(const QModelIndex &index)
{
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid())
        return;
    // A partially checked item becomes checked.
    const Qt::CheckState next = state.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    // The model changes before the signal goes out, so a slot that calls isItemChecked sees the
    // new state.
    model()->setData(index, next, Qt::CheckStateRole);
    emit itemCheckStateChanged(index.row(), next == Qt::Checked);
}

void CheckableComboBox::resetPress()
{
    m_pressedIndex = QModelIndex();
    m_pressedOnCheck = false;
}

bool CheckableComboBox::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *popup = view();
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!popup || watched != popup->viewport() || !(press || release))
        return QComboBox::eventFilter(watched, event);

    const QPoint pos = static_cast<QMouseEvent *>(event)->localPos().toPoint();
    const QModelIndex index = popup->indexAt(pos);
    const bool hitCheck = onCheck(index, pos);

    // A press on the check box is swallowed so the view does not act on it; a press on the text
    // still reaches the view.
    if (press) {
        m_pressedIndex = index;
        m_pressedOnCheck = index.isValid() && hitCheck;
        return m_pressedOnCheck;
    }

    // A press on row 2 released on row 3 changes no check state.
    if (!index.isValid() || index != m_pressedIndex) {
        resetPress();
        return false;
    }
    // With the flag off, a click on the text toggles the row just like one on the box. A press
    // that began on the box toggles even if it is released over the text of the same row.
    if (!(hitCheck || m_pressedOnCheck) && m_closeOnTextClick) {
        setCurrentIndex(index.row());
        hidePopup();
        resetPress();
        return true;
    }
    toggle(index);
    resetPress();
    // Consuming the release keeps it from the combo box's own handling, which would close the
    // list.
    return true;
}

SpacedItemDelegate::SpacedItemDelegate(QObject *parent, int extraHeight)
    : QStyledItemDelegate(parent)
    , m_extraHeight(extraHeight)
{
}

SpacedItemDelegate::~SpacedItemDelegate() = default;

QSize SpacedItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A base height of 20 with 6 extra gives 26; the width is untouched.
    size.setHeight(size.height() + m_extraHeight);
    return size;
}
