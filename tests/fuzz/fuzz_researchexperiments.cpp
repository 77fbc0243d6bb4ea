// Fuzz target of the research window's experiments list reader: any bytes as the stored
// experiments text. Every name it keeps must be a bare file name whose path lies inside the
// resource folder, and the list it builds again must read back to the names found there.
#include "researchfuzzwindow.h"

#include "research/researchprojectwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{
constexpr size_t MaxInput = 64 * 1024;
CResearchWindow *s_window = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    s_window = quvarin::test::startResearchFuzzWindow(argc, argv);
    if (!s_window)
        return 0;
    // A few files the entries may name; one outside the folder that must never be reached.
    const QString folder = s_window->researchResourceFolder();
    QDir().mkpath(folder);
    for (const char *name : { "run.swk", "photo.png", "a.qvd", "notes" }) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
    QFile outside(QFileInfo(folder).absolutePath() + QStringLiteral("/outside.swk"));
    if (outside.open(QIODevice::WriteOnly))
        outside.write("x");
    return 0;
}

extern "C" void quvarinFuzzReplayDone()
{
    delete s_window;
    s_window = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput || !s_window)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    s_window->applyShareExperimentsJson(text);
    const QString folder = s_window->researchResourceFolder() + QLatin1Char('/');
    QStringList inFolder;
    for (const QString &name : s_window->attachedExperimentFiles()) {
        const QString path = s_window->attachedExperimentFilePath(name);
        if (!path.startsWith(folder) || path.mid(folder.size()).contains(QLatin1Char('/'))
            || name.contains(QLatin1Char('/')))
            __builtin_trap();
        if (QFileInfo::exists(path))
            inFolder << name.trimmed();
    }
    s_window->applyShareExperimentsJson(s_window->buildShareExperimentsJson());
    if (s_window->attachedExperimentFiles() != inFolder)
        __builtin_trap();
    return 0;
}
