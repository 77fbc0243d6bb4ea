#pragma once

#include "logger/deviceinfo.h"
#include "logger/serial/qextportinfo.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QDialog>
#include <QList>
#include <QLowEnergyController>
#include <QString>
#include <QStringList>

#include <memory>

class QBluetoothLocalDevice;
class QTimer;

namespace Ui
{
class CConnectionCenterDialog;
}

// The pop-up in which the user picks the logger to connect: every logger reachable now, the
// connected one marked, and the loggers a Bluetooth LE scan finds nearby, tried one device
// at a time. Runs on the GUI thread.
class CConnectionCenterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CConnectionCenterDialog(QWidget *parent = nullptr);
    ~CConnectionCenterDialog() override;

    void showConnectionCenter(bool show);
    void buildLoggersList();
    void addLogger(const QString &name, bool connected);
    void connectLogger(const QString &name);
    bool isScannedBLEDevice(const QString &name) const;

    // Scan timings: the discovery time-out, the step between devices and the longest wait
    // for one device that neither connects nor fails.
    void setScanTimings(int discoveryMs, int stepMs, int deviceMs);

    QList<QObject *> m_Devices;
    QList<QBluetoothDeviceInfo> m_DiscoveredDevices;
    QBluetoothDeviceInfo m_CurrentDevice;
    int m_NextDevice = 0;
    QList<QextPortInfo> m_BleLoggers;
    QLowEnergyController *m_pController = nullptr;
    DeviceInfo m_ScanDevice { QBluetoothDeviceInfo() };
    QString m_ScanAddress;
    QWidget *m_pWindowsManager = nullptr;
    QString m_ConnectedName;
    QBluetoothDeviceDiscoveryAgent *m_pDiscoveryAgent = nullptr;
    bool m_bShown = false;
    Ui::CConnectionCenterDialog *ui = nullptr;
    int m_AdapterIndex = 0;
    QStringList m_AdapterAddresses;

public slots:
    void OnCellClicked(int row, int column);
    void OnLoggerConnected(QString name);
    void onClose();
    void checkNextBLEDevice();
    void onBLEAddDevice(const QBluetoothDeviceInfo &device);
    void onBLEDeviceScanFinished();
    void onBLEDeviceScanError(QBluetoothDeviceDiscoveryAgent::Error error);
    void addLowEnergyService(const QBluetoothUuid &uuid);
    void serviceScanDone();
    void deviceConnected();
    void deviceDisconnected();
    void errorReceived(QLowEnergyController::Error error);
    void displayBLEMessage();
    void on_adaptersComboBox_currentIndexChanged(int index);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startBLEScan();
    void scanBLEServices(const QString &address);
    void releaseController();
    void scheduleNextDevice();

    std::unique_ptr<QBluetoothLocalDevice> m_pLocalDevice;
    QTimer *m_deviceTimer = nullptr;
    // A device is being tried: its first end (done, error or time-out) moves the scan on.
    bool m_devicePending = false;
    int m_discoveryTimeoutMs = 20000;
    int m_stepMs = 500;
};
