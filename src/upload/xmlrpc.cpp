/*
 * Runs uploads to the platform across two threads. The worker loops in XmlRpcProc(), where the
 * queue gathers readings and hands each packet by queued signal to the owner's thread, which sends
 * the XML-RPC calls and takes the replies. An upload has one call out at a time: the queue pauses
 * after handing over a packet of it, until a good reply resumes it or endUpload() drops what is
 * left. The identifier from StartExperiment's answer ties the later calls together, and
 * m_openUploads counts the uploads whose end has not been told yet.
 */
#include "upload/xmlrpc.h"

#include "app/failurecause.h"
#include "app/settings.h"
#include "app/sorvantaapp.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "logger/sampleframe.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "upload/xmlrpc/maiaobject.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkReply>
#include <QSettings>

// Each key of the settings file replaces one part of the default address, and a missing key keeps
// that part. Without settings or a file name the defaults stand as they are.
TerranodeEndpoint TerranodeEndpoint::fromSettings()
{
    TerranodeEndpoint endpoint;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromLatin1(DefaultHost));
    url.setPort(DefaultPort);
    if (CSettings *settings = CSettings::m_pSettings) {
        const QString file = settings->settingsFile();
        if (!file.isEmpty()) {
            QSettings ini(file, QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("Terranode"));
            url.setScheme(ini.value(QStringLiteral("Scheme"), url.scheme()).toString());
            url.setHost(ini.value(QStringLiteral("Host"), url.host()).toString());
            url.setPort(ini.value(QStringLiteral("Port"), DefaultPort).toInt());
            url.setPath(ini.value(QStringLiteral("Path")).toString());
            endpoint.timeoutMs = ini.value(QStringLiteral("CallTimeout"), endpoint.timeoutMs).toInt();
        }
    }
    endpoint.url = url;
    return endpoint;
}

XMLRPC::XMLRPC(QObject *parent)
    : QObject(parent)
    , m_queue(this)
{
    // These types travel as signal arguments, and a queued connection between threads can only
    // carry types the meta-object system knows.
    qRegisterMetaType<XMLPacket *>();
    qRegisterMetaType<XMLStartPacket *>();
    qRegisterMetaType<XMLDataPacket *>();
    qRegisterMetaType<XMLRPC::UploadOutcome>();
    setEndpoint(TerranodeEndpoint::fromSettings());
    m_XmlRpcThread.m_OneShot = true;
    m_XmlRpcThread.m_Name = QStringLiteral("m_XmlRpcThread");
    m_XmlRpcThread.InitProc(&XMLRPC::XmlRpcProc, this);
    m_XmlRpcThread.StartWork(0);
}

XMLRPC::~XMLRPC()
{
    // Comes first because the worker uses the queue and the wake condition, which are members of
    // this object.
    Exit();
    delete m_pAvatarLoader;
}

void XMLRPC::setEndpoint(const TerranodeEndpoint &endpoint)
{
    m_client.setUrl(endpoint.url);
    m_client.setTransferTimeout(endpoint.timeoutMs);
    m_client.setCallDeadline(endpoint.deadlineMs);
}

// The order matters: SetExit() makes a gather under way leave its loop, then m_exit wakes a worker
// that waits, and only then is the thread waited for, up to one second. m_exit is set under the
// wake mutex, so the worker cannot miss the notice between testing it and going to sleep.
void XMLRPC::Exit()
{
    if (m_bExited)
        return;
    m_bExited = true;
    m_queue.SetExit();
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_exit = true;
        m_wakeCondition.notify_all();
    }
    m_XmlRpcThread.Exit();
    m_XmlRpcThread.wait(1000);
}

// The flag keeps a wake that comes during a pass, when nobody waits on the condition. Several
// wakes may fold into one, since a pass takes packet after packet until the queue pauses or is
// empty, or asks for another wake itself.
void XMLRPC::wakeWorker()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wakePending = true;
    m_wakeCondition.notify_one();
}

void XMLRPC::XmlRpcProc(void *uploader)
{
    auto *self = static_cast<XMLRPC *>(uploader);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(self->m_wakeMutex);
            self->m_wakeCondition.wait(lock, [self] { return self->m_wakePending || self->m_exit; });
            if (self->m_exit)
                return;
            // Cleared before the pass, so that a wake arriving during it brings another pass.
            self->m_wakePending = false;
        }
        // Without the wake mutex: producers and replies never wait for a pass.
        self->m_queue.ProcessData_XMLRPC();
    }
}

