// Fuzz target of the Dravion receive machine: any bytes from the link (torn frames, junk,
// lengths and counts of any size). The first byte chooses whether a live sensor is set up, so
// data packets reach the sample handlers too.
#include "simdravionhost.h"
#include "testmain.h"

#include "app/sorvantasignals.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    static int appArgc = *argc;
    new QCoreApplication(appArgc, *argv);
    new CSorvantaSignals;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > MaxInput)
        return 0;
    simdravion::Host host;
    simdravion::Handler handler(&host);
    if (data[0] & 1) {
        host.setup().sensors = { host.sensor(simdravion::Temperature, 1) };
        host.updateActiveSensors();
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    // Every step takes at least one byte: more steps than bytes is a machine that spins.
    if (handler.feed(bytes) > bytes.size() + 1)
        __builtin_trap();
    return 0;
}
