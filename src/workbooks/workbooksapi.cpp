/*
 * Sends the workbooks service its requests and files the JSON answers with the manager. sendJson()
 * and uploadWorkbook() tag each reply with its kind; managerFinished() then tells failure, refusal
 * and answer apart and hands the body to dispatch(), which picks the handler. The cause, workbook
 * id and failure kind of a reply sit in members only while dispatch() runs, so handlers must use
 * them before returning. Limits on silence, time, rate and size all end a reply through
 * endWorkbooksReply(), which notes the reason on the reply itself.
 */
#include "workbooks/workbooksapi.h"

#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "shell/prompt.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooknames.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <memory>

namespace
{

const char *const kDefaultFromDate = "2019-06-01 12:00:00";

// Marks a reply whose body was not the JSON object every reply is.
const char *const kUnreadableProperty = "workbooksUnreadable";

bool endedBy(const QNetworkReply &reply, const char *why)
{
    return reply.property(CWorkbooksAPI::EndedByProperty).toByteArray() == why;
}

// A reply that never got a status, as when the connection failed, passes here because its failure
// shows in error() instead. A status such as 302 or 404 does not pass.
bool successStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
}

// A server that was not reached, or that stopped answering: nothing to ask it for now.
bool serverUnreachable(const QNetworkReply &reply)
{
    return endedBy(reply, WorkbooksEndedBy::Stall) || endedBy(reply, WorkbooksEndedBy::Deadline)
        || endedBy(reply, WorkbooksEndedBy::Rate) || networkFailureOf(reply) == NetworkFailure::NoConnection;
}

// Valid JSON is not enough: "{}" passes, while "[]", a bare text and an empty body do not.
bool jsonObject(const QByteArray &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString idOf(const CWorkbook *workbook)
{
    return workbook ? workbook->m_id : QString();
}

// Read anew at each use, so a changed setting counts from the next request. Without settings the
// struct's own defaults apply.
WorkbooksServiceConfig serviceConfig()
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->workbooksServiceConfig()
                                  : WorkbooksServiceConfig();
}

// The array sent is never empty: a request without topics carries one empty text instead of no
// element.
QJsonArray textArray(const QStringList &list, const QString &whenEmpty)
{
    return QJsonArray::fromStringList(list.isEmpty() ? QStringList { whenEmpty } : list);
}

QString dateOrDefault(const QString &fromDate)
{
    return fromDate.isEmpty() ? QString::fromLatin1(kDefaultFromDate) : fromDate;
}

// A text member; another JSON type reads as empty.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A number member; another JSON type reads as 0.
int number(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toInt(0);
}

// A missing or wrongly typed member gives an empty object at each step, so a caller's loop over
// the result simply runs zero times.
QJsonObject dataObject(const QString &body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object().value(QStringLiteral("data")).toObject();
}

void readLanguage(CWorkbook *record, const QJsonObject &item)
{
    // Only the first language of the list is used. A member that is not an array reads as an empty
    // one and gives an empty name.
    const QJsonArray languages = item.value(QStringLiteral("language")).toArray();
    record->m_languageName = languages.isEmpty() ? QString() : languages.first().toString();
}

void readAddresses(CWorkbook *record, const QJsonObject &item)
{
    record->m_icon = text(item, "icon");
    record->m_dataFile = text(item, "resources");
    record->m_thumb1 = text(item, "thumb1");
    record->m_thumb2 = text(item, "thumb2");
    record->m_thumb3 = text(item, "thumb3");
}

void readCommon(CWorkbook *record, const QJsonObject &item)
{
    record->m_title = text(item, "name");
    record->m_description = text(item, "description");
    record->m_authorName = text(item, "author");
    record->m_authorId = number(item, "author_id");
    readLanguage(record, item);
}

void readSensors(CWorkbook *record, const QJsonObject &item)
{
    const QJsonArray sensors = item.value(QStringLiteral("sensors")).toArray();
    for (const QJsonValue &sensor : sensors) {
        WorkbookSensor s;
        // The service sends ids as text: "12" reads as 12, whereas a JSON number would read as an
        // empty text and end up as 0.
        s.m_sensorId = sensor.toObject().value(QStringLiteral("id")).toString().toInt();
        s.m_measurementId = 0;
        s.m_numSensors = 1;
        record->m_serverSensors.append(s);
    }
    // Done once, after the whole list has been gathered, and left out when the item names no
    // sensors.
    if (!sensors.isEmpty())
        record->convertSensorsToWorkbookMeasurements();
}

void readMeasurements(CWorkbook *record, const QJsonObject &item, CWorkbooksManager *manager, bool replace)
{
    const QJsonArray measurements = item.value(QStringLiteral("workbook_measurements")).toArray();
    // With replace, measurements the item lists itself take the place of those the record already
    // has, while an item without any leaves them standing. Without replace they are added to them,
    // so callers run readSensors() first.
    if (replace && !measurements.isEmpty())
        record->m_measurements.clear();
    for (const QJsonValue &measurement : measurements) {
        const int id
            = measurement.toObject().value(QStringLiteral("workbook_measurement_id")).toString().toInt();
        record->m_measurements.append(manager->m_sensorsMeasurements.getMeasurementitemFromID(id).m_id);
    }
}

void readGradeLevels(CWorkbook *record, const QJsonObject &item)
{
    const QJsonArray grades = item.value(QStringLiteral("grade_levels")).toArray();
    // A missing or empty list leaves the record's levels as they are. The grades are texts like
    // "2"; anything that is no number becomes 0, which is itself a grade code.
    if (grades.isEmpty())
        return;
    record->m_gradeLevels.clear();
    for (const QJsonValue &grade : grades)
        record->m_gradeLevels.append(grade.toString().toInt());
}

// A topic name of the login reply to its topic code; 0 when it names no topic.
int loginTopicCode(const QString &category)
{
    // The login reply gives the topic by name, unlike the store and workgroup replies, whose
    // "category" is the code as text.
    const int row = CWorkbooksManager::categoryToIndex(category);
    return row < 0 ? 0 : CWorkbooksManager::topicsTable.at(row).m_code;
}

QHttpPart textPart(const QByteArray &name, const QByteArray &body)
{
    QHttpPart part;
    // The name goes between the quotes unescaped, so it must hold no quote or line break; the
    // callers pass fixed names and indexes.
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + name + "\"");
    part.setBody(body);
    return part;
}

// A file name inside the quoted filename parameter: a quote or line break would end it.
QByteArray quotedFileName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    name.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return name.toUtf8();
}

} // namespace

void endWorkbooksReply(QNetworkReply *reply, const char *why)
{
    // A finished reply keeps its outcome, and when a second limit strikes a reply that has already
    // been ended, the first reason stays.
    if (!reply->isRunning())
        return;
    // Set before abort(), because abort() raises finished() and managerFinished() has to find the
    // reason by then.
    reply->setProperty(CWorkbooksAPI::EndedByProperty, QByteArray(why));
    reply->abort();
}

