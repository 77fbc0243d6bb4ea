/*
 * Runs a Python script as a separate process and turns the JSON it prints into an object, and
 * writes test files byte for byte.
 */
#include "inireader.h"

#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace quvarin::test
{

QJsonObject readIniIndependently(const QString &path, QString *error)
{
    QProcess reader;
    reader.start(python(), { supportFile(QStringLiteral("ini_reader.py")), path });
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit
        || reader.exitCode() != 0) {
        // The script's own error output comes first; errorString adds the reason when the process
        // never started or ran past the minute.
        if (error)
            *error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString();
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parseError);
    if (!doc.isObject() && error)
        *error = parseError.errorString();
    return doc.object();
}

bool writeFileByHand(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure too, and existing content is replaced.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace quvarin::test
