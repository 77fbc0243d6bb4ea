/*
 * Checks the text the logger wrappers build for Bluetooth identifiers, values, properties, handles
 * and service types, and then the wrapper objects themselves. The static text functions are driven
 * by data tables in which each row pairs an input with its exact expected string. The wrappers are
 * tried first with no Bluetooth connection, then against a service offered by a mock BlueZ. In
 * that last test the steps build on each other: connecting, service discovery and detail discovery
 * must finish in this order before a characteristic can be read.
 */
#include "testmain.h"

#include "mockbluez.h"

#include "logger/bluetoothhelper_linux.h"
#include "logger/characteristicinfo.h"
#include "logger/deviceinfo.h"
#include "logger/serviceinfo.h"

#include <QBluetoothAddress>
#include <QLowEnergyController>
#include <QSignalSpy>

#include <memory>

using quvarin::test::MockBluez;

// The data tables below use these flag types as columns, and QTest stores column values by their
// meta type.
Q_DECLARE_METATYPE(QLowEnergyCharacteristic::PropertyTypes)
Q_DECLARE_METATYPE(QLowEnergyService::ServiceTypes)

class TestBluetoothWrappers : public QObject
{
    Q_OBJECT
private slots:
    void uuidText_data()
    {
        // A short identifier is written as 0x with four or eight digits depending on its width, so
        // the 16-bit and 32-bit forms stay distinct.
        QTest::addColumn<QBluetoothUuid>("uuid");
        QTest::addColumn<QString>("text");
        QTest::newRow("16-bit") << QBluetoothUuid(quint16(0xFFE1)) << "0xffe1";
        QTest::newRow("16-bit small") << QBluetoothUuid(quint16(0x2A19)) << "0x2a19";
        QTest::newRow("32-bit") << QBluetoothUuid(quint32(0x12345678)) << "0x12345678";
        // The upper-case input in braces must come out in lower case and without the braces.
        QTest::newRow("128-bit") << QBluetoothUuid(QStringLiteral("{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}"))
                                 << "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
    }
    void uuidText()
    {
        QFETCH(QBluetoothUuid, uuid);
        QFETCH(QString, text);
        QCOMPARE(ServiceInfo::uuidText(uuid), text);
    }

