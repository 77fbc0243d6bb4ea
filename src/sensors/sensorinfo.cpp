/*
 * Answers questions about sensor kinds from a fixed table of records and a small table of
 * ion-selective electrodes. Constructing a catalogue registers it in p_sensorInfo, LoadSensorInfo
 * fills it through SensorRecordLoader, and the static lookups then read it through that pointer.
 * Without a registered catalogue those lookups fall back to neutral results such as 0, false or
 * null. Records are reached by catalogue index, by sensor id or by workbook kind, and id searches
 * generally prefer the second family (index 71 and up) to the first. The sorted workbook list
 * holds pointers into the record table, so that table must keep its size.
 */
#include "sensors/sensorinfo.h"

#include "sensors/sensorinfo_builder.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

CSensorInfo *CSensorInfo::p_sensorInfo = nullptr;

namespace {

constexpr int kFirstSecondFamilyIndex = CSensorInfo::kLastFirstFamilyIndex + 1;

// Position k belongs to ISE index 5000 + k and to row k of kISEConstants, so both tables must keep
// the same order. The macro only marks the texts for translation; getISEName looks them up at each
// call.
const char *const kISENames[CSensorInfo::kNumISE] = {
    QT_TRANSLATE_NOOP("CSensorInfo", "Ammonium"),  QT_TRANSLATE_NOOP("CSensorInfo", "Ammonium Wide range"),
    QT_TRANSLATE_NOOP("CSensorInfo", "Bromide"),   QT_TRANSLATE_NOOP("CSensorInfo", "Calcium"),
    QT_TRANSLATE_NOOP("CSensorInfo", "Chloride"),  QT_TRANSLATE_NOOP("CSensorInfo", "Fluoride"),
    QT_TRANSLATE_NOOP("CSensorInfo", "Lead"),      QT_TRANSLATE_NOOP("CSensorInfo", "Nitrate"),
    QT_TRANSLATE_NOOP("CSensorInfo", "Potassium"), QT_TRANSLATE_NOOP("CSensorInfo", "Sodium"),
};

struct ISEConstants
{
    double minConcentration, maxConcentration, mVPerCount, mVOffset, slope, e0;
};

// The sign and size of the slope follow the ion's charge: negative for the anions (bromide,
// chloride, fluoride, nitrate) and about half as large, 28, for the divalent calcium and lead.
const ISEConstants kISEConstants[CSensorInfo::kNumISE] = {
    {0.1, 14000, 0.147923372, -302.873, 56, 0},          // Ammonium
    {0.1, 18000, 0.147923372, -302.873, 57, 0},          // Ammonium Wide range
    {0.4, 79000, 0.147923372, -302.873, -56, 169.715},   // Bromide
    {0.02, 40000, 0.09165521, -187.664, 28, 2},          // Calcium
    {1.8, 35000, 0.147923372, -302.873, -56, 286},       // Chloride
    {0.02, 1000000, 0.147923372, -302.873, -56, 120},    // Fluoride
    {0.2, 20700, 0.09165521, -187.664, 28, -136.428},    // Lead
    {0.1, 14000, 0.147923372, -302.873, -56, 168},       // Nitrate
    {0.04, 36000, 0.147923372, -302.873, 56, -6},        // Potassium
    {0.1, 23000, 0.147923372, -302.873, 56, -12},        // Sodium
};

bool containsIndex(std::initializer_list<int> indices, int index)
{
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

} // namespace

// The table gets its full size here, so every catalogue index is valid even before the load. The
// newest catalogue becomes the one the static lookups use.
CSensorInfo::CSensorInfo() : m_sensorsParams(kNumSensors)
{
    p_sensorInfo = this;
}

// The comparison matters when a second catalogue has registered itself since: destroying the older
// one must leave the newer pointer in place.
CSensorInfo::~CSensorInfo()
{
    // The static lookups must not reach a destroyed catalogue.
    if (p_sensorInfo == this)
        p_sensorInfo = nullptr;
}

// The loader lives only for this call. The records keep their icons after its icon cache is gone,
// because copies of a QPixmap share the image data.
void CSensorInfo::LoadSensorInfo()
{
    SensorRecordLoader loader(*this);
    loader.run();
}

const CSensorParametersInfo &CSensorInfo::record(int index) const
{
    return isCatalogueIndex(index) ? m_sensorsParams[index] : m_emptyRecord;
}

// Edits do not touch the sorted workbook list: a record that is renamed, or whose m_workbookListed
// changes, keeps its old place until initSortWBSensors runs again.
CSensorParametersInfo *CSensorInfo::mutableRecord(int index)
{
    if (!isCatalogueIndex(index))
        return nullptr;
    // The caller may change an id: fall back to scanning until the next load.
    m_idIndexValid = false;
    return &m_sensorsParams[index];
}

namespace {

// The texts with a superscript that FixStringTranslation sets again: record, measurement
// entry, unit and range text, all with the disambiguation "Sensors List".
struct SuperscriptTexts
{
    int index;
    int entry;
    const char *unit;
    const char *rangeText;
};

// index and entry are used unchecked as array positions, so a new row needs a catalogue index of
// 0-231 and an entry of 0-7.
const SuperscriptTexts kSuperscriptTexts[] = {
    {5, 1, "W/m²", "0 - 190W/m²"},         {6, 1, "W/m²", "0 - 0.01W/m²"},
    {44, 1, "W/m²", "0 - 0.44W/m²"},       {65, 0, "mW/cm²", "0 - 200[mW/cm²]"},
    {66, 0, "mW/cm²", "0 - 10[mW/cm²]"},   {67, 0, "mW/cm²", "0 - 1[mW/cm²]"},
    {68, 0, "mW/cm²", "0 - 10[mW/cm²]"},   {69, 0, "mW/cm²", "0 - 1[mW/cm²]"},
    {70, 0, "mW/cm²", "0 - 0.1[mW/cm²]"},  {77, 0, "mW/cm²", "0 - 10[mW/cm²]"},
    {78, 0, "mW/cm²", "0 - 200[mW/cm²]"},
};

// The range names of the UV records 77 and 78, in range order.
const char *const kUVRangeNames[] = {"0 - 10[mW/cm²]", "0 - 200[mW/cm²]"};

} // namespace

// Rewrites units and range texts in place. Sensor names are untouched, so the sorted list stays in
// order.
void CSensorInfo::FixStringTranslation()
{
    // Qt takes the source texts as UTF-8, so the superscripts survive the lookup.
    for (const SuperscriptTexts &t : kSuperscriptTexts) {
        CSensorParametersInfo &r = m_sensorsParams[t.index];
        CSensorMeasuremntInfo &m = r.m_measurements[t.entry];
        m.m_unit = QCoreApplication::translate("CSensorInfo", t.unit, "Sensors List");
        m.m_rangeText = QCoreApplication::translate("CSensorInfo", t.rangeText, "Sensors List");
        // Both records list both ranges, so each gets the two names in slots 0 and 1. m_numRanges
        // and the range ids are left as they are.
        if (t.index == 77 || t.index == 78) {
            for (int k = 0; k < int(std::size(kUVRangeNames)); ++k)
                r.m_rangeNames[k] = QCoreApplication::translate("CSensorInfo", kUVRangeNames[k], "UVA Sensor range");
        }
    }
}

void CSensorInfo::initISE()
{
    for (int k = 0; k < kNumISE; ++k) {
        ISEInfo &entry = m_iseInfo[k];
        const ISEConstants &c = kISEConstants[k];
        entry.m_name = getISEName(kFirstISEIndex + k);
        entry.m_minConcentration = c.minConcentration;
        entry.m_maxConcentration = c.maxConcentration;
        entry.m_mVPerCount = c.mVPerCount;
        entry.m_mVOffset = c.mVOffset;
        entry.m_slope = c.slope;
        entry.m_e0 = c.e0;
    }
}

// Returns a copy. An index outside 5000-5009 gives an unnamed entry with every constant 0 except a
// maximum concentration of 5. Index 5003, for example, reads entry 3, calcium.
ISEInfo CSensorInfo::getISEInfo(int index) const
{
    if (index >= kFirstISEIndex && index < kFirstISEIndex + kNumISE)
        return m_iseInfo[index - kFirstISEIndex];
    ISEInfo empty;
    empty.m_maxConcentration = 5.0;
    return empty;
}

QString CSensorInfo::getISEName(int index)
{
    if (index >= kFirstISEIndex && index < kFirstISEIndex + kNumISE)
        return QCoreApplication::translate("CSensorInfo", kISENames[index - kFirstISEIndex]);
    return QCoreApplication::translate("CSensorInfo", "ISE Amplifier", "ISE sensor");
}

// Type 5 on the record means that each measurement has its own type. The measurement is checked
// against the array size, not the used count, so an entry stored beyond the count still reports
// its type.
int CSensorInfo::getCalibrationType(int index, int measurement) const
{
    if (!isCatalogueIndex(index))
        return 0;
    const CSensorParametersInfo &r = m_sensorsParams[index];
    if (r.m_calibrationType != 5)
        return r.m_calibrationType;
    if (measurement < 0 || measurement >= CSensorParametersInfo::kMaxMeasurements)
        return 0;
    return r.m_measurements[measurement].m_calibrationType;
}

// The second family is matched by m_dravionId and the first by m_firstFamilyId. When an id occurs
// in both, the second family's record is returned.
int CSensorInfo::scanIndexByID(int id) const
{
    for (int i = kFirstSecondFamilyIndex; i < kNumSensors; ++i) {
        if (m_sensorsParams[i].m_dravionId == id)
            return i;
    }
    for (int i = 0; i < kFirstSecondFamilyIndex; ++i) {
        if (m_sensorsParams[i].m_firstFamilyId == id)
            return i;
    }
    return -1;
}

// Must give the same answers as scanIndexByID. If records 80 and 95 shared an id, 80 would be
// inserted first and the contains check would keep 95 from replacing it.
void CSensorInfo::rebuildIdIndex()
{
    m_indexById.clear();
    // The second family is searched first and the lowest index wins, so insert in the
    // order of the scan and never overwrite.
    for (int i = kFirstSecondFamilyIndex; i < kNumSensors; ++i) {
        const int id = m_sensorsParams[i].m_dravionId;
        if (!m_indexById.contains(id))
            m_indexById.insert(id, i);
    }
    for (int i = 0; i < kFirstSecondFamilyIndex; ++i) {
        const int id = m_sensorsParams[i].m_firstFamilyId;
        if (!m_indexById.contains(id))
            m_indexById.insert(id, i);
    }
    m_idIndexValid = true;
}

int CSensorInfo::GetIndexbyID(int id) const
{
    if (!m_idIndexValid)
        return scanIndexByID(id);
    return m_indexById.value(id, -1);
}

WorkbookMeasurement CSensorInfo::foldWorkbookMeasurement(WorkbookMeasurement wm)
{
    return isISEWorkbookMeasurement(wm) ? WM_AMMONIUM : wm;
}

// The record's own kinds are compared as stored, so the caller has to fold wm first. Asking for
// WM_NA matches each record whose kind was left at its default.
bool CSensorInfo::recordServes(const CSensorParametersInfo &record, WorkbookMeasurement wm)
{
    if (record.m_workbookMeasurement == wm)
        return true;
    for (int m = 0; m < record.usedMeasurements(); ++m) {
        if (record.m_measurements[m].m_workbookMeasurement == wm)
            return true;
    }
    return false;
}

// Searches both families and returns matches in index order. The pointers refer to the catalogue's
// own records and are valid only while it lives.
QList<const CSensorParametersInfo *> CSensorInfo::getWorkbookMeasurementSensors(WorkbookMeasurement wm) const
{
    wm = foldWorkbookMeasurement(wm);
    QList<const CSensorParametersInfo *> result;
    for (const CSensorParametersInfo &r : m_sensorsParams) {
        if (recordServes(r, wm))
            result.append(&r);
    }
    return result;
}

// Ids from 0 up are looked for in the second family only; negative ids are either fixed built-in
// ones or first-family ids. An unmatched id gets the default icon, while a matched record returns
// its icon even if that is null.
QPixmap CSensorInfo::GetIconByID(int id) const
{
    const QString defaultIcon = QStringLiteral(":/images/Sensors/Sensor-Icon.png");
    if (id >= 0) {
        for (int i = kFirstSecondFamilyIndex; i < kNumSensors; ++i) {
            if (m_sensorsParams[i].m_dravionId == id)
                return m_sensorsParams[i].m_icon;
        }
        return QPixmap(defaultIcon);
    }
    // The fixed ids are settled before the first-family scan, so they win over a record carrying
    // the same number.
    if (id == -100)
        return QPixmap(QStringLiteral(":/images/Sensors/Acceleration.png"));
    if (id == -101)
        return QPixmap(QStringLiteral(":/images/Sensors/Microphone.png"));
    if (id == -102 || id == -103)
        return QPixmap(defaultIcon);
    for (int i = 0; i < kFirstSecondFamilyIndex; ++i) {
        if (m_sensorsParams[i].m_firstFamilyId == id)
            return m_sensorsParams[i].m_icon;
    }
    return QPixmap(defaultIcon);
}

// Must run after the names are set. Unused records are recognised by the translated word, so the
// language has to be the one the names were translated in.
void CSensorInfo::initSortWBSensors()
{
    m_sortedWBSensors.clear();
    const QString empty = QCoreApplication::translate("CSensorInfo", "Empty");
    for (const CSensorParametersInfo &r : m_sensorsParams) {
        if (r.m_name != empty && r.m_workbookListed)
            m_sortedWBSensors.append(&r);
    }
    // Stable, so records with equal lower-cased names keep their index order.
    std::stable_sort(m_sortedWBSensors.begin(), m_sortedWBSensors.end(),
                     [](const CSensorParametersInfo *a, const CSensorParametersInfo *b) {
                         // Compares character codes, not by the rules of a language: a name
                         // starting with "ä" comes after one starting with "z".
                         return a->m_name.toLower() < b->m_name.toLower();
                     });
}

bool CSensorInfo::isForceAdapter(int index)
{
    return index == 159 || index == 160;
}

bool CSensorInfo::isMagneticAdapter(int index)
{
    return index == 119 || index == 120;
}

bool CSensorInfo::isTemperatureSensor(int index)
{
    return containsIndex({14, 15, 17, 18, 19, 20, 72, 97, 101, 102, 144, 153, 155, 158, 167, 169, 179}, index);
}

bool CSensorInfo::isHumiditySensor(int index)
{
    return containsIndex({26, 40, 73, 81, 143, 166}, index);
}

bool CSensorInfo::isPhotogate(int index)
{
    // This input is answered before the catalogue is consulted, so it is true whatever kind record
    // 2 has and even without a catalogue.
    constexpr int kAdapterGateInput = 2;
    if (index == kAdapterGateInput)
        return true;
    // Until the catalogue is loaded it knows no records.
    return p_sensorInfo && index >= 0 && size_t(index) < p_sensorInfo->m_sensorsParams.size()
        && recordServes(p_sensorInfo->m_sensorsParams[size_t(index)], WM_PHOTOGATE);
}

// Takes a sensor id, not a catalogue index like the tests above. The second-lowest byte decides:
// ids 6400-6655 (0x1900-0x19FF) match, for example 6405 >> 8 = 25 = 0x19.
bool CSensorInfo::isColorimeter(int id)
{
    return ((id >> 8) & 0xFF) == 0x19;
}

// Relies on the order of the enum: any kind placed between these two values counts as an ISE kind.
bool CSensorInfo::isISEWorkbookMeasurement(WorkbookMeasurement wm)
{
    return wm >= WM_AMMONIUM && wm <= WM_POTASSIUM;
}

int CSensorInfo::getDravionSensorID(int index)
{
    if (!p_sensorInfo || !isCatalogueIndex(index))
        return 0;
    return p_sensorInfo->m_sensorsParams[index].m_dravionId;
}

bool CSensorInfo::isSensorInternal(int id)
{
    if (!p_sensorInfo)
        return false;
    for (int i = kFirstSecondFamilyIndex; i < kNumSensors; ++i) {
        const CSensorParametersInfo &r = p_sensorInfo->m_sensorsParams[i];
        if (r.m_dravionId == id)
            return r.m_internal;
    }
    return false;
}

// Negative ids are compared with m_firstFamilyId, positive ones with m_dravionId over all records,
// including 0-70, which GetIndexbyID does not search by that field. Id 0 is refused because it is
// also the value of a record that was given no id.
QString CSensorInfo::getSensorName(int id)
{
    if (!p_sensorInfo || id == 0)
        return QString();
    for (const CSensorParametersInfo &r : p_sensorInfo->m_sensorsParams) {
        if (id < 0 ? r.m_firstFamilyId == id : r.m_dravionId == id)
            return r.m_name;
    }
    return QString();
}

bool CSensorInfo::workbookMeasurementMatch(int id, WorkbookMeasurement wm)
{
    if (!p_sensorInfo)
        return false;
    const int index = p_sensorInfo->GetIndexbyID(id);
    if (index < 0)
        return false;
    return recordServes(p_sensorInfo->m_sensorsParams[index], foldWorkbookMeasurement(wm));
}

// A specific kind on the record wins, whatever the measurement number. WM_SENSOR and WM_NA are not
// specific, so then the measurement's own kind is tried. If that gives nothing either, the scan
// goes on to a later record with the same id. The kind is returned unfolded.
int CSensorInfo::sensorToWorkbookMeasurement(int id, int measurement)
{
    if (!p_sensorInfo)
        return 0;
    for (int i = kFirstSecondFamilyIndex; i < kNumSensors; ++i) {
        const CSensorParametersInfo &r = p_sensorInfo->m_sensorsParams[i];
        if (r.m_dravionId != id)
            continue;
        if (r.m_workbookMeasurement != WM_SENSOR && r.m_workbookMeasurement != WM_NA)
            return r.m_workbookMeasurement;
        if (measurement >= 0 && measurement < r.usedMeasurements()) {
            const WorkbookMeasurement wm = r.m_measurements[measurement].m_workbookMeasurement;
            if (wm != WM_SENSOR && wm != WM_NA)
                return wm;
        }
    }
    return 0;
}

// The first second-family record that serves the kind wins, even if only one of its measurements
// does: record 80 matching by measurement 2 is chosen over record 90 matching as a whole. Both
// outputs stay -1 when nothing serves it.
void CSensorInfo::getCompatibleSenorByMeasurement(WorkbookMeasurement wm, int &id, int &measurement)
{
    id = -1;
    measurement = -1;
    if (!p_sensorInfo)
        return;
    wm = foldWorkbookMeasurement(wm);
    for (int i = kFirstSecondFamilyIndex; i < kNumSensors; ++i) {
        const CSensorParametersInfo &r = p_sensorInfo->m_sensorsParams[i];
        if (r.m_workbookMeasurement == wm) {
            id = r.m_dravionId;
            measurement = 0;
            return;
        }
        for (int m = 0; m < r.usedMeasurements(); ++m) {
            if (r.m_measurements[m].m_workbookMeasurement == wm) {
                id = r.m_dravionId;
                measurement = m;
                return;
            }
        }
    }
}

// Equal ids match even if the catalogue does not know them. Otherwise only id1's record is asked
// for its compatible, channel and range ids, so swapping the arguments can change the answer.
bool CSensorInfo::sensorsMatch(int id1, int id2)
{
    if (id1 == id2)
        return true;
    if (!p_sensorInfo)
        return false;
    const int index = p_sensorInfo->GetIndexbyID(id1);
    if (index < 0)
        return false;
    const CSensorParametersInfo &r = p_sensorInfo->m_sensorsParams[index];
    if (r.m_compatibleIds.contains(id2))
        return true;
    // Only the slots in use are searched; unused ones hold 0 and would otherwise match an id2 of
    // 0. The clamp keeps the end of the search inside the array.
    const int channels = std::clamp<int>(r.m_numChannels, 0, CSensorParametersInfo::kMaxChannels);
    if (std::find(r.m_channelIds.begin(), r.m_channelIds.begin() + channels, id2) != r.m_channelIds.begin() + channels)
        return true;
    const int ranges = std::clamp<int>(r.m_numRanges, 0, CSensorParametersInfo::kMaxRanges);
    return std::find(r.m_rangeIds.begin(), r.m_rangeIds.begin() + ranges, id2) != r.m_rangeIds.begin() + ranges;
}

int CSensorInfo::getNumSortedWBSensor()
{
    return p_sensorInfo ? p_sensorInfo->m_sortedWBSensors.size() : 0;
}

// k runs from 0 to getNumSortedWBSensor() - 1. The catalogue owns the record returned.
const CSensorParametersInfo *CSensorInfo::getSortedWBSensor(int k)
{
    if (!p_sensorInfo || k < 0 || k >= p_sensorInfo->m_sortedWBSensors.size())
        return nullptr;
    return p_sensorInfo->m_sortedWBSensors.at(k);
}
