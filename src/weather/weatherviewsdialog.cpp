/*
 * Offers one button per weather quantity and turns a click into a fixed view type number for the
 * weather window. The button slots all go through addAndClose(), which adds the view and then
 * closes the strip; the close button and Escape close it without adding. Whoever opens the strip
 * has to set m_pWeatherWindow first, as a click without it merely closes.
 */
#include "weather/weatherviewsdialog.h"

#include "ui_weatherviewsdialog.h"
#include "weather/weatherwindow.h"

#include <QPainter>
#include <QShortcut>

#include <algorithm>

CWeatherViewsDialog::CWeatherViewsDialog(QWidget *parent)
    : QDialog(parent)
    , m_pUi(new Ui_CWeatherViewsDialog)
{
    // The on_..._clicked slots have no connect call here: setupUi() links them by object name, so
    // renaming a button or a slot breaks the link without a compile error.
    m_pUi->setupUi(this);
    setWindowTitle(tr("Add a View"));
    // A frameless child of the weather window: its geometry is in the window's coordinates.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    // The dialog is deleted once it has closed, so it must live on the heap and the opener must
    // not use its pointer after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    // As a child of the window it never has the focus that a dialog's own Escape handling
    // needs, so Escape is a shortcut of the whole window while the strip is open.
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WindowShortcut);
    connect(cancel, &QShortcut::activated, this, &QWidget::close);
    const QString toolStyle = QStringLiteral(
        "QToolButton:pressed { background-color: rgb(245,245,245); color: rgb(0,124,194); }"
        "QToolButton { background-color: white; color: black; }"
        "QToolButton:hover { background-color: rgb(250,250,250); color: black; }"
        "QToolButton:disabled { background-color: rgb(170,170,170); color: white; }"
        "QToolButton { background-color: white; border: none; }");
    for (QToolButton *button : { m_pUi->humidityToolButton, m_pUi->lightToolButton,
             m_pUi->temperatureToolButton, m_pUi->rainToolButton, m_pUi->pressureToolButton,
             m_pUi->uviToolButton, m_pUi->windSpeedToolButton, m_pUi->windDirectionToolButton,
             m_pUi->dewPointToolButton, m_pUi->heatIndextoolButton }) {
        button->setStyleSheet(toolStyle);
        // Never narrower than its name: the window gives the strip the width this adds up to.
        button->ensurePolished();
        // Polishing first puts the style sheet's font into the metrics. A name 100 pixels wide
        // gives 116, one of 60 stays at 90.
        button->setMinimumWidth(std::max(90, button->fontMetrics().horizontalAdvance(button->text()) + 16));
    }
    m_pUi->closePushButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: white; border: 0px solid white; qproperty-iconSize: 20px; }"
        "QPushButton:pressed { border-style: inset; background-color: rgb(242,242,242); }"
        "QPushButton:checked { border: none; background-color: rgb(242,242,242); }"));
}

CWeatherViewsDialog::~CWeatherViewsDialog()
{
    delete m_pUi;
}

void CWeatherViewsDialog::addAndClose(int type)
{
    // The view joins the window's list before the strip closes; the opener binds and places it
    // once exec() has returned.
    if (m_pWeatherWindow)
        m_pWeatherWindow->addView(type);
    close();
}

void CWeatherViewsDialog::on_closePushButton_clicked()
{
    close();
}

void CWeatherViewsDialog::on_temperatureToolButton_clicked()
{
    // The numbers in these slots must agree with the switch in CWeatherWindow::addView(), where 2,
    // 3, 6 and 9 pick special classes.
    addAndClose(0);
}

void CWeatherViewsDialog::on_humidityToolButton_clicked()
{
    addAndClose(4);
}

void CWeatherViewsDialog::on_lightToolButton_clicked()
{
    addAndClose(9);
}

void CWeatherViewsDialog::on_rainToolButton_clicked()
{
    addAndClose(7);
}

void CWeatherViewsDialog::on_pressureToolButton_clicked()
{
    addAndClose(8);
}

void CWeatherViewsDialog::on_uviToolButton_clicked()
{
    addAndClose(3);
}

void CWeatherViewsDialog::on_windSpeedToolButton_clicked()
{
    addAndClose(5);
}

void CWeatherViewsDialog::on_windDirectionToolButton_clicked()
{
    addAndClose(6);
}

void CWeatherViewsDialog::on_dewPointToolButton_clicked()
{
    addAndClose(1);
}

void CWeatherViewsDialog::on_heatIndextoolButton_clicked()
{
    addAndClose(2);
}

void CWeatherViewsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(Qt::NoBrush);
    // One pixel less each way keeps the right and bottom lines inside the widget.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 3, 3, Qt::AbsoluteSize);
}
