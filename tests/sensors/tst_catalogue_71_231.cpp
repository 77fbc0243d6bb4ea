/*
 * Loads the catalogue twice and holds the result against expected values, partly taken from the
 * expected namespace and partly written out here as literals. The first load runs with a message
 * handler that gathers warnings, the second under a translator that writes the lookup key into the
 * text. initTestCase does both loads and has to succeed first, because the other slots read the
 * two catalogues it leaves behind. The plain one also becomes the shared catalogue, since many
 * calls under test are static and take no catalogue. Slots ending in _data feed rows to the slot
 * of the same name.
 */
#include "testmain.h"

#include "catalogue_expected_71_231.h"
#include "sensors/sensorinfo.h"

#include <QTranslator>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

// Records 71-231 of the sensor catalogue against a hand-typed copy, the lookups whose answers
// depend on those records, the lists other parts of the program rely on, and the sorted
// workbook list at the end of the load.

namespace
{

// Marks every translated text with the key it was looked up by: "[context|disambiguation]source".
class KeyMarkingTranslator : public QTranslator
{
public:
    // The unnamed last parameter is Qt's plural count, which plays no part in the key. A null
    // result tells Qt that this translator has no answer, so an empty source text stays empty and
    // gets no bare "[context|]" in front.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
        int = -1) const override
    {
        if (!sourceText || !*sourceText)
            return QString();
        // One arg call with three strings replaces the markers in a single pass, so a percent sign
        // in a source text is not taken for a marker. "CSensorInfo", "Sensors List" and "Pressure"
        // give "[CSensorInfo|Sensors List]Pressure"; without a disambiguation the part after the
        // bar is blank, as in "[CSensorInfo|]ISE1".
        return QStringLiteral("[%1|%2]%3")
            .arg(QString::fromUtf8(context), QString::fromUtf8(disambiguation ? disambiguation : ""),
                QString::fromUtf8(sourceText));
    }
    // A QTranslator with no loaded file reports itself empty, and installTranslator answers false
    // for an empty one. This one makes its texts on the fly, so it has to say that it has content.
    bool isEmpty() const override { return false; }
};

// Gathers mismatches instead of stopping at the first one. QCOMPARE leaves the test function on
// failure, so a record with five wrong fields would otherwise need five runs to show them all.
class Differences
{
public:
    // Takes two separate types so that a narrow field can be compared with a plain int without a
    // cast. The show overload is chosen for each side by its own type.
    template <typename A, typename E> void check(const QString &field, const A &actual, const E &expected)
    {
        // Uses operator== alone, so floating-point values that come through here must be exactly
        // equal. checkNumber is the tolerant variant.
        if (!(actual == expected))
            m_list << QStringLiteral("%1: got %2, expected %3").arg(field, show(actual), show(expected));
    }
    // For limits that may differ in the last bits. The text it adds has the same form as that of
    // check.
    void checkNumber(const QString &field, double actual, double expected)
    {
        // qFuzzyCompare is relative, so comparing zero with a tiny number would fail. Adding 1 to
        // both sides turns it into an absolute tolerance of about 1e-12 near zero: 5e-13 against 0
        // becomes 1.0000000000005 against 1 and passes.
        if (!qFuzzyCompare(actual + 1.0, expected + 1.0))
            m_list << QStringLiteral("%1: got %2, expected %3").arg(field, show(actual), show(expected));
    }
    bool empty() const { return m_list.isEmpty(); }
    QString text() const { return m_list.join('\n'); }

private:
    // The quotes make an empty string and leading or trailing blanks visible in the failure text,
    // which matters for names such as "Accelerometer Z axis ".
    static QString show(const QString &s) { return '"' + s + '"'; }
    // As an exact non-template match this wins over the integer template below, which would print
    // 1 or 0.
    static QString show(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    // Seventeen significant digits tell any two different doubles apart, so a reported pair never
    // looks equal.
    static QString show(double v) { return QString::number(v, 'g', 17); }
    // Nine digits are enough to identify a float. Printed with seventeen, 0.1f would read
    // 0.10000000149011612 instead of 0.100000001.
    static QString show(float v) { return QString::number(double(v), 'g', 9); }
    // Prints a list as {1,2,3}, and an empty one as {}.
    static QString show(const QVector<int> &v)
    {
        QStringList parts;
        for (int x : v)
            parts << QString::number(x);
        return '{' + parts.join(',') + '}';
    }
    // Takes the integer types that match no overload exactly, such as qint16. Without it such a
    // call would be ambiguous between the bool, float and double overloads.
    template <typename T> static QString show(T v) { return QString::number(qlonglong(v)); }

    QStringList m_list;
};

// Copies the used part of a fixed array, so that it can be compared with a list of the expected
// length.
QVector<int> firstOf(const int *ids, int count)
{
    // A negative count is taken as zero, because the end pointer would otherwise lie before the
    // start. There is no upper check: count must not exceed the length of the array behind ids.
    return QVector<int>(ids, ids + std::max(count, 0));
}

// Scans the whole catalogue from index 0, not only from 71, so a flag set on an earlier record by
// mistake shows up as well. The result is a set, so it can be compared directly with a literal
// one.
std::set<int> indicesWhere(
    const CSensorInfo &info, const std::function<bool(const CSensorParametersInfo &)> &pred)
{
    std::set<int> result;
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
        if (pred(info.record(i)))
            result.insert(i);
    }
    return result;
}

// Lives outside the class because a Qt message handler is a plain function pointer and cannot
// carry an object with it.
QStringList messages;

// Takes the place of the normal handler while the first catalogue loads. Debug and info texts are
// dropped, and warnings and worse are kept for the check after the load.
void collectMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        messages << text;
}

} // namespace

// Owns both catalogues for the whole run. Apart from initTestCase the slots only read them, so
// they do not depend on one another's order.
class TestCatalogue71To231 : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSensorInfo> m_info;

