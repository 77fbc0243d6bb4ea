/*
 * Holds the measurement kinds in one fixed order and converts between a position in that order, a
 * list index and a kind's value. The source array pairs each kind with untranslated text;
 * sharedTable translates it once, and each object keeps a copy of the result. Lookups by value go
 * through positionOf, which skips the first two positions, and input that matches nothing gives
 * either -1 or the item at position 0, depending on the method.
 */
#include "sensors/sensorsmeasurements.h"

#include <iterator>

namespace {

// name is the untranslated literal: QT_TRANSLATE_NOOP only marks it for the translation tools. Its
// context "QObject" must match the QObject::tr call in sharedTable, or no translation is found.
struct MeasurementSource
{
    WorkbookMeasurement id;
    const char *name;
};

// The fixed list order; note that Sodium comes before Potassium here.
const MeasurementSource kMeasurementSources[] = {
    {WM_SENSOR, QT_TRANSLATE_NOOP("QObject", "Sensor")},
    {WM_NA, QT_TRANSLATE_NOOP("QObject", "NA")},
    {WM_ACCELERATION, QT_TRANSLATE_NOOP("QObject", "Acceleration")},
    {WM_AMMONIUM, QT_TRANSLATE_NOOP("QObject", "Ammonium")},
    {WM_BROMIDE, QT_TRANSLATE_NOOP("QObject", "Bromide")},
    {WM_CALCIUM, QT_TRANSLATE_NOOP("QObject", "Calcium")},
    {WM_CHLORIDE, QT_TRANSLATE_NOOP("QObject", "Chloride")},
    {WM_FLUORIDE, QT_TRANSLATE_NOOP("QObject", "Fluoride")},
    {WM_LEAD, QT_TRANSLATE_NOOP("QObject", "Lead")},
    {WM_NITRATE, QT_TRANSLATE_NOOP("QObject", "Nitrate")},
    {WM_SODIUM, QT_TRANSLATE_NOOP("QObject", "Sodium")},
    {WM_POTASSIUM, QT_TRANSLATE_NOOP("QObject", "Potassium")},
    {WM_CO2, QT_TRANSLATE_NOOP("QObject", "CO2")},
    {WM_BLOOD_PRESSURE, QT_TRANSLATE_NOOP("QObject", "Blood Pressure")},
    {WM_HEART_RATE, QT_TRANSLATE_NOOP("QObject", "Heart Rate")},
    {WM_COLORIMETER, QT_TRANSLATE_NOOP("QObject", "Colorimeter")},
    {WM_CONDUCTIVITY, QT_TRANSLATE_NOOP("QObject", "Conductivity")},
    {WM_CURRENT, QT_TRANSLATE_NOOP("QObject", "Current")},
    {WM_DEW_POINT, QT_TRANSLATE_NOOP("QObject", "Dew Point")},
    {WM_DISTANCE, QT_TRANSLATE_NOOP("QObject", "Distance")},
    {WM_DROP_COUNTER, QT_TRANSLATE_NOOP("QObject", "Drop Counter")},
    {WM_EKG, QT_TRANSLATE_NOOP("QObject", "EKG")},
    {WM_ELECTROSTATIC_CHARGE, QT_TRANSLATE_NOOP("QObject", "Electrostatic Charge")},
    {WM_ETHANOL, QT_TRANSLATE_NOOP("QObject", "Ethanol")},
    {WM_FLOW_RATE, QT_TRANSLATE_NOOP("QObject", "Flow Rate")},
    {WM_FORCE, QT_TRANSLATE_NOOP("QObject", "Force")},
    {WM_GEIGER_MULLER_COUNTER, QT_TRANSLATE_NOOP("QObject", "Geiger Muller Counter")},
    {WM_HUMIDITY, QT_TRANSLATE_NOOP("QObject", "Humidity")},
    {WM_HEAT_INDEX, QT_TRANSLATE_NOOP("QObject", "Heat Index")},
    {WM_LIGHT, QT_TRANSLATE_NOOP("QObject", "Light")},
    {WM_MAGNETIC_FIELD, QT_TRANSLATE_NOOP("QObject", "Magnetic Field")},
    {WM_MICROPHONE, QT_TRANSLATE_NOOP("QObject", "Microphone")},
    {WM_OXYGEN, QT_TRANSLATE_NOOP("QObject", "Oxygen")},
    {WM_PAR, QT_TRANSLATE_NOOP("QObject", "PAR")},
    {WM_PHOTOGATE, QT_TRANSLATE_NOOP("QObject", "Photogate")},
    {WM_PH, QT_TRANSLATE_NOOP("QObject", "pH")},
    {WM_PARTICULATE_MATTER, QT_TRANSLATE_NOOP("QObject", "Particulate Matter PM")},
    {WM_PRESSURE, QT_TRANSLATE_NOOP("QObject", "Pressure")},
    {WM_RAIN_COLLECTOR, QT_TRANSLATE_NOOP("QObject", "Rain Collector")},
    {WM_ROTARY_MOTION, QT_TRANSLATE_NOOP("QObject", "Rotary Motion")},
    {WM_SALINITY, QT_TRANSLATE_NOOP("QObject", "Salinity")},
    {WM_SOIL_MOISTURE, QT_TRANSLATE_NOOP("QObject", "Soil Moisture")},
    {WM_SOUND, QT_TRANSLATE_NOOP("QObject", "Sound")},
    {WM_SPIROMETER, QT_TRANSLATE_NOOP("QObject", "Spirometer")},
    {WM_TEMPERATURE, QT_TRANSLATE_NOOP("QObject", "Temperature")},
    {WM_TURBIDITY, QT_TRANSLATE_NOOP("QObject", "Turbidity")},
    {WM_UV, QT_TRANSLATE_NOOP("QObject", "UV")},
    {WM_VELOCITY, QT_TRANSLATE_NOOP("QObject", "Velocity")},
    {WM_VOLTAGE, QT_TRANSLATE_NOOP("QObject", "Voltage")},
    {WM_WIND_ANEMOMETER, QT_TRANSLATE_NOOP("QObject", "Wind Anemometer")},
};
// A row added or removed without changing the constant that getNumMeasurements reports does not
// compile. This also guarantees the position 0 that the fallbacks rely on.
static_assert(std::size(kMeasurementSources) == CSensorsMeasurements::kNumMeasurements);

// Positions below this are never searched by value and have no list index.
constexpr int kFirstListed = 2;

} // namespace

