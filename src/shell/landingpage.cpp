#include "shell/landingpage.h"

CLandingPage::CLandingPage(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    hide();
}