void watchWorkbooksReply(QNetworkReply *reply, int stallMs)
{
    // Our own timer rather than Qt's transfer timeout, which ends a reply as cancelled: a
    // stall must not be taken for a cancel, nor a cancel for a stall.
    auto *stall = new QTimer(reply);
    stall->setSingleShot(true);
    stall->setInterval(stallMs);
    QObject::connect(
        stall, &QTimer::timeout, reply, [reply] { endWorkbooksReply(reply, WorkbooksEndedBy::Stall); });
    // Starting a running timer again begins its interval afresh, so the time counts from the last
    // movement and not from the request. With a limit of 30000 ms, a reply that moves every 20
    // seconds is never ended by this timer.
    const auto moved = [stall] { stall->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, stall, moved);
    QObject::connect(reply, &QNetworkReply::uploadProgress, stall, moved);
    // The headers are enough to tell an encoding that was not asked for, so such a reply is ended
    // before its body is awaited.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stall] {
        stall->start();
        if (hasUnaskedEncoding(*reply))
            endWorkbooksReply(reply, WorkbooksEndedBy::Encoding);
    });
    stall->start();
}

void workbooksReplyDeadline(QNetworkReply *reply, int ms)
{
    // Progress does not restart this timer, so a reply that keeps trickling is ended too. The
    // reply is the timer's context: once it is deleted, nothing fires.
    QTimer::singleShot(ms, reply, [reply] { endWorkbooksReply(reply, WorkbooksEndedBy::Deadline); });
}

void workbooksReplyRateFloor(QNetworkReply *reply, qint64 bytesPerSecond, int windowMs)
{
    auto *window = new QTimer(reply);
    window->setInterval(windowMs);
    // The counters are shared pointers because the two lambdas outlive this call and have to see
    // the same numbers.
    auto received = std::make_shared<qint64>(0);
    auto atLastWindow = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::downloadProgress, window,
        [received](qint64 bytes, qint64) { *received = bytes; });
    QObject::connect(window, &QTimer::timeout, reply, [=] {
        // Received counts from the start of the reply, so the difference is what this window
        // brought. At 1000 bytes per second and a window of 5000 ms the floor is 5000 bytes: going
        // from 12000 to 16000 brings 4000 and ends the reply. The first window opens at once, so
        // waiting for the first byte counts in it.
        if (*received - *atLastWindow < bytesPerSecond * windowMs / 1000)
            endWorkbooksReply(reply, WorkbooksEndedBy::Rate);
        *atLastWindow = *received;
    });
    window->start();
}

// Reasons noted by this program come first, because a reply it ended carries just Qt's "cancelled"
// error, which would hide whether the user, the time or the size was behind it. Only then do the
// network's and the server's own errors count. An empty text means that there is nothing to tell:
// the user cancelled, or nothing failed.
QString workbooksFailureCause(const QNetworkReply &reply)
{
    if (endedBy(reply, WorkbooksEndedBy::User))
        return QString();
    if (endedBy(reply, WorkbooksEndedBy::Size))
        return CWorkbooksAPI::tr("The workbooks server's answer was too large.");
    if (endedBy(reply, WorkbooksEndedBy::Encoding) || reply.property(kUnreadableProperty).toBool()
        || (reply.error() == QNetworkReply::NoError && hasUnaskedEncoding(reply)))
        return CWorkbooksAPI::tr("The workbooks server's answer could not be read.");
    if (endedBy(reply, WorkbooksEndedBy::Stall) || endedBy(reply, WorkbooksEndedBy::Deadline)
        || endedBy(reply, WorkbooksEndedBy::Rate) || reply.error() == QNetworkReply::TimeoutError)
        return CWorkbooksAPI::tr("The workbooks server did not answer in time.");
    // Neither the user nor a limit of ours ended it.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return CWorkbooksAPI::tr("The request to the workbooks server was cancelled.");
    const NetworkFailure failure = networkFailureOf(reply);
    const QString certificateErrors = reply.property(CWorkbooksAPI::CertificateErrorsProperty).toString();
    // The gathered certificate texts say more than the general sentence below, so they are
    // preferred when there are any.
    if (failure == NetworkFailure::Certificate && !certificateErrors.isEmpty())
        return CWorkbooksAPI::tr("The server's certificate could not be verified: %1").arg(certificateErrors);
    const QString serverError = CWorkbooksAPI::tr("The workbooks server answered with an error.");
    const QString named = networkFailureCause(failure,
        { CWorkbooksAPI::tr("No connection to the workbooks server."),
            CWorkbooksAPI::tr("The workbooks server's certificate was not accepted."), serverError });
    if (!named.isEmpty())
        return named;
    // A redirect or an informational answer is no answer of the service.
    if (!successStatus(reply))
        return serverError;
    return reply.error() == QNetworkReply::NoError ? QString() : reply.errorString();
}

void showWorkbooksFailure(QObject *context, const CWorkbooksManager *manager, const QString &text)
{
    // The box opens from the event loop and not inside the caller, so a reply handler can finish
    // before the user answers. If the context object is deleted before then, no box appears; the
    // manager, when given, must still exist.
    QTimer::singleShot(0, context, [manager, text] {
        // The browser window may be deleted while the box is open, and the QPointer then reads as
        // null.
        const QPointer<QWidget> browser = manager ? manager->browser() : nullptr;
        CPrompt::critical(manager ? manager->boxParent() : nullptr, CWorkbooksAPI::tr("Quvarin"), text);
        // The box belongs to the main window, which a window manager such as openbox brings
        // forward when the box goes; the browser the message was about comes back in front.
        if (browser && browser->isVisible()) {
            browser->raise();
            browser->activateWindow();
        }
    });
}

// The access manager has no parent: the destructor deletes it by hand, after its signals have been
// cut off.
CWorkbooksAPI::CWorkbooksAPI(QObject *parent)
    : QObject(parent)
    , m_pAccessManager(new QNetworkAccessManager(nullptr))
{
    connect(m_pAccessManager, &QNetworkAccessManager::finished, this, &CWorkbooksAPI::managerFinished);
    connect(m_pAccessManager, &QNetworkAccessManager::sslErrors, this,
        [this](QNetworkReply *reply, const QList<QSslError> &errors) {
            // The single certificate errors are listed in this signal, so their texts are kept on
            // the reply for workbooksFailureCause(). Two errors are joined as "first; second".
            QStringList texts;
            for (const QSslError &error : errors)
                texts << error.errorString();
            reply->setProperty(CertificateErrorsProperty, texts.join(QStringLiteral("; ")));
            handleSSLErrors(reply);
        });
}

CWorkbooksAPI::~CWorkbooksAPI()
{
    // Replies still running go with the access manager; none may reach a handler now.
    disconnect(m_pAccessManager, nullptr, this, nullptr);
    delete m_pAccessManager;
}

QString CWorkbooksAPI::GetServerPrefix() const
{
    const WorkbooksServiceConfig config = serviceConfig();
    if (m_server == 0)
        return config.m_productionPrefix;
    if (m_server == 1)
        return config.m_developmentPrefix;
    // Any other server number gives an empty prefix. The request address is then a bare path
    // without scheme or host, which addressAllowed() refuses, and the request ends in
    // failUnsent().
    return QString();
}

QString CWorkbooksAPI::GetRandomString()
{
    return QUuid::createUuid().toString();
}

