#pragma once
// A stack that may grow only a little further, for as long as the object lives: the kernel
// checks the limit whenever the stack grows, so a recursion as deep as its input overflows it
// already at an input small enough to build quickly in a test.

#include <sys/resource.h>

#include <algorithm>

namespace quvarin::test
{

class StackLimit
{
public:
    explicit StackLimit(rlim_t bytes)
    {
        m_active = ::getrlimit(RLIMIT_STACK, &m_old) == 0;
        if (m_active) {
            rlimit limited = m_old;
            limited.rlim_cur = std::min(bytes, m_old.rlim_cur);
            m_active = ::setrlimit(RLIMIT_STACK, &limited) == 0;
        }
    }
    ~StackLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_STACK, &m_old);
    }
    StackLimit(const StackLimit &) = delete;
    StackLimit &operator=(const StackLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_old {};
    bool m_active = false;
};

} // namespace quvarin::test
