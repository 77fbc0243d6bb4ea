#pragma once
// A stand-in for the desktop's opener: an "xdg-open" first on PATH while it lives. It notes every
// address it is given, in order, and ends as told: with an exit status (0 opened; 3, as xdg-open
// when no program can open the address), or held until released, as on a desktop that runs the
// opened program in the opener's own foreground.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace quvarin::test
{

class StandInOpener
{
public:
    StandInOpener()
        : m_path(qgetenv("PATH"))
    {
        const QDir folder(m_dir.path());
        if (!m_dir.isValid() || !folder.mkpath(QStringLiteral("bin"))
            || !folder.mkpath(QStringLiteral("empty")))
            return;
        // It lies in bin/ of its folder. Once the folder is gone, a held run ends too: no stray
        // process outlives the test.
        const QByteArray script = R"(#!/bin/sh
dir="${0%/bin/xdg-open}"
status=$(cat "$dir/status")
printf '%s\n' "$*" >> "$dir/opened.txt"
[ "$status" = crash ] && { echo crash >> "$dir/ended.txt"; kill -SEGV $$; }
if [ -e "$dir/hold" ]; then
  while [ -d "$dir" ] && [ ! -e "$dir/release" ]; do sleep 0.1; done
fi
printf '%s\n' "$status" >> "$dir/ended.txt"
exit "$status"
)";
        m_valid = write(QStringLiteral("bin/xdg-open"), script) && write(QStringLiteral("status"), "0\n")
            && QFile::setPermissions(m_dir.filePath(QStringLiteral("bin/xdg-open")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setPresent(true);
    }
    ~StandInOpener()
    {
        if (!settle())
            qWarning("The stand-in opener did not end");
        qputenv("PATH", m_path);
    }
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

    bool isValid() const { return m_valid; }
    // Where the opener lies while it is on PATH.
    QString program() const { return m_dir.filePath(QStringLiteral("bin/xdg-open")); }

    // Absent: PATH holds no opener at all, and nothing else.
    void setPresent(bool present)
    {
        qputenv("PATH",
            present ? QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))) + ':' + m_path
                    : QFile::encodeName(m_dir.filePath(QStringLiteral("empty"))));
    }
    // How the runs that start from now on end.
    void setExitStatus(int status) { write(QStringLiteral("status"), QByteArray::number(status) + '\n'); }
    void setCrashing() { write(QStringLiteral("status"), "crash\n"); }
    // An opener that is there but cannot be run (its interpreter is missing).
    void setStartable(bool startable)
    {
        QFile script(m_dir.filePath(QStringLiteral("bin/xdg-open")));
        if (!script.open(QIODevice::ReadWrite))
            return;
        QByteArray text = script.readAll();
        const int end = text.indexOf('\n');
        text.replace(0, end, startable ? "#!/bin/sh" : "#!/nonexistent/sh");
        script.resize(0);
        script.write(text);
    }
    // The runs that start from now on wait until release().
    void hold()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("release")));
        write(QStringLiteral("hold"), QByteArray());
    }
    void release()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("hold")));
        write(QStringLiteral("release"), QByteArray());
    }

    // Releases what it holds and waits for every run to end; then it forgets them, and opens
    // again. False when a run did not end.
    bool settle()
    {
        release();
        if (!QTest::qWaitFor([this] { return ended().size() >= opened().size(); }, 30000))
            return false;
        QFile::remove(m_dir.filePath(QStringLiteral("opened.txt")));
        QFile::remove(m_dir.filePath(QStringLiteral("ended.txt")));
        setExitStatus(0);
        return true;
    }

    // The arguments of each run, in order.
    QStringList opened() const { return lines(QStringLiteral("opened.txt")); }
    // The exit status of each run that has ended, in order.
    QStringList ended() const { return lines(QStringLiteral("ended.txt")); }

private:
    bool write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    QStringList lines(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    const QByteArray m_path;
    bool m_valid = false;
};

} // namespace quvarin::test