QByteArray CWorkbooksAPI::getWSSEHeader() const
{
    const WorkbooksServiceConfig config = serviceConfig();
    // A UUID without braces and dashes leaves 32 hexadecimal characters, new for each request. The
    // digest below takes this plain text, while the header carries its base64 form.
    QString nonceText = GetRandomString();
    nonceText.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    const QByteArray nonce = nonceText.toLatin1().toBase64();
    // The server expects the local wall-clock time labelled as UTC.
    const QString created
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
    const QByteArray passwordHash
        = QCryptographicHash::hash(config.m_apiPassword.toUtf8(), QCryptographicHash::Md5).toHex();
    // The server has to arrive at the same digest, so the order (nonce, time, password hash) and
    // the encodings are fixed. The time must be the very text sent as Created. SHA-1 gives 20
    // bytes, written as 40 hexadecimal characters, and it is those characters that are put into
    // base64, not the raw bytes.
    const QByteArray digestInput = nonceText.toLatin1() + created.toUtf8() + passwordHash;
    const QByteArray digest
        = QCryptographicHash::hash(digestInput, QCryptographicHash::Sha1).toHex().toBase64();
    return QByteArrayLiteral("UsernameToken Username=\"") + config.m_apiUser.toLatin1()
        + QByteArrayLiteral("\", PasswordDigest=\"") + digest + QByteArrayLiteral("\", Nonce=\"") + nonce
        + QByteArrayLiteral("\", Created=\"") + created.toLatin1() + QByteArrayLiteral("\"");
}

// HTTPS needs no more than a host. Plain HTTP passes for a loopback host, or for other hosts when
// the settings allow it. Any other scheme is refused, and so is an address without one.
bool CWorkbooksAPI::addressAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("http") || url.host().isEmpty())
        return false;
    return CSettings::isLoopbackHost(url.host()) || serviceConfig().m_allowPlainHttp;
}

void CWorkbooksAPI::applyTrust(QNetworkRequest &request)
{
    const QString caFile = serviceConfig().m_caFile;
    if (caFile.isEmpty())
        return;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The file's certificates are added to the default ones, not put in their place, so servers
    // accepted without the file stay accepted. The configuration is a copy and applies to this
    // request alone.
    ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(caFile));
    request.setSslConfiguration(ssl);
}

// The way out for the requests other than the upload. True means that an outcome will reach
// dispatch(), also when the address was refused and nothing was sent.
bool CWorkbooksAPI::sendJson(int kind, const char *path, const QJsonObject &body, const QString &workbookId)
{
    m_currentRequest = kind;
    const QUrl url(GetServerPrefix() + QLatin1String(path), QUrl::TolerantMode);
    if (!addressAllowed(url)) {
        // The digest and the password hash must not cross the network in the clear.
        log_file(QStringLiteral("CWorkbooksAPI: plain HTTP to %1 refused").arg(url.host()));
        failUnsent(kind, workbookId);
        return true;
    }
    m_jsonRequest = QNetworkRequest(url);
    m_jsonRequest.setRawHeader("X-WSSE", getWSSEHeader());
    m_jsonRequest.setRawHeader("Content-Type", "application/json");
    m_jsonRequest.setRawHeader("If-Modified-Since", "Thu, 01 Jan 2018 00:00:00 GMT+00:00");
    requestIdentityEncoding(m_jsonRequest);
    applyTrust(m_jsonRequest);
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    m_jsonRequest.setRawHeader("Content-Length", QByteArray::number(data.size()));
    QNetworkReply *reply = m_pAccessManager->post(m_jsonRequest, data);
    // The kind and the workbook id travel on the reply because several requests can be under way
    // and end in another order than they were sent; m_currentRequest knows only the latest.
    reply->setProperty(KindProperty, kind);
    if (!workbookId.isEmpty())
        reply->setProperty(WorkbookIdProperty, workbookId);
    // Attached before control returns to the event loop, so the watchers are in place when the
    // reply starts to move.
    limitReply(reply, m_limits.replyBytes);
    startDeadline(reply);
    m_pCurrentReply = reply;
    return true;
}

void CWorkbooksAPI::limitReply(QNetworkReply *reply, qint64 maxBytes)
{
    // The network thread stops reading while this much is unread, and the body is taken and
    // counted as it comes: a reply without a length cannot pile up beyond the limit.
    reply->setReadBufferSize(ReadBufferBytes);
    watchWorkbooksReply(reply, m_limits.stallMs);
    // A length announced beyond the limit ends the reply before its body is taken. Without the
    // header the value reads as 0 and passes here; the count of the bytes read below covers that
    // case.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            endWorkbooksReply(reply, WorkbooksEndedBy::Size);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, maxBytes] {
        // A reply that has been ended may still signal data, and none of it is to start a new
        // entry in m_bodies.
        if (reply->property(EndedByProperty).isValid())
            return;
        QByteArray &body = m_bodies[reply];
        // Reads at most one byte past the limit: with a limit of 1000 and 990 bytes held, up to 11
        // are taken. A total of 1001 proves that the limit was passed without holding any more.
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes) {
            // Removed before the reply is ended, since that runs managerFinished(), which takes
            // the entry. The reference named body refers into m_bodies and must not be used from
            // here on.
            m_bodies.remove(reply);
            endWorkbooksReply(reply, WorkbooksEndedBy::Size);
        }
    });
}

void CWorkbooksAPI::startDeadline(QNetworkReply *reply)
{
    workbooksReplyDeadline(reply, m_limits.callDeadlineMs);
}

void CWorkbooksAPI::failUnsent(int kind, const QString &workbookId)
{
    // Later, as a reply would: callers expect the outcome after the call returns. No address
    // that may be used is no connection to the server.
    QTimer::singleShot(0, this, [this, kind, workbookId]() {
        // Sets the members that managerFinished() would set from a reply, and clears them after
        // the same dispatch(). Counting as unreachable matters for a workgroup request, which then
        // turns to working offline.
        m_replyCause = tr("No connection to the workbooks server.");
        m_replyWorkbookId = workbookId;
        m_replyFailure = ReplyFailure::Unreachable;
        dispatch(kind, true, QString());
        m_replyCause.clear();
        m_replyWorkbookId.clear();
        m_replyFailure = ReplyFailure::None;
    });
}

bool CWorkbooksAPI::login(const QString &user, const QString &password)
{
    // Kept for handleLoginResponse(), which names the current user and the save folder after the
    // text typed here; the name in the reply is only logged.
    m_loginUserName = user;
    m_loginFailureCause.clear();
    const WorkbooksServiceConfig config = serviceConfig();
    return sendJson(LoginRequest, "/api/v1/logins.json",
        QJsonObject { { QStringLiteral("username"), user }, { QStringLiteral("password"), password },
            { QStringLiteral("app_version"), QStringLiteral("10.00.00") },
            { QStringLiteral("device_uid"), config.m_deviceId },
            { QStringLiteral("device_platform"), QStringLiteral("Desktop") },
            { QStringLiteral("device_lang"), QStringLiteral("en_US") },
            { QStringLiteral("device_model"), QStringLiteral("Zephalon") },
            { QStringLiteral("os_version"), QStringLiteral("22") },
            { QStringLiteral("protocol_version"), QStringLiteral("2.6") } });
}

bool CWorkbooksAPI::abortLogin()
{
    // Replies are children of their access manager, so this finds running logins even when
    // m_pCurrentReply has moved on to a later request. Other kinds of request run on.
    const QList<QNetworkReply *> replies = m_pAccessManager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        const int kind = reply->property(KindProperty).toInt();
        // Marked as ended by the user, a login still reports the failed status, but with an empty
        // cause. A workgroup connect then leaves the login status as it is.
        if (kind == LoginRequest || kind == WorkgroupRequest)
            endWorkbooksReply(reply, WorkbooksEndedBy::User);
    }
    return true;
}

