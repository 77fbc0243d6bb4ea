// Fuzz target of the adapter's receive machine: any bytes from the link, with the first byte
// choosing the command being served and whether a counter sensor is set up (counter readings
// reach the trigger and snapshot paths). Adapter packets carry no checksum, so every byte
// pattern can arrive.
#include "adaptersimhost.h"
#include "testmain.h"

#include "app/sorvantasignals.h"
#include "logger/commandparameters.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 16 * 1024;
// The commands whose replies the machine tells apart.
constexpr int Served[] = { LoggerCmd::Status, LoggerCmd::Run, LoggerCmd::Stop, LoggerCmd::Snapshot,
    LoggerCmd::ManualSample, LoggerCmd::TimingRun, LoggerCmd::SetAutoDetect, LoggerCmd::UploadFirmware,
    LoggerCmd::AdapterSetup1, LoggerCmd::AdapterSetup2 };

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
    adaptersim::Host host;
    adaptersim::Handler handler(&host);
    const uint8_t choice = data[0];
    if (choice & 0x80) {
        host.selectSensors({ adaptersim::Counter });
        if (choice & 0x40) {
            // An event trigger on the counter: level crossings stop the run.
            host.setup().m_TriggerType = 3;
            host.setup().m_TriggerChannel = 0;
            host.setup().m_TriggerMeasurement = 1000;
            host.setup().m_NumberOfSamples = 0;
        }
    }
    handler.serve(Served[choice % (sizeof(Served) / sizeof(Served[0]))]);
    handler.feed(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    return 0;
}
