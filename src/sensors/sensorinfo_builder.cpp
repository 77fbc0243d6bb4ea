/*
 * Fills the sensor catalogue in a fixed sequence: defaults for every record, then the record
 * blocks in index order, then the sorted list and the id index derived from them. Each block asks
 * the loader for a SensorRecordBuilder, whose chained calls write straight into one catalogue
 * record. Calls that describe a measurement act on the entry added last, so they must follow it in
 * the chain. The loader also caches icons and keeps a trace of the steps, from which it can tell
 * whether the ISE entries were filled.
 */
#include "sensors/sensorinfo_builder.h"

#include "sensors/sensorinfo_records.h"

#include <QDebug>

namespace {
const QString kIconFolder = QStringLiteral(":/images/Sensors/");
}

// A text without a source gives a null string. The translation happens during the load, so the
// records keep the language that was active then.
QString SensorText::translated() const
{
    if (!m_source)
        return QString();
    return QCoreApplication::translate(m_context, m_source, m_disambiguation);
}

SensorRecordLoader::SensorRecordLoader(CSensorInfo &catalogue) : m_catalogue(catalogue) {}

void SensorRecordLoader::run()
{
    // Has to come first: it would overwrite flags, counts and offset factors that a block had
    // already set.
    defaultsPass();

    // The calls ascend by record number because block() warns about any block that does not come
    // after the previous one.
    loadSensorRecords000To035(*this);
    loadSensorRecords036To070(*this);
    loadSensorRecords071To100(*this);
    loadSensorRecords101To121(*this);
    loadSensorRecords122To151(*this);
    loadSensorRecords152To179(*this);
    loadSensorRecords180To205(*this);
    loadSensorRecords206To231(*this);

    if (std::find(m_trace.begin(), m_trace.end(), kTraceISE) == m_trace.end()) {
        // The ISE entries must never stay empty, whatever the contents functions did.
        qWarning("Sensor catalogue: the ISE entries were not filled by the record blocks");
        fillISE();
    }

    // Sorting needs the final names and listing flags, and the id index needs the final ids, so
    // both wait until every block has run. From then on GetIndexbyID trusts the index instead of
    // scanning.
    m_catalogue.initSortWBSensors();
    m_trace.push_back(kTraceSorted);
    m_catalogue.rebuildIdIndex();
}

// Some values differ from those a record is constructed with: triggering is allowed, the offset
// factor is 1, and records from 71 up are listed for the workbook (70 is not, 71 is). Fields not
// set here, such as names and measurement texts, keep what they held.
void SensorRecordLoader::defaultsPass()
{
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
        CSensorParametersInfo &r = m_catalogue.m_sensorsParams[i];
        r.m_catalogueIndex = i;
        r.m_workbookListed = i > CSensorInfo::kLastFirstFamilyIndex;
        r.m_measurements[0].m_defaultActive = false;
        r.m_rawCalibration = false;
        r.m_reverseTrigger = false;
        r.m_calibrateConverted = false;
        r.m_raw16Bit = false;
        r.m_embeddedCalibration = false;
        r.m_fixedScale = false;
        r.m_noScaleMargin = false;
        r.m_canSetId = false;
        // range() appends at this count, so a record has to start from 0 for its first range to
        // land in slot 0.
        r.m_numRanges = 0;
        r.m_numChannels = 0;
        r.m_setIdTarget = 0;
        r.m_canTrigger = true;
        r.m_embeddedOffsetFactor = 1.0;
    }
    m_trace.push_back(kTraceDefaults);
}

// Hands out the record to be filled. A repeated or backward index is reported but still gets its
// record. The check looks only at the previous block: after 5, 3, 4 the warning comes for 3 but
// not for 4. A wrong index is neither traced nor remembered as the last block.
SensorRecordBuilder SensorRecordLoader::block(int index)
{
    if (!CSensorInfo::isCatalogueIndex(index)) {
        // Never write outside the records; the scratch record absorbs a wrong block.
        qWarning() << "Sensor catalogue: block for a record that does not exist:" << index;
        m_scratch = CSensorParametersInfo();
        return SensorRecordBuilder(*this, m_scratch);
    }
    if (index <= m_lastBlock)
        qWarning() << "Sensor catalogue: block" << index << "runs after block" << m_lastBlock;
    m_lastBlock = index;
    m_trace.push_back(index);
    return SensorRecordBuilder(*this, m_catalogue.m_sensorsParams[index]);
}

// The trace mark tells run() that the entries exist, so it does not fill them a second time.
void SensorRecordLoader::fillISE()
{
    m_catalogue.initISE();
    m_trace.push_back(kTraceISE);
}