bool CWorkbooksAPI::getStoreWorkbooks(int startIndex, int endIndex, const QStringList &topics,
    const QStringList &languages, const QString &fromDate)
{
    return sendJson(StoreRequest, "/api/v1/getStoreWorkbooks.json",
        QJsonObject { { QStringLiteral("start_index"), QString::number(startIndex) },
            { QStringLiteral("end_index"), QString::number(endIndex) },
            { QStringLiteral("topic_filter"), textArray(topics, QString()) },
            { QStringLiteral("language_filter"), textArray(languages, QStringLiteral("fr")) },
            { QStringLiteral("from_date"), dateOrDefault(fromDate) } });
}

bool CWorkbooksAPI::getStoreDeletedWorkbooks(
    const QStringList &topics, const QStringList &languages, const QString &fromDate)
{
    // The same service call as getStoreWorkbooks(). The start index -1 with the end index 0 sets
    // it apart for the server, and the request kind leads the reply to its own handler.
    return sendJson(StoreDeletedRequest, "/api/v1/getStoreWorkbooks.json",
        QJsonObject { { QStringLiteral("start_index"), QStringLiteral("-1") },
            { QStringLiteral("end_index"), QStringLiteral("0") },
            { QStringLiteral("topic_filter"), textArray(topics, QString()) },
            { QStringLiteral("language_filter"), textArray(languages, QString()) },
            { QStringLiteral("from_date"), dateOrDefault(fromDate) } });
}

bool CWorkbooksAPI::getWorkgroup(const QString &workgroup, const QString &fromDate, bool deleted, bool search)
{
    // Kept for the reply, whose handlers read both members. A further call would change them for a
    // reply still to come, so one workgroup request should be under way at a time.
    m_workgroupId = workgroup;
    m_search = search;
    return sendJson(WorkgroupRequest, "/api/v1/getWorkgroup.json",
        QJsonObject { { QStringLiteral("workgroup_id"), workgroup },
            { QStringLiteral("from_date"), dateOrDefault(fromDate) },
            { QStringLiteral("deleted"), flag(deleted) } });
}

bool CWorkbooksAPI::setWorkbookDownload(CWorkbook *workbook, const QString &userId)
{
    // Here the user id goes out as a JSON number, with 0 for a text that is no number;
    // deleteWorkbook() sends it as text.
    return sendJson(DownloadMarkRequest, "/api/v1/setWorkbookDownload.json",
        QJsonObject { { QStringLiteral("workbook_id"), idOf(workbook) },
            { QStringLiteral("user_id"), userId.toInt() } });
}

bool CWorkbooksAPI::updateWorkbookStatus(CWorkbook *workbook, bool approve, const QString &comment)
{
    // The id is also tagged on the reply, so the outcome can be matched to this workbook even when
    // the answer does not name it.
    return sendJson(ReviewStatusRequest, "/api/v1/updateWorkbookStatus.json",
        QJsonObject { { QStringLiteral("workbook_id"), idOf(workbook) },
            { QStringLiteral("status"), approve ? QStringLiteral("approved") : QStringLiteral("rejected") },
            { QStringLiteral("comment"), comment } },
        idOf(workbook));
}

bool CWorkbooksAPI::deleteWorkbook(const QString &userId, const QString &workbookId, bool storeDelete)
{
    return sendJson(DeleteRequest, "/api/v1/deleteWorkbook.json",
        QJsonObject { { QStringLiteral("user_id"), userId }, { QStringLiteral("workbook_id"), workbookId },
            { QStringLiteral("store_delete"), flag(storeDelete) } });
}

// Opens the file before anything is sent, so an unreadable one stops the upload with its reason in
// m_uploadFailure. On failure the slot is null again. On success the form owns the file, which
// must stay open until the sending is over, because the part reads from the device as it goes.
bool CWorkbooksAPI::filePart(
    QFile *&slot, const QString &path, const char *name, const char *contentType, QHttpPart *part)
{
    slot = new QFile(path);
    if (!slot->open(QIODevice::ReadOnly)) {
        // The reason has to be taken from the file before it is deleted on the next line.
        m_uploadFailure = tr("The file \"%1\" could not be read: %2").arg(path, slot->errorString());
        delete slot;
        slot = nullptr;
        return false;
    }
    slot->setParent(m_pUploadForm);
    part->setRawHeader("Content-Type", contentType);
    part->setRawHeader("Content-Disposition",
        QByteArrayLiteral("form-data; name=\"") + name + QByteArrayLiteral("\";filename=\"")
            + quotedFileName(path) + QByteArrayLiteral("\""));
    part->setBodyDevice(slot);
    return true;
}

void CWorkbooksAPI::dropUnsentForm()
{
    // The slots have to be emptied first: they point to the form's children, which the delete
    // below destroys.
    resetUploadFiles();
    // The files are the form's children and go with it.
    delete m_pUploadForm;
    m_pUploadForm = nullptr;
}

