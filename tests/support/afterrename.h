#pragma once
// Another program acting in a shared folder at one exact moment: for as long as the object lives,
// the first renameat2(2) that moves a file of the given name away (its rename succeeded) runs the
// test's step right after it, before the program goes on. The test that includes this header gets
// the C library's renameat2 replaced in its whole program (the definition below comes before the
// library's), so the calls of the program's own code are caught. Include it in one file of a test
// only.

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>

namespace quvarin::test
{

class AfterRename
{
public:
    AfterRename(std::string name, std::function<void()> step)
    {
        armed() = { std::move(name), std::move(step) };
    }
    ~AfterRename() { armed() = {}; }
    AfterRename(const AfterRename &) = delete;
    AfterRename &operator=(const AfterRename &) = delete;

    struct Armed {
        std::string name;
        std::function<void()> step;
    };
    static Armed &armed()
    {
        static Armed state;
        return state;
    }
};

} // namespace quvarin::test

extern "C" int afterrename_renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) __asm__(
    "renameat2");

extern "C" int afterrename_renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    using Real = int (*)(int, const char *, int, const char *, unsigned int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
    const int result = real(fromDir, from, toDir, to, flags);
    auto &armed = quvarin::test::AfterRename::armed();
    const char *slash = std::strrchr(from, '/');
    if (result == 0 && armed.step && armed.name == (slash ? slash + 1 : from)) {
        // Once: the step may rename files itself.
        const std::function<void()> step = std::move(armed.step);
        armed = {};
        step();
    }
    return result;
}
