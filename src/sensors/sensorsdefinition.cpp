/*
 * Keeps a table of user-defined linear sensors and turns the two voltage/value points of an entry
 * into an integer multiplier, divisor, decimal scale and offset. Construction sets the file name
 * and loads the table; destruction writes it back. Load and Save share Serialize, which m_storing
 * steers to load or store, so those two must agree on the field order. deriveScale does the
 * arithmetic for the defaults, for entries about to be written and for checking entries just read.
 */
#include "sensors/sensorsdefinition.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "app/savefile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>
#include <limits>

namespace
{

const QString kHeaderStart = QStringLiteral("SensorsDefinitionFile");
// The version starts at character 24: 21 characters of name plus the 3 of " v.". The number has to
// stay equal to kCurrentVersion, which load compares it with.
const QString kHeader = QStringLiteral("SensorsDefinitionFile v.1.2");
constexpr int kVersionPosition = 24; // the version follows "SensorsDefinitionFile v."
constexpr double kFirstVersion = 1.0;
constexpr double kCurrentVersion = 1.2;

struct DefaultSensor {
    const char16_t *name;
    const char *unit;
    double voltage1;
    double voltage2;
    double value1;
    double value2;
};

const DefaultSensor kDefaults[CSensorsDefinition::kMaxSensors] = {
    { u"Sound", "dB", 0.4, 1.1, 40, 110 },
    { u"CO2", "ppm", 0, 2.5, 0, 5000 },
    { u"Charge \u00b10.25", "uC", 0, 5, -0.25, 0.25 },
    { u"Light-150K", "klx", 0, 5, 0, 150 },
    { u"Light-6000", "lx", 0, 5, 0, 6000 },
    { u"Light-600", "lx", 0, 5, 0, 600 },
    { u"Turbidity", "NTU", 1, 5, 0, 200 },
    { u"ISE", "V", 2.5, 5, 0, 0.31 },
    { u"Soil", "CB", 2.4, 4.8, 0, 199 },
    { u"Charge \u00b10.025", "uC", 0, 5, -0.025, 0.025 },
};

// Whether x, with its fraction cut off, is a 32-bit integer. The limits are exclusive, so
// 2147483647.5 passes and 2147483648.0 does not; NaN fails both comparisons.
bool fitsInt(double x)
{
    return x > double(std::numeric_limits<qint32>::min()) - 1.0
        && x < double(std::numeric_limits<qint32>::max()) + 1.0;
}

} // namespace

CSensorsDefinition::CSensorsDefinition()
{
    Initialize();
}

CSensorsDefinition::~CSensorsDefinition()
{
    Save();
}

void CSensorsDefinition::Initialize()
{
    m_count = 0;
    m_fileName = configFolder() + QLatin1Char('/') + QLatin1String(kFileName);
    Load();
}

void CSensorsDefinition::Load()
{
    QMutexLocker lock(&m_mutex);
    if (!QFile::exists(m_fileName)) {
        // RestoreDefaults takes no lock, but Save does and the mutex is not recursive, so holding
        // it here would block this thread for good.
        lock.unlock();
        RestoreDefaults();
        Save();
        return;
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream stream(&file);
    m_storing = false;
    Serialize(stream);
}

void CSensorsDefinition::Save()
{
    QMutexLocker lock(&m_mutex);
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    CSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        log_file(QStringLiteral("Defined sensors not saved: %1 %2").arg(m_fileName, file.errorString()));
        return;
    }
    QDataStream stream(&file);
    m_storing = true;
    Serialize(stream);
    // A cut file is never put in place of the old one.
    if (stream.status() != QDataStream::Ok || !file.commit()) {
        file.cancelWriting();
        log_file(QStringLiteral("Defined sensors not saved: %1 %2").arg(m_fileName, file.failureText()));
    }
}

void CSensorsDefinition::Serialize(QDataStream &stream)
{
    if (m_storing)
        store(stream);
    else
        load(stream);
}

