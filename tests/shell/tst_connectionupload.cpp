#include "mockbluez.h"
#include "pythonpeer.h"
#include "runcontrolfixture.h"
#include "xmlrpcreceiver.h"

#include "app/multilanguage.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "logger/connectionbutton.h"
#include "logger/connectioncenterdialog.h"
#include "upload/terranodedialog.h"
#include "upload/xmlrpc.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>

using quvarin::test::MockBluez;
using quvarin::test::PythonPeer;
using quvarin::test::RunControlFixture;

// The connection center under the main window's button, and the Terranode commands against the
// fake platform.
class TestConnectionUpload : public QObject
{
    Q_OBJECT

    static constexpr int Patience = PythonPeer::Patience;

    RunControlFixture f;
    MockBluez m_bluez;
    std::unique_ptr<PythonPeer> m_platform;

    CWindowsManager &m() const { return f.manager(); }
    XMLRPC *uploader() const { return f.controller()->m_pXmlRpc; }

    bool login()
    {
        QSignalSpy replied(uploader(), &XMLRPC::ValidationReplied);
        uploader()->m_login = QStringLiteral("ann");
        uploader()->m_password = QStringLiteral("pw");
        uploader()->Process(new XMLPacket(XMLPacket::Login));
        return replied.wait(Patience) && replied.first().at(0).toBool();
    }

