#include "upload/filedownloader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

CFileDownLoader::CFileDownLoader(QUrl &url, QObject *parent)
    : QObject(parent)
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &CFileDownLoader::fileDownloaded);
    m_manager.get(QNetworkRequest(url));
}

void CFileDownLoader::fileDownloaded(QNetworkReply *reply)
{
    // Kept after a network error too: the body is then whatever the reply holds.
    m_data = reply->readAll();
    reply->deleteLater();
    emit downloaded();
}
