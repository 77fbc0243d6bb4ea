#pragma once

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

private:
    bool m_bExited = false;
};