    void valueText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        // An empty value gives a placeholder instead of an empty text line and an empty hex line.
        QTest::newRow("empty") << QByteArray() << "<none>";
        QTest::newRow("AB") << QByteArray("AB") << "AB\n4142";
        // The explicit length 3 keeps the zero byte and the B in the array. The text line stops at
        // the zero, while the hex line still shows all three bytes: 41, 00, 42.
        QTest::newRow("text ends at a zero byte") << QByteArray("A\0B", 3) << "A\n410042";
        // The two bytes C3 A9 decode to one character on the text line but stay two bytes on the
        // hex line.
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa9") << QString::fromUtf8("\xc3\xa9\nc3a9");
    }
    void valueText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(CharacteristicInfo::valueText(value), text);
    }

    void permissionAndHandleText_data()
    {
        QTest::addColumn<QLowEnergyCharacteristic::PropertyTypes>("properties");
        QTest::addColumn<QString>("text");
        using C = QLowEnergyCharacteristic;
        // The opening parenthesis brings two spaces and each word brings one after it, so an empty
        // set leaves just the two spaces.
        QTest::newRow("none") << C::PropertyTypes() << "(  )";
        QTest::newRow("read and notify") << (C::Read | C::Notify) << "(  Read Notify )";
        // A flag set carries no order of its own, so the order of the words comes from
        // permissionText alone.
        QTest::newRow("all, in their order")
            << (C::WriteSigned | C::WriteNoResponse | C::Broadcasting | C::ExtendedProperty | C::Indicate
                   | C::Notify | C::Write | C::Read)
            << "(  Read Write Notify Indicate ExtendedProperty Broadcast WriteNoResp WriteSigned )";
    }
    void permissionAndHandleText()
    {
        QFETCH(QLowEnergyCharacteristic::PropertyTypes, properties);
        QFETCH(QString, text);
        QCOMPARE(CharacteristicInfo::permissionText(properties), text);
        // The handle is independent of the row's data; it is written in hexadecimal with a 0x
        // prefix and no padding.
        QCOMPARE(CharacteristicInfo::handleText(0x2e), QStringLiteral("0x2e"));
    }

    void typeText_data()
    {
        QTest::addColumn<QLowEnergyService::ServiceTypes>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("primary") << QLowEnergyService::ServiceTypes(QLowEnergyService::PrimaryService)
                                 << "<primary>";
        QTest::newRow("primary included")
            << (QLowEnergyService::PrimaryService | QLowEnergyService::IncludedService)
            << "<primary included>";
        // Qt has no flag for a secondary service: it is the absence of PrimaryService, so an empty
        // set must read as secondary.
        QTest::newRow("secondary") << QLowEnergyService::ServiceTypes() << "<secondary>";
        QTest::newRow("secondary included")
            << QLowEnergyService::ServiceTypes(QLowEnergyService::IncludedService) << "<secondary included>";
    }
    void typeText()
    {
        QFETCH(QLowEnergyService::ServiceTypes, type);
        QFETCH(QString, text);
        QCOMPARE(ServiceInfo::typeText(type), text);
    }

    void deviceAndEmptyWrappers()
    {
        DeviceInfo device(QBluetoothDeviceInfo(
            QBluetoothAddress(QStringLiteral("E0:E2:E6:A1:B2:C3")), QStringLiteral("DVII-0042"), 0));
        QCOMPARE(device.getName(), QStringLiteral("DVII-0042"));
        QCOMPARE(device.getAddress(), QStringLiteral("E0:E2:E6:A1:B2:C3"));
        // The spy is attached before the device is replaced, so it counts exactly the signals of
        // that one setDevice call.
        QSignalSpy changed(&device, &DeviceInfo::deviceChanged);
        device.setDevice(QBluetoothDeviceInfo(
            QBluetoothAddress(QStringLiteral("11:22:33:44:55:66")), QStringLiteral("Other"), 0));
        QCOMPARE(changed.count(), 1);
        // Read through the property system by name, so renaming the property breaks this check
        // even if the getter still works.
        QCOMPARE(device.property("deviceName").toString(), QStringLiteral("Other"));
        QCOMPARE(device.getDevice().address().toString(), QStringLiteral("11:22:33:44:55:66"));

        // A wrapper without a service must answer with empty strings, because its getters have no
        // service object to ask.
        ServiceInfo none;
        QVERIFY(none.getName().isEmpty());
        QVERIFY(none.getUuid().isEmpty());
        QVERIFY(none.getType().isEmpty());

        // The helper is a singleton: asking twice must give the same object. With no logger
        // connected through it, both state queries must be false.
        CBluetoothHelper_linux *helper = CBluetoothHelper_linux::getInstance();
        QCOMPARE(CBluetoothHelper_linux::getInstance(), helper);
        QVERIFY(!helper->IsConnected2Serial());
        QVERIFY(!helper->IsSerialAvailable());
    }

    // The wrappers over a live service of the mock logger.
    void liveServiceAndCharacteristic()
    {
        MockBluez mock;
        QVERIFY(mock.start(
            { { "devices", QJsonArray { MockBluez::device("E0:E2:E6:A1:B2:C3", "DVII-0042") } } }));
        // The remote address matches the device given to the mock. The controller is declared
        // before the ServiceInfo and therefore outlives it, along with the service object created
        // from it.
        std::unique_ptr<QLowEnergyController> controller(
            QLowEnergyController::createCentral(QBluetoothAddress(QStringLiteral("E0:E2:E6:A1:B2:C3")),
                QBluetoothAddress(QStringLiteral("00:1A:7D:DA:71:13"))));
        QSignalSpy discovered(controller.get(), &QLowEnergyController::discoveryFinished);
        // Services can be discovered only on an open connection, so discovery is chained to the
        // connected signal. The spy on its end is already in place before connecting.
        connect(controller.get(), &QLowEnergyController::connected, controller.get(),
            &QLowEnergyController::discoverServices);
        controller->connectToDevice();
        QVERIFY(discovered.wait(10000));
        // createServiceObject returns null for a service that was not discovered, so the next
        // check guards the dereferences after it.
        ServiceInfo service(controller->createServiceObject(QBluetoothUuid(quint16(0xFFE0))));
        QVERIFY(service.service());
        // The wrapper makes itself the parent of the service, so the service is deleted together
        // with the wrapper.
        QCOMPARE(service.service()->parent(), &service);
        QCOMPARE(service.getUuid(), QStringLiteral("0xffe0"));
        QCOMPARE(service.getType(), QStringLiteral("<primary>"));
        QSignalSpy state(service.service(), &QLowEnergyService::stateChanged);
        // Discovering a service does not yet give its characteristics; they can be looked up only
        // once the details have been read and the state is ServiceDiscovered.
        service.service()->discoverDetails();
        QTRY_COMPARE_WITH_TIMEOUT(service.service()->state(), QLowEnergyService::ServiceDiscovered, 10000);

        CharacteristicInfo characteristic;
        QSignalSpy changed(&characteristic, &CharacteristicInfo::characteristicChanged);
        characteristic.setCharacteristic(service.service()->characteristic(QBluetoothUuid(quint16(0xFFE1))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(characteristic.getUuid(), QStringLiteral("0xffe1"));
        // Qt has no name for FFE1: the user description descriptor names it.
        QCOMPARE(characteristic.getName(), QStringLiteral("Logger data"));
        QCOMPARE(characteristic.getValue(), QStringLiteral("<none>"));
        QCOMPARE(characteristic.getPermission(), QStringLiteral("(  Read Write Notify WriteNoResp )"));
        // The test does not fix the handle's number, so only the prefix is compared.
        QVERIFY(characteristic.getHandle().startsWith(QStringLiteral("0x")));
        controller->disconnectFromDevice();
        // Unlike an empty ServiceInfo, which has an empty name, an empty characteristic has a
        // placeholder name.
        QCOMPARE(CharacteristicInfo().getName(), QStringLiteral("Unknown"));
    }
};

QUVARIN_TEST_MAIN(TestBluetoothWrappers)
#include "tst_bluetoothwrappers.moc"
