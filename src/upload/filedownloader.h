#pragma once

#include "update/downloadlimits.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class QNetworkReply;

// Fetches one file with a single GET, sent at construction. The file is a picture (the user's
// avatar): downloaded() comes when it arrived whole. A server that stalls, sends slower than the
// least rate, more than a few MiB or an encoding that was not asked for, a broken transfer or an
// error status give failed() instead, with no data kept.
class CFileDownLoader : public QObject
{
    Q_OBJECT
public:
    CFileDownLoader(QUrl &url, QObject *parent = nullptr);
    CFileDownLoader(QUrl &url, const CDownloadLimits &limits, QObject *parent = nullptr);

    QByteArray downloadedData() const { return m_data; }

signals:
    void downloaded();
    void failed();

private slots:
    void fileDownloaded(QNetworkReply *reply);

private:
    QNetworkAccessManager m_manager;
    QByteArray m_data;
};
