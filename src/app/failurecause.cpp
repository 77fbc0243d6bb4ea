/*
 * Sorts the outcome of a network reply into a few kinds of failure, turns the kind into a text for
 * the user and prepares foreign text for display. networkFailureOf gives the kind,
 * networkFailureCause picks the caller's text for it, and withCause appends that to a message. Two
 * further helpers ask a server for an unencoded body and check whether it complied.
 */
#include "app/failurecause.h"

#include <QNetworkReply>
#include <QVector>

#include <algorithm>

NetworkFailure networkFailureOf(const QNetworkReply &reply)
{
    // The status goes first because Qt also reports HTTP errors through error(): a 404 would
    // arrive as ContentNotFoundError and end up as Other. Without an HTTP answer the attribute is
    // invalid.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400)
        return NetworkFailure::ServerError;
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return NetworkFailure::None;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return NetworkFailure::NoConnection;
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkFailure::Certificate;
    default:
        return NetworkFailure::Other;
    }
}

QString networkFailureCause(NetworkFailure failure, const NetworkFailureTexts &texts)
{
    switch (failure) {
    case NetworkFailure::NoConnection:
        return texts.noConnection;
    case NetworkFailure::Certificate:
        return texts.certificate;
    case NetworkFailure::ServerError:
        return texts.serverError;
    // Neither kind has a text; the empty result makes withCause return the message unchanged.
    case NetworkFailure::None:
    case NetworkFailure::Other:
        break;
    }
    return QString();
}

QString withCause(const QString &text, const QString &cause)
{
    return cause.isEmpty() ? text : text + QLatin1Char('\n') + cause;
}

QString printableCause(const QString &text, int maxLength)
{
    QString shown;
    shown.reserve(text.size());
    // By code point: a character outside the first plane is two halves, neither printable alone,
    // and a half without its other half is no character at all.
    for (int i = 0; i < text.size(); ++i) {
        uint c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Control and format characters count as unprintable too, so line breaks and marks that
        // reverse the text direction become spaces.
        if (QChar::isSurrogate(c) || !QChar::isPrint(c))
            shown += QLatin1Char(' ');
        else if (QChar::requiresSurrogates(c))
            shown.append(QChar(QChar::highSurrogate(c))).append(QChar(QChar::lowSurrogate(c)));
        else
            shown += QChar(c);
    }
    // Runs before the length check, so collapsed spaces do not use up maxLength.
    shown = shown.simplified();
    if (shown.size() <= maxLength)
        return shown;
    // Never between the halves of one character.
    const int cut
        = maxLength > 0 && shown.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : std::max(maxLength, 0);
    // The ellipsis comes on top of the limit: "abcdef" with maxLength 4 gives "abcd" and the
    // ellipsis.
    return shown.left(cut) + QChar(0x2026);
}

// Call it before sending. Setting this header by hand also turns off Qt's own decompression, so
// the body arrives just as the server sent it.
void requestIdentityEncoding(QNetworkRequest &request)
{
    request.setRawHeader("Accept-Encoding", "identity");
}

// A missing header and "Identity" both give false; "gzip" gives true.
bool hasUnaskedEncoding(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}
