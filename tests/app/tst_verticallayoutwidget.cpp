/*
 * Checks a list widget that stacks its children in a vertical box layout. The cases pin the names
 * and size it is built with, the order and lookup of added widgets, and that clearing deletes the
 * widgets yet leaves the list usable. They reach the layout through layoutOf, because stretch,
 * alignment and item count can only be read there.
 */
#include "testmain.h"

#include "app/verticallayoutwidget.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

class TestVerticalLayoutWidget : public QObject
{
    Q_OBJECT

    static QVBoxLayout *layoutOf(VerticalLayoutWidget &list)
    {
        // The cast gives null for a layout of another class, which formNamesAndSize checks before
        // it uses the result.
        return qobject_cast<QVBoxLayout *>(list.layout());
    }

private slots:
    void formNamesAndSize()
    {
        QWidget parent;
        VerticalLayoutWidget list(&parent);
        QCOMPARE(list.parentWidget(), &parent);
        QCOMPARE(list.objectName(), QStringLiteral("VerticalLayoutWidget"));
        QCOMPARE(list.size(), QSize(434, 88));
        QCOMPARE(list.windowTitle(), QStringLiteral("Form"));
        QVBoxLayout *layout = layoutOf(list);
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout_2"));
        QCOMPARE(layout->parent(), &list);
        QCOMPARE(layout->count(), 0);
    }

    void addAndFindWidgets()
    {
        VerticalLayoutWidget list;
        // Declared after the list and so destroyed before it: each label detaches itself from its
        // parent, and the list never gets to delete a stack object as its child.
        QLabel first, second, stranger;
        list.addWidget(&first);
        list.addWidget(&second);
        QCOMPARE(list.getWidgetIndex(&first), 0);
        QCOMPARE(list.getWidgetIndex(&second), 1);
        QCOMPARE(list.getWidgetIndex(&stranger), -1);
        QCOMPARE(list.getWidgetIndex(nullptr), -1);
        QVBoxLayout *layout = layoutOf(list);
        QCOMPARE(layout->stretch(1), 0);
        QCOMPARE(layout->itemAt(1)->alignment(), Qt::Alignment());
        QCOMPARE(second.parentWidget(), &list);

        list.setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        QCOMPARE(layout->alignment(), Qt::AlignTop | Qt::AlignHCenter);
    }

    void clearAll()
    {
        VerticalLayoutWidget list;
        list.clearAll();
        QCOMPARE(layoutOf(list)->count(), 0);

        QVector<QPointer<QLabel>> labels;
        for (int i = 0; i < 3; ++i) {
            labels.append(new QLabel(QString::number(i)));
            list.addWidget(labels.last());
        }
        // Adds an item that holds no widget, so clearing has to cope with a null widget() and
        // still empty the layout.
        layoutOf(list)->addSpacing(5);
        // Kept as a bare address to look up after the deletion; it must not be dereferenced from
        // then on.
        QWidget *former = labels.first();
        list.clearAll();
        QCOMPARE(layoutOf(list)->count(), 0);
        // A QPointer turns null when its label is destroyed. No events run in between, so a
        // deletion put off with deleteLater would fail here.
        for (const QPointer<QLabel> &label : labels)
            QVERIFY(label.isNull());
        QCOMPARE(list.getWidgetIndex(former), -1);

        // The list is usable again afterwards.
        auto *again = new QLabel;
        list.addWidget(again);
        QCOMPARE(list.getWidgetIndex(again), 0);
    }
};

QUVARIN_TEST_MAIN(TestVerticalLayoutWidget)
#include "tst_verticallayoutwidget.moc"
