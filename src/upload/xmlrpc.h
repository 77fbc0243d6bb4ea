#pragma once

#include <QList>
#include <QObject>

// The outside-platform upload client.
class XMLRPC : public QObject
{
    Q_OBJECT
public:
    explicit XMLRPC(QObject *parent = nullptr);
    ~XMLRPC() override;

    // Stops the upload worker; safe to call more than once.
    void Exit();

    bool isExited() const { return m_bExited; }

    // Live upload of the running experiment, its end, and stopping an upload. Placeholders:
    // they only keep what they were asked.
    void StartUploadOnLineExp(QList<int> &keys) { m_onlineKeys.append(keys); }
    void FinishUploadOnLineExp() { ++m_finishCount; }
    void StopUploading() { ++m_stopCount; }

    // True while the queue sends readings.
    bool IsUploading() const { return m_sending; }

    bool m_loggedIn = false;
    bool m_onlineUpload = false;
    bool m_sending = false;
    QList<QList<int>> m_onlineKeys;
    int m_finishCount = 0;
    int m_stopCount = 0;

private:
    bool m_bExited = false;
};
