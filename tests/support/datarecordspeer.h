#pragma once
// The python3 encoder and decoder of run and series records (datarecords.py) as a test peer,
// and the mapping between its JSON descriptions and the C++ objects.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

class CDataBranch;
class CDataFolder;

namespace quvarin::test {

// Runs a python3 peer of tests/support as "SCRIPT COMMAND IN OUT" on the input; the output
// file's bytes, empty on failure.
QByteArray runPeerScript(const QString &script, const QString &command, const QByteArray &input);

// Runs datarecords.py: "encode-series", "encode-run", "encode-container" -> bytes.
QByteArray pythonEncode(const QString &command, const QJsonObject &description);
// "decode-series", "decode-run", "decode-container" -> the decoder's JSON.
QJsonObject pythonDecode(const QString &command, const QByteArray &bytes);
// Damaged copies of the encoded series record: objects with "name", "hex", "expect".
QJsonArray pythonVariants(const QJsonObject &series);

// Sets the stored fields of a series or run from a description.
void fillSeries(CDataBranch &series, const QJsonObject &d);
void fillRun(CDataFolder &run, const QJsonObject &d);
// The stored fields of a series or run in the same keys (the decoder's form, without "tags").
QJsonObject describeSeries(CDataBranch &series);
QJsonObject describeRun(CDataFolder &run);

// The record bytes that SaveToFile writes.
QByteArray saveSeries(CDataBranch &series);
QByteArray saveRun(CDataFolder &run);

} // namespace quvarin::test
