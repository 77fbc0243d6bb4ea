/*
 * Holds one network reply to its limits and ends it when one is broken. The reply's signals
 * restart an inactivity timer and have the headers checked, a one-shot timer bounds the whole
 * transfer, and a repeating timer compares the byte total with an older sample. That total comes
 * from the owner through count(), so the size and rate checks rest on what the owner has read. A
 * breach goes through end(), which keeps the first reason.
 */
#include "update/downloadlimits.h"

#include "app/failurecause.h"

#include <QNetworkReply>
#include <QNetworkRequest>

CTransferWatch::CTransferWatch(QNetworkReply *reply, const CDownloadLimits &limits)
    : QObject(reply)
    , m_reply(reply)
    , m_limits(limits)
{
    const auto alive = [this] {
        if (m_limits.inactivityMs > 0)
            m_inactivity.start(m_limits.inactivityMs);
    };
    m_inactivity.setSingleShot(true);
    connect(&m_inactivity, &QTimer::timeout, this, [this] { end(TransferStop::Stalled); });
    connect(reply, &QNetworkReply::readyRead, this, alive);
    connect(reply, &QNetworkReply::downloadProgress, this, alive);
    connect(reply, &QNetworkReply::uploadProgress, this, alive);
    connect(reply, &QNetworkReply::metaDataChanged, this, alive);
    // Slots run in the order they were connected: this check comes after the restart above, so
    // when it ends the transfer the inactivity timer stays stopped.
    connect(reply, &QNetworkReply::metaDataChanged, this, &CTransferWatch::checkHeaders);
    // A finished reply is judged as it ended: no timer may change that afterwards.
    connect(reply, &QNetworkReply::finished, this, &CTransferWatch::stopTimers);
    alive();

    if (m_limits.deadlineMs > 0) {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { end(TransferStop::TooSlow); });
        m_deadline.start(m_limits.deadlineMs);
    }
    if (m_limits.minBytesPerWindow > 0 && m_limits.rateWindowMs > 0) {
        m_clock.start();
        m_samples.append({ 0, 0 });
        connect(&m_rate, &QTimer::timeout, this, &CTransferWatch::sampleRate);
        // A few samples per window: the rate is judged over any window, not only over whole ones.
        m_rate.start(qMax(1, m_limits.rateWindowMs / 4));
    }
}

CTransferWatch *CTransferWatch::of(const QNetworkReply *reply)
{
    return reply ? reply->findChild<CTransferWatch *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CTransferWatch::count(qint64 received)
{
    m_received = received;
    if (m_received > m_limits.maxBytes)
        end(TransferStop::TooLarge);
}

bool CTransferWatch::cutShort() const
{
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Without an announced length there is nothing to compare, so the answer is no.
    return announced.isValid() && m_received < announced.toLongLong();
}

void CTransferWatch::checkHeaders()
{
    if (hasUnaskedEncoding(*m_reply))
        end(TransferStop::Encoding);
    else if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_limits.maxBytes)
        end(TransferStop::TooLarge);
}

void CTransferWatch::sampleRate()
{
    const qint64 now = m_clock.elapsed();
    m_samples.append({ now, m_received });
    const qint64 windowStart = now - m_limits.rateWindowMs;
    // With a 60000 ms window the ticks come every 15000 ms, and until the first sample is a whole
    // window old nothing is judged.
    if (m_samples.first().first > windowStart)
        return;
    // The latest sample at least one window old is where the window starts.
    while (m_samples.size() > 1 && m_samples.at(1).first <= windowStart)
        m_samples.removeFirst();
    if (m_received - m_samples.first().second < m_limits.minBytesPerWindow)
        end(TransferStop::TooSlow);
}

void CTransferWatch::end(TransferStop why)
{
    if (m_stop != TransferStop::None)
        return;
    // Set before abort(), which emits finished() at once: handlers of that signal can already read
    // the reason.
    m_stop = why;
    stopTimers();
    if (m_reply->isRunning())
        m_reply->abort();
}

void CTransferWatch::stopTimers()
{
    m_inactivity.stop();
    m_deadline.stop();
    m_rate.stop();
}