// Returns false when nothing will be sent because there is no workbook or one of its files could
// not be opened; m_uploadFailure names the file and stays empty for a missing workbook. True means
// that an outcome will reach dispatch(), also for a refused address.
bool CWorkbooksAPI::uploadWorkbook(CWorkbook *workbook, const QString &zipPath)
{
    log_file(QStringLiteral("CWorkbooksAPI::uploadWorkbook: ") + idOf(workbook) + QStringLiteral(" Path: ")
        + zipPath);
    resetUploadFiles();
    m_uploadFailure.clear();
    if (!workbook)
        return false;
    m_currentRequest = UploadRequest;
    // handleUploadResponse() looks at this record to see whether the answer has to bring an id, so
    // it must exist until the reply has come.
    if (m_pManager)
        m_pManager->m_pUploadingWorkbook = workbook;

    const QUrl url(GetServerPrefix() + QStringLiteral("/api/v1/uploadWorkbook.json"), QUrl::TolerantMode);
    if (!addressAllowed(url)) {
        // The WSSE digest must not cross the network in the clear.
        log_file(QStringLiteral("CWorkbooksAPI: plain HTTP to %1 refused").arg(url.host()));
        failUnsent(UploadRequest, QString());
        return true;
    }
    m_uploadRequest = QNetworkRequest(url);
    m_uploadRequest.setRawHeader("X-WSSE", getWSSEHeader());
    // The header is written by hand, so it must name the same boundary that the form is given
    // below, or the server cannot split the parts.
    m_uploadRequest.setRawHeader(
        "Content-Type", QByteArrayLiteral("multipart/form-data; boundary=") + QByteArray(UploadBoundary));
    m_uploadRequest.setRawHeader("If-Modified-Since", "Thu, 01 Jan 2018 00:00:00 GMT+00:00");
    requestIdentityEncoding(m_uploadRequest);
    applyTrust(m_uploadRequest);

    // Without a parent until it is posted; each early return from here on goes through
    // dropUnsentForm().
    m_pUploadForm = new QHttpMultiPart(QHttpMultiPart::FormDataType, nullptr);
    m_pUploadForm->setBoundary(UploadBoundary);

    QHttpPart data, icon, thumb1;
    // The chain stops at the first file that cannot be opened. Those opened before it already
    // belong to the form and go with it.
    if (!filePart(m_pUploadDataFile, zipPath, "datafile", "application/zip", &data)
        || !filePart(m_pUploadIconFile, workbook->m_icon, "workbook_icon", "image/png", &icon)
        || !filePart(m_pUploadThumb1File, workbook->m_thumb1, "workbook_thumb1", "image/png", &thumb1)) {
        dropUnsentForm();
        return false;
    }
    const QString userId = m_pManager ? m_pManager->m_userId : QString();
    const QString userName = m_pManager ? m_pManager->m_currentUser : QString();
    // An id containing "tmp" did not come from the server. It is left out, and the answer is then
    // expected to bring the real one: "tmp12" is not sent, "345" is.
    if (!workbook->m_id.isEmpty() && !workbook->m_id.contains(QLatin1String("tmp")))
        m_pUploadForm->append(textPart("workbook_id", workbook->m_id.toUtf8()));
    m_pUploadForm->append(textPart("user_id", userId.toUtf8()));
    m_pUploadForm->append(textPart("user_name", userName.toUtf8()));
    m_pUploadForm->append(textPart("version", "2.2"));
    m_pUploadForm->append(data);
    m_pUploadForm->append(textPart("title", workbook->m_title.toUtf8()));
    m_pUploadForm->append(textPart("description", workbook->m_description.toUtf8()));
    m_pUploadForm->append(textPart("topic_id", QString::number(workbook->m_topicCode).toLatin1()));
    m_pUploadForm->append(textPart("country_id", "US"));
    m_pUploadForm->append(textPart("language_id", workbook->m_languageName.toUtf8()));
    m_pUploadForm->append(icon);
    m_pUploadForm->append(thumb1);
    m_pUploadForm->append(textPart("workgroup_id", workbook->m_workgroupId.toUtf8()));
    if (!workbook->m_sourceId.isEmpty())
        m_pUploadForm->append(textPart("source_id", workbook->m_sourceId.toUtf8()));
    // Each value is a part of its own with its index in the name, so two measurements go out as
    // workbook_measurements[0] and workbook_measurements[1].
    for (int i = 0; i < workbook->m_measurements.size(); ++i)
        m_pUploadForm->append(textPart("workbook_measurements[" + QByteArray::number(i) + "]",
            QByteArray::number(int(workbook->m_measurements.at(i)))));
    for (int i = 0; i < workbook->m_gradeLevels.size(); ++i)
        m_pUploadForm->append(textPart("grade_levels[" + QByteArray::number(i) + "]",
            QByteArray::number(workbook->m_gradeLevels.at(i))));
    if (!workbook->m_thumb2.isEmpty()) {
        QHttpPart thumb2;
        if (!filePart(m_pUploadThumb2File, workbook->m_thumb2, "workbook_thumb2", "image/png", &thumb2)) {
            dropUnsentForm();
            return false;
        }
        m_pUploadForm->append(thumb2);
    }
    if (!workbook->m_thumb3.isEmpty()) {
        QHttpPart thumb3;
        if (!filePart(m_pUploadThumb3File, workbook->m_thumb3, "workbook_thumb3", "image/png", &thumb3)) {
            dropUnsentForm();
            return false;
        }
        m_pUploadForm->append(thumb3);
    }
    m_pUploadForm->append(textPart("price", "0"));

    // Drops connections kept open from earlier requests, so the upload starts on a new one.
    m_pAccessManager->clearConnectionCache();
    QNetworkReply *reply = m_pAccessManager->post(m_uploadRequest, m_pUploadForm);
    reply->setProperty(KindProperty, int(UploadRequest));
    m_pCurrentReply = reply;
    // The form has to live as long as the reply reads from it, so the reply becomes its owner.
    // Letting go of the member keeps a later dropUnsentForm() from deleting a form in use.
    m_pUploadForm->setParent(reply);
    m_pUploadForm = nullptr;
    limitReply(reply, m_limits.replyBytes);
    connect(reply, &QNetworkReply::uploadProgress, this, &CWorkbooksAPI::onUploadProgress);
    // Sending takes as long as the file and the line make it; the answer has a deadline.
    connect(reply, &QNetworkReply::uploadProgress, reply,
        [this, reply, started = false](qint64 sent, qint64 total) mutable {
            // Progress of 0 of 0 is no finished upload. Equal counts may be reported more than
            // once, and the flag lets only the first start the deadline.
            if (!started && total > 0 && sent == total) {
                started = true;
                startDeadline(reply);
            }
        });
    return true;
}

// Closes the files without deleting them, as the form owns them. It must run while the form still
// exists, since the slots point to its children.
void CWorkbooksAPI::resetUploadFiles()
{
    for (QFile **slot : { &m_pUploadDataFile, &m_pUploadIconFile, &m_pUploadThumb1File, &m_pUploadThumb2File,
             &m_pUploadThumb3File }) {
        if (!*slot)
            continue;
        (*slot)->flush();
        (*slot)->close();
        *slot = nullptr;
    }
    // Blocks the calling thread for the whole wait, even when no file was open. It is reached
    // before an upload, when an unsent form is dropped and when an upload's outcome is handled.
    QThread::msleep(static_cast<unsigned long>(m_uploadResetWaitMs));
}

void CWorkbooksAPI::onUploadProgress(qint64 sent, qint64 total)
{
    if (CSorvantaSignals *hub = m_pManager ? m_pManager->coreSignals() : nullptr)
        hub->SignalWorkbookUploadProgress(sent, total);
}

namespace
{

// A member the reply may leave out or give as null, else a text.
bool textOrAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || value.isString();
}

// A reply whose "error_code" tells a refusal; an error code that is no text (a number, say) is
// read as the refusal it stands for, never as the empty text of a success.
bool refusedBy(const QJsonObject &reply)
{
    // A code of 7 sent as a number reads as an empty text, but it is neither absent nor null, so
    // the second test catches it. A null or missing code is no refusal.
    return !text(reply, "error_code").isEmpty() || !textOrAbsent(reply.value(QStringLiteral("error_code")));
}

// The service's own words for a refusal, for the second line of its message: its "error" text,
// else its error code.
QString refusalCause(const QJsonObject &reply)
{
    QString words = printableCause(text(reply, "error"));
    if (words.isEmpty())
        words = printableCause(text(reply, "error_code"));
    return words.isEmpty() ? CWorkbooksAPI::tr("The workbooks server refused the request.")
                           : CWorkbooksAPI::tr("The workbooks server refused the request: %1").arg(words);
}

// The server's own word for a refusal, when it is one a box can show as it stands.
QString refusalWord(const QString &error)
{
    // A word such as "ERROR_LIMIT: 5" passes, while markup, line breaks and texts over 120
    // characters do not. The caller then shows its sentence without the word.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_ .,:'-]{1,120}$"));
    return plain.match(error).hasMatch() ? error : QString();
}

} // namespace