void XMLRPC::Process(XMLPacket *packet)
{
    m_queue.Add2Queue(packet);
}

// May return null, which the caller has to check.
CSetupInfo *XMLRPC::liveSetup() const
{
    auto *app = qobject_cast<CSorvantaApp *>(QCoreApplication::instance());
    if (app && app->m_pWindowsManager && app->m_pWindowsManager->m_pSetupWindow)
        return app->m_pWindowsManager->m_pSetupWindow->getSetupInfo();
    return CSetupInfo::m_pSetupInfo;
}

// Queues the start and the live data but no end: that comes from FinishUploadOnLineExp() once the
// run is over.
void XMLRPC::StartUploadOnLineExp(QList<int> &keys)
{
    if (!m_loggedIn || !m_onlineUpload)
        return;
    CSetupInfo *setup = liveSetup();
    CDataManager *data = CDataManager::m_pDataManager;
    if (!setup || !data)
        return;
    // Only keys that exist can be uploaded, however many sensors the setup has.
    const int n = qMin(setup->GetActiveSensorsCount(), keys.size());
    auto *start = new XMLStartPacket;
    start->m_rateCode = setup->m_RateCode;
    start->m_samples = setup->m_NumberOfSamples;
    start->m_sensorCount = qint16(n);
    for (int i = 0; i < n; ++i) {
        // An id of -1, as for a key without a series, later makes onStart() refuse the whole
        // upload.
        CDataBranch *series = data->GetDataBranch(keys.at(i));
        start->m_sensorCodes.append(qint16(series ? series->m_SensorID : -1));
    }
    auto *packet = new XMLDataPacket;
    packet->m_seriesCount = qint16(n);
    packet->m_keys = keys.mid(0, n);
    packet->m_live = true;
    if (ILogger *logger = p_LogicManager ? p_LogicManager->m_pActiveLogger.load() : nullptr) {
        // Lets rows go even if one series records nothing: with 10 and 0 samples held and a
        // counter of 8, collectRows() takes 8 rows as ready instead of 0. The packet points into
        // the sample frame, so the frame has to outlive the gathering.
        if (logger->m_pSampleFrame)
            packet->m_pRowsStored = &logger->m_pSampleFrame->m_Counters[SampleFrame::kXIndexCounter];
    }
    // The start goes in first: the worker discards data that comes while no upload is under way.
    m_queue.Add2Queue(start);
    m_queue.Add2Queue(packet);
    // Counting after queueing is early enough on the owner's thread, because the worker's signals
    // are queued to that same thread and cannot end the upload before this line.
    ++m_openUploads;
}

void XMLRPC::StartUploadOffLineExp(QList<int> *keys)
{
    CDataManager *data = CDataManager::m_pDataManager;
    if (!m_loggedIn || !keys || keys->isEmpty() || !data)
        return;
    const int n = keys->size();
    auto *start = new XMLStartPacket;
    start->m_sensorCount = qint16(n);
    for (int i = 0; i < n; ++i) {
        CDataBranch *series = data->GetDataBranch(keys->at(i));
        start->m_sensorCodes.append(qint16(series ? series->m_SensorID : -1));
        // The upload is as long as its longest series: a shorter one sends gaps after its end.
        if (series)
            start->m_samples = qMax(start->m_samples, series->m_Y.GetSize());
        // An upload has a single rate, taken from its first series. If the first key names no
        // series the code stays -1, which FixRateCode() refuses.
        if (i == 0 && series)
            start->m_rateCode = series->m_RateCode;
    }
    auto *packet = new XMLDataPacket;
    packet->m_seriesCount = qint16(n);
    packet->m_keys = *keys;
    m_queue.Add2Queue(start);
    m_queue.Add2Queue(packet);
    // With the end queued from the outset, the gathering stops at the longest series instead of
    // waiting for more samples. Series of 120 and 80 samples give 120 rows, the second with 40
    // gaps.
    m_queue.Add2Queue(new XMLPacket(XMLPacket::End));
    ++m_openUploads;
}

void XMLRPC::FinishUploadOnLineExp()
{
    // Whatever the switch or the login say now: a live upload that began must still end.
    m_queue.EndLiveUpload();
}

