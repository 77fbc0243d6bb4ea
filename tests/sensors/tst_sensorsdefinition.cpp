/*
 * Drives CSensorsDefinition through its calls and through files on disk, checking reading and
 * writing separately. writeFile builds input files for the store to load, and a Python decoder
 * reads what the store saved, so a mistake made alike in the store's reading and writing would
 * still show. The store loads its file on construction and saves it on destruction, so each test
 * starts from an empty configuration folder and destroys m_store before that folder is removed.
 * Snapshots from entries() are compared before and after an operation to show that a refused file
 * or index changed nothing.
 */
#include "filesizelimit.h"
#include "testmain.h"

#include "app/paths.h"
#include "sensors/sensorsdefinition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The store of user-defined sensors: its derived scale, its file as an independent reader sees
// it, and what hand-made files do to it.

namespace
{

// Spelled out here instead of asked of the store, so that defaults() can check GetFileName against
// it.
QString storePath()
{
    return configFolder() + QStringLiteral("/Defined Sensors.ds");
}

// One sensor as a file holds it, derived fields included, so a test can put values on disk that
// the store would not compute itself.
struct Sensor {
    QString name;
    QString unit;
    double voltage1;
    double voltage2;
    double value1;
    double value2;
    qint32 mul;
    qint32 div;
    qint32 decimalScale;
    qint32 offset;
};

// Writes a file in the store's layout, cut after cutAt bytes when cutAt >= 0.
void writeFile(const QString &header, qint16 count, const QList<Sensor> &sensors, int cutAt = -1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // count is written as given and need not match the number of sensors, which allows files with
    // a wrong count.
    out << header << count;
    // The file has the values before the voltages, the other way round from the order in Sensor.
    for (const Sensor &s : sensors)
        out << s.name << s.unit << s.value1 << s.value2 << s.voltage1 << s.voltage2 << s.mul << s.div
            << s.decimalScale << s.offset;
    if (cutAt >= 0)
        bytes.truncate(cutAt);
    QFile file(storePath());
    // On failure these macros mark the test as failed and return from writeFile only; the caller
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The points lie on value = 10 x voltage, which is 0 at 0 V, so an offset of -12 cannot have been
// derived from them. Finding it after a load shows that it came from the file.
const Sensor kProbe
    = { QStringLiteral("Probe \u03a9"), QStringLiteral("\u00b5S"), 1.0, 4.0, 10.0, 40.0, 7, 3, 1, -12 };

// Copies the whole array, slots past the count included, so the snapshot stays as it was when the
// store changes later.
QList<DefinedSensorInfo> entries(CSensorsDefinition &store)
{
    QList<DefinedSensorInfo> list;
    for (short i = 0; i < CSensorsDefinition::kMaxSensors; ++i)
        list << *store.GetDefinedSensorsInfo(i);
    return list;
}

// Compares exactly and includes the derived fields; a NaN on either side makes two entries
// unequal.
bool sameEntry(const DefinedSensorInfo &a, const DefinedSensorInfo &b)
{
    return a.m_name == b.m_name && a.m_unit == b.m_unit && a.m_voltage1 == b.m_voltage1
        && a.m_voltage2 == b.m_voltage2 && a.m_value1 == b.m_value1 && a.m_value2 == b.m_value2
        && a.m_mul == b.m_mul && a.m_div == b.m_div && a.m_decimalScale == b.m_decimalScale
        && a.m_offset == b.m_offset;
}

bool sameEntries(const QList<DefinedSensorInfo> &a, const QList<DefinedSensorInfo> &b)
{
    // The sizes are compared first because this form of std::equal does not know where the second
    // list ends.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameEntry);
}

// Runs the python decoder on the store's file.
QJsonObject decodeFile(QString *error = nullptr)
{
    QProcess reader;
    reader.start(
        quvarin::test::python(), { quvarin::test::supportFile(QStringLiteral("ds_reader.py")), storePath() });
    // A reader that cannot start or needs more than a minute gives an empty object, as does a
    // failing exit code. Looking up a field then yields an empty text or 0, so the comparisons in
    // the tests below fail.
    if (!reader.waitForFinished(60000))
        return QJsonObject();
    // Handed over before the exit code is looked at, so the caller can print it when decoding
    // failed.
    if (error)
        *error = QString::fromUtf8(reader.readAllStandardError());
    if (reader.exitCode() != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace

class TestSensorsDefinition : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSensorsDefinition> m_store;

    // A store whose file holds three sensors of its own, not the defaults.
    void storeWithThreeSensors()
    {
        // Three, not ten as with the defaults, so that falling back to the defaults and leaving
        // the store alone give different counts.
        writeFile(QStringLiteral("SensorsDefinitionFile v.1.2"), 3, { kProbe, kProbe, kProbe });
        m_store = std::make_unique<CSensorsDefinition>();
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 3);
    }

private slots:
    // writeFile does not create directories, so the folder has to exist again before a test body
    // runs.
    void init()
    {
        QDir(configFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(configFolder()));
    }

    void cleanup()
    {
        // The destructor writes the file, so the store has to go first; otherwise it would save
        // after the folder was cleared.
        m_store.reset();
        QDir(configFolder()).removeRecursively();
    }

    // Both results stay within 1 to 255. 300 is above 255/1 and 0.001 is below 1/255 = 0.0039, so
    // each ends at the nearest limit, and a negative scale gets the smallest ratio. Where several
    // pairs fit equally well the one with the smallest numbers is expected: 2.0 gives 2/1 and not
    // 4/2, 0.75 gives 3/4 and not 6/8.
    void findClosestMulDiv_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("mul");
        QTest::addColumn<int>("div");
        QTest::newRow("half") << 0.5 << 1 << 2;
        QTest::newRow("above 255") << 300.0 << 255 << 1;
        QTest::newRow("below 1/255") << 0.001 << 1 << 255;
        QTest::newRow("negative") << -3.0 << 1 << 255;
        QTest::newRow("CO2 scale") << 9.765625 << 166 << 17;
        QTest::newRow("first of equals") << 2.0 << 2 << 1;
        QTest::newRow("first of equals, below 1") << 0.75 << 3 << 4;
    }

    void findClosestMulDiv()
    {
        QFETCH(double, x);
        QFETCH(int, mul);
        QFETCH(int, div);
        // No row expects 0, so a result that was never written would be noticed.
        int m = 0;
        int d = 0;
        CSensorsDefinition::FindClosestMulDiv(x, m, d);
        QCOMPARE(m, mul);
        QCOMPARE(d, div);
    }

    // In the Turbidity row 50 x 77 / 188 is 20.48 but enters as the whole number 20, so the offset
    // is 20 x 4 x 10 = 800 and not 819. Soil goes the same way: 49.15 becomes 49, and 49 x 4 x 10
    // = 1960. The factor 10 is the scale of these two sensors, which appears as 1 in the
    // decimalScale column.
    void defaults_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("mul");
        QTest::addColumn<int>("div");
        QTest::addColumn<int>("decimalScale");
        QTest::addColumn<int>("offset");
        // Scale 10^trunc(log10(10000 / full)) capped at 1000; offset from the value at 0 V.
        QTest::newRow("Sound") << 0 << "Sound"
                               << "dB" << 83 << 17 << 1 << 0;
        QTest::newRow("CO2") << 1 << "CO2"
                             << "ppm" << 166 << 17 << 0 << 0;
        QTest::newRow("Charge 0.25") << 2 << "Charge \u00b10.25"
                                     << "uC" << 104 << 213 << 100 << 0;
        QTest::newRow("Light-150K") << 3 << "Light-150K"
                                    << "klx" << 104 << 71 << 1 << 0;
        QTest::newRow("Light-6000") << 4 << "Light-6000"
                                    << "lx" << 252 << 43 << 0 << 0;
        QTest::newRow("Light-600") << 5 << "Light-600"
                                   << "lx" << 252 << 43 << 1 << 0;
        // Value -50 at 0 V: (50 x 77 / 188) x 4 x 10.
        QTest::newRow("Turbidity") << 6 << "Turbidity"
                                   << "NTU" << 188 << 77 << 1 << 800;
        QTest::newRow("ISE") << 7 << "ISE"
                             << "V" << 89 << 147 << 100 << 0;
        // Value -199 at 0 V: (199 x 41 / 166) x 4 x 10.
        QTest::newRow("Soil") << 8 << "Soil"
                              << "CB" << 166 << 41 << 1 << 1960;
        QTest::newRow("Charge 0.025") << 9 << "Charge \u00b10.025"
                                      << "uC" << 2 << 41 << 100 << 0;
    }

