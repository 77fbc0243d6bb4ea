#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// An XML-RPC fault that writes itself as a fault document; the client reports a failed HTTP
// exchange with it through the same path as a fault sent by the server.
class MaiaFault : public QObject
{
    Q_OBJECT
public:
    MaiaFault(int code, const QString &message, QObject *parent = nullptr);

    QString toString() const;

private:
    QMap<QString, QVariant> m_fault;
};
