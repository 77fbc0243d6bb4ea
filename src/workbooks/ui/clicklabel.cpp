/*
 * Turns each press into clicked() without passing the event to QLabel.
 */
#include "workbooks/ui/clicklabel.h"

CClickLabel::CClickLabel()
    : QLabel(nullptr)
{
}

CClickLabel::CClickLabel(QWidget *parent)
    : QLabel(parent)
{
}

void CClickLabel::mousePressEvent(QMouseEvent *)
{
    emit clicked();
}
