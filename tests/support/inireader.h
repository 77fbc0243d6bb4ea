#pragma once

#include <QJsonObject>
#include <QString>

namespace quvarin::test
{

// Reads an INI file with Python's configparser (key case kept), independently of QSettings.
// Returns {"mode": "0o600", "sections": {section: {key: text}}}; on failure an empty object and
// the reason in *error.
QJsonObject readIniIndependently(const QString &path, QString *error = nullptr);

// Writes a file by hand, creating its folder; false when that fails.
bool writeFileByHand(const QString &path, const QByteArray &content);

} // namespace quvarin::test
