/*
 * A push button that paints itself as a logger status line: a name, a battery picture and, in
 * debug mode, the percentage. After init has connected it to the global signal hub, the hub's
 * signals drive it: the slots store the text, level and icon, then ask for a redraw, and
 * paintEvent draws from those members only. The icon also decides when the low battery toast is
 * sent.
 */
#include "logger/connectionbutton.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"

#include <QPainter>

namespace
{
constexpr int BatteryWarningMs = 10000;
constexpr int ButtonHeight = 16;
constexpr int NameMargin = 69; // room for the battery picture and the percentage
} // namespace

CConnectionButton::CConnectionButton(QWidget *parent)
    : QPushButton(parent)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    setGeometry(0, 0, 160, ButtonHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resetButtonText();
}

// The hub must exist before this call; otherwise nothing is connected and the button stays on its
// default text. Call it once, since a second call would connect each slot again and run it twice
// per signal.
void CConnectionButton::init()
{
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (!hub)
        return;
    connect(hub, &CSorvantaSignals::BatteryLevelUpdate, this, &CConnectionButton::OnBatteryLevelUpdate);
    connect(hub, &CSorvantaSignals::LoggerNameUpdate, this, &CConnectionButton::OnLoggerNameUpdate);
    connect(hub, &CSorvantaSignals::LoggerDisconnected, this, &CConnectionButton::OnLoggerDisconnected);
}

void CConnectionButton::resetButtonText()
{
    m_Text = tr("Connection Center");
}

// An empty path stands for no picture; any value not listed gets the full battery.
QString CConnectionButton::getBatteyIconPath(int icon)
{
    switch (icon) {
    case NoBattery:
        return QString();
    case BatteryEmpty:
        return QStringLiteral("://images/Battery/battery_empty.png");
    case BatteryMiddle:
        return QStringLiteral("://images/Battery/battery_middle.png");
    default:
        return QStringLiteral("://images/Battery/battery_full.png");
    }
}

void CConnectionButton::OnBatteryLevelUpdate(int level)
{
    // The logger's level is 0-100; an unplug reports -1, which the mask turns into 127.
    m_BatteryLevel = level & 127;
    int icon = NoBattery;
    // Picks the picture by range: 86 and up is full, 71 to 85 middle, 55 to 70 empty, and anything
    // lower has none.
    if (m_BatteryLevel > 85)
        icon = BatteryFull;
    else if (m_BatteryLevel >= 71)
        icon = BatteryMiddle;
    else if (m_BatteryLevel >= 55)
        icon = BatteryEmpty;
    // Leaving here while the picture is unchanged keeps the toast below from repeating with each
    // report: a drop from 72 to 70 warns, a further one to 65 doesn't.
    if (icon == m_BatteryIcon)
        return;
    m_BatteryIcon = icon;
    if (m_BatteryLevel <= 70 && CSorvantaSignals::m_pGlobalSorvantaSignals)
        CSorvantaSignals::m_pGlobalSorvantaSignals->SignalShowToast(
            tr("Your Dravion battery is depleting. Please plug it into a power supply."), BatteryWarningMs);
    repaint();
}

void CConnectionButton::OnLoggerNameUpdate(QString name)
{
    if (name.isEmpty()) {
        resetButtonText();
        m_BatteryIcon = NoBattery;
    } else {
        m_Text = name;
    }
    // With a text W pixels wide the button becomes W + 69. The text starts at 3 and the picture at
    // W + 10, which leaves a gap of 7 pixels.
    resize(fontMetrics().horizontalAdvance(m_Text) + NameMargin, ButtonHeight);
    repaint();
}

void CConnectionButton::OnLoggerDisconnected()
{
    m_BatteryIcon = NoBattery;
    // Leaves the button blank, not on its default text, until the next name update; an empty name
    // brings the default back.
    m_Text.clear();
    update();
}

void CConnectionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.drawText(3, 13, m_Text);
    // Without a picture the percentage is skipped too, even in debug mode.
    if (m_BatteryIcon == NoBattery)
        return;
    // Placed from the right edge, so picture and percentage follow the width set by the name.
    painter.drawImage(QRect(width() - 1 - 58, 2, 29, 12), QImage(getBatteyIconPath(m_BatteryIcon)));
    if (CSettings::m_pSettings && CSettings::m_pSettings->m_debugMode)
        painter.drawText(width() - 1 - 26, 13, QString::number(m_BatteryLevel) + QLatin1Char('%'));
}
