// Fuzz target of the XML-RPC reply reader: any bytes, decoded as the client decodes a reply
// body, must raise exactly one of the call object's two signals, and the object must be gone
// afterwards. A result is also read as the uploader's integer result.
#include "upload/xmlrpc/maiaobject.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr size_t MaxInput = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);

    int signalCount = 0;
    QPointer<MaiaObject> call = new MaiaObject;
    QObject::connect(call, &MaiaObject::aresponse, [&](QVariant &value, QNetworkReply *) {
        ++signalCount;
        // The uploader reads SendReading's and StopExperiment's results as integers.
        int number = 0;
        MaiaObject::toInteger(value, &number);
    });
    QObject::connect(call, &MaiaObject::fault, [&](int, const QString &, QNetworkReply *) { ++signalCount; });
    call->parseResponse(QString::fromUtf8(body), nullptr);
    if (signalCount != 1 || !call.isNull())
        std::abort();
    return 0;
}
