#pragma once
// Records what an XML-RPC call object raises: the response and fault slots of a caller.

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariant>

class XmlRpcReceiver : public QObject
{
    Q_OBJECT
public:
    int responses = 0;
    int faults = 0;
    QVariant value;
    int code = 0;
    QString text;
    QNetworkReply *reply = nullptr;
    // The reply's error as the slot saw it: the reply is gone soon after.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    int signals_() const { return responses + faults; }

public slots:
    void onResponse(QVariant &result, QNetworkReply *from)
    {
        ++responses;
        value = result;
        reply = from;
        error = from ? from->error() : QNetworkReply::NoError;
    }
    void onFault(int faultCode, const QString &faultText, QNetworkReply *from)
    {
        ++faults;
        code = faultCode;
        text = faultText;
        reply = from;
        error = from ? from->error() : QNetworkReply::NoError;
    }
};
