#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QtGlobal>

// How long a download may go without a byte, how long it may take in all, how slowly it may
// come and how large it may be. A server that stalls, trickles or sends more ends the transfer
// as a failure.
struct CDownloadLimits {
    static constexpr qint64 KiB = 1024;
    static constexpr qint64 MiB = 1024 * KiB;
    int inactivityMs = 60000;
    qint64 maxBytes = 1024 * MiB;
    // The whole transfer, from the request on; 0: none.
    int deadlineMs = 0;
    // Fewer bytes than this within any window of `rateWindowMs` end the transfer; 0: no least rate.
    qint64 minBytesPerWindow = 0;
    int rateWindowMs = 60000;

    // The update feed is a short XML text. An installer may be large and a picture may come over
    // a slow school link, so both are held to a least rate (1 KiB/s over any minute) rather than
    // to a deadline; a picture is capped at a few MiB.
    static CDownloadLimits feed() { return { 30000, 4 * MiB, 60000 }; }
    static CDownloadLimits installer() { return { 60000, 1024 * MiB, 0, 60 * KiB, 60000 }; }
    static CDownloadLimits picture() { return { 60000, 4 * MiB, 0, 60 * KiB, 60000 }; }
};

class QNetworkReply;
class QNetworkRequest;

// Why a watched transfer was ended on this side.
enum class TransferStop {
    None,
    Stalled, // nothing came for the inactivity limit
    TooSlow, // past the deadline, or under the least rate
    TooLarge, // announced or sent more than the limit
    Encoding, // a content encoding that was not asked for
};

// Holds one reply to its limits: ends it (abort) on the first limit it breaks and remembers
// which. It lives as the reply's child. Its owner reads the body and counts what it read.
class CTransferWatch : public QObject
{
    Q_OBJECT
public:
    CTransferWatch(QNetworkReply *reply, const CDownloadLimits &limits);

    // The watch of a reply; null when it has none.
    static CTransferWatch *of(const QNetworkReply *reply);

    // Bytes the owner has read from the reply so far, in all.
    void count(qint64 received);
    TransferStop stop() const { return m_stop; }
    // The reply ended with fewer bytes than it announced. Qt may finish a reply whose connection
    // closed early without an error, so the owner asks this once it has read the last bytes.
    bool cutShort() const;

private:
    void end(TransferStop why);
    void stopTimers();
    void checkHeaders();
    void sampleRate();

    QNetworkReply *m_reply;
    CDownloadLimits m_limits;
    TransferStop m_stop = TransferStop::None;
    qint64 m_received = 0;
    QTimer m_inactivity;
    QTimer m_deadline;
    QTimer m_rate;
    QElapsedTimer m_clock;
    // (elapsed ms, bytes received) one rate window back and since.
    QList<QPair<qint64, qint64>> m_samples;
};
