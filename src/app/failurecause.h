#pragma once

#include <QString>

// Messages that name their cause on a second line, and the causes of failed network replies.

class QNetworkReply;
class QNetworkRequest;

// What ended a network reply, so that a message can name the cause beside its own text.
enum class NetworkFailure {
    None, // the reply came through (its body may still refuse the request)
    NoConnection, // the server was not reached: no network, unknown host, refused, timed out
    Certificate, // the secure connection failed on the server's certificate
    ServerError, // the server answered with an HTTP error status
    Other,
};

NetworkFailure networkFailureOf(const QNetworkReply &reply);

// Each source's own words for the failures it can name.
struct NetworkFailureTexts {
    QString noConnection;
    QString certificate;
    QString serverError;
};
// The words for the failure; empty for None and Other.
QString networkFailureCause(NetworkFailure failure, const NetworkFailureTexts &texts);

// A message's text with its cause on a second line, when there is one.
QString withCause(const QString &text, const QString &cause);

// Text from outside (a server's reply, a tool's output) as a message may show it: control and
// format characters (escapes, bells, direction overrides) become spaces, runs of spaces one, and
// it is cut to `maxLength` characters, an ellipsis marking the cut.
QString printableCause(const QString &text, int maxLength = 200);

// Asks for the body as the server keeps it: Qt would otherwise inflate a compressed one before
// any size cap sees it.
void requestIdentityEncoding(QNetworkRequest &request);
// The reply came in a content encoding other than the identity asked for.
bool hasUnaskedEncoding(const QNetworkReply &reply);
