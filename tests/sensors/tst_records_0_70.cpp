/*
 * Loads the sensor catalogue once, parses the expected text file into a map keyed by record index,
 * and runs one data row for each index found there. The text flows through readExpected into
 * ExpectedRecord values, which are then walked side by side with the loaded CSensorParametersInfo,
 * and the differences gather in Mismatches so that one run reports them together. initTestCase
 * fills the catalogue and the map that the later slots read, so it has to succeed first. Two
 * further slots check records 0 to 70 straight from the catalogue, without the text file.
 */
#include "testmain.h"

#include "sensors/sensorinfo.h"

#include <QFile>
#include <QRegularExpression>

#include <map>

// Compares records 0-70 field by field with a second copy of their contents that was typed
// by hand (expected_records_0_70.txt). Fields a record block does not list take the usual
// values of the family, written out in ExpectedRecord below.

namespace {

// The initial values are expectations in their own right: a slot the text file does not list is
// compared with a default-constructed ExpectedEntry, so changing a default here changes what
// unused slots must hold.
struct ExpectedEntry
{
    QString name, unit, rangeText;
    qint16 prefix = 0;
    double min = 0, max = 0;
    bool clampMax = true, clampMin = true;
    qint16 maxRate = 999, minRate = 999;
    int plotParam = 0;
};

// A text block overrides only the fields it names, so each initial value is what a record must
// hold when its block is silent. A block without a maxrate line expects 15, for instance, and one
// without a setid line expects canSetId to be false.
struct ExpectedRecord
{
    int index = 0;
    QString name;
    // The word none in an ffid line also gives -1, so it means the same as leaving the line out.
    int firstFamilyId = -1;
    int dravionId = 0; // 180 + index unless given
    // Kept apart from dravionId because a given id may be 0, which could not be told from a
    // missing line by the number alone.
    bool dravionGiven = false;
    // Counts the entry lines only. An entry+ line adds to entries but not to this, so entries can
    // be longer than the count.
    int numMeasurements = 0;
    std::vector<ExpectedEntry> entries; // used ones first, then those beyond the count
    int idLow = 0, idHigh = 0, inputType = 0;
    float gain = 0;
    int zero = 0, calibrationType = 0;
    bool rawCalibration = false, canZero = false, canTrigger = true;
    QString icon;
    int maxRate = 15, minRate = 1;
    bool canSetId = false;
    int setIdTarget = 0;
    double filterCutoff = -1.0;
    QVector<qint32> compatibleIds;
    int triggerFlag = 0;
};

// Any word other than exactly yes, a missing one included, counts as false.
bool yes(const QString &word)
{
    return word == QLatin1String("yes");
}

// Reads line by line: a record line opens a block, and the field lines after it change that block
// or its latest entry until the next record line. An unknown key, or a field before the first
// record, stops the program through qFatal, so a slip in typing a key cannot pass silently as a
// default.
std::map<int, ExpectedRecord> readExpected()
{
    std::map<int, ExpectedRecord> records;
    QFile file(quvarin::test::sourceFile(QStringLiteral("tests/sensors/expected_records_0_70.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read the expected records");
    // Group 1 takes quoted text, which may contain spaces, and group 2 takes a bare word.
    const QRegularExpression tokenRe(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    ExpectedRecord *current = nullptr;
    ExpectedEntry *entry = nullptr;
    int lineNo = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList t;
        for (auto it = tokenRe.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            // An empty pair of quotes leaves group 1 with length zero, just as a bare word does,
            // so it is recognised by its whole text. It still yields a token, which keeps the
            // arguments after it in their places.
            t << (m.capturedLength(1) || m.captured(0) == QLatin1String("\"\"") ? m.captured(1) : m.captured(2));
        }
        // A line that is not blank after trimming yields at least one token, so there is a key to
        // take. From here on, index 0 is the first argument.
        const QString key = t.takeFirst();
        auto num = [&](int i) { return t.value(i).toDouble(); };
        // Base 0 accepts C notation: 0x10 reads as 16 and 010 as 8. A missing or unreadable number
        // becomes 0.
        auto integer = [&](int i) { return t.value(i).toInt(nullptr, 0); };
        if (key == QLatin1String("record")) {
            const int index = integer(0);
            // std::map does not move its elements, so this pointer stays valid while later records
            // are added. A repeated index carries on with the same record.
            current = &records[index];
            current->index = index;
            current->name = t.value(1);
            // The old pointer refers to an entry of the previous record, which the prefix, plot
            // and clamp lines of this one must not change.
            entry = nullptr;
            continue;
        }
        if (!current)
            qFatal("line %d: field before the first record", lineNo);
        if (key == QLatin1String("ffid")) {
            current->firstFamilyId = t.value(0) == QLatin1String("none") ? -1 : integer(0);
        } else if (key == QLatin1String("entry") || key == QLatin1String("entry+")) {
            ExpectedEntry e;
            e.name = t.value(0);
            e.unit = t.value(1);
            e.rangeText = t.value(2);
            e.min = num(3);
            e.max = num(4);
            current->entries.push_back(e);
            if (key == QLatin1String("entry"))
                ++current->numMeasurements;
            // push_back can move the vector's elements, so the pointer is taken afresh after each
            // one.
            entry = &current->entries.back();
        } else if (key == QLatin1String("prefix")) {
            entry->prefix = integer(0);
        } else if (key == QLatin1String("plot")) {
            entry->plotParam = integer(0);
        } else if (key == QLatin1String("clamp")) {
            entry->clampMax = yes(t.value(0));
            entry->clampMin = yes(t.value(1));
        } else if (key == QLatin1String("window")) {
            current->idLow = integer(0);
            current->idHigh = integer(1);
        } else if (key == QLatin1String("input")) {
            current->inputType = integer(0);
        } else if (key == QLatin1String("gain")) {
            // Converted straight to float because the comparison is exact: 0.1 held as a double
            // does not equal 0.1 held as a float.
            current->gain = t.value(0).toFloat();
        } else if (key == QLatin1String("zero")) {
            current->zero = integer(0);
        } else if (key == QLatin1String("cal")) {
            current->calibrationType = integer(0);
        } else if (key == QLatin1String("flags")) {
            current->rawCalibration = yes(t.value(0));
            current->canZero = yes(t.value(1));
            current->canTrigger = yes(t.value(2));
        } else if (key == QLatin1String("icon")) {
            current->icon = t.value(0);
        } else if (key == QLatin1String("minrate")) {
            current->minRate = integer(0);
        } else if (key == QLatin1String("maxrate")) {
            current->maxRate = integer(0);
        } else if (key == QLatin1String("setid")) {
            current->canSetId = true;
            current->setIdTarget = integer(0);
        } else if (key == QLatin1String("cutoff")) {
            current->filterCutoff = num(0);
        } else if (key == QLatin1String("compatible")) {
            for (int i = 0; i < t.size(); ++i)
                current->compatibleIds << integer(i);
        } else if (key == QLatin1String("dravion")) {
            current->dravionGiven = true;
            current->dravionId = integer(0);
        } else if (key == QLatin1String("trigger")) {
            current->triggerFlag = integer(0);
        } else {
            qFatal("line %d: unknown field %s", lineNo, qPrintable(key));
        }
    }
    // Done once the whole file is read, since a dravion line may stand anywhere in its block.
    // Record 5 without such a line gets 185.
    for (auto &[index, r] : records) {
        if (!r.dravionGiven)
            r.dravionId = 180 + index;
    }
    return records;
}

// Brings images to one pixel format, because QImage comparison treats images of different formats
// as different even when they look the same.
QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Collects differences instead of leaving at the first one, as QCOMPARE would. The caller asks
// empty() at the end and prints text(), one line per field.
class Mismatches
{
public:
    // The comparison has no tolerance, not even for doubles. The three-argument form of arg fills
    // its places in one pass, so a percent sign with a digit inside a value is not taken for
    // another place.
    template <typename A, typename E>
    void check(const QString &field, const A &actual, const E &expected)
    {
        if (!(actual == expected))
            m_list << QStringLiteral("%1: got %2, expected %3").arg(field, show(actual), show(expected));
    }
    QString text() const { return m_list.join('\n'); }
    bool empty() const { return m_list.isEmpty(); }

private:
    static QString show(const QString &s) { return '"' + s + '"'; }
    // 17 significant digits for a double, and 9 for a float, are enough to tell two different
    // numbers apart in the message.
    static QString show(double v) { return QString::number(v, 'g', 17); }
    static QString show(float v) { return QString::number(double(v), 'g', 9); }
    static QString show(bool v) { return v ? "true" : "false"; }
    template <typename T>
    static QString show(const QVector<T> &v)
    {
        QStringList parts;
        for (const T &x : v)
            parts << QString::number(x);
        return '{' + parts.join(',') + '}';
    }
    // Takes the integer types. For them this template is an exact match and is preferred to the
    // double, float and bool overloads, which would need a conversion.
    template <typename T>
    static QString show(T v)
    {
        return QString::number(qlonglong(v));
    }

    QStringList m_list;
};

// Serves used and unused slots alike; the text in at goes before the field name, so a message says
// which slot differs. The last three fields have no key in the text file and are held to the same
// constants in each entry compared.
void compareEntry(Mismatches &m, const QString &at, const CSensorMeasuremntInfo &a, const ExpectedEntry &e)
{
    m.check(at + "m_name", a.m_name, e.name);
    m.check(at + "m_unit", a.m_unit, e.unit);
    m.check(at + "m_unitPrefix", a.m_unitPrefix, e.prefix);
    m.check(at + "m_rangeText", a.m_rangeText, e.rangeText);
    m.check(at + "m_min", a.m_min, e.min);
    m.check(at + "m_max", a.m_max, e.max);
    m.check(at + "m_clampMax", a.m_clampMax, e.clampMax);
    m.check(at + "m_clampMin", a.m_clampMin, e.clampMin);
    m.check(at + "m_maxRateCode", a.m_maxRateCode, e.maxRate);
    m.check(at + "m_minRateCode", a.m_minRateCode, e.minRate);
    m.check(at + "m_plotParam", a.m_plotParam, e.plotParam);
    m.check(at + "m_defaultActive", a.m_defaultActive, false);
    m.check(at + "m_calibrationType", a.m_calibrationType, 0);
    m.check(at + "m_workbookMeasurement", int(a.m_workbookMeasurement), 0);
}

} // namespace

class TestRecords0To70 : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSensorInfo> m_info;
    std::map<int, ExpectedRecord> m_expected;

private slots:
    void initTestCase()
    {
        m_info = std::make_unique<CSensorInfo>();
        m_info->LoadSensorInfo();
        m_expected = readExpected();
        QVERIFY(!m_expected.empty());
    }

    // Reads the file itself instead of using m_expected, so the rows do not depend on what
    // initTestCase has done.
    void everyFieldMatchesTheHandTypedCopy_data()
    {
        QTest::addColumn<int>("index");
        for (const auto &entry : readExpected())
            QTest::addRow("record %d", entry.first) << entry.first;
    }

    // Fields without a key in the text format are checked against constants here, such as m_hidden
    // against false. No check returns early, so the message lists the record's differences
    // together, and the icon is compared only once all of them match.
    void everyFieldMatchesTheHandTypedCopy()
    {
        QFETCH(int, index);
        const ExpectedRecord &e = m_expected.at(index);
        const CSensorParametersInfo &a = m_info->record(index);
        Mismatches m;
        m.check("m_name", a.m_name, e.name);
        m.check("m_maxRateCode", a.m_maxRateCode, e.maxRate);
        m.check("m_minRateCode", a.m_minRateCode, e.minRate);
        m.check("m_numMeasurements", a.m_numMeasurements, e.numMeasurements);
        // Runs over the full array, not just the used part. With two entries listed, slots 0 and 1
        // are compared with them and the rest with the defaults, so leftovers beyond the count are
        // found.
        for (int k = 0; k < CSensorParametersInfo::kMaxMeasurements; ++k) {
            const ExpectedEntry unused;
            compareEntry(m, QStringLiteral("entry %1 ").arg(k), a.m_measurements[k],
                         k < int(e.entries.size()) ? e.entries[k] : unused);
        }
        m.check("m_distanceParam", a.m_distanceParam, 0);
        m.check("m_idCodeLow", a.m_idCodeLow, e.idLow);
        m.check("m_idCodeHigh", a.m_idCodeHigh, e.idHigh);
        m.check("m_inputType", a.m_inputType, e.inputType);
        m.check("m_rawCalibration", a.m_rawCalibration, e.rawCalibration);
        m.check("m_dravionId", a.m_dravionId, e.dravionId);
        m.check("m_gain", a.m_gain, e.gain);
        m.check("m_zero", a.m_zero, e.zero);
        m.check("m_calibrationType", a.m_calibrationType, e.calibrationType);
        m.check("m_canZero", a.m_canZero, e.canZero);
        m.check("m_canTrigger", a.m_canTrigger, e.canTrigger);
        m.check("m_numRanges", a.m_numRanges, 0);
        m.check("m_numChannels", a.m_numChannels, 0);
        for (int k = 0; k < 4; ++k) {
            m.check(QStringLiteral("m_channelIds[%1]").arg(k), a.m_channelIds[k], 0);
            m.check(QStringLiteral("m_rangeIds[%1]").arg(k), a.m_rangeIds[k], 0);
            // A null and an empty QString compare equal, so either one passes.
            m.check(QStringLiteral("m_rangeNames[%1]").arg(k), a.m_rangeNames[k], QString());
        }
        m.check("m_reverseTrigger", a.m_reverseTrigger, false);
        m.check("m_hidden", a.m_hidden, false);
        m.check("m_filterCutoff", a.m_filterCutoff, e.filterCutoff);
        m.check("m_firstFamilyId", a.m_firstFamilyId, e.firstFamilyId);
        m.check("m_calibrateConverted", a.m_calibrateConverted, false);
        m.check("m_raw16Bit", a.m_raw16Bit, false);
        m.check("m_compatibleIds", a.m_compatibleIds, e.compatibleIds);
        m.check("m_workbookListed", a.m_workbookListed, false);
        m.check("m_internal", a.m_internal, false);
        m.check("m_embeddedCalibration", a.m_embeddedCalibration, false);
        m.check("m_embeddedOffsetFactor", a.m_embeddedOffsetFactor, 1.0);
        // The record has to carry its own position in the catalogue.
        m.check("m_catalogueIndex", a.m_catalogueIndex, index);
        m.check("m_fixedScale", a.m_fixedScale, false);
        m.check("m_noScaleMargin", a.m_noScaleMargin, false);
        m.check("m_canSetId", a.m_canSetId, e.canSetId);
        m.check("m_setIdTarget", a.m_setIdTarget, e.setIdTarget);
        m.check("m_workbookMeasurement", int(a.m_workbookMeasurement), 0);
        m.check("m_triggerFlag", int(a.m_triggerFlag), e.triggerFlag);
        QVERIFY2(m.empty(), qPrintable(m.text()));

        const QImage expectedIcon(":/images/Sensors/" + e.icon);
        // Both images are checked for content before they are compared, as two null images would
        // count as equal.
        QVERIFY2(!expectedIcon.isNull(), qPrintable(e.icon));
        QVERIFY2(!a.m_icon.isNull(), "record icon not loaded");
        QCOMPARE(imageOf(a.m_icon), expectedIcon.convertToFormat(QImage::Format_ARGB32));
    }

    // The trigger flag is set on records 16 and 18 only, among 0-70.
    void triggerFlagOnlyOnItsRecords()
    {
        for (int i = 0; i <= 70; ++i)
            QCOMPARE(int(m_info->record(i).m_triggerFlag), (i == 16 || i == 18) ? 1 : 0);
    }

    // Every record of the family names an icon that exists, and one file gives one shared pixmap.
    void iconsLoadedOncePerFile()
    {
        // Null pixmaps share the cache key 0, so the equalities below would prove nothing without
        // this check.
        for (int i = 0; i <= 70; ++i)
            QVERIFY2(!m_info->record(i).m_icon.isNull(), qPrintable(QString::number(i)));
        // A cache key belongs to the pixmap's data, so two records have equal keys when their
        // icons are copies sharing that data.
        QCOMPARE(m_info->record(1).m_icon.cacheKey(), m_info->record(16).m_icon.cacheKey());
        QCOMPARE(m_info->record(65).m_icon.cacheKey(), m_info->record(70).m_icon.cacheKey());
        // Different files must give different keys, which rules out one pixmap standing in for all
        // records.
        QVERIFY(m_info->record(1).m_icon.cacheKey() != m_info->record(5).m_icon.cacheKey());
    }
};

QUVARIN_TEST_MAIN(TestRecords0To70)
#include "tst_records_0_70.moc"
