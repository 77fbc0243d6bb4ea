#pragma once
// Drives tests/support/mock_bluez.py on a private dbus-daemon (run by the same script). The bus is started
// once and DBUS_SYSTEM_BUS_ADDRESS points at it for the rest of the test process (Qt keeps its system bus
// connection), so one MockBluez per test process; the mock itself can be restarted with another
// configuration, or stopped to leave BlueZ's name without an owner.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace quvarin::test
{

class MockBluez
{
public:
    MockBluez();
    ~MockBluez();
    MockBluez(const MockBluez &) = delete;
    MockBluez &operator=(const MockBluez &) = delete;

    // Starts the bus when needed and the mock with `config` (see mock_bluez.py); false, with
    // a warning, when either does not come up.
    bool start(const QJsonObject &config);
    // Ends the mock; BlueZ's name is free afterwards.
    void stop();

    QJsonObject call(const QJsonObject &request, int timeoutMs = 15000);
    bool notify(const QString &address, const QByteArray &bytes);
    // The values written to the device's characteristics so far.
    QList<QByteArray> writes(const QString &address, bool clear = false);
    QStringList calls(bool clear = false);
    // A request to the device's simulated Dravion logger (dravion_sim.py).
    QJsonObject sim(const QString &address, const QJsonObject &request);

    // One LE device entry of a configuration.
    static QJsonObject device(const QString &address, const QString &name, const QString &variant = "ffe0");

private:
    bool startBus();
    bool waitOwner(bool owned);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_mock;
};

} // namespace quvarin::test
