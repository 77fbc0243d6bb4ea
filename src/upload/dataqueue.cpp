#include "upload/dataqueue.h"

#include "core/databranch.h"
#include "core/datamanager.h"
#include "app/threadworker.h"
#include "upload/xmlrpc.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtNumeric>

#include <climits>

namespace {

// Pause between polls while a live run brings no new sample.
constexpr int kPollSleepMs = 3;

CDataBranch *seriesByKey(int key)
{
    CDataManager *data = CDataManager::m_pDataManager;
    return data ? data->GetDataBranch(key) : nullptr;
}

// The series' reading at a place, or a gap where it holds none: never a 0 the run did not record.
double readingOrGap(CDataBranch *series, int index)
{
    std::lock_guard<std::mutex> lock(series->m_Y.m_mutex);
    return index < series->m_Y.m_list.size() ? series->m_Y.m_list.at(index) : qQNaN();
}

} // namespace

bool XMLDataPacket::CreateDataPacketWithSize(int n)
{
    if (m_pRows)
        ResetDataPacket();
    else
        m_pRows = new QVector<QStringList>(qMax(0, n));
    return true;
}

void XMLDataPacket::ResetDataPacket()
{
    if (!m_pRows)
        return;
    for (QStringList &list : *m_pRows)
        list.clear();
}

CDataQueue::CDataQueue(XMLRPC *owner, QObject *parent)
    : QObject(parent)
    , m_pOwner(owner)
{
    // Queued to the owner's thread; the packet travels with the call.
    connect(this, &CDataQueue::ValidateUser, owner, [owner] { owner->onValidateUser(); });
    connect(this, &CDataQueue::StartExperiement, owner, [owner](XMLStartPacket *p) { owner->onStart(p); });
    connect(this, &CDataQueue::SendReading, owner, [owner](XMLDataPacket *p) { owner->onSendReading(p); });
    connect(this, &CDataQueue::EndExperiement, owner, [owner](XMLPacket *p) { owner->onEnd(p); });
}

CDataQueue::~CDataQueue()
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    qDeleteAll(m_packets);
    m_packets.clear();
    delete m_pCarried;
    m_pCarried = nullptr;
}

void CDataQueue::Add2Queue(XMLPacket *packet)
{
    if (!packet)
        return;
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        switch (packet->m_kind) {
        case XMLPacket::Login:
            packet->m_kind = XMLPacket::Validate;
            // An upload awaiting its reply keeps waiting for it.
            if (!m_uploading) {
                m_active = true;
                m_sending = false;
            }
            break;
        case XMLPacket::Start:
            if (!m_uploading)
                m_active = true;
            break;
        case XMLPacket::Data:
        case XMLPacket::End:
            break;
        case XMLPacket::Stop:
            lock.unlock();
            delete packet;
            StopUploading();
            return;
        default:
            lock.unlock();
            delete packet;
            return;
        }
    }
    Push(packet);
}

CDataQueue::StopResult CDataQueue::StopUploading()
{
    StopResult result;
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        // Queued uploads go; a queued login still gets its answer.
        for (int i = 0; i < m_packets.size();) {
            const int kind = m_packets.at(i)->m_kind;
            if (kind == XMLPacket::Validate) {
                ++i;
                continue;
            }
            if (kind == XMLPacket::Start)
                ++result.droppedUploads;
            delete m_packets.takeAt(i);
        }
        m_sending = false;
        if (m_uploading && !m_ending) {
            // StopExperiment follows as soon as the queue may go on.
            delete m_pCarried;
            m_pCarried = nullptr;
            m_packets.prepend(new XMLPacket(XMLPacket::End));
        }
    }
    wakeOwner();
    return result;
}

void CDataQueue::EndLiveUpload()
{
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        if (m_uploading && !m_ending && m_currentLive && !endQueuedLocked()) {
            // First in line: a gather under way sees it and ends with the run's last sample.
            m_packets.prepend(new XMLPacket(XMLPacket::End));
        } else {
            // A live upload that has not begun sending: its end follows its data.
            int at = -1;
            for (int i = 0; i < m_packets.size() && at < 0; ++i) {
                const XMLPacket *packet = m_packets.at(i);
                if (packet->m_kind != XMLPacket::Data || !static_cast<const XMLDataPacket *>(packet)->m_live)
                    continue;
                bool ended = false;
                for (int j = i + 1; j < m_packets.size() && m_packets.at(j)->m_kind != XMLPacket::Start; ++j)
                    ended = ended || m_packets.at(j)->m_kind == XMLPacket::End;
                if (!ended)
                    at = i + 1;
            }
            if (at < 0)
                return;
            m_packets.insert(at, new XMLPacket(XMLPacket::End));
        }
    }
    wakeOwner();
}