void CSensorsDefinition::store(QDataStream &stream)
{
    stream << kHeader << m_count;
    for (int i = 0; i < m_count && isEntry(i); ++i) {
        // The points may have changed since the scale was last derived, so it is brought up to
        // date before it is written.
        CalculateQelmorSensorsParameters(short(i));
        const DefinedSensorInfo &s = m_sensors[size_t(i)];
        stream << s.m_name << s.m_unit << s.m_value1 << s.m_value2 << s.m_voltage1 << s.m_voltage2 << s.m_mul
               << s.m_div << s.m_decimalScale << s.m_offset;
    }
}

void CSensorsDefinition::load(QDataStream &stream)
{
    QString header;
    stream >> header;
    if (stream.status() != QDataStream::Ok || !header.startsWith(kHeaderStart)
        || header.size() <= kVersionPosition)
        return;
    bool ok = false;
    const double version = header.mid(kVersionPosition).toDouble(&ok);
    if (!ok || version < kFirstVersion)
        return;
    // An older file is not converted: its entries are given up for the defaults.
    if (version < kCurrentVersion) {
        RestoreDefaults();
        return;
    }

    // Read into a copy: a bad count or a file cut short leaves the entries as they were.
    qint16 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0 || count > kMaxSensors)
        return;
    std::array<DefinedSensorInfo, kMaxSensors> sensors = m_sensors;
    for (int i = 0; i < count; ++i) {
        DefinedSensorInfo &s = sensors[size_t(i)];
        stream >> s.m_name >> s.m_unit >> s.m_value1 >> s.m_value2 >> s.m_voltage1 >> s.m_voltage2 >> s.m_mul
            >> s.m_div >> s.m_decimalScale >> s.m_offset;
    }
    if (stream.status() != QDataStream::Ok)
        return;
    // Derived values the file gives for points that define no scale are not to be trusted
    // (a divisor of 0 would reach the conversion): such an entry gets the default ones.
    for (int i = 0; i < count; ++i) {
        // deriveScale writes its results, so it runs on a copy: an entry with usable points keeps
        // the derived values from the file.
        DefinedSensorInfo probe = sensors[size_t(i)];
        if (!deriveScale(probe))
            resetDerived(sensors[size_t(i)]);
    }
    m_sensors = sensors;
    m_count = count;
}

void CSensorsDefinition::resetDerived(DefinedSensorInfo &s)
{
    s.m_mul = 0;
    s.m_div = 1;
    s.m_decimalScale = 0;
    s.m_offset = 0;
}

void CSensorsDefinition::RestoreDefaults()
{
    m_count = 0;
    for (const DefaultSensor &d : kDefaults) {
        DefinedSensorInfo &s = m_sensors[size_t(m_count)];
        // Comes first because deriveScale leaves these fields alone when it fails, and the slot's
        // previous scale would stay.
        resetDerived(s);
        s.m_name = QString::fromUtf16(d.name);
        s.m_unit = QString::fromLatin1(d.unit);
        s.m_voltage1 = d.voltage1;
        s.m_voltage2 = d.voltage2;
        s.m_value1 = d.value1;
        s.m_value2 = d.value2;
        CalculateQelmorSensorsParameters(m_count);
        ++m_count;
    }
}

bool CSensorsDefinition::AddNewSensor(QString name)
{
    if (!HaveMoreRoom())
        return false;
    DefinedSensorInfo &s = m_sensors[size_t(m_count)];
    s.m_name = name;
    s.m_unit = QString::fromLatin1("");
    // Equal voltages define no line, so deriveScale refuses the entry until SetSensorInfo supplies
    // real points.
    s.m_voltage1 = 0.0;
    s.m_voltage2 = 0.0;
    s.m_value1 = 0.0;
    s.m_value2 = 0.0;
    ++m_count;
    return true;
}

