#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class QNetworkReply;

// Fetches one file with a single GET, sent at construction.
class CFileDownLoader : public QObject
{
    Q_OBJECT
public:
    CFileDownLoader(QUrl &url, QObject *parent = nullptr);

    QByteArray downloadedData() const { return m_data; }

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply *reply);

private:
    QNetworkAccessManager m_manager;
    QByteArray m_data;
};