// Tries the known refusals first and then demands proof of success. Each way out raises
// SignalWorkbookUploaded once when there is a hub, so a listener hears exactly one outcome for an
// answer.
void CWorkbooksAPI::handleUploadResponse(const QString &body)
{
    // The sending is over at this point, so the files are closed before the answer is judged.
    resetUploadFiles();
    QJsonParseError parsed {};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parsed);
    const QJsonObject reply = document.object();
    const QString newId = text(reply.value(QStringLiteral("data")).toObject(), "workbook_id");
    const QString errorCode = text(reply, "error_code");
    const QString error = text(reply, "error");
    CSorvantaSignals *hub = m_pManager ? m_pManager->coreSignals() : nullptr;
    const QLatin1String failedMarker("ERROR_REQUEST_FAILED");
    // By way of dispatch(), a body with this marker has been sorted out by managerFinished()
    // already, so from there it is the error code that leads into this branch.
    if (!errorCode.isEmpty() || error.contains(failedMarker) || body.contains(failedMarker)) {
        log_file(QStringLiteral("handleUploadResponse  ERROR ") + errorCode + QStringLiteral(" ID ") + newId);
        showWorkbooksFailure(this, m_pManager,
            withCause(tr("The operation failed."), errorCode.isEmpty() ? QString() : refusalCause(reply)));
        if (hub)
            hub->SignalWorkbookUploaded(false);
        return;
    }
    if (error.contains(QLatin1String("ERROR_WORKGROUP_INUSE"))) {
        operationFailedBox(true, tr("The requested workgroup is already in use by another user."));
        if (hub)
            hub->SignalWorkbookUploaded(false);
        return;
    }
    // Anything else is a success only when it reads as one: the object the service answers
    // with, no error of another kind, and for a workbook published the first time the id the
    // server gave it, which then names its saved folder.
    CWorkbook *published = m_pManager ? m_pManager->m_pUploadingWorkbook : nullptr;
    // Without a manager or an uploading record no id is asked for, and an answer lacking one still
    // counts as a success.
    const bool needsId = published && published->m_id.contains(QLatin1String("tmp"));
    QString cause;
    // An answer like {"data":{"workbook_id":"51"}} gets through. One without a "data" object is
    // unreadable here, even if it is valid JSON and names no error.
    if (parsed.error != QJsonParseError::NoError || !document.isObject()
        || !reply.value(QStringLiteral("data")).isObject()
        || !textOrAbsent(reply.value(QStringLiteral("error_code")))
        || !textOrAbsent(reply.value(QStringLiteral("error")))) {
        cause = tr("The workbooks server's answer could not be read.");
    } else if (!error.isEmpty()) {
        const QString word = refusalWord(error);
        cause = word.isEmpty() ? tr("The workbooks server refused the workbook.")
                               : tr("The workbooks server refused the workbook: %1").arg(word);
    } else if (needsId && !workbookIdUsable(newId)) {
        log_file(QStringLiteral("handleUploadResponse refused workbook id ") + newId);
        cause = tr("The workbooks server's answer did not name the published workbook.");
    }
    if (!cause.isEmpty()) {
        log_file(QStringLiteral("The upload operation failed: ") + cause);
        if (hub)
            hub->SignalWorkbookUploaded(false);
        showWorkbooksFailure(this, nullptr, withCause(tr("The upload operation failed."), cause));
        return;
    }
    // The manager is given the new id before success is announced. needsId can be true only when
    // there is a manager, so the pointer needs no test of its own.
    if (needsId)
        m_pManager->handleUploadedWorkbook(newId);
    if (hub)
        hub->SignalWorkbookUploaded(true);
}

void CWorkbooksAPI::handleSSLErrors(QNetworkReply *)
{
    // Never ignored: a certificate problem ends the request with a network error.
}

// Judges a reply in steps: network error, HTTP status and encoding, the refusal marker, and last
// whether the body is a JSON object. The last test is left out once something else was found, so
// the user is told of the earlier reason. A failure outranks a refusal when both apply.
void CWorkbooksAPI::managerFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    // The reply is still read below and this runs from its own signal, so the deletion has to wait
    // for the event loop.
    reply->deleteLater();
    if (reply == m_pCurrentReply)
        m_pCurrentReply = nullptr;
    // Taken out rather than copied, so no entry is left behind under the address of a deleted
    // reply.
    QByteArray raw = m_bodies.take(reply);
    bool failed = reply->error() != QNetworkReply::NoError;
    if (failed)
        log_file(QStringLiteral("Error Reply: ") + QString::number(reply->error()) + reply->errorString());
    // A redirect is not followed: its page, like any status outside 2xx, is no answer of the
    // service; nor is a body in an encoding we did not ask for.
    if (!failed && (!successStatus(*reply) || hasUnaskedEncoding(*reply))) {
        failed = true;
        log_file(QStringLiteral("Error Reply: HTTP status ")
            + reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString());
    }
    // A body cut off at its limit is not read.
    if (endedBy(*reply, WorkbooksEndedBy::Size))
        raw.clear();
    else if (reply->isOpen())
        raw += reply->readAll();
    // What follows the first zero byte is dropped, and the tests below judge the shortened body:
    // "{}", a zero byte and more text count as "{}".
    const int zero = raw.indexOf('\0');
    if (zero >= 0)
        raw.truncate(zero);
    const QString body = QString::fromUtf8(raw);
    // Put into upper case so that the marker is found in any spelling. It is searched in the whole
    // body, so it counts even when the body is no JSON.
    bool refused = body.toUpper().contains(QLatin1String("ERROR_REQUEST_FAILED"));
    // Every reply is a JSON object: a web filter's or a captive portal's page is none.
    if (!failed && !refused && !jsonObject(raw)) {
        failed = true;
        reply->setProperty(kUnreadableProperty, true);
        log_file(QStringLiteral("Error Reply: not a JSON object"));
    }
    const QVariant kind = reply->property(KindProperty);
    // Asked after all the tests, because the unreadable mark set just above is among the things
    // workbooksFailureCause() looks at. A plain refusal gets no cause here, as it is no failed
    // reply.
    m_replyCause = failed ? workbooksFailureCause(*reply) : QString();
    m_replyWorkbookId = reply->property(WorkbookIdProperty).toString();
    if (!failed)
        m_replyFailure = refused ? ReplyFailure::Refused : ReplyFailure::None;
    else if (endedBy(*reply, WorkbooksEndedBy::User))
        m_replyFailure = ReplyFailure::Cancelled;
    else
        m_replyFailure = serverUnreachable(*reply) ? ReplyFailure::Unreachable : ReplyFailure::ServerError;
    // A reply without a kind is passed on as -1, which no case handles. Reading the missing
    // property as a number would give 0, which could be a real kind.
    dispatch(kind.isValid() ? kind.toInt() : -1, failed || refused, body);
    // Cleared so that a message raised later for another reason does not carry this reply's cause.
    m_replyCause.clear();
    m_replyWorkbookId.clear();
    m_replyFailure = ReplyFailure::None;
}

// The cause is joined to the text at once, since m_replyCause is cleared again by the time the box
// opens. Without the manager the box gets no parent and no browser is brought back to the front.
void CWorkbooksAPI::operationFailedBox(bool overMainWindow, const QString &text)
{
    showWorkbooksFailure(this, overMainWindow ? m_pManager : nullptr, withCause(text, m_replyCause));
}

