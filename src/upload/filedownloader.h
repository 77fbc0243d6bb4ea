#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class QNetworkReply;

// Fetches one file with a single GET, sent at construction. The file is a small picture (the
// user's avatar): a server that stalls or sends more than a few MiB gives an empty download.
class CFileDownLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int InactivityMs = 60000;
    static constexpr qint64 MaxBytes = 4 * 1024 * 1024;

    CFileDownLoader(QUrl &url, QObject *parent = nullptr);

    QByteArray downloadedData() const { return m_data; }

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply *reply);

private:
    QNetworkAccessManager m_manager;
    QByteArray m_data;
    bool m_tooLarge = false;
};