void CDataQueue::Push(XMLPacket *packet)
{
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        m_packets.append(packet);
    }
    wakeOwner();
}

XMLPacket *CDataQueue::Pop()
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    return m_packets.isEmpty() ? nullptr : m_packets.takeFirst();
}

void CDataQueue::Flush()
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    qDeleteAll(m_packets);
    m_packets.clear();
}

void CDataQueue::Resume()
{
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        m_active = true;
    }
    wakeOwner();
}

void CDataQueue::DropUpload()
{
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        removeUploadPacketsLocked();
        m_uploading = false;
        m_ending = false;
        m_sending = false;
        m_currentLive = false;
        m_endIndex = -1;
        // What follows the dropped upload (a login, another upload) may go on.
        m_active = true;
    }
    wakeOwner();
}

bool CDataQueue::IsSending() const
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    return m_sending;
}

bool CDataQueue::IsUploadInProgress() const
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    return m_uploading;
}

bool CDataQueue::SeriesLost() const
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    return m_seriesLost;
}

bool CDataQueue::AllReadingsSent() const
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    return m_dataComplete;
}

void CDataQueue::SetExit()
{
    std::unique_lock<std::mutex> lock(m_packetsMutex);
    m_exit = true;
    m_active = false;
}

void CDataQueue::removeUploadPacketsLocked()
{
    for (int i = 0; i < m_packets.size();) {
        const int kind = m_packets.at(i)->m_kind;
        if (kind == XMLPacket::Start)
            break;
        if (kind == XMLPacket::Data || kind == XMLPacket::End)
            delete m_packets.takeAt(i);
        else
            ++i;
    }
    delete m_pCarried;
    m_pCarried = nullptr;
}

bool CDataQueue::endQueuedLocked() const
{
    for (const XMLPacket *next : m_packets) {
        if (next->m_kind == XMLPacket::Start)
            return false;
        if (next->m_kind == XMLPacket::End)
            return true;
    }
    return false;
}

void CDataQueue::wakeOwner()
{
    m_pOwner->wakeWorker();
}

void CDataQueue::ProcessData_XMLRPC()
{
    for (;;) {
        XMLPacket *packet = nullptr;
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        if (!m_active || m_exit)
            return;
        if (m_sending && m_pCarried) {
            packet = m_pCarried;
            m_pCarried = nullptr;
        } else if (!m_packets.isEmpty()) {
            packet = m_packets.takeFirst();
        } else {
            return;
        }
        if (packet->m_kind == XMLPacket::Start && m_uploading && !m_ending) {
            // The upload under way has had no end (a live run's end comes later): it ends
            // before the next one starts, so that each upload is told its own end.
            m_packets.prepend(packet);
            packet = new XMLPacket(XMLPacket::End);
        }

        switch (packet->m_kind) {
        case XMLPacket::Validate:
            lock.unlock();
            delete packet;
            emit ValidateUser();
            continue;
        case XMLPacket::Start:
            m_sending = false;
            m_nextIndex = 0;
            m_totalSamples = static_cast<XMLStartPacket *>(packet)->m_samples;
            m_active = false;
            m_uploading = true;
            m_ending = false;
            m_currentLive = false;
            m_endIndex = -1;
            m_seriesLost = false;
            m_dataComplete = false;
            lock.unlock();
            handOffRelease(packet);
            emit StartExperiement(static_cast<XMLStartPacket *>(packet));
            return;
        case XMLPacket::Data: {
            if (!m_uploading)
                break; // left over from an upload that is over
            // With the end already queued (the run is over, or the series were stored), what is
            // there is all there will be: the data ends once it is sent.
            const bool ended = endQueuedLocked();
            m_currentLive = static_cast<XMLDataPacket *>(packet)->m_live;
            m_sending = true;
            lock.unlock();
            gatherReadings(static_cast<XMLDataPacket *>(packet), ended);
            return;
        }
        case XMLPacket::End:
            if (!m_uploading || m_ending)
                break; // the upload was stopped already, or never started
            removeUploadPacketsLocked();
            m_sending = false;
            // The upload ends with StopExperiment's answer: the next one waits for it.
            m_ending = true;
            m_active = false;
            lock.unlock();
            handOffRelease(packet);
            emit EndExperiement(packet);
            return;
        default:
            break;
        }
        lock.unlock();
        delete packet;
    }
}

