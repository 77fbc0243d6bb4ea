#include "upload/filedownloader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

CFileDownLoader::CFileDownLoader(QUrl &url, QObject *parent)
    : QObject(parent)
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &CFileDownLoader::fileDownloaded);
    QNetworkRequest request(url);
    // A server that stops sending ends the download rather than holding it open.
    request.setTransferTimeout(InactivityMs);
    QNetworkReply *reply = m_manager.get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if ((received > MaxBytes || total > MaxBytes) && reply->isRunning()) {
            m_tooLarge = true;
            reply->abort();
        }
    });
}

void CFileDownLoader::fileDownloaded(QNetworkReply *reply)
{
    // Kept after a network error too: the body is then whatever the reply holds. A body over the
    // limit is dropped whole.
    m_data = m_tooLarge ? QByteArray() : reply->readAll();
    reply->deleteLater();
    emit downloaded();
}
