#include "files/workspacenames.h"

#include "core/datarecords.h"
#include "files/workspacefile.h"

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QDataStream>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace workspacenames
{

namespace
{

    // The bytes a workspace file holds a name in: every name is a QString (UTF-16, big-endian), and
    // a path ends in the file's name.
    QByteArray nameBytes(const QString &name)
    {
        QByteArray bytes;
        for (const QChar c : name) {
            bytes += char(c.unicode() >> 8);
            bytes += char(c.unicode() & 0xff);
        }
        return bytes;
    }

    QByteArray workspaceBeginning()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(workspacefile::TagMarker) << s_fileMarker;
        return bytes;
    }

    // Reads the file forward in small pieces, looking for the name in every byte it reads; what it
    // passes over (samples) is never read. It stops for good once the name is found, the file fails
    // or the bytes it may read are spent.
    class Reader
    {
    public:
        Reader(int fd, const QByteArray &name, qint64 *budget)
            : m_fd(fd)
            , m_name(name)
            , m_matcher(name)
            , m_budget(budget)
            , m_limit(std::min(*budget, FileLimit))
        {
            struct stat st;
            if (::fstat(fd, &st) == 0)
                m_size = st.st_size;
            else
                m_stopped = true;
        }

        qint64 at() const { return m_at; }
        bool atEnd() const { return m_at >= m_size; }
        bool found() const { return m_found; }
        // The file failed, or the bytes it may read are spent: what is left is not known.
        bool stopped() const { return m_stopped; }

        void seek(qint64 to) { m_at = to; }
        // Passes over bytes without reading them; false past the end.
        bool pass(qint64 count)
        {
            if (count > m_size - m_at)
                return false;
            m_at += count;
            return true;
        }
        // Reads bytes, looking through them; false at the end, or when stopped.
        bool read(qint64 count)
        {
            while (count > 0) {
                const int piece = int(std::min<qint64>(count, s_piece));
                if (!fill(piece))
                    return false;
                m_at += piece;
                count -= piece;
            }
            return true;
        }
        template <typename T> bool value(T *out)
        {
            if (!fill(int(sizeof(T))))
                return false;
            *out = qFromBigEndian<T>(m_chunk.constData() + (m_at - m_chunkAt));
            m_at += sizeof(T);
            return true;
        }
        // A QString as the stream reads it: an odd byte count fails the stream.
        bool string()
        {
            quint32 bytes = 0;
            if (!value(&bytes))
                return false;
            if (bytes == 0xffffffffu)
                return true;
            return (bytes & 1) == 0 && read(bytes);
        }
        void readToEnd()
        {
            while (!atEnd() && !m_found && read(std::min<qint64>(m_size - m_at, s_piece))) { }
        }

    private:
        // The bytes from the position on are in the chunk, read when they were not. Bytes already
        // read are kept, so every byte is read once as long as the walk goes forward.
        bool fill(int need)
        {
            const qint64 end = m_chunkAt + m_chunk.size();
            if (m_at >= m_chunkAt && m_at + need <= end)
                return true;
            if (m_stopped || m_found || need > m_size - m_at)
                return false;
            const bool keeps = m_at >= m_chunkAt && m_at < end;
            const qint64 from = keeps ? end : m_at;
            // Small reads: the samples between two records are passed over, not read.
            const qint64 length
                = std::min<qint64>(std::max<qint64>(m_at + need - from, s_least), m_size - from);
            if (length > m_limit - m_spent || length > *m_budget) {
                m_stopped = true;
                return false;
            }
            QByteArray fresh(int(length), Qt::Uninitialized);
            qint64 got = 0;
            while (got < length) {
                const ssize_t n = ::pread(m_fd, fresh.data() + got, size_t(length - got), off_t(from + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // Cut short while read, or failed: not known.
                    m_stopped = true;
                    return false;
                }
                got += n;
            }
            m_spent += length;
            *m_budget -= length;
            // A name may lie across two reads that follow each other.
            const QByteArray text = from == m_searchedTo ? m_carry + fresh : fresh;
            m_found = m_matcher.indexIn(text) >= 0;
            m_carry = text.right(m_name.size() - 1);
            m_searchedTo = from + length;
            m_chunk = keeps ? m_chunk.mid(int(m_at - m_chunkAt)) + fresh : fresh;
            m_chunkAt = m_at;
            return !m_found;
        }

        static constexpr int s_least = 256;
        static constexpr int s_piece = 64 * 1024;

        int m_fd;
        QByteArray m_name;
        QByteArrayMatcher m_matcher;
        qint64 *m_budget;
        qint64 m_limit;
        qint64 m_size = 0;
        qint64 m_at = 0;
        qint64 m_spent = 0;
        QByteArray m_chunk;
        qint64 m_chunkAt = 0;
        QByteArray m_carry;
        qint64 m_searchedTo = -1;
        bool m_found = false;
        bool m_stopped = false;
    };

    // The payloads below are those the run and series readers take; false where the reader would
    // stop, or where this walk cannot follow it.
    bool array(Reader &r, int valueSize)
    {
        qint16 start = 0;
        qint32 count = 0;
        qint16 counted = 0;
        if (!r.value(&start) || start != datarecords::ArrayStart || !r.value(&count) || !r.value(&counted)
            || counted != datarecords::ArrayCount)
            return false;
        return count <= 0 || r.pass(qint64(count) * valueSize);
    }

    // Reads a record's tags up to its end tag; payload reads what follows a tag, false where the
    // record's reader would stop.
    template <typename Payload> bool record(Reader &r, qint16 endTag, Payload payload)
    {
        for (;;) {
            qint16 tag = 0;
            if (r.atEnd() || !r.value(&tag))
                return false;
            if (tag == endTag)
                return true;
            if (!payload(tag))
                return false;
        }
    }

    bool runRecord(Reader &r)
    {
        return record(r, 11, [&r](qint16 tag) {
            switch (tag) {
            case 700: // name
            case 707: // video file
                return r.string();
            case 701: // key
            case 702: // a series' key
                return r.read(4);
            case 703: { // the video's frame and sample pairs, to 705
                bool read = true;
                for (qint16 inner = 0; read && inner != 705;) {
                    read = r.value(&inner);
                    if (read && inner == 704)
                        read = r.read(8);
                }
                return read;
            }
            case 706: // tracking run
                return r.read(1);
            default:
                return true;
            }
        });
    }

    bool seriesRecord(Reader &r)
    {
        return record(r, 13, [&r](qint16 tag) {
            switch (tag) {
            case 800: // name
            case 804: // unit
            case 819: // function
                return r.string();
            case 801: // intervals, blood pressure, error bar percentages: doubles
            case 821:
            case 830:
            case 831:
            case 832:
            case 839:
            case 840:
                return r.read(8);
            case 802: // ints: sensor, key, error bars, parent, child, mid points' key, rate, measurement,
                      // kind
            case 809:
            case 815:
            case 816:
            case 817:
            case 818:
            case 824:
            case 834:
            case 835:
            case 838:
                return r.read(4);
            case 820: // unit prefix, pulse
            case 833:
                return r.read(2);
            case 806: // arrays of doubles: X, Y, manual times, error bars, deviations
            case 807:
            case 822:
            case 836:
            case 837:
            case 841:
            case 842:
                return array(r, 8);
            case 823: // arrays of ints: mid points, time stamps
            case 825:
                return array(r, 4);
            default:
                return true;
            }
        });
    }

    // Follows the file's records as the workspace reader does, up to the first window block; true
    // when it came to the end. *from: where the record it could not follow, or the block, begins.
    bool walk(Reader &r, qint64 *from)
    {
        using namespace workspacefile;
        while (!r.atEnd() && !r.found() && !r.stopped()) {
            *from = r.at();
            quint16 tag = 0;
            if (!r.value(&tag))
                return false;
            bool read = true;
            switch (tag) {
            case TagMarker:
            case TagComment:
            case TagFormat:
                read = r.string();
                break;
            case TagReserved1:
            case TagReserved2:
                read = r.read(8);
                break;
            case TagDate:
            case TagTime:
                read = r.read(12);
                break;
            case TagWeatherData:
                read = r.read(4);
                break;
            case datarecords::RunBlockTag:
                read = runRecord(r);
                break;
            case datarecords::SeriesBlockTag:
                read = seriesRecord(r);
                break;
            default:
                // A window's block has no length, and each window reads its own: from the first one
                // on, every byte is looked through.
                if (windowBlockKind(tag))
                    return false;
                read = r.read(1);
                break;
            }
            if (!read)
                return false;
        }
        return true;
    }

} // namespace

bool beginsAsWorkspace(int fd, qint64 *budget)
{
    const QByteArray beginning = workspaceBeginning();
    *budget -= beginning.size();
    QByteArray start(beginning.size(), Qt::Uninitialized);
    return ::pread(fd, start.data(), size_t(start.size()), 0) == start.size() && start == beginning;
}

Names names(int fd, const QString &name, qint64 *budget)
{
    Reader r(fd, nameBytes(name), budget);
    qint64 from = 0;
    if (!walk(r, &from) && !r.found() && !r.stopped()) {
        r.seek(from);
        r.readToEnd();
    }
    if (r.found())
        return Names::Yes;
    return r.stopped() ? Names::Unknown : Names::No;
}

} // namespace workspacenames
