#pragma once

#include "sensors/sensorinfo.h"

#include <QCoreApplication>
#include <QHash>

#include <vector>

// A catalogue text kept as its translation key. QT_TRANSLATE_NOOP3(context, source, disambiguation)
// marks the key for lupdate and expands to {source, disambiguation}; the context defaults to
// "CSensorInfo" and is named explicitly only where a record uses another one:
//   .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
//   .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")))
// An empty SensorText() stands for an empty text.
struct SensorText
{
    struct Key
    {
        const char *source;
        const char *disambiguation;
    };

    SensorText() = default;
    SensorText(const char *source, const char *disambiguation)
        : m_source(source), m_disambiguation(disambiguation)
    {
    }
    SensorText(const char *context, Key key)
        : m_context(context), m_source(key.source), m_disambiguation(key.disambiguation)
    {
    }

    // Translated when the block runs, in the language active then.
    QString translated() const;

    const char *m_context = "CSensorInfo";
    const char *m_source = nullptr;
    const char *m_disambiguation = nullptr;
};

class SensorRecordBuilder;

// Runs the catalogue load: the defaults pass over all records, the record blocks in index
// order (the ISE entries filled between the blocks of records 131 and 132), then the sorted
// workbook list and the id index. Icons are loaded once per file name and shared.
class SensorRecordLoader
{
public:
    // Markers in the trace besides the record indices.
    static constexpr int kTraceDefaults = -1;
    static constexpr int kTraceISE = -2;
    static constexpr int kTraceSorted = -3;

    explicit SensorRecordLoader(CSensorInfo &catalogue);

    void run();
    // Step one of run(): the load defaults in every record.
    void defaultsPass();

    // The block of one record; blocks must come in rising index order, each once.
    SensorRecordBuilder block(int index);
    // Fills the ISE entries; the contents of records 122-151 call it between 131 and 132.
    void fillISE();

    QPixmap icon(const QString &fileName);
    // What ran, in order: record indices and the markers above.
    const std::vector<int> &trace() const { return m_trace; }

private:
    CSensorInfo &m_catalogue;
    QHash<QString, QPixmap> m_icons;
    std::vector<int> m_trace;
    int m_lastBlock = -1;
    CSensorParametersInfo m_scratch; // absorbs a block for an index outside the catalogue
};

// Writes one record. Setters read in the order of the contents tables; entry() appends the
// next used measurement, entryBeyondCount() fills the following entry without counting it,
// and the entry modifiers (prefix(), plotParam(), clamp(), ...) apply to the entry added last.
class SensorRecordBuilder
{
public:
    SensorRecordBuilder(SensorRecordLoader &loader, CSensorParametersInfo &record);

    CSensorParametersInfo &record() { return m_record; }
    int index() const { return m_record.m_catalogueIndex; }

    SensorRecordBuilder &name(const SensorText &text);
    SensorRecordBuilder &firstFamilyId(qint32 id);
    SensorRecordBuilder &dravionId(qint16 id);
    SensorRecordBuilder &rateCodes(qint16 maxRateCode, qint16 minRateCode);
    SensorRecordBuilder &maxRateCode(qint16 code);
    SensorRecordBuilder &minRateCode(qint16 code);
    SensorRecordBuilder &distanceParam(qint16 value);
    SensorRecordBuilder &idWindow(qint16 low, qint16 high);
    SensorRecordBuilder &inputType(qint16 type);
    SensorRecordBuilder &gain(float gain);
    SensorRecordBuilder &zero(qint32 zero);
    SensorRecordBuilder &calibrationType(qint32 type);
    // m_rawCalibration, m_canZero, m_canTrigger: the flag column of the tables.
    SensorRecordBuilder &flags(bool rawCalibration, bool canZero, bool canTrigger);
    SensorRecordBuilder &icon(const QString &fileName);
    SensorRecordBuilder &setId(qint32 target); // m_canSetId with its target
    SensorRecordBuilder &filterCutoff(double cutoff);
    SensorRecordBuilder &compatibleIds(const QVector<qint32> &ids);
    SensorRecordBuilder &channelIds(const QVector<qint32> &ids);
    SensorRecordBuilder &range(qint32 id, const SensorText &rangeName);
    SensorRecordBuilder &workbookMeasurement(WorkbookMeasurement wm);
    SensorRecordBuilder &reverseTrigger(bool on = true);
    SensorRecordBuilder &hidden(bool on = true);
    SensorRecordBuilder &internal(bool on = true);
    SensorRecordBuilder &calibrateConverted(bool on = true);
    SensorRecordBuilder &raw16Bit(bool on = true);
    SensorRecordBuilder &workbookListed(bool on);
    SensorRecordBuilder &embeddedCalibration(double offsetFactor);
    SensorRecordBuilder &fixedScale(bool on = true);
    SensorRecordBuilder &noScaleMargin(bool on = true);
    SensorRecordBuilder &triggerFlag(quint8 flag = 1);

    SensorRecordBuilder &entry(const SensorText &name, const SensorText &unit, const SensorText &rangeText,
                               double min, double max);
    SensorRecordBuilder &entryBeyondCount(const SensorText &name, const SensorText &unit,
                                          const SensorText &rangeText, double min, double max);
    SensorRecordBuilder &prefix(qint16 unitPrefix);
    SensorRecordBuilder &plotParam(qint32 value);
    SensorRecordBuilder &clamp(bool clampMax, bool clampMin);
    SensorRecordBuilder &entryRateCodes(qint16 maxRateCode, qint16 minRateCode);
    SensorRecordBuilder &defaultActive(bool on = true);
    SensorRecordBuilder &entryCalibrationType(qint32 type);
    SensorRecordBuilder &entryWorkbookMeasurement(WorkbookMeasurement wm);

    // The usual values of the first-family tables (records 1-70): rate codes 15 and 1,
    // second-family id 180 plus the index, distance parameter 0.
    SensorRecordBuilder &firstFamilyUsualValues();

private:
    CSensorMeasuremntInfo &fill(int slot, const SensorText &name, const SensorText &unit,
                                const SensorText &rangeText, double min, double max);
    CSensorMeasuremntInfo &last();

    SensorRecordLoader &m_loader;
    CSensorParametersInfo &m_record;
    int m_entries = 0; // entries written so far
    CSensorMeasuremntInfo m_overflow; // absorbs a ninth entry instead of writing past the array
};