// Translators have to be installed before the first call, because a later change of language does
// not reach these names.
const QVector<MeasurementItem> &CSensorsMeasurements::sharedTable()
{
    // A function-local static: built once, thread-safe, in the language active at first use.
    static const QVector<MeasurementItem> table = [] {
        QVector<MeasurementItem> items;
        items.reserve(kNumMeasurements);
        for (const MeasurementSource &source : kMeasurementSources)
            items.append({source.id, QObject::tr(source.name)});
        return items;
    }();
    return table;
}

// QVector shares its data between copies, so another object does not duplicate the strings.
CSensorsMeasurements::CSensorsMeasurements(QObject *parent) : QObject(parent), m_items(sharedTable()) {}

CSensorsMeasurements::~CSensorsMeasurements() = default;

MeasurementItem CSensorsMeasurements::getMeasurementsItem(int position) const
{
    if (position < 0 || position >= m_items.size())
        position = 0;
    return m_items.at(position);
}

// Adds the two unlisted positions: index 0 is position 2 (Acceleration) and the last index, 47, is
// position 49 (Wind Anemometer). An index outside that range gives the kind at position 0.
WorkbookMeasurement CSensorsMeasurements::getWorkbookMeasurementFromListIndex(int listIndex) const
{
    // Guard before adding, so a huge index cannot overflow.
    if (listIndex < 0 || listIndex >= m_items.size() - kFirstListed)
        return m_items.at(0).m_id;
    return m_items.at(listIndex + kFirstListed).m_id;
}

// Linear search that gives -1 when no listed position holds the value. A value found only at
// position 0 or 1 counts as missing too.
int CSensorsMeasurements::positionOf(int value) const
{
    for (int position = kFirstListed; position < m_items.size(); ++position) {
        if (m_items.at(position).m_id == value)
            return position;
    }
    return -1;
}

// The inverse of getWorkbookMeasurementFromListIndex for listed kinds: Sodium, at position 10,
// gives 8. The -1 for a miss is passed on as it is, not reduced by 2.
int CSensorsMeasurements::getListIndexFromMeasurement(WorkbookMeasurement value) const
{
    const int position = positionOf(value);
    return position < 0 ? -1 : position - kFirstListed;
}

// A value that positionOf cannot find gives the "Sensor" item, and so does one held only by "NA".
// A caller that has to notice a miss needs getListIndexFromMeasurement.
MeasurementItem CSensorsMeasurements::getMeasurementitemFromID(int value) const
{
    const int position = positionOf(value);
    return m_items.at(position < 0 ? 0 : position);
}

MeasurementItem CSensorsMeasurements::getMeasurementItem(WorkbookMeasurement value) const
{
    return getMeasurementitemFromID(value);
}
