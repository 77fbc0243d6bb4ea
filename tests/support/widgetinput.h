#pragma once
// Input as a user gives it: keys into a focused combo box or spin box.

#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

namespace quvarin::test
{

// Picks a combo item with the arrow keys, which raise activated as a user's choice does.
inline void chooseItem(QComboBox *combo, int index)
{
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Replaces a spin box's text by typing.
inline void typeInto(QSpinBox *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace quvarin::test