void XMLRPC::StopUploading()
{
    if (!m_loggedIn)
        return;
    const CDataQueue::StopResult stopped = m_queue.StopUploading();
    // The upload under way ends with its StopExperiment's answer; those that had not begun end now.
    for (int i = 0; i < stopped.droppedUploads; ++i)
        tellEnd(UploadStopped, QString());
}

// True only while data is being gathered and sent, not while StartExperiment's or StopExperiment's
// answer is awaited.
bool XMLRPC::IsUploading() const
{
    return m_queue.IsSending();
}

// Wider than IsUploading(): it also covers queued uploads and one whose last answer is still to
// come.
bool XMLRPC::HasUploads() const
{
    return m_openUploads > 0;
}

QString XMLRPC::outcomeText(UploadOutcome outcome, const QString &cause)
{
    switch (outcome) {
    case UploadDone:
        return tr("The upload to Terranode is complete.");
    case UploadStopped:
        return tr("The upload to Terranode was stopped.");
    case UploadFailed:
        break;
    }
    return withCause(tr("The upload to Terranode failed."), cause);
}

// Gives each counted upload one end. The count drops before the signal, so a slot that asks
// HasUploads() no longer sees this upload. After Exit() the count still drops, but nothing is
// emitted.
void XMLRPC::tellEnd(UploadOutcome outcome, const QString &cause)
{
    if (m_openUploads <= 0)
        return;
    --m_openUploads;
    if (!m_bExited)
        emit UploadEnded(outcome, cause);
}

void XMLRPC::endUpload(UploadOutcome outcome, const QString &cause)
{
    // Readings left behind (a stop cut the upload) are never told complete; a stop that came
    // once they had all gone takes nothing from the platform.
    if (outcome == UploadDone && !m_queue.AllReadingsSent())
        outcome = UploadStopped;
    // AllReadingsSent() has to be asked before this: dropping lets the worker take the next start
    // packet, which resets that answer. The drop in turn precedes tellEnd(), so a slot that queues
    // another upload finds the queue free.
    m_queue.DropUpload();
    // The account went while this upload ended.
    if (!m_loggedIn)
        m_experimentId.clear();
    tellEnd(outcome, cause);
}

QString XMLRPC::faultCause(int code, const QString &message, QNetworkReply *reply) const
{
    // The reply's own error is tested beside the code, so a broken connection is named as such
    // even when the fault carries another code.
    if (code == -32300 || (reply && reply->error() != QNetworkReply::NoError)) {
        if (message == MaiaXmlRpcClient::noAnswerText())
            return tr("Terranode did not answer in time.");
        return tr("The connection to Terranode failed: %1").arg(message);
    }
    if (code == -32700 || code == -32600)
        return invalidReplyText();
    if (message.isEmpty())
        return tr("Terranode refused it (fault %1).").arg(code);
    return tr("Terranode refused it (fault %1): %2").arg(code).arg(message);
}

QString XMLRPC::invalidReplyText()
{
    return tr("Terranode's answer is not a valid reply.");
}

// An empty text means success: 0 gives none, 3 gives a refusal that names 3, and a value that is
// no integer counts as an invalid reply.
QString XMLRPC::resultCause(const QVariant &value)
{
    // Only an integer answers: a truth value, a fraction or another text would pass for 0 as well.
    int result = 0;
    if (!MaiaObject::toInteger(value, &result))
        return invalidReplyText();
    return result == 0 ? QString() : tr("Terranode refused it (result %1).").arg(result);
}

void XMLRPC::DisableTerranode()
{
    // An upload under way is stopped, and keeps its experiment until StopExperiment is answered.
    StopUploading();
    // Only after StopUploading(), which does nothing once this is false.
    m_loggedIn = false;
    m_avatar = QPixmap();
    m_avatarUrl.clear();
    m_userName.clear();
    // If an upload is still open, endUpload() clears the identifier later.
    if (!HasUploads())
        m_experimentId.clear();
    // Not kept for the next login: the dialog asks for it again.
    m_password.clear();
}

void XMLRPC::showMessage(const QString &text)
{
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalGuiModallessMsg(tr("Terranode"), text, false, false);
}

// The rate code is a position in the string, so the range is checked before the lookup: 3 gives
// "C", while 13 falls on a "?" and is refused. A refusal shows a message and returns an empty
// text, which onStart() turns into a failed upload.
QString XMLRPC::FixRateCode(long rateCode)
{
    static const char codes[] = "01BC23456D789??A";
    if (rateCode >= 0 && rateCode <= 15 && codes[rateCode] != '?')
        return QString(QLatin1Char(codes[rateCode]));
    showMessage(tr("Unsupported rate"));
    return QString();
}

