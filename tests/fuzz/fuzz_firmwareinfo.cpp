// Fuzz target of the firmware information file reader: any file gives an error or a reading whose
// three images exist and are not empty, and every image name it gives is a plain file name.
#include "update/firmwaredialog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A firmware folder with images the inputs may name.
const QString &folder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        for (const char *name : {"fw.bin", "bl.dfu", "d2.dfu"}) {
            QFile image(dir.path() + QLatin1Char('/') + QLatin1String(name));
            if (image.open(QIODevice::WriteOnly))
                image.write("image");
        }
        return dir.path() + QLatin1Char('/');
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    QFile file(folder() + QStringLiteral("firmwareInfo.qsf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const CFirmwareInfo info = CFirmwareInfo::load(folder());
    // Whatever the file says, a name it gives stays inside the firmware folder.
    for (const QString &name : {info.firmwareFile, info.bootloaderDfuFile, info.bootloaderBinFile,
             info.dravion2DfuFile, info.dravion2BinFile}) {
        if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            std::abort();
    }
    if (info.error == CFirmwareInfo::NoError) {
        for (const QString &name : {info.firmwareFile, info.bootloaderDfuFile, info.dravion2DfuFile}) {
            if (name.isEmpty() || CFirmwareDialog::validateFile(folder() + name) != 0)
                std::abort();
        }
    }
    return 0;
}
