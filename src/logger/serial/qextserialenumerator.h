#pragma once

#include "logger/serial/qextportinfo.h"

#include <QList>
#include <QObject>

class QTimer;

// The serial ports of the machine, from sysfs (QUVARIN_SYSFS_ROOT replaces /sys in tests),
// and, after setUpNotifications, the ports that appear and disappear.
class QextSerialEnumerator : public QObject
{
    Q_OBJECT
public:
    explicit QextSerialEnumerator(QObject *parent = nullptr);
    ~QextSerialEnumerator() override;

    // The present ports, sorted. Keeps no state; any thread may call it.
    static QList<QextPortInfo> getPorts();
    // Starts watching for changes; nothing is reported for ports already present.
    // A second call does nothing.
    void setUpNotifications();
    // How often the port list is compared; 1000 ms unless a test shortens it.
    void setPollInterval(int milliseconds);

    static QString sysfsRoot();
    // The sort order of getPorts: COM plus number, a shared prefix with a trailing
    // number by that number, else by text.
    static bool portNameLess(const QString &a, const QString &b);

    // One notification tick: compares the ports with the last list and reports changes.
    void checkForChanges();

signals:
    void deviceDiscovered(const QextPortInfo &info);
    void deviceRemoved(const QextPortInfo &info);

private:

    QTimer *m_timer = nullptr;
    int m_interval = 1000;
    QList<QextPortInfo> m_known;
};
