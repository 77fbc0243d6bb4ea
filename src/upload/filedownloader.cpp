#include "upload/filedownloader.h"

#include "app/failurecause.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace
{
// What the network layer may read ahead of the counting in readyRead.
constexpr qint64 ReadBufferBytes = 256 * 1024;
} // namespace

CFileDownLoader::CFileDownLoader(QUrl &url, QObject *parent)
    : CFileDownLoader(url, CDownloadLimits::picture(), parent)
{
}

CFileDownLoader::CFileDownLoader(QUrl &url, const CDownloadLimits &limits, QObject *parent)
    : QObject(parent)
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &CFileDownLoader::fileDownloaded);
    QNetworkRequest request(url);
    requestIdentityEncoding(request);
    QNetworkReply *reply = m_manager.get(request);
    reply->setReadBufferSize(ReadBufferBytes);
    auto *watch = new CTransferWatch(reply, limits);
    // The body is taken and counted as it comes, so it cannot pile up past the limit.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, watch] {
        if (watch->stop() != TransferStop::None)
            return;
        m_data += reply->readAll();
        watch->count(m_data.size());
    });
}

void CFileDownLoader::fileDownloaded(QNetworkReply *reply)
{
    CTransferWatch *watch = CTransferWatch::of(reply);
    // Only a whole picture counts as downloaded: a broken transfer, an error page or a transfer
    // ended for a limit fails and keeps nothing.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool statusOk = !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
    const auto withinLimits = [watch] { return !watch || watch->stop() == TransferStop::None; };
    bool whole = reply->error() == QNetworkReply::NoError && statusOk && withinLimits();
    if (whole) {
        m_data += reply->readAll();
        if (watch)
            watch->count(m_data.size());
        whole = withinLimits();
    }
    reply->deleteLater();
    if (whole) {
        emit downloaded();
    } else {
        m_data.clear();
        emit failed();
    }
}