int CDataQueue::collectRows(XMLDataPacket *packet, bool ended, bool *exiting)
{
    const int seriesCount = qMax(0, int(packet->m_seriesCount));
    packet->CreateDataPacketWithSize(seriesCount);
    QVector<QStringList> &rows = *packet->m_pRows;
    QVector<CDataBranch *> series(seriesCount);
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    *exiting = false;

    for (;;) {
        // The window closes a message only with something in it.
        if (count > MaxRows || (count > 0 && clock.elapsed() >= GatherWindowMs))
            break;
        int index = 0;
        int endAt = -1;
        {
            std::unique_lock<std::mutex> lock(m_packetsMutex);
            if (m_exit) {
                *exiting = true;
                break;
            }
            if (m_nextIndex == m_totalSamples) {
                m_sending = false;
                m_dataComplete = true;
                break;
            }
            if (!m_sending)
                break; // a stop came in
            index = m_nextIndex;
            // Read before the series' sizes: the samples stored before the end are all there.
            ended = ended || endQueuedLocked();
            endAt = m_endIndex;
        }
        // A key that names no series ends this upload's data: what was gathered goes out.
        bool seriesGone = seriesCount == 0 || packet->m_keys.size() < seriesCount;
        int shortest = INT_MAX;
        int longest = 0;
        for (int s = 0; s < seriesCount && !seriesGone; ++s) {
            series[s] = seriesByKey(packet->m_keys.at(s));
            if (!series[s]) {
                seriesGone = true;
                break;
            }
            const int size = series[s]->m_Y.GetSize();
            shortest = qMin(shortest, size);
            longest = qMax(longest, size);
        }
        if (seriesGone) {
            std::unique_lock<std::mutex> lock(m_packetsMutex);
            m_sending = false;
            m_seriesLost = true;
            break;
        }
        if (ended) {
            // The data ends with what was stored when the end was seen, however much follows.
            std::unique_lock<std::mutex> lock(m_packetsMutex);
            if (endAt < 0)
                m_endIndex = endAt = longest;
            if (index >= qMin(longest, endAt)) {
                m_sending = false;
                m_dataComplete = true;
                break;
            }
        } else {
            // A row of a run under way goes once every series has taken its sample: a series that
            // records nothing (a colour not calibrated) holds none, yet the logger counts the row.
            int ready = shortest;
            if (packet->m_pRowsStored)
                ready = qMax(ready, qMin(int(packet->m_pRowsStored->load(std::memory_order_acquire)), longest));
            if (index >= ready) {
                QThread::msleep(kPollSleepMs);
                continue;
            }
        }
        for (int s = 0; s < seriesCount; ++s)
            rows[s].append(QStringLiteral("%1").arg(readingOrGap(series[s], index)));
        ++count;
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        ++m_nextIndex;
    }
    return count;
}

void CDataQueue::gatherReadings(XMLDataPacket *packet, bool ended)
{
    bool exiting = false;
    packet->m_samples = collectRows(packet, ended, &exiting);
    {
        std::unique_lock<std::mutex> lock(m_packetsMutex);
        if (exiting || m_exit) {
            lock.unlock();
            delete packet;
            return;
        }
        if (packet->m_samples == 0) {
            // The data is over with nothing left to send: what follows it goes at once.
            lock.unlock();
            delete packet;
            wakeOwner();
            return;
        }
        if (m_sending) {
            delete m_pCarried;
            auto *rest = new XMLDataPacket;
            rest->m_seriesCount = packet->m_seriesCount;
            rest->m_keys = packet->m_keys;
            rest->m_live = packet->m_live;
            rest->m_pRowsStored = packet->m_pRowsStored;
            m_pCarried = rest;
        }
        m_active = false;
    }
    handOffRelease(packet);
    emit SendReading(packet);
}