private slots:
    // The whole load runs without a warning (a missing icon, a block out of order...).
    void initTestCase()
    {
        // Built before the handler goes in, so only messages from LoadSensorInfo count against the
        // test, not those from the constructor.
        m_info = std::make_unique<CSensorInfo>();
        // The earlier handler is put back before the check, so that later warnings reach the test
        // log again instead of piling up unseen in messages.
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        m_info->LoadSensorInfo();
        qInstallMessageHandler(previous);
        // A failure here returns at once, before the marked catalogue exists. Qt Test then runs
        // none of the other test functions, so they never meet a null m_markedCatalogue.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

        // A second catalogue loaded under a translator that shows each text's key.
        KeyMarkingTranslator marker;
        // The marker is in place for both the construction and the load, so a text looked up in
        // either step gets its key. It comes out straight afterwards, which keeps keys out of
        // anything translated later.
        QCoreApplication::installTranslator(&marker);
        m_markedCatalogue = std::make_unique<CSensorInfo>();
        m_markedCatalogue->LoadSensorInfo();
        QCoreApplication::removeTranslator(&marker);
        // Set last, after the second catalogue has been built and loaded, so that the shared
        // pointer ends on the plain one. Static calls such as getSensorName are expected to give
        // names without keys. The pointer does not own the catalogue; m_info does and must outlive
        // those calls.
        CSensorInfo::p_sensorInfo = m_info.get();
    }

    // Makes one row for each expected record. The value passed on is the position in the list,
    // while the row name shows the catalogue index, so a failure can be found by record number.
    void everyFieldMatchesTheHandTypedCopy_data()
    {
        QTest::addColumn<int>("position");
        const QVector<expected::Record> records = expected::records();
        for (int k = 0; k < records.size(); ++k)
            QTest::addRow("record %d", records[k].index) << k;
    }

    // Compares one record field by field, then its icon. The icon part is reached only when all
    // fields agree.
    void everyFieldMatchesTheHandTypedCopy()
    {
        QFETCH(int, position);
        const expected::Record e = expected::records().at(position);
        const CSensorParametersInfo &a = m_info->record(e.index);
        Differences d;
        d.check("m_name", a.m_name, e.name);
        d.check("m_maxRateCode", a.m_maxRateCode, e.maxRate);
        d.check("m_minRateCode", a.m_minRateCode, e.minRate);
        // The count is checked on its own. The loop below runs over all slots whatever the count
        // says, so a value left in a slot beyond it is compared too.
        d.check("m_numMeasurements", a.m_numMeasurements, e.numMeasurements());
        for (int k = 0; k < CSensorParametersInfo::kMaxMeasurements; ++k) {
            // Past the end of the expected entries a default Entry stands in, so unused slots must
            // still hold their default values. With two entries, slots 0 and 1 are compared with
            // those and slot 2 onwards with the default.
            const expected::Entry x = k < e.entries.size() ? e.entries[k] : expected::Entry();
            const CSensorMeasuremntInfo &m = a.m_measurements[k];
            const QString at = QStringLiteral("entry %1 ").arg(k);
            d.check(at + "m_name", m.m_name, x.name);
            d.check(at + "m_unit", m.m_unit, x.unit);
            d.check(at + "m_unitPrefix", m.m_unitPrefix, x.prefix);
            d.check(at + "m_rangeText", m.m_rangeText, x.range);
            // The limits go through the tolerant check, unlike the other fields of the entry.
            d.checkNumber(at + "m_min", m.m_min, x.min);
            d.checkNumber(at + "m_max", m.m_max, x.max);
            d.check(at + "m_clampMax", m.m_clampMax, x.clampMax);
            d.check(at + "m_clampMin", m.m_clampMin, x.clampMin);
            d.check(at + "m_maxRateCode", m.m_maxRateCode, x.maxRate);
            d.check(at + "m_minRateCode", m.m_minRateCode, x.minRate);
            d.check(at + "m_plotParam", m.m_plotParam, x.plotParam);
            d.check(at + "m_defaultActive", m.m_defaultActive, x.defaultActive);
            d.check(at + "m_calibrationType", m.m_calibrationType, x.calType);
            d.check(at + "m_workbookMeasurement", int(m.m_workbookMeasurement), x.wbm);
        }
        // Compared with a fixed 0 rather than a field of the copy, so a record in this range that
        // sets it fails here.
        d.check("m_distanceParam", a.m_distanceParam, 0);
        d.check("m_idCodeLow", a.m_idCodeLow, e.idLow);
        d.check("m_idCodeHigh", a.m_idCodeHigh, e.idHigh);
        d.check("m_inputType", a.m_inputType, e.inputType);
        d.check("m_rawCalibration", a.m_rawCalibration, e.rawCal);
        d.check("m_dravionId", a.m_dravionId, e.dravionId);
        d.check("m_gain", a.m_gain, e.gain);
        d.check("m_zero", a.m_zero, e.zero);
        d.check("m_calibrationType", a.m_calibrationType, e.calType);
        d.check("m_canZero", a.m_canZero, e.canZero);
        d.check("m_canTrigger", a.m_canTrigger, e.canTrigger);
        // The expected counts are the lengths of the expected lists, so a count and its list
        // cannot disagree within the copy itself.
        d.check("m_numRanges", a.m_numRanges, e.rangeIds.size());
        d.check("m_numChannels", a.m_numChannels, e.channelIds.size());
        // Only the counted part of the array is compared; what lies behind it is not looked at. A
        // wrong count therefore appears twice in the text, as a number and as a list of the wrong
        // length.
        d.check("m_channelIds", firstOf(a.m_channelIds.data(), a.m_numChannels), e.channelIds);
        d.check("m_rangeIds", firstOf(a.m_rangeIds.data(), a.m_numRanges), e.rangeIds);
        // Here all slots are compared. value(k) gives an empty string past the end of the expected
        // names, so unused range names must be empty.
        for (int k = 0; k < CSensorParametersInfo::kMaxRanges; ++k)
            d.check(QStringLiteral("m_rangeNames[%1]").arg(k), a.m_rangeNames[k], e.rangeNames.value(k));
        d.check("m_reverseTrigger", a.m_reverseTrigger, e.reverseTrigger);
        d.check("m_hidden", a.m_hidden, e.hidden);
        d.check("m_filterCutoff", a.m_filterCutoff, e.filterCutoff);
        d.check("m_firstFamilyId", a.m_firstFamilyId, e.firstFamilyId);
        d.check("m_calibrateConverted", a.m_calibrateConverted, e.calibrateConverted);
        d.check("m_raw16Bit", a.m_raw16Bit, e.raw16Bit);
        d.check("m_compatibleIds", a.m_compatibleIds, e.compatibleIds);
        d.check("m_workbookListed", a.m_workbookListed, e.workbookListed);
        d.check("m_internal", a.m_internal, e.internal);
        d.check("m_embeddedCalibration", a.m_embeddedCalibration, e.embeddedCalibration);
        d.check("m_embeddedOffsetFactor", a.m_embeddedOffsetFactor, e.embeddedOffsetFactor);
        d.check("m_catalogueIndex", a.m_catalogueIndex, e.index);
        d.check("m_fixedScale", a.m_fixedScale, e.fixedScale);
        d.check("m_noScaleMargin", a.m_noScaleMargin, e.noScaleMargin);
        // Fixed values again: the records that can set an id are 7, 22, 37 and 59, as
        // listsOfOtherParts checks, and none of them lies in this range.
        d.check("m_canSetId", a.m_canSetId, false);
        d.check("m_setIdTarget", a.m_setIdTarget, 0);
        d.check("m_workbookMeasurement", int(a.m_workbookMeasurement), e.wbm);
        d.check("m_triggerFlag", int(a.m_triggerFlag), e.triggerFlag);
        QVERIFY2(d.empty(), qPrintable(d.text()));

        // An empty icon name in the copy means that the record must have no icon at all, not the
        // default one.
        if (e.icon.isEmpty()) {
            QVERIFY(a.m_icon.isNull());
        } else {
            const QImage icon(":/images/Sensors/" + e.icon);
            // Checked before the comparison, because a picture that failed to load would otherwise
            // equal an icon that failed to load in the same way.
            QVERIFY2(!icon.isNull(), qPrintable(e.icon));
            // A pixmap may keep its pixels in another format than the decoded file, and images of
            // different formats do not compare equal. Converting both sides leaves only the
            // picture to compare.
            QCOMPARE(a.m_icon.toImage().convertToFormat(QImage::Format_ARGB32),
                icon.convertToFormat(QImage::Format_ARGB32));
        }
    }

    // Every record but 189 names an icon that exists; one file is loaded once and shared.
    void everyRecordHasItsIcon()
    {
        // Comparing two truth values covers both directions: 189 must have no icon, and the other
        // records must have one.
        for (int i = 71; i < CSensorInfo::kNumSensors; ++i)
            QVERIFY2(m_info->record(i).m_icon.isNull() == (i == 189), qPrintable(QString::number(i)));
        // Equal cache keys mean that two pixmaps share the same data. Loading the same file twice
        // would give equal pictures with different keys, so this tests the sharing and not the
        // look.
        QCOMPARE(m_info->record(112).m_icon.cacheKey(), m_info->record(117).m_icon.cacheKey());
        QCOMPARE(m_info->record(176).m_icon.cacheKey(), m_info->record(187).m_icon.cacheKey());
        // No record of 0-70 carries -105, so the heart-rate id gets the default icon.
        QCOMPARE(m_info->GetIconByID(-105).toImage().convertToFormat(QImage::Format_ARGB32),
            QImage(":/images/Sensors/Sensor-Icon.png").convertToFormat(QImage::Format_ARGB32));
    }

    // Many rows use an id that more than one record could answer for, and name the record that
    // must lose. For 38 the answer is 79 and not 93, for 91 it is 159 and not 160. An id without a
    // record must give -1.
    void indexById_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("index");
        QTest::newRow("pressure 1") << 1 << 71;
        QTest::newRow("heart rate 38, not 93") << 38 << 79;
        QTest::newRow("humidity twin 35") << 35 << 81;
        QTest::newRow("light 65 is the 600 lx range") << 65 << 84;
        QTest::newRow("empty 79") << 79 << 122;
        QTest::newRow("voltage 0x100") << 0x100 << 123;
        QTest::newRow("exercise 83") << 83 << 128;
        QTest::newRow("exercise 21") << 21 << 129;
        QTest::newRow("distance 0x3000") << 0x3000 << 142;
        QTest::newRow("force 91, not 160") << 91 << 159;
        QTest::newRow("dual axis 6145") << 6145 << 195;
        QTest::newRow("dual axis 6305") << 6305 << 196;
        QTest::newRow("triple axis 6144") << 6144 << 197;
        QTest::newRow("triple axis 6304") << 6304 << 198;
        QTest::newRow("triple axis 6320") << 6320 << 199;
        QTest::newRow("heart rate -105") << -105 << 189;
        QTest::newRow("sound -104, found as second family") << -104 << 203;
        QTest::newRow("acceleration -100") << -100 << 204;
        QTest::newRow("microphone -101") << -101 << 205;
        QTest::newRow("location -102") << -102 << 206;
        QTest::newRow("no record for -103") << -103 << -1;
        QTest::newRow("PM10 8880") << 8880 << 213;
        QTest::newRow("velocity 1440") << 1440 << 215;
        QTest::newRow("amber 6592") << 6592 << 228;
        QTest::newRow("humidity 132") << 132 << 231;
        // First-family ids that records of 71-231 carry too are searched in 0-70 only.
        QTest::newRow("-10060 is record 47, not 152") << -10060 << 47;
        QTest::newRow("-10045 is record 58, not 182") << -10045 << 58;
        QTest::newRow("-10010 is record 13, not 183") << -10010 << 13;
        QTest::newRow("-10032 is record 41, not 184") << -10032 << 41;
        QTest::newRow("-10005 is record 7, not 218") << -10005 << 7;
    }

    void indexById()
    {
        QFETCH(int, id);
        QFETCH(int, index);
        QCOMPARE(m_info->GetIndexbyID(id), index);
    }

    // The name lookup need not agree with GetIndexbyID: for -104 that one must give record 203,
    // while the name must come from record 83. Ids without a record give an empty name.
    void sensorName_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("-104 names record 83, not 203") << -104 << "Sound 45-80db";
        QTest::newRow("-105 names record 189") << -105 << "Heart rate";
        QTest::newRow("-102 names record 206") << -102 << "Location";
        QTest::newRow("98 names the first smart pulley") << 98 << "Smart pulley";
        QTest::newRow("91 names record 159") << 91 << "Force ±10N";
        QTest::newRow("0x4b0 keeps its trailing blank") << 0x4b0 << "Accelerometer Z axis ";
        QTest::newRow("0x970") << 0x970 << "Heat Index (Int)";
        QTest::newRow("0 names nothing") << 0 << "";
        QTest::newRow("250 names nothing") << 250 << "";
    }

    void sensorName()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QCOMPARE(CSensorInfo::getSensorName(id), name);
    }

    // The order of the two ids matters: 1 matches 50, but 50 does not match 1. Going by the row
    // names, a match can come from equal ids, a listed compatible id, shared channels or a range.
    // Equal ids match even when no record carries them, as with 4242.
    void sensorsMatch_data()
    {
        QTest::addColumn<int>("id1");
        QTest::addColumn<int>("id2");
        QTest::addColumn<bool>("match");
        QTest::newRow("equal ids of no record") << 4242 << 4242 << true;
        QTest::newRow("1 lists 50") << 1 << 50 << true;
        QTest::newRow("50 lists nothing") << 50 << 1 << false;
        QTest::newRow("35 lists 3") << 35 << 3 << true;
        QTest::newRow("3 lists 35") << 3 << 35 << true;
        QTest::newRow("68 lists 66") << 68 << 66 << true;
        QTest::newRow("66 does not list 68") << 66 << 68 << false;
        QTest::newRow("62 lists 80") << 62 << 80 << true;
        QTest::newRow("-105 lists 83") << -105 << 83 << true;
        QTest::newRow("6400 lists 116") << 6400 << 116 << true;
        QTest::newRow("6400 and 6592 share channels") << 6400 << 6592 << true;
        QTest::newRow("1280 and 1456 share channels") << 1280 << 1456 << true;
        QTest::newRow("116 lists no colour channel") << 116 << 6400 << false;
        QTest::newRow("0x101 lists 0xb01") << 0x101 << 0xb01 << true;
        QTest::newRow("0x100 lists no compatible id") << 0x100 << 0xb01 << false;
        QTest::newRow("0x100 reaches 0x102 by range") << 0x100 << 0x102 << true;
        QTest::newRow("6144 reaches 6145 by range") << 6144 << 6145 << true;
        QTest::newRow("6145 and 6320 are different sensors") << 6145 << 6320 << false;
        QTest::newRow("no record for the first id") << -103 << 1 << false;
    }

    void sensorsMatch()
    {
        QFETCH(int, id1);
        QFETCH(int, id2);
        QFETCH(bool, match);
        QCOMPARE(CSensorInfo::sensorsMatch(id1, id2), match);
    }

    // The answer depends on the measurement as well as the record: 109 gives 0 for its first
    // measurement and 3 for its second. Where the record has a type of its own, as with 201, that
    // one is expected.
    void calibrationType_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("type");
        QTest::newRow("186 first measurement") << 186 << 0 << 2;
        QTest::newRow("186 second measurement") << 186 << 1 << 1;
        QTest::newRow("186 third measurement") << 186 << 2 << 1;
        QTest::newRow("71 defers to its measurement") << 71 << 0 << 2;
        QTest::newRow("91 second measurement") << 91 << 1 << 1;
        QTest::newRow("109 drops") << 109 << 0 << 0;
        QTest::newRow("109 volume") << 109 << 1 << 3;
        QTest::newRow("168 every measurement") << 168 << 2 << 1;
        QTest::newRow("NDIR record's own type") << 201 << 0 << 7;
        QTest::newRow("colour channel") << 226 << 0 << 11;
        QTest::newRow("rotary wheel") << 127 << 3 << 4;
    }

    void calibrationType()
    {
        QFETCH(int, index);
        QFETCH(int, measurement);
        QFETCH(int, type);
        QCOMPARE(m_info->getCalibrationType(index, measurement), type);
    }

    // The enum travels as an int, so the column needs no metatype for it; the test slot casts it
    // back.
    void workbookMeasurementMatch_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("wm");
        QTest::addColumn<bool>("match");
        QTest::newRow("pulley 98 velocity") << 98 << int(WM_VELOCITY) << true;
        QTest::newRow("pulley 98 distance") << 98 << int(WM_DISTANCE) << true;
        QTest::newRow("pulley 98 acceleration") << 98 << int(WM_ACCELERATION) << true;
        QTest::newRow("pulley 98 serves nothing else") << 98 << int(WM_PHOTOGATE) << false;
        QTest::newRow("pulley 45 distance") << 45 << int(WM_DISTANCE) << true;
        QTest::newRow("distance 34 through measurements") << 34 << int(WM_VELOCITY) << true;
        QTest::newRow("ISE 33 ammonium") << 33 << int(WM_AMMONIUM) << true;
        QTest::newRow("ISE 33 bromide") << 33 << int(WM_BROMIDE) << true;
        QTest::newRow("ISE 33 lead") << 33 << int(WM_LEAD) << true;
        QTest::newRow("ISE 33 potassium") << 33 << int(WM_POTASSIUM) << true;
        QTest::newRow("ISE 33 is no CO2 sensor") << 33 << int(WM_CO2) << false;
        QTest::newRow("amplifier 0x700 lead") << 0x700 << int(WM_LEAD) << true;
        QTest::newRow("humidity 132 serves nothing") << 132 << int(WM_HUMIDITY) << false;
        QTest::newRow("rotary 82 through measurements") << 82 << int(WM_ROTARY_MOTION) << true;
        QTest::newRow("rotary's entry beyond the count") << 82 << int(WM_ACCELERATION) << false;
        QTest::newRow("PM10") << 8880 << int(WM_PARTICULATE_MATTER) << true;
        // The expected answer is true although the sensor serves no measurement, because WM_NA is
        // the very value asked for.
        QTest::newRow("NPK serves nothing") << 8448 << int(WM_NA) << true;
        QTest::newRow("heart rate -105") << -105 << int(WM_HEART_RATE) << true;
        QTest::newRow("no record") << -103 << int(WM_HEART_RATE) << false;
    }

    void workbookMeasurementMatch()
    {
        QFETCH(int, id);
        QFETCH(int, wm);
        QFETCH(bool, match);
        QCOMPARE(CSensorInfo::workbookMeasurementMatch(id, WorkbookMeasurement(wm)), match);
    }

    // Covers both directions: from an id and a measurement number to the workbook measurement, and
    // from a workbook measurement back to an id and a measurement number.
    void workbookMeasurementOfAMeasurement()
    {
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(1, 2), int(WM_PRESSURE)); // record's own first
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(98, 1), int(WM_DISTANCE));
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(34, 2), int(WM_ACCELERATION));
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(82, 6), int(WM_VELOCITY));
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(82, 7), 0); // beyond the count
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(8448, 0), 0);

        // Both values are written by the calls below and reused from one to the next. That gives
        // the last call its force: it must replace the 0x980 and 0 left by the one before with -1,
        // not just leave them alone.
        int id = 0, measurement = 0;
        // More than one sensor serves velocity, pulley 98 among them, so this also fixes which one
        // the search must return.
        CSensorInfo::getCompatibleSenorByMeasurement(WM_VELOCITY, id, measurement);
        QCOMPARE(id, 34); // record 103, its second measurement
        QCOMPARE(measurement, 1);
        CSensorInfo::getCompatibleSenorByMeasurement(WM_ROTARY_MOTION, id, measurement);
        QCOMPARE(id, 82);
        QCOMPARE(measurement, 0);
        CSensorInfo::getCompatibleSenorByMeasurement(WM_DEW_POINT, id, measurement);
        QCOMPARE(id, 0x980);
        QCOMPARE(measurement, 0);
        CSensorInfo::getCompatibleSenorByMeasurement(WM_SENSOR, id, measurement);
        QCOMPARE(id, -1);
        QCOMPARE(measurement, -1);
    }

    void colorimeterAndInternalIds()
    {
        // The first and last ids here are the ends of the accepted range, 6400 (0x1900) to 6655
        // (0x19FF). The next loop tries 6399 and 6656, just outside it, and 116, which 6400 lists
        // as compatible but which is no colorimeter.
        for (int id : { 6400, 6560, 6576, 6592, 6655 })
            QVERIFY2(CSensorInfo::isColorimeter(id), qPrintable(QString::number(id)));
        for (int id : { 116, 6399, 6656, 0 })
            QVERIFY2(!CSensorInfo::isColorimeter(id), qPrintable(QString::number(id)));

        const std::set<int> internalIds { 0x1000, 0x1100, 0x1200, 0x1300, 0x1600, 0x1700, 94, 0x970, 0x980 };
        // Goes over the records and not over the set, so a record wrongly taken for internal fails
        // just as one that is missed.
        for (int i = 71; i < CSensorInfo::kNumSensors; ++i) {
            const int id = m_info->record(i).m_dravionId;
            QCOMPARE(CSensorInfo::isSensorInternal(id), internalIds.count(id) == 1);
        }
        QVERIFY(!CSensorInfo::isSensorInternal(0x950)); // heat index of the weather station
        QVERIFY(!CSensorInfo::isSensorInternal(-103));
    }

    // The rate codes a setup offers: the smallest maximum and the largest minimum over the
    // active measurements, 999 taking the record's value.
    void rateLimitsAndClamps()
    {
        // Works the limits out from the record's own fields, so the checks below test the stored
        // codes together and not one by one.
        auto limits = [this](int index, std::initializer_list<int> active) {
            const CSensorParametersInfo &r = m_info->record(index);
            // Neutral start values that any real code replaces. An empty list of measurements
            // would return them unchanged, as 999 and -1.
            int upper = 999, lower = -1;
            for (int m : active) {
                const CSensorMeasuremntInfo &x = r.m_measurements[m];
                upper = std::min<int>(upper, x.m_maxRateCode == 999 ? r.m_maxRateCode : x.m_maxRateCode);
                lower = std::max<int>(lower, x.m_minRateCode == 999 ? r.m_minRateCode : x.m_minRateCode);
            }
            return qMakePair(upper, lower);
        };
        QCOMPARE(limits(121, { 0 }), qMakePair(15, 1));
        QCOMPARE(limits(121, { 1 }), qMakePair(15, 12));
        // With both active the stricter lower limit wins. The measurements give 1 and 12 on their
        // own, so the result is 12; the upper limit is 15 either way.
        QCOMPARE(limits(121, { 0, 1 }), qMakePair(15, 12));
        QVERIFY(!m_info->record(121).m_measurements[0].m_defaultActive);
        QVERIFY(m_info->record(121).m_measurements[1].m_defaultActive);
        QCOMPARE(limits(187, { 0, 2 }), qMakePair(14, 0));

        // Drop counter: no lower limit on either measurement; the counter input type keeps the
        // volume's upper limit from applying.
        const CSensorParametersInfo &drops = m_info->record(109);
        // QCOMPARE wants the same type on both sides, hence the cast of the literal.
        QCOMPARE(drops.m_inputType, qint16(2));
        QVERIFY(!drops.m_measurements[0].m_clampMax && !drops.m_measurements[0].m_clampMin);
        QVERIFY(drops.m_measurements[1].m_clampMax && !drops.m_measurements[1].m_clampMin);
    }

    // Texts are looked up under the key of their own record and text.
    void translationKeys_data()
    {
        // The field column names the kind of text, and its last digit the slot: "unit1" is the
        // unit of the second measurement. Expected texts include the key, so a changed context or
        // disambiguation fails even when the visible text stays the same.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        auto row = [](int index, const char *field, const QString &text) {
            QTest::addRow("%d %s", index, field) << index << QString::fromLatin1(field) << text;
        };
        row(71, "name", "[CSensorInfo|Sensors List]Pressure");
        row(71, "unit0", "[CSensorInfo|Sensors List]Pa");
        row(77, "name", "[CSensorInfo|Sensors List internal UV]UV");
        row(77, "measurement0", "[CSensorInfo|Sensors List]UV");
        row(74, "range0", "[CSensorInfo|Light Sensor range]0-150klx");
        row(77, "range1", "[CSensorInfo|UVA Sensor range]0 - 200[mW/cm²]");
        row(83, "range0", "[CSensorInfo|Sound range]65-110dB");
        row(89, "range0", "[CSensorInfo|Microphone]Normal");
        row(98, "range1", "[CSensorInfo|force range]± 10N");
        row(103, "rangeText2", "[CSensorInfo|Sensors List]±12m/s²         |  ±12m/s²");
        row(115, "range2", "[CSensorInfo|UVB Sensor range]0 - 0.1[mW/cm²]");
        row(118, "range1", "[CSensorInfo|Microphone]Sensitive");
        row(119, "name", "[QObject|Sensors List]Magnetic field");
        row(120, "rangeText0", "[QObject|Sensors List]± 0.2mT");
        row(122, "measurement0", "[QObject|Sensors List]Empty");
        row(123, "range1", "[CSensorInfo|Voltage Multi-Range]± 10V");
        row(126, "name", "[CSensorInfo|Sensors List]Heart rate");
        row(127, "name", "[QObject|Sensors List]Rotary");
        row(127, "measurement4", "[CSensorInfo|Sensors List]Angular velocity");
        row(127, "unit1", "[CSensorInfo|Sensors List]rad");
        // Keys are compared to the letter. This measurement uses "ensors List" and the unit of the
        // same record "Sensors List"; a translation filed under one is not found by the other, so
        // the spelling has to be kept on both sides.
        row(130, "measurement0", "[QObject|ensors List]ISE Amplifier");
        row(130, "unit0", "[QObject|Sensors List]ppm");
        // No key in front: this text is expected to reach the record without a translation lookup,
        // unlike "ISE1" of record 131 below.
        row(130, "range0", "ISE0");
        row(131, "measurement0", "[QObject|sensors List]ISE Amplifier");
        row(131, "range1", "[CSensorInfo|]ISE1");
        row(132, "measurement0", "[QObject|ensors List]Electrostatic Charge");
        row(133, "range0", "[CSensorInfo|]±250nC");
        row(138, "rangeText0", "[QObject|sensors List]0 - 3V");
        row(147, "measurement2", "[QObject|Sensors List]Wind speed");
        row(149, "measurement0", "[CSensorInfo|Sensors List]Total Counts");
        row(150, "name", "[QObject|Sensors List]Ethanol ");
        row(161, "measurement0", "[QObject|sensors List]Dual Axis Magnetic X");
        row(161, "unit0", "[QObject|Sensors List]mT");
        row(161, "range1", "[CSensorInfo|Magnetic range]Dual Axis Magnetic");
        row(168, "rangeText2", "[CSensorInfo|Sensors List New Dravion Internal Pressure]0.26 - 1.24atm");
        row(168, "rangeText1", "[CSensorInfo|Sensors List]26 - 126kPa");
        row(176, "name", "[CSensorInfo|Sensors List internal UV]UVI");
        row(177, "unit1", "[QObject|Sensors List PAR unit]µMol·m²·sec");
        row(177, "measurement1", "[QObject|Sensors List]PAR - Warm White Fluorescent");
        row(177, "unit0", "[CSensorInfo|Sensors List]lx");
        row(172, "rangeText0", "[QObject|sensors List]-6 - 6g");
        row(185, "rangeText0", "[QObject|Sensors List]0-10000ppm");
        row(190, "measurement0", "[QObject|sensors List]Accelerometer X axis");
        row(191, "name", "[CSensorInfo|Internal Heat Index sensor]Heat Index (Int)");
        row(192, "name", "[CSensorInfo|Internal Dew Point sensor]Dew Point (Int)");
        row(193, "name", "[CSensorInfo|Heat index sensor]Heat Index");
        row(194, "name", "[CSensorInfo|Dew Point sensor]Dew Point");
        row(194, "measurement0", "[CSensorInfo|Sensors List]Dew Point");
        row(197, "range0", "[QObject|Magnetic range]Tripple Axis Magnetic");
        row(198, "measurement0", "[QObject|sensors List]Tripple Axis Magnetic Y");
        row(201, "name", "[QObject|Sensors List]NDIR CO2 100K");
        row(206, "measurement0", "[CSensorInfo|Sensors List] Latitude");
        row(207, "unit2", "[QObject|Sensors List PAR unit]µMol·m²·sec");
        row(207, "measurement0", "[QObject|Sensors List]PAR-Sunlight");
        row(210, "measurement0", "[QObject|sensors List]NPK -  Potassium");
        row(210, "rangeText0", "[QObject|sensors List]1-1999 mg/kg(mg/L) ");
        row(210, "unit0", "[QObject|Sensors List]mg/kg(mg/L)");
        row(216, "name", "[QObject|Sensors List]Accelaration");
        row(223, "unit1", "[QObject|Sensors List]kph");
        row(226, "unit1", "[CSensorInfo|Sensors List]Watt/m²");
        row(231, "measurement0", "[QObject|Sensors List]Humidity");
    }

    void translationKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, field);
        QFETCH(QString, text);
        const CSensorParametersInfo &r = m_markedCatalogue->record(index);
        // Only the last character is read, so slots 0 to 9 can be named. For "name" the conversion
        // fails and gives 0, which is not used.
        const int k = field.right(1).toInt();
        QString actual;
        // "rangeText0" also begins with "range", so it has to be tested before the final branch.
        // That branch takes whatever is left, so a misspelt field name would be read as a range
        // name.
        if (field == QLatin1String("name"))
            actual = r.m_name;
        else if (field.startsWith("measurement"))
            actual = r.m_measurements[k].m_name;
        else if (field.startsWith("unit"))
            actual = r.m_measurements[k].m_unit;
        else if (field.startsWith("rangeText"))
            actual = r.m_measurements[k].m_rangeText;
        else
            actual = r.m_rangeNames[k];
        QCOMPARE(actual, text);
    }

    // The lists that the rest of the program relies on agree with the records.
    void lowPassCutoffs()
    {
        // Written as cutoff to record indexes because that is the shorter form. It is turned round
        // below to look up one cutoff for each record.
        const QMap<double, QVector<int>> cutoffs {
            { 0.2, { 185, 200, 201, 202 } },
            { 0.5, { 223, 224 } },
            { 1, { 102, 108, 217, 231 } },
            { 5,
                { 72, 73, 77, 78, 79, 81, 91, 92, 96, 101, 112, 113, 114, 115, 116, 117, 135, 137, 143, 144,
                    146, 153, 166, 167, 169, 179, 186, 230 } },
            { 6, { 136, 145 } },
            { 10, { 97, 104, 105, 130, 131, 132, 134, 150, 151 } },
            { 15, { 25, 103, 161, 162, 163, 164, 165, 173, 174, 175, 195, 196, 197, 198, 199 } },
            { 20, { 71, 82, 138, 142, 168 } },
            { 100, { 88, 90, 95, 98, 99 } },
            { 150, { 74, 75, 76, 84, 85, 86, 121, 123, 124, 125, 177, 207 } },
        };
        QMap<int, double> expected;
        for (auto it = cutoffs.begin(); it != cutoffs.end(); ++it) {
            for (int index : it.value())
                expected.insert(index, it.key());
        }
        // Covers records 0 to 70 as well. A record in no list must hold -1, so adding a cutoff to
        // a record means adding its index above. The comparison is exact.
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i)
            QVERIFY2(
                m_info->record(i).m_filterCutoff == expected.value(i, -1.0), qPrintable(QString::number(i)));
    }

    // Whole sets are compared, so an extra record fails just as a missing one does. Numbers in the
    // sets are catalogue indexes, not sensor ids.
    void listsOfOtherParts()
    {
        using Pred = std::function<bool(const CSensorParametersInfo &)>;
        auto where = [this](const Pred &pred) { return indicesWhere(*m_info, pred); };
        // Counters and records without the minimum scale span (graph auto-scaling).
        QCOMPARE(
            where([](const auto &r) { return r.m_inputType == 2; }), (std::set<int> { 109, 147, 149, 152 }));
        QCOMPARE(where([](const auto &r) { return r.m_noScaleMargin; }),
            (std::set<int> { 109, 147, 149, 152, 177, 223 }));
        // The setup: kind 153, set-adapter, embedded calibration, calibration kinds 7 and 11, trigger flag.
        QCOMPARE(where([](const auto &r) { return r.m_inputType == 153; }),
            (std::set<int> { 80, 119, 120, 122, 159, 160 }));
        QCOMPARE(where([](const auto &r) { return r.m_canSetId; }), (std::set<int> { 7, 22, 37, 59 }));
        QCOMPARE(m_info->record(7).m_setIdTarget, 115);
        QCOMPARE(m_info->record(22).m_setIdTarget, 121);
        QCOMPARE(m_info->record(37).m_setIdTarget, 116);
        QCOMPARE(m_info->record(59).m_setIdTarget, 118);
        // These four records recur: they also have calibration type 7 below and the 0.2 cutoff in
        // lowPassCutoffs. A new record of this kind needs its index in all three places.
        QCOMPARE(where([](const auto &r) { return r.m_embeddedCalibration; }),
            (std::set<int> { 185, 200, 201, 202 }));
        QCOMPARE(where([](const auto &r) { return r.m_calibrationType == 7; }),
            (std::set<int> { 185, 200, 201, 202 }));
        QCOMPARE(where([](const auto &r) { return r.m_calibrationType == 11; }),
            (std::set<int> { 225, 226, 227, 228 }));
        QCOMPARE(where([](const auto &r) { return r.m_triggerFlag == 1; }),
            (std::set<int> { 16, 18, 101, 102, 105, 153, 166, 167, 168, 176, 177, 179 }));
        // One list calls the 16-bit flag 0 in every record; the sensor tables set it on these,
        // and they hold.
        QCOMPARE(where([](const auto &r) { return r.m_raw16Bit; }),
            (std::set<int> { 166, 167, 168, 170, 171, 172, 176, 177, 214, 216, 225, 226, 227, 228 }));
        // Among 152-179 only two temperature records trigger in reverse.
        QCOMPARE(where([](const auto &r) {
            return r.m_reverseTrigger && r.m_catalogueIndex >= 152 && r.m_catalogueIndex <= 179;
        }),
            (std::set<int> { 153, 179 }));
        // Data views and functions: the two channels kept out of the functions.
        QCOMPARE(where([](const auto &r) { return r.m_hidden; }), (std::set<int> { 146, 151 }));
        QCOMPARE(where([](const auto &r) { return r.m_internal; }),
            (std::set<int> { 166, 167, 168, 169, 176, 177, 178, 191, 192 }));
        // Ids the data views test.
        QCOMPARE(CSensorInfo::getDravionSensorID(92), 22);
        QCOMPARE(CSensorInfo::getDravionSensorID(183), 112);
        QCOMPARE(CSensorInfo::getDravionSensorID(191), 2416);
        QCOMPARE(CSensorInfo::getDravionSensorID(167), 4352);
        QCOMPARE(CSensorInfo::getDravionSensorID(176), 5632);
        QCOMPARE(CSensorInfo::getDravionSensorID(211), 8704);
        QCOMPARE(CSensorInfo::getDravionSensorID(212), 8864);
        QCOMPARE(CSensorInfo::getDravionSensorID(213), 8880);
        // The photogate ids that a timing run counts.
        QCOMPARE(m_info->GetIndexbyID(76), 111);
        QCOMPARE(m_info->GetIndexbyID(97), 180);
    }

    // The temperature and humidity predicates name records that measure those.
    void temperatureAndHumidityRecords()
    {
        // Both predicates take a catalogue index, not an id, and are tried on the whole catalogue,
        // so they must answer false for an index outside the set.
        const std::set<int> temperature { 14, 15, 17, 18, 19, 20, 72, 97, 101, 102, 144, 153, 155, 158, 167,
            169, 179 };
        const std::set<int> humidity { 26, 40, 73, 81, 143, 166 };
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
            QCOMPARE(CSensorInfo::isTemperatureSensor(i), temperature.count(i) == 1);
            QCOMPARE(CSensorInfo::isHumiditySensor(i), humidity.count(i) == 1);
        }
        // Runs from the set to the records and not back. Record 231 also has a measurement named
        // "Humidity" but is not in the humidity set, so the name alone does not decide membership.
        for (int i : temperature) {
            if (i > 70)
                QVERIFY2(m_info->record(i).m_measurements[0].m_unit == "°C", qPrintable(QString::number(i)));
        }
        for (int i : humidity) {
            if (i > 70)
                QCOMPARE(m_info->record(i).m_measurements[0].m_name, QStringLiteral("Humidity"));
        }
        // The arguments are indexes again. All four also stand in the list of input type 153 in
        // listsOfOtherParts.
        QVERIFY(CSensorInfo::isForceAdapter(159) && CSensorInfo::isForceAdapter(160));
        QVERIFY(CSensorInfo::isMagneticAdapter(119) && CSensorInfo::isMagneticAdapter(120));
    }

    // After the load: every listed record not named "Empty", by lower-cased name, equal names
    // in index order.
    void sortedWorkbookList()
    {
        // Rebuilds the wanted order from the copy, without using the catalogue's own sorting, and
        // compares the two as lists of indexes.
        QVector<expected::Listing> listed;
        for (const expected::Listing &l : expected::listings()) {
            QCOMPARE(m_info->record(l.index).m_name, QString::fromUtf8(l.name));
            QCOMPARE(m_info->record(l.index).m_workbookListed, l.listed);
            if (l.listed && QString::fromUtf8(l.name) != QLatin1String("Empty"))
                listed << l;
        }
        // A stable sort keeps equal names in the order they came in. That is index order only as
        // long as listings() itself is in index order.
        std::stable_sort(
            listed.begin(), listed.end(), [](const expected::Listing &a, const expected::Listing &b) {
                // Compares lower-cased text by character code, without locale rules, so the order
                // is the same on any machine.
                return QString::fromUtf8(a.name).toLower() < QString::fromUtf8(b.name).toLower();
            });
        // 161 is the number of indexes from 71 to 231. A listing lost from the copy would
        // otherwise just shorten the wanted list.
        QCOMPARE(expected::listings().size(), 161);

        QVector<int> actual;
        // Compares by index and not by address, so it does not matter which of the two loaded
        // catalogues the returned pointers lead into.
        for (int k = 0; k < CSensorInfo::getNumSortedWBSensor(); ++k)
            actual << CSensorInfo::getSortedWBSensor(k)->m_catalogueIndex;
        QVector<int> wanted;
        for (const expected::Listing &l : listed)
            wanted << l.index;
        QCOMPARE(actual, wanted);
        // A literal count, so an error that changes the list and the copy alike is still caught.
        // It means that 39 of the 161 listings are left out.
        QCOMPARE(actual.size(), 122);
        // Sorts before the "Accelerometer" names because "accela" comes before "accele".
        QCOMPARE(actual.first(), 216); // "Accelaration"
        QCOMPARE(actual.last(), 223); // "Wind Speed"
        // These are record indexes that must be left out. The 122 among them is an index too and
        // has nothing to do with the list length above.
        for (int left : { 180, 181, 183, 186, 189, 203, 204, 205, 206, 208, 209, 210, 213, 80, 122, 93 })
            QVERIFY2(!actual.contains(left), qPrintable(QString::number(left)));
        // One past the last valid position must give a null pointer, so a caller may walk the list
        // until it meets one.
        QVERIFY(CSensorInfo::getSortedWBSensor(actual.size()) == nullptr);
    }

private:
    // Its texts carry keys in front, so it serves translationKeys alone; comparing its names with
    // the copy would fail.
    std::unique_ptr<CSensorInfo> m_markedCatalogue;
};

// The .moc file included below is needed because the Q_OBJECT class is defined in a source file
// and not in a header. Without it the class has no meta-object code to link against.
QUVARIN_TEST_MAIN(TestCatalogue71To231)
#include "tst_catalogue_71_231.moc"
