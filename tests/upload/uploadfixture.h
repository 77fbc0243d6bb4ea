#pragma once
// An uploader pointed at the fake Terranode platform, with a data manager to upload from.

#include "pythonpeer.h"
#include "xmlrpcreceiver.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "core/setupinfo.h"
#include "upload/xmlrpc.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace quvarin::test {

class UploadFixture
{
public:
    static constexpr int Patience = PythonPeer::Patience;

    UploadFixture()
        : platform(QStringLiteral("terranode_platform.py"), {})
    {
        upload = std::make_unique<XMLRPC>();
        upload->setEndpoint({ platform.url(), Patience });
    }

    // Logs in through the queue as the dialog does; true when the platform took it.
    bool login(const QString &name = QStringLiteral("ann"), const QString &password = QStringLiteral("pw"))
    {
        QSignalSpy replied(upload.get(), &XMLRPC::ValidationReplied);
        upload->m_login = name;
        upload->m_password = password;
        upload->Process(new XMLPacket(XMLPacket::Login));
        if (!replied.wait(Patience))
            return false;
        return replied.first().at(0).toBool();
    }

    // Logged in with live upload on, for a run of this many active sensors.
    bool goLive(CSetupInfo &setup, int sensors)
    {
        for (int i = 0; i < sensors; ++i)
            setup.m_ActiveSensors.append(nullptr);
        upload->m_onlineUpload = true;
        return login();
    }

    // A stored series of a sensor id with values start, start + 1, ...
    int series(int sensorId, int count, int rateCode = 7, double start = 0.0)
    {
        const int key = data.CreateDataBranch(-1, 0.1, 0, 0, -1);
        CDataBranch *s = data.GetDataBranch(key);
        s->m_SensorID = sensorId;
        s->m_RateCode = rateCode;
        for (int i = 0; i < count; ++i)
            s->AddSample(i, start + i);
        return key;
    }

    // Queues one scripted answer of the platform (see terranode_platform.py).
    void script(const QString &method, const QString &action, const QVariant &value)
    {
        call(QStringLiteral("Script"), { method, action, value });
    }
    void release(const QString &tag) { call(QStringLiteral("Release"), { tag }); }

    QList<QJsonObject> calls(const QString &method)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &record : platform.records())
            if (method.isEmpty() || record.value(QStringLiteral("method")).toString() == method)
                found.append(record);
        return found;
    }
    int count(const QString &method) { return calls(method).size(); }

    // The SendReading calls of one experiment: their sample counts.
    QList<int> readingCounts(const QString &experiment)
    {
        QList<int> counts;
        for (const QJsonObject &record : calls(QStringLiteral("SendReading"))) {
            const QJsonArray args = record.value(QStringLiteral("args")).toArray();
            if (args.at(0).toString() == experiment)
                counts.append(args.at(1).toInt());
        }
        return counts;
    }

    // Waits until the upload under way is over: StopExperiment went out for it.
    bool waitForStops(int stops)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < Patience) {
            if (count(QStringLiteral("StopExperiment")) >= stops && !upload->IsUploading())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    CSorvantaSignals hub;
    CDataManager data;
    PythonPeer platform;
    std::unique_ptr<XMLRPC> upload;

private:
    void call(const QString &method, const QVariantList &args)
    {
        MaiaXmlRpcClient client(platform.url());
        XmlRpcReceiver receiver;
        client.call(method, args, &receiver, "1onResponse(QVariant&,QNetworkReply*)", &receiver,
            "1onFault(int,QString,QNetworkReply*)");
        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
    }
};

} // namespace quvarin::test