void CWorkbooksAPI::dispatch(int kind, bool failed, const QString &body)
{
    // The handlers below use m_pManager without a test of their own, so this is the test they rely
    // on.
    if (!m_pManager)
        return;
    CSorvantaSignals *hub = m_pManager->coreSignals();
    switch (kind) {
    case LoginRequest:
        if (failed) {
            m_loginFailureCause = m_replyCause;
            m_pManager->setLoginStatus(CWorkbooksManager::StatusLoginFailed);
        } else if (const QJsonObject reply = QJsonDocument::fromJson(body.toUtf8()).object();
                   refusedBy(reply)) {
            // Refused: nobody is logged in, and the service says why.
            log_file(QStringLiteral("Login refused: ") + text(reply, "error_code"));
            // A refusal comes as a well-formed answer, so m_replyCause is empty and the words are
            // taken from the body.
            m_loginFailureCause = refusalCause(reply);
            m_pManager->setLoginStatus(CWorkbooksManager::StatusLoginFailed);
        } else {
            // The user and the lists are filled in before the status changes, so whoever reacts to
            // the new status finds them in place.
            handleLoginResponse(body);
            m_pManager->setLoginStatus(CWorkbooksManager::StatusLoggedIn);
        }
        break;
    case UploadRequest:
        if (failed) {
            // The files would otherwise stay open until the next publish.
            resetUploadFiles();
            if (hub)
                hub->SignalWorkbookUploaded(false);
            log_file(QStringLiteral("The upload operation failed: ") + body);
            operationFailedBox(false, tr("The upload operation failed."));
        } else {
            handleUploadResponse(body);
        }
        break;
    case DeleteRequest:
        if (failed)
            operationFailedBox(true, tr("The operation failed."));
        else
            handleDeleteWorkbook(body);
        break;
    case StoreRequest:
        if (failed) {
            operationFailedBox(true, tr("The operation failed."));
            // Raised after a failure as well, so a listener waiting for the end of the store
            // request is not left waiting. On success the handler raises it.
            if (hub)
                hub->SignalGetStoreDone();
        } else {
            handleGetStoreWorkbooksResponse(body);
        }
        break;
    case StoreDeletedRequest:
        if (failed)
            operationFailedBox(false, tr("The operation failed."));
        else
            handleGetStoreDeletedWorkbooksResponse(body);
        break;
    case DownloadMarkRequest:
        if (failed)
            operationFailedBox(true, tr("The operation failed."));
        else
            handleSetWorkbookDownload(body);
        break;
    case ReviewStatusRequest: {
        bool taken = false;
        if (failed)
            operationFailedBox(true, tr("The status update operation failed."));
        else
            taken = handleUpdateWorkbookStatus(body);
        // Raised for every outcome, failures included. The flag is true when the server accepted
        // the decision, even if the local files could not be removed.
        emit reviewStatusAnswered(m_replyWorkbookId, taken);
        break;
    }
    case WorkgroupRequest:
        workgroupReplied(failed, body);
        break;
    default:
        break;
    }
}

void CWorkbooksAPI::workgroupReplied(bool failed, const QString &body)
{
    CWorkbooksManager *manager = m_pManager;
    // The handler stands left of the "or" so that it runs in both cases. A connect logs in
    // whatever it returns; a search only when a workgroup was entered.
    if (!failed) {
        // A search that found no workgroup logs nobody in: it only searched the store.
        if (handleGetWorkgroupResponse(body, true) || !m_search)
            manager->setLoginStatus(CWorkbooksManager::StatusLoggedIn);
        return;
    }
    const bool unreachable = m_replyFailure == ReplyFailure::Unreachable;
    // The same request serves a search text that may name a workgroup and a connect to a workgroup
    // the user named. A failed search falls back to the store list, while a failed connect either
    // opens the local copies or fails as a login.
    if (m_search) {
        // A refusal names no workgroup; the store search it leads to is the answer.
        handleGetWorkgroupResponse(body, false);
        // After a refusal or a cancel the store search stands without a box; only an unreachable
        // or failing server is worth a message.
        if (unreachable) {
            manager->workOffline();
            operationFailedBox(true,
                tr("The workbooks service could not be reached, so Workbooks works offline. The Store shows "
                   "the matches among the workbooks it already lists."));
        } else if (m_replyFailure == ReplyFailure::ServerError) {
            operationFailedBox(true,
                tr("The workbooks service could not search for a workgroup. The Store shows the matches "
                   "among the workbooks it already lists."));
        }
        return;
    }
    // A connection the user cancelled enters nothing.
    if (m_replyFailure == ReplyFailure::Cancelled)
        return;
    if (unreachable) {
        // The workgroup's workbooks kept on this computer.
        if (handleGetWorkgroupResponse(body, false))
            manager->workOffline();
        operationFailedBox(true,
            tr("The workbooks service could not be reached, so Workbooks works offline with the workgroup's "
               "workbooks kept on this computer."));
        return;
    }
    // m_replyCause is filled for failed replies but not for refused ones, so a refusal needs a
    // sentence of its own here.
    m_loginFailureCause = m_replyFailure == ReplyFailure::Refused
        ? tr("The workbooks server refused the workgroup.")
        : m_replyCause;
    manager->setLoginStatus(CWorkbooksManager::StatusLoginFailed);
}

void CWorkbooksAPI::handleLoginResponse(const QString &body)
{
    CWorkbooksManager *manager = m_pManager;
    try {
        manager->m_workgroup.clear();
        const QJsonObject data = dataObject(body);
        const QJsonObject user = data.value(QStringLiteral("user")).toObject();
        const QString name = text(user, "name");
        const int userId = number(user, "user_id");
        // The flag is expected as the text "1"; a JSON number 1 would not make the user a
        // reviewer.
        const bool reviewer = user.value(QStringLiteral("reviewer")).toString() == QLatin1String("1");
        m_loginLogText = QStringLiteral("CWorkbooksAPI::handleLoginResponse") + name + QLatin1Char(' ')
            + QString::number(userId);
        log_file(m_loginLogText);
        // The user and the save folder are set before any record is read, and both take the typed
        // name, not the one in the reply.
        manager->setCurrentUser(m_loginUserName, userId, reviewer);
        if (manager->m_pCache)
            manager->m_pCache->setUserSaveFolder(m_loginUserName);

        const QJsonArray topics = data.value(QStringLiteral("topics")).toArray();
        // Emptied before the loop, so that records of an earlier login do not mix with those of
        // this reply.
        if (manager->m_pSavedList)
            manager->m_pSavedList->clear();
        manager->clearLoginLists();
        for (const QJsonValue &topic : topics) {
            const QJsonArray activities = topic.toObject().value(QStringLiteral("activities")).toArray();
            for (const QJsonValue &value : activities) {
                const QJsonObject item = value.toObject();
                const QJsonValue type = item.value(QStringLiteral("activity_type"));
                // Only the JSON number 1 is taken. A text "1" is skipped, and so is an activity of
                // any other type or with none.
                if (!type.isDouble() || type.toDouble() != 1.0)
                    continue;
                // Ids become folders that are later removed recursively.
                if (!workbookIdUsable(text(item, "id")))
                    continue;
                CWorkbook *record = manager->newWorkbook();
                const QJsonValue forReview = item.value(QStringLiteral("for_review"));
                record->m_forReview = forReview.isDouble() && forReview.toDouble() == 1.0;
                record->m_id = text(item, "id");
                readCommon(record, item);
                record->m_topicCode = loginTopicCode(text(item, "category"));
                readAddresses(record, item);
                record->m_workgroupId = text(item, "workgroup_id");
                record->m_sourceId = text(item, "source_id");
                readSensors(record, item);
                readMeasurements(record, item, manager, false);
                readGradeLevels(record, item);
                manager->addLoginWorkbook(record);
            }
        }
        if (CSorvantaSignals *hub = manager->coreSignals())
            hub->SignalWorkbooksRefresh();
        manager->loginFinished();
    } catch (const std::exception &) {
        // The records filed so far stay.
    }
}

