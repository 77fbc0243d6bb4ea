// Building and encoding the share message with a 5 MB share file, as the share command does
// before the SMTP exchange: the file read, the message built, base64 and dot-stuffing.
// Targets (read from the output, not gated): at least 50 MB of attachment per second (under
// 100 ms per message), and no more than 3 times BM_Base64Reference, QByteArray::toBase64 on the
// same bytes.

#include "benchmain.h"

#include "shell/smtp/mailmessages.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace
{

constexpr int AttachmentBytes = 5 * 1024 * 1024;

QByteArray attachmentBytes()
{
    QByteArray bytes(AttachmentBytes, '\0');
    QRandomGenerator generator(11);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), AttachmentBytes / 4);
    return bytes;
}

MailRelayConfig relay()
{
    MailRelayConfig config;
    config.m_supportAddress = QStringLiteral("support@quvarin.invalid");
    config.m_noReplyAddress = QStringLiteral("no-reply@quvarin.invalid");
    config.m_sendingAddress = QStringLiteral("mailer@quvarin.invalid");
    config.m_logoUrl = QStringLiteral("https://www.quvarin.invalid/home/img/logo_zephalon_stc.png");
    return config;
}

void BM_ShareMessage(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lab 3 for Temperature on 2026-03-05 14.07.09.qvs"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(attachmentBytes()) != AttachmentBytes) {
        state.SkipWithError("cannot write the share file");
        return;
    }
    file.close();
    const MailRelayConfig config = relay();
    qint64 messageBytes = 0;
    for (auto _ : state) {
        CMimePart shareFile;
        if (!CMimePart::attachmentFromFile(path, &shareFile)) {
            state.SkipWithError("cannot read the share file");
            return;
        }
        const CMimeMessage message = shareMailMessage(config, QStringLiteral("teacher@school.invalid"),
            QStringLiteral("Lab 3 shared Quvarin experiment with Temperature on 2026-03-05 14.07.10"),
            QStringLiteral("Lab 3"), QStringLiteral("Temperature"), shareFile);
        const QByteArray data = dotStuffed(message.toByteArray());
        messageBytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * AttachmentBytes);
    state.counters["message_MB"] = double(messageBytes) / 1e6;
}

void BM_Base64Reference(benchmark::State &state)
{
    const QByteArray bytes = attachmentBytes();
    for (auto _ : state) {
        const QByteArray encoded = bytes.toBase64();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.SetBytesProcessed(state.iterations() * AttachmentBytes);
}

// The builder's own base64 in lines, on the same bytes: its share of BM_ShareMessage.
void BM_Base64Lines(benchmark::State &state)
{
    const QByteArray bytes = attachmentBytes();
    for (auto _ : state) {
        QByteArray encoded;
        CMimeMessage::appendBase64Lines(encoded, bytes);
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.SetBytesProcessed(state.iterations() * AttachmentBytes);
}

} // namespace

BENCHMARK(BM_ShareMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Lines)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(false);
    QCoreApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
