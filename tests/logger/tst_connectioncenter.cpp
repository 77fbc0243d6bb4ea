/*
 * Checks the connection center dialog against a mock BlueZ and a fake USB logger: the rows it
 * lists, the course of a scan, the effect of clicks and the choice of adapter. Opening the dialog
 * fills the table from the workspace manager's list and starts a scan, which connects to devices
 * with matching names one after another and appends a row for each one accepted as a logger. The
 * hub, the managers and the USB logger live for the whole run, while each test gets a new dialog
 * and sets up the mock before opening it. Scans run asynchronously, so tests wait for the text of
 * the status label.
 */
#include "testmain.h"

#include "mockbluez.h"
#include "ptylink.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "logger/connectioncenterdialog.h"
#include "shell/windowsmanager.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>

using quvarin::test::MockBluez;
using quvarin::test::PtyLink;

namespace
{

// Extends the mock's device description with the silent flag, which makes a connection attempt run
// into the scan's timeout. In these tests devices of the variants ffe0 and fff0 are accepted as
// loggers, and one of the variant other is not.
QJsonObject device(
    const QString &address, const QString &name, const QString &variant = "ffe0", bool silent = false)
{
    QJsonObject d = MockBluez::device(address, name, variant);
    d.insert("silent", silent);
    return d;
}

// One line of the table as the user sees it: column 0 is the name, column 1 the connection text.
// The comparison is what lets lists of rows be compared and searched.
struct Row {
    QString name;
    QString state;
    bool operator==(const Row &o) const { return name == o.name && state == o.state; }
};

} // namespace

Q_DECLARE_METATYPE(Row)

namespace QTest
{
template <> char *toString(const Row &row)
{
    // QTest releases the returned text with delete[], so it must be a copy made by qstrdup and not
    // a pointer into the temporary string.
    return qstrdup(qPrintable(row.name + " / " + row.state));
}
} // namespace QTest

