#pragma once

#include "update/downloadlimits.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class QNetworkReply;

// Fetches one file with a single GET, sent at construction. The file is a small picture (the
// user's avatar): a server that stalls, trickles past the deadline, sends more than a few MiB or
// an encoding that was not asked for gives an empty download.
class CFileDownLoader : public QObject
{
    Q_OBJECT
public:
    CFileDownLoader(QUrl &url, QObject *parent = nullptr);
    CFileDownLoader(QUrl &url, const CDownloadLimits &limits, QObject *parent = nullptr);

    QByteArray downloadedData() const { return m_data; }

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply *reply);

private:
    QNetworkAccessManager m_manager;
    QByteArray m_data;
};