// Stores the points only; the derived scale follows at the next CalculateQelmorSensorsParameters
// or Save. Unlike the getters, it refuses slots at or beyond m_count.
void CSensorsDefinition::SetSensorInfo(
    short i, QString &name, QString &unit, double voltage1, double voltage2, double value1, double value2)
{
    if (!isEntry(i) || i >= m_count)
        return;
    DefinedSensorInfo &s = m_sensors[size_t(i)];
    s.m_name = name;
    s.m_unit = unit;
    s.m_voltage1 = voltage1;
    s.m_voltage2 = voltage2;
    s.m_value1 = value1;
    s.m_value2 = value2;
}

QString CSensorsDefinition::GetSensorName(short i) const
{
    return isEntry(i) ? m_sensors[size_t(i)].m_name : QString();
}

DefinedSensorInfo *CSensorsDefinition::GetDefinedSensorsInfo(short i)
{
    return isEntry(i) ? &m_sensors[size_t(i)] : nullptr;
}

// An index outside the table gives a copy of entry 0, which the caller cannot tell from a request
// for 0.
DefinedSensorInfo CSensorsDefinition::GetDefinedSensorInfo(short i) const
{
    return m_sensors[isEntry(i) ? size_t(i) : 0];
}

int CSensorsDefinition::CalculateSensorsParameters(short i)
{
    return CalculateQelmorSensorsParameters(i);
}

int CSensorsDefinition::CalculateQelmorSensorsParameters(short i)
{
    if (!isEntry(i))
        return 0;
    DefinedSensorInfo &s = m_sensors[size_t(i)];
    deriveScale(s);
    return s.m_offset;
}

// zero and full are the values the line takes at 0 V and 5 V. For 1 V = 0 and 5 V = 200, dv is -4,
// zero is -50 and full is 200. log10(10000 / 200) is 1.69, cut to 1, so scale is 10. The factor
// 250 / 4096 * 10 * 4 = 2.4414 is nearest to 188/77, and the offset is 50 * 77 / 188 = 20 in
// integers, times 40 = 800. The entry gets 188, 77, 1 and 800.
bool CSensorsDefinition::deriveScale(DefinedSensorInfo &s)
{
    const double dv = s.m_voltage1 - s.m_voltage2;
    if (dv == 0.0)
        return false;
    const double zero = (s.m_voltage1 * s.m_value2 - s.m_voltage2 * s.m_value1) / dv;
    const double full = zero + 5.0 * (s.m_value1 - s.m_value2) / dv;
    // log10 has no value at or below 0; an offset beyond 32 bits has no integer form.
    if (!(full > 0.0) || !std::isfinite(full) || !std::isfinite(zero) || !fitsInt(-zero))
        return false;

    const double exponent = std::trunc(std::log10(10000.0 / full));
    // The cap matters for small ranges: a full of 0.31 gives exponent 4, and 10000 is cut to 1000.
    const int scale = int(std::min(std::trunc(std::pow(10.0, exponent)), 1000.0));
    int mul = 1;
    int div = 1;
    FindClosestMulDiv((full - zero) / 4096.0 * scale * 4.0, mul, div);
    // The division comes before the factor 4 * scale, so its remainder is lost; multiplying first
    // would give 819, not 800, in the example above. mul is at least 1, so it can divide.
    const qint64 offset = (qint64(std::trunc(-zero)) * div / mul) * 4 * scale;
    if (!fitsInt(double(offset)))
        return false;

    s.m_mul = mul;
    s.m_div = div;
    s.m_decimalScale = scale / 10;
    s.m_offset = qint32(offset);
    return true;
}

void CSensorsDefinition::FindClosestMulDiv(double x, int &mul, int &div)
{
    mul = 1;
    div = 1;
    double best = std::abs(x - 1.0);
    for (int n = 1; n <= 255; ++n) {
        for (int d = 1; d <= 255; ++d) {
            const double distance = std::abs(x - double(n) / double(d));
            // Strictly nearer, so the first pair wins a tie: 2.5 gives 5/2, not 10/4. With NaN no
            // comparison holds and 1/1 stays.
            if (distance < best) {
                best = distance;
                mul = n;
                div = d;
            }
        }
    }
}
