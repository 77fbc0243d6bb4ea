#pragma once
// A disk that takes no more than a few bytes per file, for as long as the object lives: writes
// past the limit fail (EFBIG) as on a full disk. Tests run as root, for whom a read-only folder
// is no obstacle; the file size limit holds for root too.

#include <csignal>
#include <sys/resource.h>

namespace quvarin::test
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Past the limit the kernel sends SIGXFSZ, which would end the test: the write fails instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (m_active) {
            rlimit limited = m_old;
            limited.rlim_cur = bytes;
            m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_old {};
    bool m_active = false;
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace quvarin::test
