// Fuzz target of the research report's readers: any bytes as a stored dependent-variables,
// materials or experiments text. Items come out trimmed and non-empty; a picture entry prints its
// own file, and nothing else is printed without a picture in the pictures folder.
#include "researchfuzzwindow.h"

#include "research/researchpdf.h"
#include "research/researchprojectwindow.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr size_t MaxInput = 64 * 1024;
CResearchWindow *s_window = nullptr;

bool tidy(const QString &text)
{
    return !text.isEmpty() && text == text.trimmed();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    s_window = quvarin::test::startResearchFuzzWindow(argc, argv);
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
    for (const PdfDependentMeasurementEntry &entry : readPdfDependentEntries(s_window, text)) {
        if (!tidy(entry.variable) && !tidy(entry.measurement))
            __builtin_trap();
        if (entry.explanation != entry.explanation.trimmed())
            __builtin_trap();
    }
    for (const QString &item : readPdfMaterialItems(text)) {
        if (!tidy(item))
            __builtin_trap();
    }
    // No file exists in this folder, so only the name rule is checked, on the candidate itself.
    static const QString folder = QStringLiteral("/nonexistent-pictures");
    for (const PdfExperimentEntry &entry : readPdfExperimentEntries(text)) {
        if (entry.path != entry.path.trimmed() || entry.name != entry.name.trimmed())
            __builtin_trap();
        const QString picture = pdfExperimentPicturePath(entry, folder);
        if (entry.type == 1 ? picture != entry.path : !picture.isEmpty())
            __builtin_trap();
    }
    return 0;
}