// Ids below 51 and 54 to 56 pass unchanged, and those above 71 move up by 300, so 72 becomes 372.
// The rest, 51 to 53 and 57 to 71, show a message and give -1. An id of -1 passes through the
// first branch without a message, and onStart() words that refusal itself.
short XMLRPC::FixSensorCode(short id)
{
    if (id < 51 || id == 54 || id == 55 || id == 56)
        return id;
    if (id > 71)
        return short(id + 300);
    showMessage(tr("Unsupported sensor"));
    return -1;
}

// Remembers the kind of each call by its reply, so that FaultReponse() can tell a failed login
// from a failed upload. Slots are named by SLOT() strings, which are looked up at run time: a
// renamed slot or changed argument list must be changed in these strings too.
void XMLRPC::call(Call kind, const QString &method, const QList<QVariant> &args, const char *responseSlot)
{
    QNetworkReply *reply = m_client.call(
        method, args, this, responseSlot, this, SLOT(FaultReponse(int, const QString &, QNetworkReply *)));
    // Each call ends in exactly one response or fault, which takes its entry.
    if (reply)
        m_pendingCalls.insert(reply, kind);
}

void XMLRPC::onValidateUser()
{
    // The name and password are read when the call is sent, not when the login was queued.
    call(ValidateCall, QStringLiteral("ValidateUser"), { m_login, m_password },
        SLOT(ValidationResponse(QVariant &, QNetworkReply *)));
}

void XMLRPC::onStart(XMLStartPacket *packet)
{
    // Pairs with the worker's handOffRelease() before the signal. From here the packet belongs to
    // this slot, which has to delete it on both ways out.
    handOffAcquire(packet);
    const QString rate = FixRateCode(packet->m_rateCode);
    QVariantList sensors;
    QString refusal = rate.isEmpty() ? tr("Terranode does not take this sampling rate.") : QString();
    // The first sensor refused ends the loop, so the reason given is that of the earliest one.
    for (int i = 0; refusal.isEmpty() && i < packet->m_sensorCodes.size(); ++i) {
        const short id = packet->m_sensorCodes.at(i);
        const short code = FixSensorCode(id);
        if (code == -1)
            refusal = id == -1 ? tr("Calculated series cannot be uploaded to Terranode.")
                               : tr("Terranode does not take the readings of this sensor.");
        sensors.append(int(code));
    }
    delete packet;
    // The worker paused when it handed over the start, and without a call no reply will resume it;
    // endUpload() does.
    if (!refusal.isEmpty()) {
        // Nothing of this upload goes out, now or under a later experiment.
        endUpload(UploadFailed, refusal);
        return;
    }
    call(StartCall, QStringLiteral("StartExperiment"),
        { m_login, m_password, rate, sensors, QDateTime::currentDateTime() },
        SLOT(StartExpResponse(QVariant &, QNetworkReply *)));
}

void XMLRPC::onSendReading(XMLDataPacket *packet)
{
    handOffAcquire(packet);
    // Each series becomes one text of comma-separated readings: two series of three rows give
    // "1,2,3" and "4,5,6", sent with a sample count of 3.
    QVariantList sets;
    if (packet->m_pRows) {
        for (const QStringList &readings : qAsConst(*packet->m_pRows))
            sets.append(readings.join(QLatin1Char(',')));
    }
    const int samples = packet->m_samples;
    delete packet;
    call(ReadingCall, QStringLiteral("SendReading"), { m_experimentId, samples, sets },
        SLOT(ExpDataReponse(QVariant &, QNetworkReply *)));
}

void XMLRPC::onEnd(XMLPacket *packet)
{
    handOffAcquire(packet);
    delete packet;
    // The queue stays paused until the answer or a fault ends this upload, so the next one cannot
    // start earlier.
    call(StopCall, QStringLiteral("StopExperiment"), { m_experimentId },
        SLOT(EndExpResponse(QVariant &, QNetworkReply *)));
}

void XMLRPC::ValidationResponse(QVariant &value, QNetworkReply *reply)
{
    m_pendingCalls.remove(reply);
    // Only a map with the account's data is a login; another value is told as a refusal, not as a
    // network error.
    if (value.type() != QVariant::Map) {
        emit ValidationReplied(false, false);
        return;
    }
    const QVariantMap map = value.toMap();
    m_userName = map.value(QStringLiteral("name")).toString();
    m_avatarUrl = QUrl(map.value(QStringLiteral("avatar")).toString()).toDisplayString();
    m_loggedIn = true;
    // Emitted last, because the dialog's slot reads the account's name from this object.
    emit ValidationReplied(true, false);
}

