#pragma once
// A folder of the workbook store made read-only for as long as the object lives: its mode is
// 0555, and rename(2) fails with EACCES as the kernel answers a user without write permission on
// the folder: for an entry moved out of it or into it, or (Itself) for the folder moved to
// another parent, whose ".." entry it cannot update. The second part stands in for the kernel
// where the tests run as root, which the mode does not stop. The test that includes this header gets the C
// library's rename replaced in its whole program (the definition below comes before the
// library's); include it in one file of a test only.

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>

namespace quvarin::test
{

class WorkbookReadOnlyFolder
{
public:
    enum Scope { Entries, Itself };

    explicit WorkbookReadOnlyFolder(const QString &folder, Scope scope = Entries)
        : m_path(QFile::encodeName(QDir(folder).canonicalPath()).toStdString())
    {
        State &state = refusing();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.folder = m_path + '/';
        state.scope = scope;
        ::chmod(m_path.c_str(), 0555);
    }
    ~WorkbookReadOnlyFolder()
    {
        ::chmod(m_path.c_str(), 0755);
        State &state = refusing();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.folder.clear();
    }
    WorkbookReadOnlyFolder(const WorkbookReadOnlyFolder &) = delete;
    WorkbookReadOnlyFolder &operator=(const WorkbookReadOnlyFolder &) = delete;

    // Whether a rename from or to this path is refused: it names an entry of the folder, or
    // the folder itself.
    static bool refused(const char *path)
    {
        State &state = refusing();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.folder.empty())
            return false;
        if (state.scope == Itself)
            return state.folder.compare(0, state.folder.size() - 1, path) == 0;
        if (std::strncmp(path, state.folder.c_str(), state.folder.size()) != 0)
            return false;
        return std::strchr(path + state.folder.size(), '/') == nullptr;
    }

private:
    struct State {
        std::mutex mutex;
        std::string folder; // with a trailing slash; empty while nothing is refused
        Scope scope = Entries;
    };
    static State &refusing()
    {
        static State state;
        return state;
    }
    std::string m_path;
};

} // namespace quvarin::test

extern "C" int rename(const char *from, const char *to)
{
    using Rename = int (*)(const char *, const char *);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    using quvarin::test::WorkbookReadOnlyFolder;
    if (WorkbookReadOnlyFolder::refused(from) || WorkbookReadOnlyFolder::refused(to)) {
        errno = EACCES;
        return -1;
    }
    return real(from, to);
}
