#pragma once
// The fake workbooks server (fake_workbooks_server.py) run for a test: TLS as server 0 with a
// test CA, plain HTTP as server 1, replies scripted per path, every request recorded.

#include "readyprocess.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace quvarin::test {

class FakeWorkbooksServer
{
public:
    static constexpr const char *ApiUser = "testapi";
    // The test account's secret: 16 characters of letters, digits and punctuation.
    static constexpr const char *ApiPassword = "Te5t-Secret!#%&x";
    static constexpr const char *DeviceId = "TESTDEV001";

    bool start()
    {
        const QList<QByteArray> words = m_process.start(python(),
            { supportFile(QStringLiteral("fake_workbooks_server.py")), m_dir.path(), QLatin1String(ApiUser),
                QLatin1String(ApiPassword) });
        if (words.size() != 2)
            return false;
        m_tlsPort = words.at(0).toInt();
        m_plainPort = words.at(1).toInt();
        return true;
    }

    QString tlsPrefix() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort); }
    QString plainPrefix() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_plainPort); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // Queues replies: path to a list of {"status", "body", "delay"} (see shapedReply for more).
    void script(const QString &path, const QJsonArray &replies)
    {
        control("/_control/script", QJsonDocument(QJsonObject { { path, replies } }).toJson());
    }
    void reset() { control("/_control/reset", "{}"); }
    // Sends the replies held under `name` (see heldReply).
    void release(const QString &name)
    {
        control(QByteArray("/_control/release?name=") + QUrl::toPercentEncoding(name), "{}");
    }
    // Served as /files/<name> until the next reset.
    void serveFile(const QString &name, const QByteArray &content)
    {
        control(QByteArray("/_control/file?name=") + QUrl::toPercentEncoding(name), content);
    }
    QJsonArray log() { return QJsonDocument::fromJson(control("/_control/log", QByteArray(), false)).array(); }

    // The part of that name of a logged multipart request, as the server's email parser read it.
    static QJsonObject formPart(const QJsonObject &request, const QString &name)
    {
        for (const QJsonValue &part : request.value("parts").toObject().value("parts").toArray())
            if (part.toObject().value("name").toString() == name)
                return part.toObject();
        return {};
    }

    static QJsonObject reply(const QByteArray &body, int status = 200, double delay = 0)
    {
        return QJsonObject { { QStringLiteral("status"), status },
            { QStringLiteral("body"), QString::fromUtf8(body) }, { QStringLiteral("delay"), delay } };
    }
    // A reply that waits, its request already logged, until the test releases `name`: what
    // happens meanwhile is driven by the test, not by a clock.
    static QJsonObject heldReply(const QByteArray &body, const QString &name)
    {
        QJsonObject out = reply(body);
        out.insert(QStringLiteral("hold"), name);
        return out;
    }
    // A 200 reply sent the way `how` says: {"pad": N, "unsized": true, "trickle": seconds}.
    static QJsonObject shapedReply(const QByteArray &body, const QJsonObject &how)
    {
        QJsonObject out = reply(body);
        for (auto it = how.begin(); it != how.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }

    // The service's configuration group in a settings file.
    static void writeConfig(const QString &settingsFile, const QString &production, const QString &development,
        const QString &caFile, bool allowPlainHttp = false)
    {
        QSettings file(settingsFile, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("WorkbooksService"));
        file.setValue(QStringLiteral("ProductionPrefix"), production);
        file.setValue(QStringLiteral("DevelopmentPrefix"), development);
        file.setValue(QStringLiteral("ApiUser"), QLatin1String(ApiUser));
        file.setValue(QStringLiteral("ApiPassword"), QLatin1String(ApiPassword));
        file.setValue(QStringLiteral("DeviceId"), QLatin1String(DeviceId));
        file.setValue(QStringLiteral("CaFile"), caFile);
        file.setValue(QStringLiteral("AllowPlainHttp"), allowPlainHttp);
        file.endGroup();
        file.sync();
    }

private:
    QByteArray control(const QByteArray &path, const QByteArray &body, bool post = true)
    {
        QNetworkRequest request(QUrl(plainPrefix() + QString::fromLatin1(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = post ? m_network.post(request, body) : m_network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray out = reply->readAll();
        reply->deleteLater();
        return out;
    }

    QTemporaryDir m_dir;
    ReadyProcess m_process;
    QNetworkAccessManager m_network;
    int m_tlsPort = 0;
    int m_plainPort = 0;
};

} // namespace quvarin::test
