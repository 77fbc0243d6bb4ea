#pragma once

#include "logger/serial/qextportinfo.h"

#include <QList>

#include <functional>

// The loggers reachable now, in the order the connection center lists them: Bluetooth LE
// devices, paired Bluetooth serial ports, then USB loggers. Stands in for the workspace
// manager's list until that one exists.
namespace AvailableLoggers
{

using PortSource = std::function<QList<QextPortInfo>()>;

void getAvailableLoggersList(QList<QextPortInfo> *out);
// Where the USB loggers come from; an empty source restores the enumerator's ports of the
// Dravion logger and the adapter.
void setUsbPortSource(PortSource source);

} // namespace AvailableLoggers
