#include "logger/connectionbutton.h"

CConnectionButton::CConnectionButton(QWidget *parent)
    : QPushButton(parent)
{
}

void CConnectionButton::init()
{
    setFixedSize(150, 20);
    setText(tr("Connection Center"));
}