class TestConnectionCenter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_hub = std::make_unique<CSorvantaSignals>();
        // The list comes from the workspace manager; its USB loggers from the controller.
        m_lm = std::make_unique<CLogicManager>();
        // This points into the controller, so it is valid only as long as m_lm is.
        m_settings = &m_lm->m_Settings;
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        // The dialog lives in the workspace, as in the program.
        m_manager->resize(1000, 700);
        m_manager->show();
        // A USB logger in the fake sysfs tree.
        QVERIFY(m_usb.startWith("ttyACM0",
            { { "kind", "usb" }, { "vid", "0483" }, { "pid", "5740" }, { "product", "DravionII" } }));
    }

    void init()
    {
        // An adapter chosen in an earlier test stays in the shared settings; clearing it makes
        // each test start without a remembered one.
        m_settings->m_bluetoothAdapter = QString();
        m_dialog = std::make_unique<CConnectionCenterDialog>(m_manager.get());
        m_dialog->setScanTimings(1500, 50, 3000);
    }
    // QTest calls this even after a failed check, so no dialog with a running scan reaches the
    // next test. It also deletes the dialog while its parent window still exists; otherwise the
    // parent would delete it first and the pointer would do so again.
    void cleanup() { m_dialog.reset(); }

    // Six devices separate the steps of a scan. The name must start with DVII- in upper case,
    // which rules out dvii-0044 and Sensor and leaves four to connect to. Of these the silent one
    // times out and the one of the variant other is not accepted, so two become scanned rows.
    void listsReachableLoggersAndScans()
    {
        QVERIFY(m_mock.start({ { "devices",
            QJsonArray { device("11:00:00:00:00:01", "DVII-silent", "ffe0", true),
                device("11:00:00:00:00:02", "DVII-0042"), device("11:00:00:00:00:03", "dvii-0044"),
                device("11:00:00:00:00:04", "Sensor"), device("11:00:00:00:00:05", "DVII-0043", "fff0"),
                device("11:00:00:00:00:06", "DVII-battery", "other") } } }));
        // Set before opening, because the table is built then and marks the logger with this name
        // as connected.
        m_dialog->m_ConnectedName = QStringLiteral("Dravion (USB)");
        m_dialog->showConnectionCenter(true);
        QCOMPARE(status(), QStringLiteral("Scanning..."));
        // Known BLE devices first, then the USB logger, which is the connected one.
        QList<Row> expected { { "DVII-silent", "Connect" }, { "DVII-0042", "Connect" },
            { "dvii-0044", "Connect" }, { "Sensor", "Connect" }, { "DVII-0043", "Connect" },
            { "DVII-battery", "Connect" }, { "Dravion (USB)", "Connected" } };
        // Compared without waiting, so the rows are those of the opening list and not results of
        // the scan.
        QCOMPARE(rows(), expected);
        m_mock.calls(true);

        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Scan Finished"), 60000);
        // Matching names only, one device at a time: each Connect after the former one ended.
        const QStringList connects = m_mock.calls().filter(QStringLiteral("Connect "));
        // Disconnect entries do not match the filter, as it is case-sensitive. Four entries
        // together with the four addresses looked up next mean that each device was tried exactly
        // once.
        QCOMPARE(connects.size(), 4);
        for (const QString &name : { "01", "02", "05", "06" })
            QVERIFY2(connects.contains(QStringLiteral("Connect 11:00:00:00:00:") + name), qPrintable(name));
        // This list holds the devices the scan tried, including those that timed out or were not
        // accepted.
        QCOMPARE(m_dialog->m_Devices.size(), 4);
        // The silent device timed out and the scan went on to the devices after it.
        expected << Row { "DVII-0042", "Connect" } << Row { "DVII-0043", "Connect" };
        // Scanned loggers are appended without removing the known entries, so DVII-0042 now
        // appears twice.
        QCOMPARE(rows(), expected);
        QVERIFY(m_dialog->isScannedBLEDevice(QStringLiteral("DVII-0043")));
        // Connecting is not enough to count as scanned: this device was tried, but the scan did
        // not accept it as a logger.
        QVERIFY(!m_dialog->isScannedBLEDevice(QStringLiteral("DVII-battery")));
    }

    // The workspace manager's list: BLE loggers, then paired Bluetooth loggers with a bound port,
    // then USB loggers, replacing whatever the list held.
    void bleThenPairedThenUsb()
    {
        // A paired Bluetooth logger is reachable through a bound serial port. The address file in
        // the fake sysfs folder ties rfcomm0 to the paired device below, so both addresses must be
        // the same.
        const QString rfcomm = m_usb.sysRoot() + QStringLiteral("/class/tty/rfcomm0");
        QVERIFY(QDir().mkpath(rfcomm));
        QFile address(rfcomm + QStringLiteral("/address"));
        QVERIFY(address.open(QIODevice::WriteOnly));
        // The trailing newline imitates a real sysfs attribute, so the reader has to cope with it.
        address.write("00:11:22:33:44:01\n");
        address.close();
        QJsonObject paired = MockBluez::device("00:11:22:33:44:01", "Dravion-1234");
        // Not low energy but paired: this keeps the device out of the BLE group and puts it among
        // the paired loggers.
        paired.insert("le", false);
        paired.insert("paired", true);
        QVERIFY(m_mock.start({ { "devices", QJsonArray { paired, device("11:00:00:00:00:02", "DVII-0042") } } }));

        QList<QextPortInfo> list { QextPortInfo() };
        list[0].friendName = QStringLiteral("stale");
        m_manager->getAvailableLoggersList(&list);
        QStringList names;
        for (const QextPortInfo &port : list)
            names << port.friendName;
        // The mock was given the paired device first, so this order comes from the grouping and
        // not from the order of the devices.
        QCOMPARE(names, (QStringList { "DVII-0042", "Dravion-1234", "Dravion (USB)" }));
        QVERIFY(list.at(0).isBLE);
        QCOMPARE(list.at(1).portName, QStringLiteral("rfcomm0"));

        m_dialog->showConnectionCenter(true);
        const QList<Row> expected { { "DVII-0042", "Connect" }, { "Dravion-1234", "Connect" },
            { "Dravion (USB)", "Connect" } };
        // Only the opening rows are compared, as the scan may append more behind them.
        QCOMPARE(rows().mid(0, 3), expected);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Scan Finished"), 60000);
        // The sysfs tree is shared by all tests. Without this removal the later ones would still
        // find the rfcomm0 port.
        QVERIFY(QDir(rfcomm).removeRecursively());
    }

    void oneDeviceAtATime()
    {
        QVERIFY(m_mock.start({ { "devices",
            QJsonArray { device("11:00:00:00:00:02", "DVII-0042"),
                device("11:00:00:00:00:05", "DVII-0043", "fff0") } } }));
        m_dialog->showConnectionCenter(true);
        m_mock.calls(true);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Scan Finished"), 60000);
        QStringList calls = m_mock.calls().filter(QRegularExpression("^(Connect|Disconnect) "));
        // The second device is connected only after the first one was let go.
        QCOMPARE(calls.size(), 4);
        QVERIFY(calls[0].startsWith("Connect "));
        QVERIFY(calls[1].startsWith("Disconnect "));
        // Cutting off "Connect " with its 8 characters and "Disconnect " with its 11 leaves the
        // bare addresses, so the first device must be released before the second is touched.
        QCOMPARE(calls[0].mid(8), calls[1].mid(11));
        QVERIFY(calls[2].startsWith("Connect "));
        QVERIFY(calls[3].startsWith("Disconnect "));
    }

    void scanFailures_data()
    {
        QTest::addColumn<QJsonObject>("adapter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("triesDevices");
        const QJsonObject adapter { { "address", "00:1A:7D:DA:71:13" } };
        QJsonObject off = adapter;
        off.insert("powered", false);
        off.insert("power_locked", true); // switching it on fails, as with a radio kill switch
        QJsonObject failing = adapter;
        failing.insert("discovery_fails", true);
        // The third column tells whether the scan still goes on to connect to known devices after
        // the failure.
        QTest::newRow("powered off") << off << "Bluetooth is missing" << false;
        // No adapter entry: no BlueZ service on the bus at all.
        QTest::newRow("no Bluetooth service")
            << QJsonObject() << "Scan Error\nBluetooth is not available on this computer." << false;
        // Any other agent error moves on to the devices BlueZ already knew.
        QTest::newRow("discovery fails") << failing << "Scan Finished" << true;
    }
    void scanFailures()
    {
        QFETCH(QJsonObject, adapter);
        QFETCH(QString, status);
        QFETCH(bool, triesDevices);
        const QJsonArray devices { device("11:00:00:00:00:02", "DVII-0042") };
        // An earlier test may have left the mock running, so having no service means stopping it
        // explicitly.
        if (adapter.isEmpty())
            m_mock.stop();
        else
            QVERIFY(m_mock.start({ { "adapters", QJsonArray { adapter } }, { "devices", devices } }));
        m_mock.calls(true);
        m_dialog->showConnectionCenter(true);
        // The fetched text hides the member function of the same name, hence the explicit this.
        QTRY_COMPARE_WITH_TIMEOUT(this->status(), status, 10000);
        // An unwanted connection attempt could still follow the status text. The pause gives it
        // time to show up in the mock's record before that is checked.
        QTest::qWait(300);
        QCOMPARE(!m_mock.calls().filter(QStringLiteral("Connect ")).isEmpty(), triesDevices);
        // The list of known and USB loggers still stands.
        QVERIFY(rows().contains(Row { "Dravion (USB)", "Connect" }));
        // Only the row without a service saves a picture of the dialog, as its status text has two
        // lines.
        if (adapter.isEmpty()) {
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(m_dialog->grab().save(folder + QStringLiteral("/connection_center_no_bluetooth.png")));
        }
    }

    void clicks()
    {
        QVERIFY(m_mock.start({ { "devices", QJsonArray { device("11:00:00:00:00:02", "DVII-0042") } } }));
        m_dialog->m_ConnectedName = QStringLiteral("Dravion (USB)");
        m_dialog->showConnectionCenter(true);
        // ConnectLogger is overloaded, so the spy has to name the variant that takes a string.
        QSignalSpy connectLogger(m_hub.get(), QOverload<QString>::of(&CSorvantaSignals::ConnectLogger));
        QTableWidget *table = m_dialog->findChild<QTableWidget *>("loggersTable");
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Connected"));
        // Without flags the cells of the connected logger are neither enabled nor selectable.
        // Clicks on its name or its state must therefore send nothing and leave the dialog open.
        QCOMPARE(table->item(1, 0)->flags(), Qt::NoItemFlags);
        for (int column : { 0, 1 }) {
            // visualItemRect gives viewport coordinates, so the click has to go to the viewport
            // and not to the table itself.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                table->visualItemRect(table->item(1, column)).center());
        }
        QCOMPARE(connectLogger.count(), 0);
        QVERIFY(m_dialog->isVisible());
        // A click on the name of a logger that is not connected sends that name once and closes
        // the dialog.
        QTest::mouseClick(
            table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
        QCOMPARE(connectLogger.count(), 1);
        QCOMPARE(connectLogger[0][0].toString(), QStringLiteral("DVII-0042"));
        QVERIFY(!m_dialog->isVisible());
    }

    void loggerConnectedRebuildsTheList()
    {
        QVERIFY(m_mock.start({ { "devices", QJsonArray { device("11:00:00:00:00:02", "DVII-0042") } } }));
        m_dialog->showConnectionCenter(true);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Scan Finished"), 60000);
        QCOMPARE(rows().size(), 3); // BLE, USB and the scanned row
        // The signal builds the list anew from the workspace manager, which drops the scanned row.
        // Three rows become two, and the connected mark moves to the named logger.
        m_hub->SignalLoggerConnected(QStringLiteral("DVII-0042"));
        const QList<Row> expected { { "DVII-0042", "Connected" }, { "Dravion (USB)", "Connect" } };
        QCOMPARE(rows(), expected);
    }

    void adapterChoice_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("index");
        QTest::newRow("none remembered: the first") << "" << 0;
        // An address that matches no adapter is replaced by that of the first one, so the stored
        // value changes as well.
        QTest::newRow("unknown remembered: the first") << "00:00:00:00:00:09" << 0;
        // The match ignores case: the remembered address is in lower case, the adapter's in upper
        // case, and the adapter's spelling is the one stored afterwards.
        QTest::newRow("the remembered one") << "00:1a:7d:da:71:14" << 1;
    }
    void adapterChoice()
    {
        QFETCH(QString, remembered);
        QFETCH(int, index);
        QVERIFY(m_mock.start(
            { { "adapters",
                  QJsonArray { QJsonObject { { "address", "00:1A:7D:DA:71:13" }, { "name", "one" } },
                      QJsonObject { { "address", "00:1A:7D:DA:71:14" }, { "name", "two" } } } },
                { "devices", QJsonArray() } }));
        // The dialog picks its adapter when it opens, so the remembered address has to be in place
        // by then.
        m_settings->m_bluetoothAdapter = remembered;
        m_dialog->showConnectionCenter(true);
        QComboBox *combo = m_dialog->findChild<QComboBox *>("adaptersComboBox");
        // The box stays hidden even with two adapters, though it is filled and its index follows
        // the choice. isHidden looks at the box's own state, not at whether its parents are
        // visible.
        QVERIFY(combo->isHidden());
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(m_dialog->m_AdapterIndex, index);
        const QString stored = index == 0 ? "00:1A:7D:DA:71:13" : "00:1A:7D:DA:71:14";
        QCOMPARE(m_settings->m_bluetoothAdapter.value(), stored);
        // The choice must reach the settings file under this key and not just the member in
        // memory.
        QCOMPARE(
            QSettings(m_settings->settingsFile(), QSettings::IniFormat).value("BluetoothAdapter").toString(),
            stored);
        // An emptied combo box reports -1: nothing changes.
        combo->clear();
        QCOMPARE(m_settings->m_bluetoothAdapter.value(), stored);
    }

    // Taken down in the reverse order of creation, the hub staying until the test object goes.
    // After m_lm is gone m_settings points nowhere and must not be used.
    void cleanupTestCase()
    {
        m_mock.stop();
        m_manager.reset();
        m_data.reset();
        m_lm.reset();
    }

private:
    // The widgets are found by object name. Renaming one in the dialog makes findChild return
    // null, and the test then crashes here instead of failing a check.
    QString status() const { return m_dialog->findChild<QLabel *>("statusLabel")->text(); }
    // Each table row needs an item in both columns, as item() returns null for a cell without one.
    QList<Row> rows() const
    {
        QList<Row> out;
        QTableWidget *table = m_dialog->findChild<QTableWidget *>("loggersTable");
        for (int r = 0; r < table->rowCount(); ++r)
            out.append({ table->item(r, 0)->text(), table->item(r, 1)->text() });
        return out;
    }

    // Shared by all tests: each one starts it again with its own adapters and devices, or stops
    // it.
    MockBluez m_mock;
    PtyLink m_usb;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CLogicManager> m_lm;
    CSettings *m_settings = nullptr; // the controller's
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    // Owned here although its parent is the manager's window, so it must be reset before
    // m_manager.
    std::unique_ptr<CConnectionCenterDialog> m_dialog;
};

QUVARIN_TEST_MAIN(TestConnectionCenter)
#include "tst_connectioncenter.moc"