    QList<QJsonObject> calls(const QString &method)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &record : m_platform->records())
            if (record.value(QStringLiteral("method")).toString() == method)
                found.append(record);
        return found;
    }

    // Queues one scripted answer of the platform (see terranode_platform.py).
    void platformCall(const QString &method, const QVariantList &args)
    {
        MaiaXmlRpcClient client(m_platform->url());
        XmlRpcReceiver receiver;
        client.call(method, args, &receiver, "1onResponse(QVariant&,QNetworkReply*)", &receiver,
            "1onFault(int,QString,QNetworkReply*)");
        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
    }

    // A stored series of that sensor, 0, 1, 2, ...
    static int series(int sensorId, int count)
    {
        CDataManager *data = CDataManager::m_pDataManager;
        const int key = data->CreateDataBranch(-1, 0.1, 0, 0, -1);
        CDataBranch *s = data->GetDataBranch(key);
        s->m_SensorID = sensorId;
        s->m_RateCode = 7;
        for (int i = 0; i < count; ++i)
            s->AddSample(i, i);
        return key;
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        QVERIFY(m_bluez.start({ { "devices", QJsonArray {} } }));
        m_platform = std::make_unique<PythonPeer>(QStringLiteral("terranode_platform.py"), QStringList());
        QVERIFY(m_platform->listening());
    }

    void init()
    {
        f.setUp();
        CSettings::m_pSettings->m_bluetoothAdapter = QString();
        uploader()->setEndpoint({ m_platform->url(), Patience });
        f.m_prompt.reset();
        f.m_prompt.m_parents.clear();
    }

    void cleanup()
    {
        MultiLanguage::rtl = false;
        f.tearDown();
    }

    // --- connection center --------------------------------------------------------------------

    void connectionCenter_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("logger connected") << true << false;
        QTest::newRow("no logger") << false << false;
        QTest::newRow("right to left") << true << true;
    }
    void connectionCenter()
    {
        QFETCH(bool, connected);
        QFETCH(bool, rtl);
        MultiLanguage::rtl = rtl;
        CSettings::m_pSettings->m_lastPort = QStringLiteral("ttyACM3");
        QVERIFY(m().m_loggerConnected);
        m().m_loggerConnected = connected;
        f.m_window->resize(1300, 800);
        f.m_window->move(40, 30);

        m().OnConnectionCenterButton();
        CConnectionCenterDialog *center = m().m_pConnectionCenter;
        QVERIFY(center);
        QVERIFY(center->isVisible());
        QCOMPARE(center->parent(), &m());
        QCOMPARE(center->windowFlags(),
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                | Qt::CustomizeWindowHint);
        QVERIFY(center->windowTitle().isEmpty());
        QCOMPARE(center->m_ConnectedName, connected ? QStringLiteral("ttyACM3") : QString());
        QVERIFY(center->m_bShown);

        CConnectionButton *button = f.m_window->m_pConnectionButton;
        const int top = button->mapToGlobal(QPoint(0, button->height() - 1)).y() + 5;
        const int left = rtl ? 5 : f.m_window->x() + f.m_window->width() - center->width();
        QCOMPARE(center->pos(), QPoint(left, top));
    }

    void connectionCenterIsRebuiltOnlyWhenHidden()
    {
        m().OnConnectionCenterButton();
        QPointer<CConnectionCenterDialog> first = m().m_pConnectionCenter.data();
        QVERIFY(first && first->isVisible());
        m().OnConnectionCenterButton();
        QCOMPARE(m().m_pConnectionCenter.data(), first.data());

        first->hide();
        m().OnConnectionCenterButton();
        QVERIFY(!first);
        QVERIFY(m().m_pConnectionCenter && m().m_pConnectionCenter->isVisible());
        QCOMPARE(m().findChildren<CConnectionCenterDialog *>().size(), 1);
    }

    // --- Terranode ----------------------------------------------------------------------------

    void upload_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<bool>("graph");
        QTest::addColumn<QList<int>>("sensors"); // of the graph's plots, in plot order
        QTest::addColumn<bool>("noPlots");
        QTest::newRow("plots") << 0 << true << QList<int> { 11, 10, 12 } << false;
        QTest::newRow("timing run") << 1 << true << QList<int> { 11 } << false;
        QTest::newRow("graph without plots") << 0 << true << QList<int>() << true;
        QTest::newRow("no current graph") << 0 << false << QList<int> { 11 } << true;
    }
    void upload()
    {
        QFETCH(int, runMode);
        QFETCH(bool, graph);
        QFETCH(QList<int>, sensors);
        QFETCH(bool, noPlots);
        QVERIFY(login());
        const int startsBefore = calls(QStringLiteral("StartExperiment")).size();
        const int stopsBefore = calls(QStringLiteral("StopExperiment")).size();
        // Made in another order than plotted: the upload follows the plots.
        QMap<int, int> keyOf;
        for (int sensor : { 12, 10, 11 })
            keyOf[sensor] = series(sensor, 20);
        QList<int> keys;
        for (int sensor : sensors)
            keys << keyOf.value(sensor);
        m().m_pCurrentGraph->AddPlotsFromKeyArray(keys);
        if (!graph)
            m().m_pCurrentGraph = nullptr;
        f.m_window->m_currentRunMode = runMode;

        m().onUpload2Terranode();
        if (noPlots) {
            QCOMPARE(f.m_prompt.texts(), QStringList { QStringLiteral("No plots") });
            QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::About);
            QCOMPARE(f.m_prompt.m_requests.first().title, QStringLiteral("Error"));
            QCOMPARE(f.m_prompt.m_parents.first(), &m());
        } else {
            QVERIFY(f.m_prompt.m_requests.isEmpty());
        }
        if (runMode == 1 || noPlots) {
            QVERIFY(!uploader()->m_queue.IsUploadInProgress());
            QCOMPARE(calls(QStringLiteral("StartExperiment")).size(), startsBefore);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("StopExperiment")).size(), stopsBefore + 1, Patience);
        const QJsonArray start = calls(QStringLiteral("StartExperiment")).last().value("args").toArray();
        QCOMPARE(start.at(3).toArray().toVariantList(), (QVariantList { 11, 10, 12 }));
    }

    void stopUpload()
    {
        QVERIFY(login());
        const int starts = calls(QStringLiteral("StartExperiment")).size();
        const int stops = calls(QStringLiteral("StopExperiment")).size();
        const int readings = calls(QStringLiteral("SendReading")).size();
        QList<int> keys { series(10, 50) };
        m().m_pCurrentGraph->AddPlotsFromKeyArray(keys);
        platformCall(QStringLiteral("Script"), { QStringLiteral("StartExperiment"), QStringLiteral("hold"), "s" });
        m().onUpload2Terranode();
        QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("StartExperiment")).size(), starts + 1, Patience);
        m().onStopUpload2Terranode();
        platformCall(QStringLiteral("Release"), { "s" });
        // The experiment is ended without its readings.
        QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("StopExperiment")).size(), stops + 1, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!uploader()->m_queue.IsUploadInProgress(), Patience);
        QCOMPARE(calls(QStringLiteral("SendReading")).size(), readings);
    }

    void liveSwitchOnlyWhileLoggedIn()
    {
        QVERIFY(!uploader()->m_loggedIn);
        m().onOnlineUpload2Terranode();
        QVERIFY(!uploader()->m_onlineUpload);
        QVERIFY(login());
        m().onOnlineUpload2Terranode();
        QVERIFY(uploader()->m_onlineUpload);
        m().onOnlineUpload2Terranode();
        QVERIFY(!uploader()->m_onlineUpload);
    }

    void loginEntryRunsTheDialogModally()
    {
        QPointer<TerranodeDialog> seen;
        bool modal = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<TerranodeDialog *>(QApplication::activeModalWidget())) {
                seen = dialog;
                modal = dialog->isModal();
                QCOMPARE(dialog->parent(), &m());
                dialog->reject();
            }
        });
        closer.start(20);
        m().onEnableTerranode();
        QVERIFY(modal);
        // Built on the stack: gone once the command returns.
        QVERIFY(!seen);
    }
};

QUVARIN_TEST_MAIN(TestConnectionUpload)
#include "tst_connectionupload.moc"
