/*
 * Forwards insertion, lookup, alignment and removal to the single layout built by setupUi, so
 * callers never reach the ui object.
 */
#include "app/verticallayoutwidget.h"

#include "ui_verticallayoutwidget.h"

VerticalLayoutWidget::VerticalLayoutWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VerticalLayoutWidget)
{
    ui->setupUi(this);
}

VerticalLayoutWidget::~VerticalLayoutWidget()
{
    delete ui;
}

void VerticalLayoutWidget::addWidget(QWidget *widget)
{
    ui->verticalLayout_2->addWidget(widget);
}

int VerticalLayoutWidget::getWidgetIndex(QWidget *widget)
{
    return ui->verticalLayout_2->indexOf(widget);
}

void VerticalLayoutWidget::clearAll()
{
    // takeAt gives null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = ui->verticalLayout_2->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void VerticalLayoutWidget::setAlignment(Qt::Alignment alignment)
{
    ui->verticalLayout_2->setAlignment(alignment);
}