void XMLRPC::StartExpResponse(QVariant &value, QNetworkReply *reply)
{
    m_pendingCalls.remove(reply);
    // The identifier may come as any scalar; without one, the readings would go to no experiment.
    const QString id = value.canConvert<QString>() ? value.toString() : QString();
    if (id.isEmpty()) {
        endUpload(UploadFailed, invalidReplyText());
        return;
    }
    // Stored before Resume(), since the next call is sent under it. If a stop came in meanwhile,
    // its end packet is first in line and StopExperiment goes out with this identifier.
    m_experimentId = id;
    m_queue.Resume();
}

void XMLRPC::EndExpResponse(QVariant &value, QNetworkReply *reply)
{
    m_pendingCalls.remove(reply);
    // The platform's refusal outranks a lost series, and only without either is the upload
    // reported as done, which endUpload() may still turn into stopped.
    const QString refusal = resultCause(value);
    if (!refusal.isEmpty())
        endUpload(UploadFailed, refusal);
    else if (m_queue.SeriesLost())
        endUpload(UploadFailed, tr("A series was removed before all its readings were sent."));
    else
        endUpload(UploadDone);
}

void XMLRPC::ExpDataReponse(QVariant &value, QNetworkReply *reply)
{
    m_pendingCalls.remove(reply);
    const QString refusal = resultCause(value);
    // Result 0 lets the worker gather the next message from where the last one ended, or go on to
    // the end packet.
    if (refusal.isEmpty())
        m_queue.Resume();
    else
        endUpload(UploadFailed, refusal);
}

void XMLRPC::FaultReponse(int code, const QString &message, QNetworkReply *reply)
{
    // Asked before take(), which removes the entry and returns a default kind for an unknown
    // reply; so the kind counts only where this is true.
    const bool known = m_pendingCalls.contains(reply);
    const Call kind = m_pendingCalls.take(reply);
    // -32300 is a transport fault: the call ended before an answer could be read.
    if (code == -32300 || (reply && reply->error() != QNetworkReply::NoError)) {
        // The transport fault's text is then the list of certificate errors.
        QString cause;
        if (reply && reply->error() == QNetworkReply::SslHandshakeFailedError)
            cause = tr("The server's certificate could not be verified: %1").arg(message);
        else if (reply && hasUnaskedEncoding(*reply))
            cause = MaiaXmlRpcClient::unaskedEncodingText();
        emit ValidationReplied(false, true, cause);
    } else if (code == 2) {
        // Like a transport fault, code 2 is passed to the login's listeners whichever call it
        // answers; other faults only when they answer a login.
        emit ValidationReplied(false, false);
    } else if (known && kind == ValidateCall) {
        // The login dialog waits for an answer: any other fault of the login is one too.
        const QString cause = code == -32700 || code == -32600
            ? tr("The server's answer is not a valid reply.")
            : tr("The server answered with the fault code %1.").arg(code);
        emit ValidationReplied(false, true, cause);
    }
    // A failed upload call is not repeated: the upload ends here, which also lets the paused queue
    // go on.
    if (known && kind != ValidateCall)
        endUpload(UploadFailed, faultCause(code, message, reply));
}

void XMLRPC::DownloadUserAvatar(QUrl url)
{
    // Deleting a loader still at work takes its network manager and connections along, so only the
    // latest picture can arrive.
    delete m_pAvatarLoader;
    m_pAvatarLoader = new CFileDownLoader(url, this);
    connect(m_pAvatarLoader, &CFileDownLoader::downloaded, this, &XMLRPC::AvatarDownLoaded);
    // A failed picture brings no bytes: its place is left empty.
    connect(m_pAvatarLoader, &CFileDownLoader::failed, this, &XMLRPC::AvatarDownLoaded);
}

void XMLRPC::AvatarDownLoaded()
{
    if (!m_pAvatarLoader)
        return;
    m_avatar.loadFromData(m_pAvatarLoader->downloadedData());
    // Deleted later because this slot runs inside the loader's own signal.
    m_pAvatarLoader->deleteLater();
    m_pAvatarLoader = nullptr;
}
