#pragma once

#include <QComboBox>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// A drop-down list whose items carry check boxes. A tick leaves the list open, so several items
// can be changed in one visit; the closed box can show a fixed caption instead of the current
// item. Check states live in the model under Qt::CheckStateRole.
class CheckableComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CheckableComboBox(QWidget *parent = nullptr);
    ~CheckableComboBox() override;

    void setDisplayText(const QString &text);
    QString displayText() const { return m_displayText; }
    Q_INVOKABLE bool isItemChecked(int index) const;

    void showPopup() override;

    // Set by the owner: a click on an item's text picks the item and closes the list.
    bool m_closeOnTextClick = false;

signals:
    void itemCheckStateChanged(int index, bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool onCheck(const QModelIndex &index, const QPoint &pos) const;
    void toggle(const QModelIndex &index);
    void resetPress();

    QString m_displayText;
    bool m_filterInstalled = false;
    QModelIndex m_pressedIndex;
    bool m_pressedOnCheck = false;
};

// Makes every row of a list taller by a fixed number of pixels.
class SpacedItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SpacedItemDelegate(QObject *parent, int extraHeight);
    ~SpacedItemDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const int m_extraHeight;
};