void CWorkbooksAPI::handleGetStoreWorkbooksResponse(const QString &body)
{
    CWorkbooksManager *manager = m_pManager;
    try {
        const QJsonObject data = dataObject(body);
        manager->clearStoreLists();
        // The workbooks are members of one object, not elements of an array. The member names are
        // not used; the id is read from inside each item.
        for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
            const QJsonObject item = it.value().toObject();
            if (!workbookIdUsable(text(item, "id")))
                continue;
            CWorkbook *record = manager->newWorkbook();
            record->m_id = text(item, "id");
            readCommon(record, item);
            const QString code = text(item, "language_code").toUpper();
            record->m_languageCode = code;
            // The code only fills in a missing name; a name in the item wins over the one looked
            // up.
            if (record->m_languageName.isEmpty() && !code.isEmpty())
                record->m_languageName = CWorkbooksManager::languageCodeToLanguage(code);
            record->m_topicCode = text(item, "category").toInt();
            readAddresses(record, item);
            record->m_sourceId = text(item, "source_id");
            readSensors(record, item);
            readMeasurements(record, item, manager, true);
            readGradeLevels(record, item);
            // Only a JSON true counts as deleted; a missing member or the text "true" reads as
            // false.
            if (item.value(QStringLiteral("deleted")).toBool())
                manager->removeStoreWorkbook(record);
            else
                manager->addStoreWorkbook(record);
        }
        // The order matters: the cache is asked once the server's items are filed, the display
        // list is then built and sorted, and only after that are the views told. The update info
        // is saved near the end, so a reply whose handling throws leaves it as it was.
        if (manager->m_pCache)
            manager->m_pCache->getStoreCachedWorkbooks();
        manager->updateStoreDisplayList();
        if (manager->m_pDisplayStoreList)
            manager->m_pDisplayStoreList->sortByCategory();
        CSorvantaSignals *hub = manager->coreSignals();
        if (hub)
            hub->SignalWorkbooksRefresh();
        manager->getStoreFinished();
        if (manager->m_pCache)
            manager->m_pCache->saveStoreUpdateInfo();
        if (hub)
            hub->SignalGetStoreDone();
    } catch (const std::exception &) {
    }
}

void CWorkbooksAPI::handleGetStoreDeletedWorkbooksResponse(const QString &body)
{
    CWorkbooksManager *manager = m_pManager;
    try {
        const QJsonObject data = dataObject(body);
        manager->clearStoreLists();
        for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
            const QString id = text(it.value().toObject(), "id");
            if (!workbookIdUsable(id))
                continue;
            CWorkbook *record = manager->newWorkbook();
            // Such a record carries nothing but its id, so removeStoreWorkbook() cannot count on a
            // title, topic or language here.
            record->m_id = id;
            manager->removeStoreWorkbook(record);
        }
        manager->updateStoreDisplayList();
        if (manager->m_pDisplayStoreList)
            manager->m_pDisplayStoreList->sortByCategory();
        if (CSorvantaSignals *hub = manager->coreSignals())
            hub->SignalWorkbooksRefresh();
        manager->getStoreDeletedFinished();
    } catch (const std::exception &) {
    }
}

// Returns true when the workgroup was entered, and false when a search went on to the store
// instead or an exception cut the work short. With success false the body is not read, and the
// workgroup is opened with what the cache loads for it.
bool CWorkbooksAPI::handleGetWorkgroupResponse(const QString &body, bool success)
{
    CWorkbooksManager *manager = m_pManager;
    try {
        manager->clearWorkgroupLists();
        // Counts only the workbooks that stay. An answer with three items all marked deleted gives
        // 0, which a search treats like no workgroup at all.
        int count = 0;
        if (success) {
            const QJsonObject data = dataObject(body);
            for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
                const QJsonObject item = it.value().toObject();
                if (!workbookIdUsable(text(item, "id")))
                    continue;
                CWorkbook *record = manager->newWorkbook();
                record->m_id = text(item, "id");
                readCommon(record, item);
                // The reverse of the store reply: here the code is derived from the language name,
                // as no code is read from the item.
                record->m_languageCode = CWorkbooksManager::languageToLanguageCode(record->m_languageName);
                record->m_topicCode = text(item, "category").toInt();
                readAddresses(record, item);
                manager->m_workgroup = m_workgroupId;
                record->m_workgroupId = m_workgroupId;
                if (item.value(QStringLiteral("deleted")).toBool()) {
                    manager->removeWorkgroupWorkbook(record);
                } else {
                    manager->addWorkgroupWorkbook(record);
                    ++count;
                }
                readSensors(record, item);
                readMeasurements(record, item, manager, false);
            }
        }
        // Only a search turns back here. A connect goes on with a count of 0, so an empty
        // workgroup can still be entered.
        if (m_search && (!success || count == 0)) {
            // The search text names no workgroup: search the store instead.
            manager->m_workgroup.clear();
            manager->searchInStore();
            if (CSorvantaSignals *hub = manager->coreSignals())
                hub->SignalWorkbooksRefresh();
            return false;
        }
        manager->userLogout();
        // Set again even though the loop may have done so: it may have met no usable item, and
        // this way the value holds whatever userLogout() does to it. A workgroup session then has
        // an empty user name, the id 0 and no reviewer rights.
        manager->m_workgroup = m_workgroupId;
        manager->setCurrentUser(QString(), 0, false);
        if (manager->m_pCache)
            manager->m_pCache->loadCachedWorkgroupWorkbooks(m_workgroupId);
        if (CSorvantaSignals *hub = manager->coreSignals())
            hub->SignalWorkbooksRefresh();
        return true;
    } catch (const std::exception &) {
    }
    return false;
}

// For answers whose "data" is a mere text. On a refusal it queues the message itself and leaves
// *data untouched, so callers just stop; a "data" of another type arrives as an empty text.
bool CWorkbooksAPI::shortReplyTaken(const QString &body, QString *data)
{
    const QJsonObject reply = QJsonDocument::fromJson(body.toUtf8()).object();
    if (refusedBy(reply)) {
        // A box the user closes, with the service's own words.
        showWorkbooksFailure(this, m_pManager, withCause(tr("The operation failed."), refusalCause(reply)));
        return false;
    }
    if (data)
        *data = text(reply, "data");
    return true;
}

void CWorkbooksAPI::handleSetWorkbookDownload(const QString &body)
{
    QString id;
    // An empty or unusable id would name the whole folder.
    if (shortReplyTaken(body, &id) && workbookIdUsable(id))
        m_pManager->downloadStoreWorkbook(id);
}

bool CWorkbooksAPI::handleUpdateWorkbookStatus(const QString &body)
{
    QString data;
    if (!shortReplyTaken(body, &data))
        return false;
    // The decision is on the workbook the request named, whatever the answer's "data" holds; the
    // answer's id stands in only where no request is known.
    const QString id = m_replyWorkbookId.isEmpty() ? data : m_replyWorkbookId;
    // Nothing can be removed under such an id, but the server has taken the decision, so the
    // answer still counts as accepted.
    if (!workbookIdUsable(id))
        return true;
    // A failed removal is told to the user but does not change the result, which speaks of the
    // server's decision and not of the local files.
    QString failure;
    if (!m_pManager->removeReviewWorkbook(id, &failure))
        showWorkbooksFailure(this, m_pManager,
            withCause(
                tr("The decision was sent, but the files of the workbook could not be removed."), failure));
    return true;
}

void CWorkbooksAPI::handleDeleteWorkbook(const QString &body)
{
    // The local copy went at the Remove, before the server was asked: what is listed under the id
    // by the time the answer comes was downloaded since, and stays. A refusal is told.
    shortReplyTaken(body);
}