    // A fresh configuration gets the defaults, written at once.
    void defaults()
    {
        QFETCH(int, entry);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(int, mul);
        QFETCH(int, div);
        QFETCH(int, decimalScale);
        QFETCH(int, offset);
        // The constructor finds no file here, so it takes the defaults and saves them without a
        // call to Save. Ten of them fill the store, which is why no room is left.
        m_store = std::make_unique<CSensorsDefinition>();
        QCOMPARE(m_store->GetFileName(), storePath());
        QVERIFY(QFile::exists(storePath()));
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 10);
        QVERIFY(!m_store->HaveMoreRoom());

        const DefinedSensorInfo s = m_store->GetDefinedSensorInfo(short(entry));
        QCOMPARE(s.m_name, name);
        QCOMPARE(s.m_unit, unit);
        QCOMPARE(s.m_mul, mul);
        QCOMPARE(s.m_div, div);
        QCOMPARE(s.m_decimalScale, decimalScale);
        QCOMPARE(s.m_offset, offset);
        // Calculating again from the stored points must give the offset already held.
        QCOMPARE(m_store->CalculateSensorsParameters(short(entry)), offset);
    }

    // Follows an edited entry from memory to disk and back, with letters outside ASCII in both
    // texts. The decoder checks the layout that was written, and a second store checks the
    // reading.
    void writtenFileDecodes()
    {
        m_store = std::make_unique<CSensorsDefinition>();
        QString name = QStringLiteral("Leitf\u00e4higkeit \u03a9");
        QString unit = QStringLiteral("\u00b5S/cm");
        // The value rises by 200 over 4 V, or 50 per volt, so at 0 V it is -20 - 0.5 x 50 = -45
        // and the derived offset cannot be 0.
        m_store->SetSensorInfo(2, name, unit, 0.5, 4.5, -20.0, 180.0);
        m_store->Save();

        QString error;
        const QJsonObject file = decodeFile(&error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        QCOMPARE(file.value("header").toString(), QStringLiteral("SensorsDefinitionFile v.1.2"));
        QCOMPARE(file.value("count").toInt(), 10);
        const QJsonArray sensors = file.value("sensors").toArray();
        QCOMPARE(sensors.size(), 10);
        for (short i = 0; i < 10; ++i) {
            const DefinedSensorInfo s = m_store->GetDefinedSensorInfo(i);
            const QJsonObject o = sensors.at(i).toObject();
            QCOMPARE(o.value("name").toString(), s.m_name);
            QCOMPARE(o.value("unit").toString(), s.m_unit);
            // QCOMPARE allows doubles a small relative difference; plain equality asks for the
            // exact value.
            QVERIFY(o.value("value1").toDouble() == s.m_value1);
            QVERIFY(o.value("value2").toDouble() == s.m_value2);
            QVERIFY(o.value("voltage1").toDouble() == s.m_voltage1);
            QVERIFY(o.value("voltage2").toDouble() == s.m_voltage2);
            QCOMPARE(o.value("mul").toInt(), s.m_mul);
            QCOMPARE(o.value("div").toInt(), s.m_div);
            QCOMPARE(o.value("decimalScale").toInt(), s.m_decimalScale);
            QCOMPARE(o.value("offset").toInt(), s.m_offset);
        }
        // The edited sensor's scale was derived as it was written: value -40 at 0 V.
        const QJsonObject edited = sensors.at(2).toObject();
        QCOMPARE(edited.value("name").toString(), name);
        QCOMPARE(edited.value("voltage1").toDouble(), 0.5);
        QCOMPARE(edited.value("value1").toDouble(), -20.0);
        QCOMPARE(edited.value("offset").toInt(), m_store->GetDefinedSensorInfo(2).m_offset);
        QVERIFY(m_store->GetDefinedSensorInfo(2).m_offset != 0);

        // And it reads back as written.
        const QList<DefinedSensorInfo> written = entries(*m_store);
        // Assignment alone would construct the new store before destroying the old one, whose
        // destructor saves. The reset puts that save before the read.
        m_store.reset();
        m_store = std::make_unique<CSensorsDefinition>();
        QVERIFY(sameEntries(entries(*m_store), written));
    }

    // Nothing here calls Save directly, yet the new name has to be on disk once the store is gone.
    void destructorSaves()
    {
        m_store = std::make_unique<CSensorsDefinition>();
        QString name = QStringLiteral("Renamed");
        QString unit = QStringLiteral("u");
        m_store->SetSensorInfo(9, name, unit, 0, 5, 0, 1);
        m_store.reset();
        QCOMPARE(decodeFile().value("sensors").toArray().at(9).toObject().value("name").toString(), name);
    }

    // The outcome read means that the file's entries are taken, defaults that the ten built-in
    // sensors replace what was there, and unchanged that the store keeps its three. Versions 1.0
    // and 1.1 lead to the defaults, 1.2 and 1.3 are read, and the other headers are refused.
    void readingHandMadeFiles_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("version 1.2") << "SensorsDefinitionFile v.1.2" << 1 << 1 << -1 << "read";
        QTest::newRow("later version") << "SensorsDefinitionFile v.1.3" << 1 << 1 << -1 << "read";
        QTest::newRow("version 1.1") << "SensorsDefinitionFile v.1.1" << 1 << 1 << -1 << "defaults";
        QTest::newRow("version 1.0") << "SensorsDefinitionFile v.1.0" << 1 << 1 << -1 << "defaults";
        QTest::newRow("version 0.9") << "SensorsDefinitionFile v.0.9" << 1 << 1 << -1 << "unchanged";
        QTest::newRow("bare header") << "SensorsDefinitionFile" << 1 << 1 << -1 << "unchanged";
        QTest::newRow("24 characters") << "SensorsDefinitionFile v." << 1 << 1 << -1 << "unchanged";
        QTest::newRow("no number") << "SensorsDefinitionFile v.x" << 1 << 1 << -1 << "unchanged";
        // This header has the 27 characters of a good one and a number at the end, so it is the
        // beginning that rules it out.
        QTest::newRow("other beginning") << "DefinedSensorsFile v.1.2345" << 1 << 1 << -1 << "unchanged";
        QTest::newRow("count -1") << "SensorsDefinitionFile v.1.2" << -1 << 1 << -1 << "unchanged";
        // Eleven sensors really are in the file, so it is refused for its count, one more than the
        // store holds, and not for running short.
        QTest::newRow("count 11") << "SensorsDefinitionFile v.1.2" << 11 << 11 << -1 << "unchanged";
        QTest::newRow("fewer sensors than counted")
            << "SensorsDefinitionFile v.1.2" << 2 << 1 << -1 << "unchanged";
        // Header 4 + 54 bytes, count 2, then the sensor: cut inside its third double.
        QTest::newRow("cut in a sensor")
            << "SensorsDefinitionFile v.1.2" << 1 << 1 << 58 + 2 + 40 << "unchanged";
        // The header ends at byte 58, so 59 keeps one of the count's two bytes, and 30 in the next
        // row ends inside the header text. In the row above, name and unit take 14 + 8 bytes and
        // two doubles 16, so byte 40 falls two bytes into the third double.
        QTest::newRow("cut in the count") << "SensorsDefinitionFile v.1.2" << 1 << 1 << 59 << "unchanged";
        QTest::newRow("cut in the header") << "SensorsDefinitionFile v.1.2" << 1 << 1 << 30 << "unchanged";
        QTest::newRow("empty file") << "SensorsDefinitionFile v.1.2" << 1 << 1 << 0 << "unchanged";
    }

    // Loads a second file over a store that already holds three sensors. Load has to take the file
    // whole or leave every slot alone: with two sensors counted and one present, the good first
    // one must not appear either.
    void readingHandMadeFiles()
    {
        QFETCH(QString, header);
        QFETCH(int, count);
        QFETCH(int, sensors);
        QFETCH(int, cutAt);
        QFETCH(QString, outcome);
        storeWithThreeSensors();
        const QList<DefinedSensorInfo> before = entries(*m_store);

        QList<Sensor> list;
        Sensor other = kProbe;
        other.name = QStringLiteral("Other");
        // The name and the second voltage differ from kProbe, so a slot that was overwritten can
        // be told from one that was kept.
        other.voltage2 = 2.0;
        for (int i = 0; i < sensors; ++i)
            list << other;
        writeFile(header, qint16(count), list, cutAt);
        m_store->Load();

        if (outcome == QLatin1String("read")) {
            QCOMPARE(m_store->GetTotalNewDefinedSensors(), 1);
            QCOMPARE(m_store->GetSensorName(0), QStringLiteral("Other"));
            QCOMPARE(m_store->GetDefinedSensorInfo(0).m_voltage2, 2.0);
            // The points were changed but -12 was stored with them; Load keeps the file's derived
            // values when the points are usable.
            QCOMPARE(m_store->GetDefinedSensorInfo(0).m_offset, -12);
            // Entries past the count keep what they held.
            QVERIFY(sameEntry(m_store->GetDefinedSensorInfo(1), before[1]));
        } else if (outcome == QLatin1String("defaults")) {
            QCOMPARE(m_store->GetTotalNewDefinedSensors(), 10);
            QCOMPARE(m_store->GetSensorName(0), QStringLiteral("Sound"));
            QCOMPARE(m_store->GetSensorName(9), QStringLiteral("Charge \u00b10.025"));
        } else {
            QCOMPARE(m_store->GetTotalNewDefinedSensors(), 3);
            QVERIFY(sameEntries(entries(*m_store), before));
        }
    }

    // A directory under the file's name makes opening fail for reading and writing alike, whatever
    // rights the user has. Load must then keep the entries, and Save must neither replace the
    // directory nor change the count.
    void fileThatCannotBeOpened()
    {
        storeWithThreeSensors();
        const QList<DefinedSensorInfo> before = entries(*m_store);
        QVERIFY(QFile::remove(storePath()));
        QVERIFY(QDir().mkdir(storePath()));
        m_store->Load();
        QVERIFY(sameEntries(entries(*m_store), before));
        m_store->Save();
        QVERIFY(QFileInfo(storePath()).isDir());
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 3);
    }

    // The disk fills while the last block is written out, which Qt's save file does only as it
    // commits: the file there before stays whole.
    void fullDiskKeepsTheFile()
    {
        storeWithThreeSensors();
        const QByteArray before = quvarin::test::readAll(storePath());
        QString name = QStringLiteral("Renamed");
        QString unit = QStringLiteral("u");
        m_store->SetSensorInfo(1, name, unit, 0, 5, 0, 1);
        // The same entries written where there is room give the size to cut at.
        m_store->Save();
        const qint64 size = QFileInfo(storePath()).size();
        // Makes sure the edit really changed the bytes; otherwise the last comparison would pass
        // even if the old file had been overwritten.
        QVERIFY(size > 0 && quvarin::test::readAll(storePath()) != before);
        QVERIFY(quvarin::test::writeAll(storePath(), before));
        {
            // One byte less than the file needs, so the write fails only at the very end. The
            // inner block destroys disk before the checks that follow.
            quvarin::test::FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            m_store->Save();
        }
        QCOMPARE(quvarin::test::readAll(storePath()), before);
        // The pattern also matches a temporary file named after the target, so none may be left
        // behind.
        QCOMPARE(QDir(configFolder()).entryList({ QStringLiteral("Defined Sensors*") }, QDir::Files),
            QStringList { QStringLiteral("Defined Sensors.ds") });
    }

    // Points that define no usable scale leave the derived values as they were.
    void degeneratePoints_data()
    {
        QTest::addColumn<double>("voltage1");
        QTest::addColumn<double>("voltage2");
        QTest::addColumn<double>("value1");
        QTest::addColumn<double>("value2");
        QTest::newRow("equal voltages") << 2.0 << 2.0 << 0.0 << 10.0;
        QTest::newRow("zero at 5 V") << 0.0 << 5.0 << 0.0 << 0.0;
        QTest::newRow("negative at 5 V") << 0.0 << 5.0 << 0.0 << -100.0;
        // The value rises by 2e6 over 1e-7 V, so at 0 V it is about -2e13, far beyond the 2.1e9
        // that 32 bits can hold. At 5 V it is positive, so the checks behind the two rows above do
        // not catch this one.
        QTest::newRow("offset beyond 32 bits") << 1.0 << 1.0000001 << -1.0e6 << 1.0e6;
        // Ordered comparisons with NaN are false, so a plain test for zero or less would let it
        // through.
        QTest::newRow("not a number") << 0.0 << 5.0 << 0.0 << qQNaN();
    }

    // Sensor 6 is used because its offset is 800 and not 0, so keeping the derived values can be
    // told from clearing them. Neither the calculation nor the save may touch the four derived
    // fields.
    void degeneratePoints()
    {
        QFETCH(double, voltage1);
        QFETCH(double, voltage2);
        QFETCH(double, value1);
        QFETCH(double, value2);
        m_store = std::make_unique<CSensorsDefinition>();
        const DefinedSensorInfo turbidity = m_store->GetDefinedSensorInfo(6);
        QString name = turbidity.m_name;
        QString unit = turbidity.m_unit;
        m_store->SetSensorInfo(6, name, unit, voltage1, voltage2, value1, value2);
        QCOMPARE(m_store->CalculateSensorsParameters(6), 800);
        m_store->Save();
        const DefinedSensorInfo s = m_store->GetDefinedSensorInfo(6);
        QCOMPARE(s.m_mul, turbidity.m_mul);
        QCOMPARE(s.m_div, turbidity.m_div);
        QCOMPARE(s.m_decimalScale, turbidity.m_decimalScale);
        QCOMPARE(s.m_offset, 800);
        QCOMPARE(decodeFile().value("sensors").toArray().at(6).toObject().value("offset").toInt(), 800);
    }

    // A file whose points define no scale cannot bring its own derived values (a divisor of 0
    // would reach the conversion): they become the defaults; a usable entry beside it keeps its own.
    void loadResetsDerivedValuesOfDegenerateEntries_data()
    {
        QTest::addColumn<double>("voltage1");
        QTest::addColumn<double>("voltage2");
        QTest::addColumn<double>("value1");
        QTest::addColumn<double>("value2");
        QTest::newRow("equal voltages") << 2.0 << 2.0 << 0.0 << 10.0;
        QTest::newRow("zero at 5 V") << 0.0 << 5.0 << 0.0 << 0.0;
        QTest::newRow("not a number") << 0.0 << 5.0 << 0.0 << qQNaN();
    }

    // An edit in memory keeps the derived values from before, but after a load of unusable points
    // they are set to 0, 1, 0 and 0 instead.
    void loadResetsDerivedValuesOfDegenerateEntries()
    {
        QFETCH(double, voltage1);
        QFETCH(double, voltage2);
        QFETCH(double, value1);
        QFETCH(double, value2);
        m_store = std::make_unique<CSensorsDefinition>();
        // The derived fields 9, 0, 7 and 55 each differ from the reset values 0, 1, 0 and 0, so a
        // field that was not replaced would show.
        Sensor bad = { QStringLiteral("Flat"), QStringLiteral("V"), voltage1, voltage2, value1, value2, 9, 0, 7, 55 };
        writeFile(QStringLiteral("SensorsDefinitionFile v.1.2"), 2, { bad, kProbe });
        m_store->Load();
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 2);
        const DefinedSensorInfo flat = m_store->GetDefinedSensorInfo(0);
        QCOMPARE(flat.m_name, QStringLiteral("Flat"));
        QCOMPARE(flat.m_mul, 0);
        QCOMPARE(flat.m_div, 1);
        QCOMPARE(flat.m_decimalScale, 0);
        QCOMPARE(flat.m_offset, 0);
        QCOMPARE(m_store->GetDefinedSensorInfo(1).m_div, kProbe.div);
        QCOMPARE(m_store->GetDefinedSensorInfo(1).m_offset, kProbe.offset);
        // Saved again, the file no longer holds the divisor of 0.
        m_store->Save();
        QCOMPARE(decodeFile().value("sensors").toArray().at(0).toObject().value("div").toInt(), 1);
    }

    // Takes the count from ten down to two by a load and back up to ten by adding, checking the
    // limits on the way.
    void addingAndIndexing()
    {
        m_store = std::make_unique<CSensorsDefinition>();
        QVERIFY(!m_store->AddNewSensor(QStringLiteral("Eleventh")));
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 10);

        writeFile(QStringLiteral("SensorsDefinitionFile v.1.2"), 2, { kProbe, kProbe });
        m_store->Load();
        QVERIFY(m_store->HaveMoreRoom());
        QVERIFY(m_store->AddNewSensor(QStringLiteral("Third")));
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 3);
        // Slot 2 still held the third default sensor, since a load leaves slots past the count as
        // they were. AddNewSensor has to clear it, or the new sensor would start with that unit
        // and those points.
        const DefinedSensorInfo third = m_store->GetDefinedSensorInfo(2);
        QCOMPARE(third.m_name, QStringLiteral("Third"));
        QVERIFY(third.m_unit.isEmpty());
        QCOMPARE(third.m_voltage1, 0.0);
        QCOMPARE(third.m_value2, 0.0);

        // Only entries below the count can be set; only 0..9 can be read.
        QString name = QStringLiteral("x");
        QString unit = QStringLiteral("y");
        const QList<DefinedSensorInfo> before = entries(*m_store);
        // 3 equals the count, so it names a real slot that is not yet in use; the other indexes
        // lie outside the array.
        for (short i : { short(-1), short(3), short(10), short(32767) })
            m_store->SetSensorInfo(i, name, unit, 1, 2, 3, 4);
        QVERIFY(sameEntries(entries(*m_store), before));
        // GetDefinedSensorsInfo reports a bad index with a null pointer, while
        // GetDefinedSensorInfo answers with entry 0, so its result alone does not reveal one.
        for (short i : { short(-1), short(10), short(-32768) }) {
            QVERIFY(m_store->GetSensorName(i).isNull());
            QCOMPARE(m_store->GetDefinedSensorsInfo(i), nullptr);
            QVERIFY(sameEntry(m_store->GetDefinedSensorInfo(i), before[0]));
            QCOMPARE(m_store->CalculateSensorsParameters(i), 0);
        }

        // Each name is the index it should land on, so finding 9 in the last slot confirms that
        // sensors are appended in order.
        for (int i = 3; i < 10; ++i)
            QVERIFY(m_store->AddNewSensor(QString::number(i)));
        QVERIFY(!m_store->HaveMoreRoom());
        QVERIFY(!m_store->AddNewSensor(QStringLiteral("Eleventh")));
        QCOMPARE(m_store->GetSensorName(9), QStringLiteral("9"));
    }

    // Initialize forgets the count before it reads; a file it cannot use leaves the store empty.
    void initializeWithAnUnreadableFile()
    {
        storeWithThreeSensors();
        // Load refuses this header too, but there the count stays at 3; Initialize must bring it
        // down to 0.
        writeFile(QStringLiteral("SensorsDefinitionFile"), 0, {});
        m_store->Initialize();
        QCOMPARE(m_store->GetTotalNewDefinedSensors(), 0);
        // Only the count is cleared. The slot keeps its old contents, and GetSensorName still
        // returns them because the count does not limit what can be read.
        QCOMPARE(m_store->GetSensorName(0), kProbe.name);
    }
};

QUVARIN_TEST_MAIN(TestSensorsDefinition)
#include "tst_sensorsdefinition.moc"