// Loads each file once and shares the pixmap between the records that use it. A file that fails to
// load is cached as a null pixmap, so it is reported once and not tried again.
QPixmap SensorRecordLoader::icon(const QString &fileName)
{
    auto it = m_icons.constFind(fileName);
    if (it == m_icons.constEnd()) {
        QPixmap pixmap(kIconFolder + fileName);
        if (pixmap.isNull())
            qWarning() << "Sensor catalogue: missing icon" << fileName;
        it = m_icons.insert(fileName, pixmap);
    }
    return it.value();
}

SensorRecordBuilder::SensorRecordBuilder(SensorRecordLoader &loader, CSensorParametersInfo &record)
    : m_loader(loader), m_record(record)
{
}

SensorRecordBuilder &SensorRecordBuilder::name(const SensorText &text)
{
    m_record.m_name = text.translated();
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::firstFamilyId(qint32 id)
{
    m_record.m_firstFamilyId = id;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::dravionId(qint16 id)
{
    m_record.m_dravionId = id;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::rateCodes(qint16 maxRateCode, qint16 minRateCode)
{
    m_record.m_maxRateCode = maxRateCode;
    m_record.m_minRateCode = minRateCode;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::maxRateCode(qint16 code)
{
    m_record.m_maxRateCode = code;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::minRateCode(qint16 code)
{
    m_record.m_minRateCode = code;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::distanceParam(qint16 value)
{
    m_record.m_distanceParam = value;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::idWindow(qint16 low, qint16 high)
{
    m_record.m_idCodeLow = low;
    m_record.m_idCodeHigh = high;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::inputType(qint16 type)
{
    m_record.m_inputType = type;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::gain(float gain)
{
    m_record.m_gain = gain;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::zero(qint32 zero)
{
    m_record.m_zero = zero;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::calibrationType(qint32 type)
{
    m_record.m_calibrationType = type;
    return *this;
}

// Sets all three flags together, so it also replaces the trigger permission given by the defaults
// pass.
SensorRecordBuilder &SensorRecordBuilder::flags(bool rawCalibration, bool canZero, bool canTrigger)
{
    m_record.m_rawCalibration = rawCalibration;
    m_record.m_canZero = canZero;
    m_record.m_canTrigger = canTrigger;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::icon(const QString &fileName)
{
    m_record.m_icon = m_loader.icon(fileName);
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::setId(qint32 target)
{
    m_record.m_canSetId = true;
    m_record.m_setIdTarget = target;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::filterCutoff(double cutoff)
{
    m_record.m_filterCutoff = cutoff;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::compatibleIds(const QVector<qint32> &ids)
{
    m_record.m_compatibleIds = ids;
    return *this;
}

// Replaces the channel list. More than four ids stop a debug build; otherwise the first four are
// kept, so five ids give a count of 4. After a shorter second call old ids remain behind the
// count, where sensorsMatch does not look.
SensorRecordBuilder &SensorRecordBuilder::channelIds(const QVector<qint32> &ids)
{
    const int count = std::min<int>(ids.size(), CSensorParametersInfo::kMaxChannels);
    Q_ASSERT(count == ids.size());
    for (int i = 0; i < count; ++i)
        m_record.m_channelIds[i] = ids.at(i);
    m_record.m_numChannels = count;
    return *this;
}

// Appends, with the count serving as the next free slot, so id and name share a position. The
// order of the calls is therefore the range order. A fifth range asserts in debug builds and is
// ignored in others.
SensorRecordBuilder &SensorRecordBuilder::range(qint32 id, const SensorText &rangeName)
{
    Q_ASSERT(m_record.m_numRanges < CSensorParametersInfo::kMaxRanges);
    if (m_record.m_numRanges >= CSensorParametersInfo::kMaxRanges)
        return *this;
    m_record.m_rangeIds[m_record.m_numRanges] = id;
    m_record.m_rangeNames[m_record.m_numRanges] = rangeName.translated();
    ++m_record.m_numRanges;
    return *this;
}

// Stored as given. The catalogue lookups fold the kind they are asked for, not the stored one, so
// an ISE record is found by them only if it carries WM_AMMONIUM.
SensorRecordBuilder &SensorRecordBuilder::workbookMeasurement(WorkbookMeasurement wm)
{
    m_record.m_workbookMeasurement = wm;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::reverseTrigger(bool on)
{
    m_record.m_reverseTrigger = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::hidden(bool on)
{
    m_record.m_hidden = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::internal(bool on)
{
    m_record.m_internal = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::calibrateConverted(bool on)
{
    m_record.m_calibrateConverted = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::raw16Bit(bool on)
{
    m_record.m_raw16Bit = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::workbookListed(bool on)
{
    m_record.m_workbookListed = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::embeddedCalibration(double offsetFactor)
{
    m_record.m_embeddedCalibration = true;
    m_record.m_embeddedOffsetFactor = offsetFactor;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::fixedScale(bool on)
{
    m_record.m_fixedScale = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::noScaleMargin(bool on)
{
    m_record.m_noScaleMargin = on;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::triggerFlag(quint8 flag)
{
    m_record.m_triggerFlag = flag;
    return *this;
}

// Overwrites the texts, limits and unit prefix; clamping, rate codes, calibration type and kind
// keep their earlier values. A slot past the eighth goes to m_overflow, so the surplus entry never
// writes outside the record's array.
CSensorMeasuremntInfo &SensorRecordBuilder::fill(int slot, const SensorText &name, const SensorText &unit,
                                                 const SensorText &rangeText, double min, double max)
{
    Q_ASSERT(slot < CSensorParametersInfo::kMaxMeasurements);
    CSensorMeasuremntInfo &m = slot < CSensorParametersInfo::kMaxMeasurements ? m_record.m_measurements[slot]
                                                                              : m_overflow;
    m.m_name = name.translated();
    m.m_unit = unit.translated();
    m.m_unitPrefix = 0;
    m.m_rangeText = rangeText.translated();
    m.m_min = min;
    m.m_max = max;
    return m;
}

// The entry that prefix(), clamp() and the other entry settings change: after three entries it is
// slot 2. At least one entry must have been added before.
CSensorMeasuremntInfo &SensorRecordBuilder::last()
{
    Q_ASSERT(m_entries > 0);
    const int slot = std::clamp(m_entries - 1, 0, CSensorParametersInfo::kMaxMeasurements - 1);
    return m_record.m_measurements[slot];
}

// Writes the next slot and raises the count with it: the third call fills slot 2 and sets the
// count to 3. The count stops at 8, the size of the array.
SensorRecordBuilder &SensorRecordBuilder::entry(const SensorText &name, const SensorText &unit,
                                                const SensorText &rangeText, double min, double max)
{
    // Used entries come first: an entry after one beyond the count would break m_numMeasurements.
    Q_ASSERT(m_entries == m_record.m_numMeasurements || m_entries == 0);
    if (m_entries == 0)
        m_record.m_numMeasurements = 0;
    fill(m_entries++, name, unit, rangeText, min, max);
    m_record.m_numMeasurements = static_cast<qint16>(std::min(m_entries, CSensorParametersInfo::kMaxMeasurements));
    return *this;
}

// Fills the next slot without counting it: after two normal entries it writes slot 2 and the count
// stays 2. Loops over usedMeasurements() then skip the entry, though getCalibrationType can still
// read it. It has to come after the normal entries.
SensorRecordBuilder &SensorRecordBuilder::entryBeyondCount(const SensorText &name, const SensorText &unit,
                                                           const SensorText &rangeText, double min, double max)
{
    fill(m_entries++, name, unit, rangeText, min, max);
    return *this;
}

// Must follow its entry, because adding an entry sets the prefix back to 0.
SensorRecordBuilder &SensorRecordBuilder::prefix(qint16 unitPrefix)
{
    last().m_unitPrefix = unitPrefix;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::plotParam(qint32 value)
{
    last().m_plotParam = value;
    return *this;
}

// The maximum comes first, as in rateCodes(), whereas entry() and idWindow() take the lower value
// first. Swapped arguments compile without complaint.
SensorRecordBuilder &SensorRecordBuilder::clamp(bool clampMax, bool clampMin)
{
    last().m_clampMax = clampMax;
    last().m_clampMin = clampMin;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::entryRateCodes(qint16 maxRateCode, qint16 minRateCode)
{
    last().m_maxRateCode = maxRateCode;
    last().m_minRateCode = minRateCode;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::defaultActive(bool on)
{
    last().m_defaultActive = on;
    return *this;
}

// getCalibrationType reads this only when the record's own calibration type is 5; with any other
// type the record's value is returned.
SensorRecordBuilder &SensorRecordBuilder::entryCalibrationType(qint32 type)
{
    last().m_calibrationType = type;
    return *this;
}

SensorRecordBuilder &SensorRecordBuilder::entryWorkbookMeasurement(WorkbookMeasurement wm)
{
    last().m_workbookMeasurement = wm;
    return *this;
}

// Derives the id from the record's index: 5 gives 185, 70 gives 250. Since later calls in the
// chain overwrite earlier ones, it belongs before any call that sets a differing rate code, id or
// distance value.
SensorRecordBuilder &SensorRecordBuilder::firstFamilyUsualValues()
{
    return rateCodes(15, 1)
        .dravionId(static_cast<qint16>(180 + index()))
        .distanceParam(0);
}
