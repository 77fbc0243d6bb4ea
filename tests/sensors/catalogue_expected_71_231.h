/*
 * Builds two hand-filled tables that a test can compare with the real catalogue. Small factory
 * functions lay down the starting values for a group of records; each block in records() then
 * overrides what differs and appends a copy to the list, while chained setters do the same for the
 * measurement entries inside a record. A slimmer table of index, name and flag covers the whole
 * span without gaps, whereas the detailed one covers part of it. Names and listing flags occur in
 * both, so a change in one table has to be repeated in the other. Each call builds its table
 * afresh, so callers may modify what they get.
 */
#pragma once
// Expected contents of catalogue records 71-231, typed by hand from the sensor tables, kept
// apart from the sources so that a slip in either copy shows up as a difference.

#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace expected {

// One measurement of a record. The defaults stand for the common case, so a table line names just
// what differs from them. The setters change the entry in place and return it by reference, which
// allows chaining: e(...).pre(1).cal(2).wb(36) gives prefix 1, calType 2 and wbm 36 and leaves the
// other fields as they were.
struct Entry
{
    QString name;
    QString unit;
    // Free text, typed separately from the limits and not parsed here. Changing min or max does
    // not change this string.
    QString range;
    // The limits count in the prefixed unit, not the bare one: 20 and 400 with unit "Pa" and
    // prefix 1 belong to "20 - 400kPa".
    double min = 0;
    double max = 0;
    // A code, not a factor or a power of ten. Where the range text shows a prefix, 1 goes with
    // kilo (Pa as kPa, lx as Klx) and 2 with milli (bar as mbar, T as mT). The voltage entries of
    // the heart rate records use -1.
    int prefix = 0;
    bool clampMax = true;
    bool clampMin = true;
    // Both rates stay at 999 except in the two entries of record 121, which set 15 and 1, the same
    // numbers as the Record defaults, and 15 and 12.
    int maxRate = 999;
    int minRate = 999;
    // Largely follows the unit, for example 17 for °C, 18 for °F and 19 for °K, but it does not
    // identify a quantity: 26 serves humidity in record 166 and infrared in record 229.
    int plotParam = 0;
    bool defaultActive = false;
    // Per-measurement counterpart of Record::calType. It is set just in records whose own calType
    // is 5 (71, 91, 109, 168 and 186), where entries may differ: record 91 has 2 for its first
    // entry and 1 for its second.
    int calType = 0;
    // Per-measurement counterpart of Record::wbm. Records that mix quantities, such as distance,
    // velocity and acceleration in 103, fill it here and leave the record's own value at 0.
    int wbm = 0;

    Entry &pre(int p) { prefix = p; return *this; }
    Entry &plot(int p) { plotParam = p; return *this; }
    Entry &cal(int c) { calType = c; return *this; }
    Entry &wb(int w) { wbm = w; return *this; }
    // The maximum comes first, the reverse of e(), which takes min before max. clamps(false, true)
    // clears the flag for the top and keeps the one for the bottom, as for the "0 - ∞ m" distance
    // of record 127.
    Entry &clamps(bool mx, bool mn) { clampMax = mx; clampMin = mn; return *this; }
    // Maximum first, as in clamps(): rates(15, 12) gives maxRate 15 and minRate 12. Both arguments
    // are ints, so swapping them would still compile.
    Entry &rates(int mx, int mn) { maxRate = mx; minRate = mn; return *this; }
    // Can turn the flag on but not off, which is enough because false is the default. The TRMS
    // entry of record 121 uses it.
    Entry &active() { defaultActive = true; return *this; }
};

// Starts an entry from the five values that each table line gives. It returns a temporary, and the
// reference handed back by chained setters points to that temporary, which lives until the full
// expression ends. Copying it into an entries list within the same expression works; storing the
// reference would leave it dangling. Literals become QString through the const char* constructor,
// which reads UTF-8 from Qt 5 on, so keep the file saved as UTF-8 for °, ± and µ.
inline Entry e(const QString &name, const QString &unit, const QString &range, double min, double max)
{
    Entry m;
    m.name = name;
    m.unit = unit;
    m.range = range;
    m.min = min;
    m.max = max;
    return m;
}

// One expected catalogue record. A field that a block in records() does not mention stands for the
// default given here, not for "unknown", so changing a default changes the expectation for each
// record that relies on it.
struct Record
{
    // The key to match on; -1 means that no factory has filled the record. Do not match on
    // dravionId instead, because it repeats: records 79 and 93 both have 38, and 159 and 160 both
    // have 91.
    int index = -1;
    QString name;
    int dravionId = 0;
    int used = -1; // m_numMeasurements; -1: every entry listed is used
    QVector<Entry> entries; // every filled entry, those beyond the count too
    int maxRate = 15;
    int minRate = 1;
    // Lower and upper bound, set as a pair, as in 2694 and 2749 for record 120. Both stay 0 in
    // records that give none.
    int idLow = 0;
    int idHigh = 0;
    int inputType = 0;
    bool rawCal = false;
    // Kept as float and filled from literals with an f suffix. 0.04f widened to double is not
    // equal to 0.04, so comparing it exactly with a double literal would report a difference where
    // there is none.
    float gain = 0.0f;
    // Signed, since records 71 and 168 expect -34.
    int zero = 0;
    QString icon; // empty: no icon
    // Applies to the record as a whole. With the value 5 the entries carry values of their own in
    // Entry::calType.
    int calType = 0;
    bool canZero = false;
    bool canTrigger = true;
    // Ids that belong together. Records 145 and 146 both list 0x800 and 0x8a0, which are their own
    // two ids. Several groups follow the pattern base, base + 0xa0, base + 0xb0, as in 0x400,
    // 0x4a0 and 0x4b0.
    QVector<int> channelIds;
    // Runs parallel to rangeNames: the name at a position belongs to the id at the same position,
    // so insert, remove or reorder in both lists together. In record 98 the ids 51 and 47 go with
    // "± 50N" and "± 10N", and the record's own id 47 therefore means "± 10N".
    QVector<int> rangeIds;
    QStringList rangeNames;
    bool reverseTrigger = false;
    bool hidden = false;
    double filterCutoff = -1.0;
    // Records 189 and 203 to 206, which have negative ids, repeat their own id here. The sound
    // records 83 and 100 carry -104, the id of record 203.
    int firstFamilyId = -1;
    bool calibrateConverted = false;
    bool raw16Bit = false;
    QVector<int> compatibleIds;
    // States the same fact as Listing::listed for this index, so the two must agree. It does not
    // depend on hidden: record 146 is hidden and still listed.
    bool workbookListed = true;
    bool internal = false;
    // Set together with embeddedOffsetFactor by the ndir helper in records(); elsewhere the pair
    // stays at false and 1.0.
    bool embeddedCalibration = false;
    double embeddedOffsetFactor = 1.0;
    bool fixedScale = false;
    bool noScaleMargin = false;
    int wbm = 0;
    int triggerFlag = 0;

    // The count to expect from the catalogue, which can be smaller than entries.size(). Record 71
    // leaves used at -1 and gives its 3 entries; record 127 has 8 entries and used 7, and gives 7.
    // Only negative values mean "all", so a used of 0 would give 0.
    int numMeasurements() const { return used < 0 ? entries.size() : used; }
};

// The usual values of each table layout.
inline Record analog(int index, const QString &name, int id) // records 71-121
{
    // Fills in the identity alone. The rest comes from the Record defaults: rates 15 and 1,
    // inputType 0, canZero false, canTrigger true. digital() and plain() start from this function,
    // so a change here reaches all three groups.
    Record r;
    r.index = index;
    r.name = name;
    r.dravionId = id;
    return r;
}

// Adds the three values this group starts from. A record that departs from them has to set them
// back explicitly, as record 123 does with inputType 0 and canTrigger true; dropping such a line
// would bring the preset back.
inline Record digital(int index, const QString &name, int id) // records 122-179
{
    Record r = analog(index, name, id);
    r.inputType = 4;
    r.canZero = true;
    r.canTrigger = false;
    return r;
}

// Gives the same result as analog(). Being separate, it lets the starting values of this group
// change without touching records 71-121.
inline Record plain(int index, const QString &name, int id) // records 180-231
{
    return analog(index, name, id);
}

// Shared by records 79, 126, 128, 129, 178 and 189, so an edit changes all six. Record 93 has a
// list of its own. QVector equality depends on order, so the sequence matters as much as the
// members.
const QVector<int> kHeartRateIds{-105, -10059, -10021, 83, 21, 84, 38, 94};
// Shared by records 72, 102, 153 and 167. Hex and decimal forms are mixed across the tables:
// 0x1100 is 4352 and 0x1300 is 4864. Record 169 has a shorter list of its own.
const QVector<int> kTemperatureIds{2, 0x1100, 24, 86, 88, 27, 0x1300};

// Builds the detailed table. Each block assigns a whole new record to r, overrides fields and
// appends it. That first assignment is what clears the previous block's values; without it, lists
// such as compatibleIds would carry over into the next record. The indexes rise but have gaps, so
// 71, 72 and 74 sit at positions 0, 1 and 2: find a record by its index field, not by position.
inline QVector<Record> records()
{
    QVector<Record> list;
    // Working copy used by one block after another. Appending copies it, so later changes to r do
    // not reach records already in the list.
    Record r;

    // ---- two tables and a list of further values (71-121)
    r = analog(71, "Pressure", 1);
    // One pressure range in several units: 20 kPa is 200 mbar and 400 kPa is 4000 mbar. Each entry
    // has its own cal because the record's calType is 5. The first entry also repeats the record's
    // wbm of 36.
    r.entries = {e("Pressure", "Pa", "20 - 400kPa", 20, 400).pre(1).cal(2).wb(36),
                 e("Pressure", "bar", "200 - 4000mbar", 200, 4000).pre(2).cal(2),
                 e("Pressure", "atm", "0 - 3.95atm", 0.19, 3.95).cal(2)};
    r.gain = 0.100908175f; r.zero = -34; r.filterCutoff = 20; r.calType = 5; r.canZero = true;
    r.icon = "Pressure.png"; r.wbm = 36; r.compatibleIds = {1, 50, 81};
    list << r;

    r = analog(72, "Temperature", 2);
    // One range in three units, converted at both ends: -30 °C is -30 * 9 / 5 + 32 = -22 °F and
    // -30 + 273.15 = 243.15 °K, and 50 °C gives 122 and 323.15. A change to one limit therefore
    // means changing three.
    r.entries = {e("Temperature", "°C", "-30 - 50°C", -30, 50).plot(17),
                 e("Temperature", "°F", "-22 - 122°F", -22, 122).plot(18),
                 e("Temperature", "°K", "243.15 - 323.15°K", 243.15, 323.15).plot(19)};
    r.gain = 0.04f; r.zero = 624; r.filterCutoff = 5; r.icon = "Temperature.png"; r.wbm = 43;
    r.compatibleIds = kTemperatureIds; r.reverseTrigger = true;
    list << r;

    r = analog(74, "Light-150K", 4);
    r.entries = {e("Light-150K", "lx", "0-150Klx", 0, 150).pre(1)};
    // The gain equals the span divided by 4095, counted in the kilo unit of the entry: 150 / 4095
    // = 0.03663004. Record 84 follows the same pattern with 600 / 4095 = 0.14652015.
    r.gain = 0.03663004f; r.filterCutoff = 150; r.calType = 2; r.icon = "Light.png"; r.wbm = 28;
    r.rangeIds = {4, 5, 6}; r.rangeNames = QStringList{"0-150klx", "0-6000lx", "0-600lx"};
    r.compatibleIds = {4, 0x1700, 63};
    list << r;

    r = analog(77, "UV", 7);
    r.entries = {e("UV", "mW/cm²", "0 - 10[mW/cm²]", 0, 10)};
    // Again span over 4095: 10 / 4095 = 0.002442. The UV records 112, 114 and 117 scale in the
    // same way with their own maximum.
    r.gain = 0.0024420025f; r.filterCutoff = 5; r.calType = 2; r.canZero = true; r.rawCal = true;
    r.icon = "UVA.png"; r.wbm = 45;
    r.rangeIds = {7, 8}; r.rangeNames = QStringList{"0 - 10[mW/cm²]", "0 - 200[mW/cm²]"};
    r.compatibleIds = {7, 0x1600};
    list << r;

    r = analog(79, "Heart rate", 38);
    r.entries = {e("Heart rate", "bpm", "0 - 200bpm", 0, 200), e("Heart rate", "V", "0 - 5V", 0, 5).pre(-1)};
    r.maxRate = 13; r.minRate = 8; r.gain = 0.0012205882f; r.filterCutoff = 5; r.icon = "Heart-Rate.png";
    r.wbm = 13; r.compatibleIds = kHeartRateIds; r.canTrigger = false;
    list << r;

    r = analog(80, "Empty", 74);
    r.entries = {e("Empty", "", "", 0, 0)};
    // 0x99 is the number written as 153 in records 122, 159 and 160. The blank entry still counts,
    // so numMeasurements() gives 1 here, not 0.
    r.inputType = 0x99; r.icon = "Sensor-Icon.png"; r.wbm = 0;
    list << r;

    r = analog(82, "Pressure", 50);
    // The kPa and mbar limits are those of record 71, but calType is 2 here instead of 5, so the
    // entries carry no cal of their own.
    r.entries = {e("Pressure", "Pa", "20 - 400kPa", 20, 400).pre(1),
                 e("Pressure", "bar", "200 - 4000mbar", 200, 4000).pre(2),
                 e("Pressure", "atm", "0.19 - 3.95atm", 0.19, 3.95)};
    r.gain = 0.100908175f; r.zero = 34; r.filterCutoff = 20; r.calType = 2; r.canZero = true;
    r.icon = "Pressure.png"; r.wbm = 36;
    list << r;

    r = analog(83, "Sound 45-80db", 59);
    r.entries = {e("Sound", "dB", "45-80dB", 45, 80)};
    r.minRate = 12; r.gain = 0.1221f; r.icon = "Sound-Level.png"; r.wbm = 41;
    // Records 83 and 100 give the same two ranges in the same order. This record's id 59 is
    // second, which makes it "45-80dB"; id 60 in record 100 is first.
    r.rangeIds = {60, 59}; r.rangeNames = QStringList{"65-110dB", "45-80dB"};
    r.compatibleIds = {-104}; r.firstFamilyId = -104; r.canTrigger = false;
    list << r;

    r = analog(84, "Light-600", 65);
    r.entries = {e("Light-600", "lx", "0-600lx", 0, 600)};
    r.gain = 0.14652015f; r.filterCutoff = 150; r.calType = 2; r.icon = "Light.png"; r.wbm = 28;
    r.rangeIds = {63, 64, 65}; r.rangeNames = QStringList{"0-150klx", "0-6000lx", "0-600lx"};
    // This list runs 63, 65, 64 while rangeIds runs 63, 64, 65. The two orders are independent,
    // and record 86 repeats both, so do not build one list from the other.
    r.compatibleIds = {4, 5, 6, 0x1700, 63, 65, 64}; r.workbookListed = false;
    list << r;

    r = analog(86, "Light-150K", 63);
    r.entries = {e("Light-150K", "lx", "0-150Klx", 0, 150).pre(1)};
    r.gain = 0.03663004f; r.filterCutoff = 150; r.calType = 2; r.icon = "Light.png"; r.wbm = 28;
    r.rangeIds = {63, 64, 65}; r.rangeNames = QStringList{"0-150klx", "0-6000lx", "0-600lx"};
    r.compatibleIds = {4, 5, 6, 0x1700, 63, 65, 64}; r.workbookListed = false;
    list << r;

    r = analog(89, "Microphone", 15);
    r.entries = {e("Microphone", "V", "±1.5V", -1.5, 1.5)};
    r.minRate = 13; r.gain = 0.0012205882f; r.zero = 2048; r.icon = "Microphone.png"; r.wbm = 30;
    // Records 89 and 118 form a pair with the same range lists: id 15 here is "Sensitive" and id
    // 58 there is "Normal".
    r.rangeIds = {58, 15}; r.rangeNames = QStringList{"Normal", "Sensitive"}; r.compatibleIds = {15, -101};
    list << r;

    r = analog(91, "Oxygen", 37);
    // The entries need different cal values, 2 for the g/L reading and 1 for the percentage, which
    // the record's single calType could not express.
    r.entries = {e("Oxygen DO2", "g/L", "0 - 12.5mg/L", 0, 12.5).pre(2).cal(2),
                 e("Oxygen O2", "%", "0 - 25%", 0, 25).cal(1)};
    r.gain = 0.003137f; r.filterCutoff = 5; r.calType = 5; r.rawCal = true; r.icon = "Oxygen.png"; r.wbm = 31;
    r.compatibleIds = {37, 117, 0x300};
    list << r;

    r = analog(93, "Heart rate", 38);
    r.entries = {e("Heart rate", "bpm", "0 - 200bpm", 0, 200), e("Heart rate", "V", "0 - 5V", 0, 5).pre(-1)};
    r.maxRate = 13; r.minRate = 8; r.gain = 0.0012205882f; r.icon = "Heart-Rate.png"; r.wbm = 13;
    // Deliberately distinct from kHeartRateIds: six ids instead of eight, starting with -38.
    // Record 79 has the same dravionId and the same entries but uses the shared list and sets a
    // filterCutoff of 5, so the two blocks cannot be merged.
    r.compatibleIds = {-38, -105, -10059, -10021, 84, 94}; r.canTrigger = false; r.workbookListed = false;
    list << r;

    r = analog(94, "Blood Pressure", 69);
    r.entries = {e("Blood Pressure", "mmHg", "0 - 375 mmHg", 0, 375)};
    r.maxRate = 11; r.minRate = 7; r.gain = 82.0f; r.rawCal = true; r.icon = "Blood-Pressure.png"; r.wbm = 12;
    r.canTrigger = false;
    list << r;

    r = analog(98, "Force", 47);
    // The pull and push entries share their limits because the range is symmetric about zero. The
    // mass entries are the same force divided by 9.81: 10 / 9.81 = 1.02 Kg, or 1020 gr.
    r.entries = {e("Force, Pull - positive", "N", "± 10N", -10, 10).plot(36),
                 e("Force, Push - positive", "N", "± 10N", -10, 10).plot(36),
                 e("Kg", "Kg", "0-1.02Kg", 0, 1.02).plot(37), e("gr", "gr", "0-1020gr", 0, 1020).plot(38)};
    r.gain = 0.0049965023f; r.zero = 2048; r.filterCutoff = 100; r.calType = 2; r.canZero = true;
    r.icon = "Force.png"; r.wbm = 24;
    r.rangeIds = {51, 47}; r.rangeNames = QStringList{"± 50N", "± 10N"}; r.compatibleIds = {91, 51, 47};
    r.reverseTrigger = true;
    list << r;

    r = analog(100, "Sound 65-110db", 60);
    r.entries = {e("Sound", "dB", "65-110dB", 65, 110)};
    r.minRate = 12; r.gain = 0.1221f; r.icon = "Sound-Level.png"; r.wbm = 41;
    r.rangeIds = {60, 59}; r.rangeNames = QStringList{"65-110dB", "45-80dB"};
    r.compatibleIds = {-104}; r.firstFamilyId = -104; r.canTrigger = false;
    list << r;

    r = analog(102, "Temperature", 24);
    r.entries = {e("Temperature", "°C", "-40 - 140°C", -40, 140).plot(17),
                 e("Temperature", "°F", "-40 - 284°F", -40, 284).plot(18),
                 e("Temperature", "°K", "233.15 - 413.15°K", 233.15, 413.15).plot(19)};
    r.gain = 0.021785714f; r.filterCutoff = 1; r.icon = "Temperature.png"; r.wbm = 43;
    r.compatibleIds = kTemperatureIds; r.reverseTrigger = true; r.triggerFlag = 1;
    list << r;

    r = analog(103, "Distance", 34);
    // The quantities differ, so wb is given per entry: 18 for distance, 46 for velocity and 1 for
    // acceleration. Records 214 to 216, which hold one quantity each, give the same numbers at
    // record level.
    r.entries = {e("Distance", "m", "0.4 - 10m", 0.2, 10).wb(18),
                 e("Velocity (Outgoing)", "m/s", "±10m/s", -10, 10).wb(46),
                 e("Acceleration (Outgoing)", "m/s²", "±12m/s²         |  ±12m/s²", -12, 12).wb(1),
                 e("Velocity (Incoming)", "m/s", "±10m/s        |  ±10m/s", -10, 10).wb(46),
                 e("Acceleration (Incoming)", "m/s²", "±12m/s²         |  ±12m/s²", -12, 12).wb(1)};
    r.maxRate = 8; r.inputType = 3; r.gain = 0.0024390244f; r.filterCutoff = 15; r.canZero = true;
    r.icon = "Distance.png"; r.compatibleIds = {34, 0x500};
    list << r;

    r = analog(105, "Temperature", 27);
    // Without plot() the expected plotParam is 0 for all three units, unlike records 72 and 102,
    // so the value cannot be derived from the unit alone.
    r.entries = {e("Temperature", "°C", "-200 - 400°C", -200, 400),
                 e("Temperature", "°F", "-328 - 752°F", -328, 752),
                 e("Temperature", "°K", "73 - 673°K", 73, 673)};
    r.gain = 0.0056666667f; r.filterCutoff = 10; r.icon = "Temperature.png"; r.wbm = 43; r.triggerFlag = 1;
    list << r;

    r = analog(108, "Spirometer", 40);
    r.entries = {e("Spirometer", "L/min", "±600L/min", -600, 600),
                 e("Spirometer", "L/sec", "±5.25L/sec", -10, 10),
                 e("Volume", "L", "10L", 0, 6)};
    r.minRate = 8; r.gain = 0.30357143f; r.zero = 2048; r.filterCutoff = 1; r.canZero = true; r.rawCal = true;
    r.icon = "Spirometer.png"; r.wbm = 42; r.compatibleIds = {40, 41}; r.canTrigger = false;
    list << r;

    r = analog(109, "Drop Counter", 75);
    // clamps() takes the maximum first: the drop count has both flags off, while the volume keeps
    // the upper one and drops the lower one. The volume also has cal 3, in line with the record's
    // calType of 5.
    r.entries = {e("Drop Counter", "", "", 0, 10).clamps(false, false),
                 e("Volume", "l", "0 - 1023 * Drop Volume", 0, 100).pre(2).clamps(true, false).cal(3)};
    r.inputType = 2; r.gain = 0.2f; r.calType = 5; r.icon = "Rain-Collector.png"; r.wbm = 19;
    r.canTrigger = false; r.noScaleMargin = true;
    list << r;

    r = analog(110, "Smart pulley", 45);
    r.entries = {e("Velocity", "m/s", "0 - 6m/s", 0, 6).wb(46), e("Distance", "m", "infinite", 0, 5).wb(18),
                 e("Acceleration", "m/s²", "0 - 12m/s²", -12, 12).wb(1)};
    // Record 181 repeats these entries, the gain, minRate, inputType and compatibleIds. It differs
    // in its id, in calType 6 and in not being listed for the workbook.
    r.minRate = 10; r.inputType = 1; r.gain = 0.0396f; r.icon = "Smart-Pulley.png";
    r.compatibleIds = {98, 45}; r.canTrigger = false;
    list << r;

    r = analog(111, "PhotoGate", 76);
    r.entries = {e("PhotoGate", "V", "0 - 5", 0, 5)};
    r.minRate = 7; r.gain = 0.0396f; r.icon = "Photo-Gate.png"; r.wbm = 33; r.compatibleIds = {97, 76};
    r.canTrigger = false;
    list << r;

    r = analog(112, "UVA", 30);
    r.entries = {e("UVA", "mW/cm²", "0 - 200[mW/cm²]", 0, 200)};
    r.gain = 0.04884005f; r.filterCutoff = 5; r.calType = 2; r.canZero = true; r.rawCal = true;
    r.icon = "UVA.png"; r.wbm = 45;
    // Records 112 and 114 share this order, 30, 78, 77. Id 30 comes first and so means "0 -
    // 200[mW/cm²]"; id 77 in record 114 picks the third name.
    r.rangeIds = {30, 78, 77};
    r.rangeNames = QStringList{"0 - 200[mW/cm²]", "0 - 10[mW/cm²]", "0 - 1[mW/cm²]"};
    list << r;

    r = analog(114, "UVA", 77);
    r.entries = {e("UVA", "mW/cm²", "0 - 1[mW/cm²]", 0, 1)};
    // 1 / 4095 = 0.0002442, a two-hundredth of the gain in record 112, just as the range is a
    // two-hundredth of 200.
    r.gain = 0.00024420026f; r.filterCutoff = 5; r.calType = 2; r.canZero = true; r.rawCal = true;
    r.icon = "UVA.png"; r.wbm = 45;
    r.rangeIds = {30, 78, 77};
    r.rangeNames = QStringList{"0 - 200[mW/cm²]", "0 - 10[mW/cm²]", "0 - 1[mW/cm²]"};
    r.compatibleIds = {77, 113};
    list << r;

    r = analog(117, "UVB", 25);
    r.entries = {e("UVB", "mW/cm²", "0 - 0.1[mW/cm²]", 0, 0.1)};
    // 0.1 / 4095 = 2.442e-05. The exponent form keeps all eight digits visible; a short decimal
    // such as 0.0000244 would be a different float.
    r.gain = 2.4420024e-05f; r.filterCutoff = 5; r.calType = 2; r.canZero = true; r.rawCal = true;
    r.icon = "UVA.png"; r.wbm = 45;
    r.rangeIds = {28, 26, 25};
    r.rangeNames = QStringList{"0 - 10[mW/cm²]", "0 - 1[mW/cm²]", "0 - 0.1[mW/cm²]"};
    list << r;

    r = analog(118, "Microphone", 58);
    r.entries = {e("Microphone", "V", "±1.5V", -1.5, 1.5)};
    r.minRate = 13; r.gain = 0.0012205882f; r.zero = 2048; r.icon = "Microphone.png"; r.wbm = 30;
    r.rangeIds = {58, 15}; r.rangeNames = QStringList{"Normal", "Sensitive"};
    list << r;

    r = analog(119, "Magnetic field", 48);
    r.entries = {e("Magnetic ±10", "T", "± 10mT", -10, 10).pre(2)};
    r.inputType = 0x99; r.gain = 0.0049f; r.zero = 2048; r.calType = 2; r.rawCal = true;
    r.icon = "Magnetic-Field.png"; r.wbm = 29;
    list << r;

    r = analog(120, "Magnetic field", 52);
    r.entries = {e("Magnetic ±0.2", "T", "± 0.2mT", -0.2, 0.2).pre(2)};
    // The value is expected as typed, with five digits. It lies close to 0.4 / 4096 =
    // 9.765625e-05, but computing it that way would give a different float.
    r.inputType = 0x99; r.gain = 9.7656e-05f; r.zero = 2048; r.calType = 2; r.rawCal = true;
    r.icon = "Magnetic-Field.png"; r.wbm = 29; r.idLow = 2694; r.idHigh = 2749;
    list << r;

    r = analog(121, "Voltage ±30V", 53);
    // These two entries replace the 999 defaults. TRMS starts at rate 12, while the plain voltage
    // starts at 1, and TRMS is the entry with defaultActive on.
    r.entries = {e("Voltage", "V", "±30V", -30, 30).rates(15, 1).plot(2),
                 e("TRMS", "V", "0-20V", 0, 21).rates(15, 12).plot(2).active()};
    r.gain = 1.0f; r.zero = 2048; r.filterCutoff = 150; r.canZero = true; r.icon = "Voltage.png"; r.wbm = 47;
    list << r;

    // ---- two tables with other fields (122-179)
    r = digital(122, "Empty", 79);
    r.entries = {e("Empty", "", "", -25, 25)};
    // Undoes the whole digital() preset: inputType becomes 153 here, and the next statements
    // switch canZero off and canTrigger on.
    r.gain = 0; r.zero = 2048; r.icon = "Sensor-Icon.png"; r.inputType = 153; r.canZero = false;
    r.canTrigger = true; r.idLow = 2694; r.idHigh = 2749;
    list << r;

    r = digital(123, "Voltage", 0x100);
    r.entries = {e("Voltage ±25", "V", "± 25V", -25, 25).plot(2)};
    // For a range around zero the span counts from end to end: 50 / 4095 = 0.01221001 for ±25 V.
    // Records 124 and 125 follow with 20 / 4095 = 0.004884005 and 2 / 4095 = 0.0004884005.
    r.gain = 0.012210012f; r.zero = 2048; r.icon = "Voltage.png"; r.wbm = 47; r.inputType = 0; r.calType = 2;
    // Records 123 to 125 share the channel list {0x100} and the range lists; their own ids 0x100,
    // 0x101 and 0x102 select the position among the range names.
    r.canTrigger = true; r.rawCal = true; r.filterCutoff = 150; r.channelIds = {0x100};
    r.rangeIds = {0x100, 0x101, 0x102}; r.rangeNames = QStringList{"± 25V", "± 10V", "± 1V"};
    list << r;

    r = digital(124, "Voltage", 0x101);
    r.entries = {e("Voltage ±10", "V", "± 10V", -10, 10).plot(2)};
    r.gain = 0.004884005f; r.zero = 2048; r.icon = "Voltage.png"; r.wbm = 47; r.inputType = 0; r.calType = 2;
    r.canTrigger = true; r.rawCal = true; r.filterCutoff = 150; r.channelIds = {0x100};
    r.rangeIds = {0x100, 0x101, 0x102}; r.rangeNames = QStringList{"± 25V", "± 10V", "± 1V"};
    r.compatibleIds = {0x101, 0xb01};
    list << r;

    r = digital(125, "Voltage", 0x102);
    r.entries = {e("Voltage ±1", "V", "± 1V", -1, 1).plot(2)};
    r.gain = 0.0004884005f; r.zero = 2048; r.icon = "Voltage.png"; r.wbm = 47; r.inputType = 0; r.calType = 2;
    r.canTrigger = true; r.rawCal = true; r.filterCutoff = 150; r.channelIds = {0x100};
    r.rangeIds = {0x100, 0x101, 0x102}; r.rangeNames = QStringList{"± 25V", "± 10V", "± 1V"};
    r.compatibleIds = {0x101, 0xb02};
    list << r;

    r = digital(126, "Heart rate", 84);
    r.entries = {e("Heart rate", "bpm", "0 - 200bpm", 0, 200), e("Heart rate", "V", "0 - 5V", 0, 5).pre(-1)};
    r.gain = 0.0012205882f; r.icon = "Heart-Rate.png"; r.wbm = 13; r.inputType = 0; r.maxRate = 13;
    r.minRate = 8; r.canZero = false; r.workbookListed = false; r.compatibleIds = kHeartRateIds;
    list << r;

    r = digital(127, "Rotary", 82);
    // Eight entries follow and seven count. The last one, "Acceleration" in m/s², lies outside
    // numMeasurements() but is still part of the expected content, so compare entries and count
    // separately.
    r.used = 7;
    // The same full turn in degrees and in radians. The second limit is computed, 2 * M_PI or
    // about 6.283185, so a comparison with a value typed to a few digits needs a tolerance.
    r.entries = {e("Angle", "deg", "0-360°", 0, 360).wb(38), e("Angle", "rad", "", 0, 2 * M_PI).wb(38),
                 e("Distance", "m", "0 - ∞ m", 0, 10).clamps(false, true).wb(18),
                 e("Pendulum", "m", "-0.5 - 0.5 m", -0.2, 0.2).wb(18),
                 e("Angular velocity", "rad/s", "±6rad/s", -1000, 1000).wb(38),
                 e("Angular acceleration", "rad/s²", "±3rad/s²", -1000, 1000).wb(38),
                 e("Velocity", "m/s", "±6m/s", -30, 30).wb(46),
                 e("Acceleration", "m/s²", "±3m/s²", -30, 30).wb(1)};
    r.gain = 0.06525f; r.zero = 2048; r.icon = "Rotary-Motion.png"; r.inputType = 0; r.minRate = 10;
    r.calType = 4; r.canZero = false;
    list << r;

    r = digital(128, "Exercise Heart Rate", 83);
    r.entries = {e("Exercise Heart Rate", "bpm", "", 0, 250)};
    // No gain is given, so 0.0 is expected. Record 129 has the same entry and also no gain, but it
    // has inputType 1 and stays listed.
    r.icon = "Heart-Rate.png"; r.wbm = 13; r.inputType = 0; r.minRate = 8; r.canZero = false;
    r.canTrigger = true; r.workbookListed = false; r.compatibleIds = kHeartRateIds;
    list << r;

    r = digital(129, "Exercise Heart Rate", 21);
    r.entries = {e("Exercise Heart Rate", "bpm", "", 0, 250)};
    r.icon = "Heart-Rate.png"; r.wbm = 13; r.inputType = 1; r.minRate = 8; r.canZero = false;
    r.canTrigger = true; r.compatibleIds = kHeartRateIds;
    list << r;

    r = digital(130, "ISE Amplifier", 0x700);
    r.entries = {e("ISE Amplifier", "ppm", "", 0, 4100)};
    r.gain = 1; r.zero = 2048; r.icon = "Chloride.png"; r.wbm = 2; r.calType = 2; r.canZero = false;
    // Each of the two ISE records names just its own id as channel (0x700 here, 0x701 in record
    // 131), while both give the full pair as ranges.
    r.filterCutoff = 10; r.channelIds = {0x700}; r.rangeIds = {0x700, 0x701};
    r.rangeNames = QStringList{"ISE0", "ISE1"};
    list << r;

    r = digital(131, "ISE Amplifier", 0x701);
    r.entries = {e("ISE Amplifier", "ppm", "", 0, 4100)};
    r.gain = 1; r.zero = 2048; r.icon = "Chloride.png"; r.wbm = 2; r.calType = 2; r.canZero = false;
    r.filterCutoff = 10; r.channelIds = {0x701}; r.rangeIds = {0x700, 0x701};
    r.rangeNames = QStringList{"ISE0", "ISE1"};
    list << r;

    r = digital(133, "Electrostatic Charge", 0x601);
    r.entries = {e("Electrostatic Charge", "nC", "", -25, 25)};
    r.gain = 0.013064f; r.zero = 2048; r.icon = "Electrostatic-Charge.png"; r.wbm = 21;
    r.channelIds = {0x601};
    r.rangeIds = {0x600, 0x601}; r.rangeNames = QStringList{"±250nC", "±25nC"};
    list << r;

    // The trailing space belongs to the record name, while the entry name below has none.
    // listings() spells the record name in the same way, so an edit in one place alone would make
    // an exact comparison of the two tables fail.
    r = digital(136, "Conductivity ", 0x200);
    r.entries = {e("Conductivity", "mS/cm", "0.05 - 80mS/cm", 0.05, 80)};
    r.gain = 1; r.icon = "Conductivity.png"; r.wbm = 15; r.calType = 2; r.filterCutoff = 6;
    r.channelIds = {0x200, 0x2a0};
    list << r;

    r = digital(139, "Accelerometer X axis ", 0x400);
    r.entries = {e("Accelerometer X axis", "g", "-6 - 6g", -6, 6).plot(1)};
    // The sign is part of the expectation. The size is 12 / 4095 = 0.002930403, the span of ±6 g;
    // record 141 has it positive for the Z axis, and record 171 has it negative for the Y axis.
    r.gain = -0.002930403f; r.zero = 2048; r.icon = "Acceleration.png"; r.wbm = 1;
    r.channelIds = {0x400, 0x4a0, 0x4b0}; r.compatibleIds = {0x400, 0x1400};
    list << r;

    r = digital(141, "Accelerometer Z axis ", 0x4b0);
    r.entries = {e("Accelerometer Z axis", "g", "-6 - 6g", -6, 6).plot(1)};
    r.gain = 0.002930403f; r.zero = 2048; r.icon = "Acceleration.png"; r.wbm = 1;
    r.channelIds = {0x400, 0x4a0, 0x4b0};
    list << r;

    r = digital(142, "Distance", 0x3000);
    // Metres and centimetres give the same range, 0.2 m being 20 cm and 10 m being 1000 cm. The
    // centimetre entry carries its scale in the unit text, so neither needs a prefix. The record's
    // wbm stays 0 because each entry has its own.
    r.entries = {e("Distance m", "m", "0.2 - 10m", 0.2, 10).wb(18),
                 e("Distance cm", "cm", "20 - 1000cm", 20, 1000).wb(18),
                 e("Velocity", "m/s", "-15 - 15m/s", 0, 30).wb(46),
                 e("Acceleration", "m/s²", "-24 - 24m/s²", -100, 100).wb(1)};
    r.gain = 0.0025f; r.icon = "Distance.png"; r.workbookListed = false; r.filterCutoff = 20;
    r.channelIds = {0x3000};
    list << r;

    r = digital(145, "Salinity ", 0x800);
    r.entries = {e("Salinity", "ppm", "24 - 52000ppm", 24, 52000)};
    r.gain = 1; r.icon = "salinity.png"; r.wbm = 39; r.calType = 2; r.filterCutoff = 6;
    r.channelIds = {0x800, 0x8a0};
    list << r;

    r = digital(146, "Salinity Temperature", 0x8a0);
    r.entries = {e("Salinity Temperature", "°C", "-40 - 140°C", -40, 140)};
    // Temperature companion of record 145, tied to it by the same channel list. It is hidden but
    // keeps workbookListed at true. canZero has to be cleared because digital() sets it.
    r.gain = 1; r.icon = "Temperature.png"; r.wbm = 43; r.canZero = false; r.hidden = true;
    r.filterCutoff = 5;
    r.channelIds = {0x800, 0x8a0};
    list << r;

    r = digital(147, "Anemometer - Wind Speed", 43);
    // One speed range in several units, for example 200 mph * 1.609 = 322 kph. Record 223 repeats
    // these three with an m/s entry in front, so kph is entry 0 here and entry 1 there.
    r.entries = {e("Wind speed", "kph", "Speed 4 - 280km/h", 0, 322),
                 e("Wind speed", "mph", "Speed 4 - 280km/h", 0, 200),
                 e("Wind speed", "knots", "Speed 4 - 280km/h", 0, 173)};
    r.gain = 1.1538461f; r.icon = "Anemometer.png"; r.wbm = 48; r.inputType = 2; r.canZero = false;
    r.canTrigger = true; r.noScaleMargin = true;
    list << r;

    r = digital(149, "GM counter", 85);
    r.entries = {e("Total Counts", "", "0 - ∞", 0, 1000000000),
                 e("Counts Per Minute", "CPM", "0 - 350000", 0, 350000),
                 e("Counts Per Second", "CPS", "0 - 3500", 0, 3500)};
    r.gain = 0.0048828125f; r.icon = "Geiger-Muller-Counter.png"; r.wbm = 25; r.inputType = 2;
    r.canZero = false;
    r.noScaleMargin = true;
    list << r;

    r = digital(150, "Ethanol ", 0xa00);
    r.entries = {e("Ethanol", "%", "0 - 4%", 0, 4)};
    r.gain = 1; r.icon = "Chloride.png"; r.wbm = 22; r.calType = 2; r.rawCal = true;
    // Set in this record alone, in addition to rawCal. The companion record 151 has neither flag.
    r.calibrateConverted = true;
    r.filterCutoff = 10; r.channelIds = {0xa00, 0xaa0};
    list << r;

    r = digital(151, "Ethanol Temperature", 0xaa0);
    r.entries = {e("Ethanol Temperature", "°C", "-40 - 125°C", -40, 125)};
    r.gain = 1; r.icon = "Temperature.png"; r.wbm = 43; r.canZero = false; r.hidden = true;
    r.filterCutoff = 10;
    r.channelIds = {0xa00, 0xaa0};
    list << r;

    r = digital(152, "Rain", 42);
    r.entries = {e("Rain", "mm", "0-204mm", 0, 1000000)};
    r.gain = 0.2f; r.icon = "Rain-Collector.png"; r.wbm = 37; r.inputType = 2; r.canZero = false;
    r.canTrigger = true;
    r.noScaleMargin = true; r.firstFamilyId = -10060; r.idLow = 19; r.idHigh = 20;
    list << r;

    r = digital(153, "Temperature", 86);
    r.entries = {e("Temperature", "°C", "-40 - 140°C", -40, 140).plot(17),
                 e("Temperature", "°F", "-40 - 284°F", -40, 284).plot(18),
                 e("Temperature", "°K", "233.15 - 413.15°K", 233.15, 413.15).plot(19)};
    r.gain = 0.021785714f; r.icon = "Temperature.png"; r.wbm = 43; r.inputType = 0; r.canZero = false;
    r.canTrigger = true; r.reverseTrigger = true; r.workbookListed = false; r.filterCutoff = 5;
    r.compatibleIds = kTemperatureIds; r.triggerFlag = 1;
    list << r;

    r = digital(159, "Force ±10N", 91);
    r.entries = {e("Force, Pull - positive", "N", "± 10N", -10, 10).plot(36),
                 e("Force, Push - positive", "N", "± 10N", -10, 10),
                 e("Kg", "Kg", "0-5.1Kg", 0, 5.1).plot(37), e("gr", "gr", "0-5100gr", 0, 5100).plot(38)};
    // Records 159 and 160 share id 91 and compatibleIds and differ in gain, limits and entries, so
    // a lookup by id cannot tell them apart.
    r.gain = 0.00595f; r.zero = 2048; r.icon = "Force.png"; r.wbm = 24; r.inputType = 153; r.calType = 2;
    r.canTrigger = true; r.workbookListed = false; r.compatibleIds = {91, 51, 47};
    list << r;

    r = digital(160, "Force ±50N", 91);
    // Push comes first here, whereas record 159 starts with pull. Comparing entries by position
    // depends on keeping this order.
    r.entries = {e("Force, Push - positive", "N", "± 50N", -50, 50),
                 e("Force, Pull - positive", "N", "± 50N", -50, 50)};
    r.gain = 0.0295f; r.zero = 2048; r.icon = "Force.png"; r.wbm = 24; r.inputType = 153; r.calType = 2;
    r.canTrigger = true; r.rawCal = true; r.workbookListed = false; r.compatibleIds = {91, 51, 47};
    list << r;

    r = digital(161, "Dual Axis Magnetic", 0xc01);
    r.entries = {e("Dual Axis Magnetic X", "mT", "±20mT", -20, 20)};
    r.gain = 1; r.icon = "Conductivity.png"; r.wbm = 29; r.calType = 2; r.filterCutoff = 15;
    // The second channel is the record's own id plus 0xa0: 0xc01 gives 0xca1. Record 163 goes from
    // 0xc00 to 0xca0 and 0xcb0 in the same way.
    r.channelIds = {0xc01, 0xca1}; r.rangeIds = {0xc00, 0xc01};
    r.rangeNames = QStringList{"Tripple Axis Magnetic", "Dual Axis Magnetic"};
    list << r;

    r = digital(163, "Tripple Axis Magnetic", 0xc00);
    r.entries = {e("Tripple Axis Magnetic X", "mT", "±0.4mT", -0.4, 0.4)};
    r.gain = 1; r.icon = "Conductivity.png"; r.wbm = 29; r.calType = 2; r.rawCal = true; r.filterCutoff = 15;
    r.channelIds = {0xc00, 0xca0, 0xcb0}; r.rangeIds = {0xc00, 0xc01};
    r.rangeNames = QStringList{"Tripple Axis Magnetic", "Dual Axis Magnetic"};
    list << r;

    r = digital(166, "Humidity 5%", 0x1000);
    r.entries = {e("Humidity", "%", "0 - 100%", 0, 100).plot(26)};
    r.gain = 0.03488575f; r.zero = 682; r.icon = "Humidity.png"; r.wbm = 26; r.calType = 2; r.canZero = false;
    // internal, raw16Bit and workbookListed vary independently: record 167 is internal and listed,
    // 169 is internal without raw16Bit, and 171 has raw16Bit without internal. None of them can be
    // derived from another.
    r.canTrigger = true; r.internal = true; r.workbookListed = false; r.raw16Bit = true; r.filterCutoff = 5;
    r.channelIds = {0x1000}; r.compatibleIds = {3, 35, 0x900, 0x1000}; r.triggerFlag = 1;
    list << r;

    r = digital(167, "Temperature", 0x1100);
    r.entries = {e("Temperature", "°C", "-30 - 50°C", -30, 50).plot(17),
                 e("Temperature", "°F", "-22 - 122°F", -22, 122).plot(18),
                 e("Temperature", "°K", "243.15 - 323.15°K", 243.1, 323.1).plot(19)};
    r.gain = 0.04f; r.zero = 624; r.icon = "Temperature.png"; r.wbm = 43; r.canZero = false;
    r.canTrigger = true;
    r.internal = true; r.raw16Bit = true; r.fixedScale = true; r.filterCutoff = 5; r.channelIds = {0x1100};
    r.compatibleIds = kTemperatureIds; r.triggerFlag = 1;
    list << r;

    r = digital(168, "Pressure", 0x1200);
    // The bar entry leads here, while records 71 and 82 begin with Pa, so the entry number does
    // not tell the unit. 260 mbar is 26 kPa. All three entries have cal 1, in line with calType 5.
    r.entries = {e("Pressure", "bar", "260 - 1260mbar", 260, 1260).pre(2).cal(1),
                 e("Pressure", "Pa", "26 - 126kPa", 26, 126).pre(1).cal(1),
                 e("Pressure", "atm", "0.26 - 1.24atm", 0.26, 1.24).cal(1)};
    r.gain = 0.100908175f; r.zero = -34; r.icon = "Pressure.png"; r.wbm = 36; r.calType = 5;
    r.canTrigger = true;
    r.internal = true; r.raw16Bit = true; r.filterCutoff = 20; r.channelIds = {0x1200}; r.triggerFlag = 1;
    list << r;

    r = digital(169, "Temperature", 0x1300);
    r.entries = {e("Temperature", "°C", "-40 - 125°C", -40, 125),
                 e("Temperature", "°F", "-40 - 257°F", -40, 257),
                 e("Temperature", "°K", "233.15 - 398.15°K", 233.15, 398.15)};
    r.gain = 0.04f; r.zero = 624; r.icon = "Temperature.png"; r.wbm = 43; r.canZero = false;
    r.internal = true;
    r.filterCutoff = 5; r.channelIds = {0x1300}; r.compatibleIds = {0x1100, 0x1300};
    list << r;

    r = digital(171, "Accelerometer Y axis ", 0x14a0);
    r.entries = {e("Accelerometer Y axis", "g", "-6 - 6g", -8, 8)};
    r.gain = -0.002930403f; r.zero = 2048; r.icon = "Acceleration.png"; r.wbm = 1; r.workbookListed = false;
    r.raw16Bit = true; r.channelIds = {0x1400, 0x14a0, 0x14b0};
    list << r;

    r = digital(175, "Tripple Axis Magnetic", 0x15b0);
    r.entries = {e("Tripple Axis Magnetic Z", "mT", "±0.4mT", -16, 16)};
    r.gain = 1; r.icon = "Conductivity.png"; r.wbm = 29; r.calType = 2; r.workbookListed = false;
    r.filterCutoff = 15;
    r.channelIds = {0x1500, 0x15a0, 0x15b0};
    list << r;

    r = digital(176, "UVI", 0x1600);
    r.entries = {e("UVI", "UVI", "0 - 13", 0, 13), e("", "W/m²", "0 - 10[W/m²]", 0, 60)};
    r.gain = 0.0024420025f; r.icon = "UVA.png"; r.wbm = 45; r.calType = 2; r.canTrigger = true;
    r.rawCal = true;
    r.internal = true; r.raw16Bit = true; r.channelIds = {0x1600}; r.triggerFlag = 1;
    list << r;

    r = digital(177, "Light", 0x1700);
    r.entries = {e("Light", "lx", "0-150Klx", 0, 128000),
                 e("PAR - Warm White Fluorescent", "µMol·m²·sec", "0-2770 µMol·m²·sec", 0, 2363)};
    r.gain = 0.03663004f; r.icon = "Light.png"; r.wbm = 28; r.calType = 2; r.canZero = false;
    r.canTrigger = true;
    r.internal = true; r.workbookListed = false; r.raw16Bit = true; r.noScaleMargin = true;
    r.filterCutoff = 150;
    r.channelIds = {0x1700}; r.compatibleIds = {63, 4, 0x1700}; r.triggerFlag = 1;
    list << r;

    r = digital(178, "Heart rate", 94);
    r.entries = {e("Heart rate", "V", "0 - 200bpm", 0, 4096),
                 e("Heart rate", "V", "0 - 5V", 0, 4096).pre(-1)};
    r.gain = 0.0012205882f; r.icon = "Heart-Rate.png"; r.wbm = 13; r.inputType = 0; r.maxRate = 13;
    r.minRate = 8;
    r.canZero = false; r.internal = true; r.workbookListed = false; r.compatibleIds = kHeartRateIds;
    list << r;

    r = digital(179, "Temperature", 93);
    // The same entries, gain and flags as record 153. The differences are the id and the
    // compatibleIds, which stay empty here.
    r.entries = {e("Temperature", "°C", "-40 - 140°C", -40, 140).plot(17),
                 e("Temperature", "°F", "-40 - 284°F", -40, 284).plot(18),
                 e("Temperature", "°K", "233.15 - 413.15°K", 233.15, 413.15).plot(19)};
    r.gain = 0.021785714f; r.icon = "Temperature.png"; r.wbm = 43; r.inputType = 0; r.canZero = false;
    r.canTrigger = true; r.reverseTrigger = true; r.workbookListed = false; r.filterCutoff = 5;
    r.triggerFlag = 1;
    list << r;

    // ---- one table with group lines (180-231)
    r = plain(180, "PhotoGate", 97);
    r.entries = {e("PhotoGate", "V", "0 - 5", 0, 5)};
    r.gain = 0.0396f; r.wbm = 33; r.minRate = 7; r.canTrigger = false; r.compatibleIds = {97, 76};
    r.workbookListed = false; r.icon = "Photo-Gate.png";
    list << r;

    r = plain(181, "Smart pulley", 98);
    r.entries = {e("Velocity", "m/s", "0 - 6m/s", 0, 6).wb(46), e("Distance", "m", "infinite", 0, 5).wb(18),
                 e("Acceleration", "m/s²", "0 - 12m/s²", -12, 12).wb(1)};
    r.gain = 0.0396f; r.minRate = 10; r.inputType = 1; r.calType = 6; r.canTrigger = false;
    r.compatibleIds = {98, 45}; r.workbookListed = false; r.icon = "Smart-Pulley.png";
    list << r;

    r = plain(182, "ISE", 33);
    r.entries = {e("ISE", "V", "0-5V", 0, 5).clamps(false, true)};
    r.gain = 7.57e-05f; r.wbm = 2; r.idLow = 3659; r.idHigh = 3692; r.inputType = 0x1000; r.calType = 2;
    r.canZero = true; r.firstFamilyId = -10045; r.icon = "Chloride.png";
    list << r;

    r = plain(183, "pH", 112);
    r.entries = {e("pH", "pH", "0 - 14pH", 0, 14)};
    r.gain = 0.005125f; r.wbm = 34; r.inputType = 0x1000; r.zero = 682; r.calType = 2;
    r.firstFamilyId = -10010;
    r.compatibleIds = {112, 22}; r.workbookListed = false; r.icon = "pH.png";
    list << r;

    r = plain(184, "Pressure", 81);
    r.entries = {e("Pressure", "Pa", "0 - 700kPa", 0, 700).pre(1),
                 e("Pressure", "bar", "0 - 7000mbar", 0, 7000).pre(2),
                 e("Pressure", "atm", "0 - 6.9atm", 0, 6.9)};
    r.gain = 0.17857143f; r.wbm = 36; r.idLow = 2556; r.idHigh = 2613; r.inputType = 0x1000; r.zero = 208;
    r.calType = 2; r.canZero = true; r.firstFamilyId = -10032; r.icon = "Pressure.png";
    list << r;

    // Common part of the NDIR CO2 records. It takes the record by value and returns the changed
    // copy, so the caller has to assign the result. Anything a block sets afterwards wins over the
    // values given here. The gain is 0, and the embedded calibration flag comes with an offset
    // factor of 4.0 in place of 1.0.
    auto ndir = [](Record r) {
        r.minRate = 0; r.gain = 0; r.calType = 7; r.filterCutoff = 0.2; r.embeddedCalibration = true;
        r.embeddedOffsetFactor = 4.0; r.wbm = 11; r.icon = "CO2.png";
        return r;
    };
    r = ndir(plain(185, "NDIR CO2 10K", 62));
    r.entries = {e("CO2", "ppm", "0-10000ppm", 0, 10000).plot(41)};
    // The helper does not touch canZero, so records 185 and 202 set it themselves, while record
    // 200 keeps the default of false.
    r.canZero = true; r.compatibleIds = {61, 62, 80};
    list << r;

    r = plain(186, "Oxygen", 117);
    // Extends the entries of record 91 by a third one. The first gives the range in g/L with
    // prefix 2 and cal 2; the third writes mg/L into the unit itself, has no prefix and uses cal
    // 1.
    r.entries = {e("Oxygen DO2", "g/L", "0 - 12.5mg/L", 0, 12.5).pre(2).cal(2),
                 e("Oxygen O2", "%", "0 - 25%", 0, 25).cal(1),
                 e("O2", "mg/L", "0-12.5 mg/L", 0, 12.5).cal(1)};
    r.gain = 0.002466f; r.wbm = 31; r.rawCal = true; r.calType = 5; r.filterCutoff = 5;
    r.compatibleIds = {37, 117};
    r.workbookListed = false; r.icon = "Oxygen.png";
    list << r;

    r = plain(187, "UVA", 113);
    // Here the three ranges are entries of one record, with the range in the name. Records 112 and
    // 114 instead give one entry each and list the ranges in rangeIds.
    r.entries = {e("UVA 0 - 1", "mW/cm²", "", 0, 1), e("UVA 0 - 10", "mW/cm²", "", 0, 10),
                 e("UVA 0 - 200", "mW/cm²", "", 0, 200)};
    r.gain = 0.00244f; r.wbm = 45; r.maxRate = 14; r.minRate = 0; r.rawCal = true; r.canZero = true;
    r.icon = "UVA.png";
    list << r;

    r = plain(189, "Heart rate", -105);
    r.entries = {e("Heart rate", "BPM", "0 - 200bpm", 0, 4096)};
    // Both rates are set to 0, replacing the defaults of 15 and 1, and no icon is expected.
    r.gain = 0; r.wbm = 13; r.maxRate = 0; r.minRate = 0; r.firstFamilyId = -105;
    r.compatibleIds = kHeartRateIds;
    r.workbookListed = false;
    list << r;

    r = plain(190, "Acceleration", 96);
    r.entries = {e("Accelerometer X axis", "g", "-5 - 5g", -5, 5)};
    // plain() does not apply the digital() preset, so the same three values, inputType 4, canZero
    // true and canTrigger false, are written out here.
    r.gain = 0.00314f; r.wbm = 1; r.inputType = 4; r.zero = 2048; r.canZero = true; r.canTrigger = false;
    // Ids in this group are written in decimal: 1024 is 0x400, the id of record 139, and 5120 is
    // 0x1400.
    r.compatibleIds = {96, 1024, 5120}; r.icon = "Acceleration.png";
    list << r;

    r = plain(191, "Heat Index (Int)", 2416);
    r.entries = {e("Heat Index", "°C", "0 - 60°C", 0, 60)};
    r.gain = 1; r.wbm = 27; r.internal = true; r.icon = "Temperature.png";
    list << r;

    r = plain(192, "Dew Point (Int)", 2432);
    r.entries = {e("Dew Point", "°C", "0 - 100%", 0, 100)};
    r.gain = 1; r.wbm = 17; r.internal = true; r.icon = "Humidity.png";
    list << r;

    r = plain(193, "Heat Index", 2384);
    r.entries = {e("Heat Index", "°C", "0 - 100°C", 0, 60)};
    r.gain = 1; r.wbm = 27; r.icon = "Temperature.png";
    list << r;

    // Common part of the magnetic records 196 and 197. In hex, 6144 and 6145 are 0x1800 and
    // 0x1801. The channel list is left to each block, because the dual axis record has two
    // channels and the triple axis one has three.
    auto magnetic = [](Record r) {
        r.inputType = 4; r.calType = 2; r.canZero = true; r.canTrigger = false; r.filterCutoff = 15;
        r.wbm = 29;
        r.icon = "Conductivity.png"; r.rangeIds = {6144, 6145};
        r.rangeNames = QStringList{"Tripple Axis Magnetic", "Dual Axis Magnetic"};
        return r;
    };
    r = magnetic(plain(196, "Dual Axis Magnetic Y", 6305));
    r.entries = {e("Dual Axis Magnetic Y", "mT", "±20mT", -20, 20)};
    // 6305 is 6145 + 160, the same 0xa0 step as in the hex tables; record 197 goes from 6144 to
    // 6304 and, with 176 or 0xb0, to 6320.
    r.gain = 1; r.channelIds = {6145, 6305};
    list << r;

    r = magnetic(plain(197, "Tripple Axis Magnetic", 6144));
    r.entries = {e("Tripple Axis Magnetic X", "mT", "±0.4mT", -0.4, 0.4)};
    r.gain = 1; r.channelIds = {6144, 6304, 6320};
    list << r;

    r = ndir(plain(200, "NDIR CO2 - 10K", 66));
    r.entries = {e("CO2", "ppm", "0-10000ppm", 0, 10000).plot(41)};
    r.compatibleIds = {61, 62, 80, 66, 67};
    list << r;

    r = ndir(plain(202, "NDIR CO2 .10K", 68));
    r.entries = {e("CO2", "ppm", "0-10000ppm", 0, 10000).plot(41)};
    r.canZero = true; r.compatibleIds = {61, 62, 80, 66, 67, 68};
    list << r;

    r = plain(203, "Sound", -104);
    r.entries = {e("Sound", "dB", "45-80dB", 30, 120)};
    r.gain = 0; r.wbm = 41; r.minRate = 13; r.canTrigger = false; r.firstFamilyId = -104;
    r.compatibleIds = {-104};
    r.workbookListed = false; r.icon = "Sound-Level.png";
    list << r;

    r = plain(204, "Acceleration", -100);
    // Three axes are entries of one record here, whereas records 139 and 141 hold one axis each.
    r.entries = {e("Acceleration X", "g", "±6g", -6, 6), e("Acceleration Y", "g", "±6g", -6, 6),
                 e("Acceleration Z", "g", "±6g", -6, 6)};
    r.gain = 0; r.wbm = 1; r.minRate = 13; r.canTrigger = false; r.firstFamilyId = -100;
    r.compatibleIds = {-100};
    r.workbookListed = false; r.icon = "Acceleration.png";
    list << r;

    r = plain(205, "Microphone", -101);
    r.entries = {e("Microphone", "V", "±1.5V", -1.5, 1.5)};
    r.gain = 0.0012205882f; r.wbm = 30; r.minRate = 13; r.zero = 2048; r.firstFamilyId = -101;
    r.workbookListed = false; r.icon = "Microphone.png";
    list << r;

    r = plain(206, "Location", -102);
    r.entries = {e(" Latitude", "deg", "", -1.5, 1.5), e("Longitude", "deg", "", -1.5, 1.5),
                 e("Altitude", "AMSL", "", -1.5, 1.5), e("Speed", "m/s", "", -1.5, 1.5),
                 e("Bearing", "deg", "", -1.5, 1.5), e("Time", "", "", -1.5, 1.5)};
    r.gain = 0.0012205882f; r.minRate = 13; r.zero = 2048; r.firstFamilyId = -102; r.workbookListed = false;
    r.icon = "Anemometer.png";
    list << r;

    r = plain(207, "PAR", 73);
    r.entries = {e("PAR-Sunlight", "µMol·m²·sec", "0-2770 µMol·m²·sec", 0, 2770),
                 e("PAR-Warm White Fluorescent", "µMol·m²·sec", "0-2000 µMol·m²·sec", 0, 2000),
                 e("PAR-Cool White Fluorescent", "µMol·m²·sec", "0-2000 µMol·m²·sec", 0, 2000)};
    r.gain = 0; r.wbm = 32; r.minRate = 0; r.calType = 2; r.canZero = true; r.filterCutoff = 150;
    r.icon = "sensor_PAR.png";
    list << r;

    // Common part of the NPK records. It also clears workbookListed, which the pm helper below
    // leaves alone. The channel list 8448, 8608 and 8624 is the base 0x2100 followed by base +
    // 0xa0 and base + 0xb0.
    auto npk = [](Record r) {
        r.maxRate = 8; r.inputType = 4; r.calType = 2; r.canZero = true; r.canTrigger = false;
        r.workbookListed = false;
        r.icon = "NPK.png"; r.channelIds = {8448, 8608, 8624};
        return r;
    };
    r = npk(plain(208, "NPK - Nitrogen", 8448));
    r.entries = {e("NPK - Nitrogen", "mg/kg(mg/L)", "1-1999 mg/kg(mg/L)", 1, 1999)};
    r.gain = 1;
    list << r;

    r = npk(plain(210, "NPK - Potassium", 8624));
    r.entries = {e("NPK -  Potassium", "mg/kg(mg/L)", "1-1999 mg/kg(mg/L) ", 1, 1999)};
    r.gain = 1;
    list << r;

    // Common part of the PM records, with channels built on 0x2200 = 8704: + 160 gives 8864 and +
    // 176 gives 8880, the ids of records 212 and 213.
    auto pm = [](Record r) {
        r.maxRate = 8; r.inputType = 4; r.canZero = true; r.canTrigger = false; r.wbm = 35; r.icon = "PM.png";
        r.channelIds = {8704, 8864, 8880};
        return r;
    };
    r = pm(plain(212, "PM2.5", 8864));
    r.entries = {e("PM2.5", "ug/m³", "0-1000 ug/m³", 0, 1000)};
    r.gain = 1;
    list << r;

    r = pm(plain(213, "PM10", 8880));
    r.entries = {e("PM10", "ug/m³", "0-1000 ug/m³", 0, 1000)};
    // The helper leaves the listing flag at true, so this record has to clear it on its own;
    // record 212 stays listed.
    r.gain = 1; r.workbookListed = false;
    list << r;

    // Common part of the distance, velocity and acceleration trio, whose ids 1280, 1440 and 1456
    // are exactly the channel list. wbm and raw16Bit differ within the trio and are set per block:
    // records 214 and 216 turn raw16Bit on and 215 does not.
    auto distance = [](Record r) {
        r.inputType = 4; r.gain = 0.0025f; r.canZero = true; r.canTrigger = false; r.icon = "Distance.png";
        r.channelIds = {1280, 1440, 1456};
        return r;
    };
    r = distance(plain(214, "Distance", 1280));
    r.entries = {e("Distance m", "m", "0.2 - 10m", 0.2, 10), e("Distance cm", "cm", "20 - 1000cm", 20, 1000)};
    r.wbm = 18; r.raw16Bit = true;
    list << r;

    r = distance(plain(215, "Velocity", 1440));
    r.entries = {e("Velocity m/s", "m/s", "0 - 30m/s", -30, 30)};
    r.wbm = 46;
    list << r;

    r = distance(plain(216, "Accelaration", 1456));
    r.entries = {e("Accelaration m/s²", "m/s²", "-100 - 100m/s²", -100, 100)};
    r.wbm = 1; r.raw16Bit = true;
    list << r;

    r = plain(217, "Spirometer", 41);
    // Counterpart of record 108; each lists both ids, 40 and 41, as compatible. The gain is 1 here
    // and 0.30357143 there.
    r.entries = {e("Spirometer", "L/min", "±600L/min", -600, 600),
                 e("Spirometer", "L/sec", "±10L/sec", -10, 10),
                 e("Volume", "L", "10L", 0, 6)};
    r.gain = 1; r.wbm = 42; r.minRate = 8; r.rawCal = true; r.zero = 2048; r.canZero = true;
    r.canTrigger = false;
    r.filterCutoff = 1; r.compatibleIds = {40, 41}; r.icon = "Spirometer.png";
    list << r;

    r = plain(218, "Microphone", 115);
    r.entries = {e("Microphone", "V", "±2.5V", -2.5, 2.5)};
    r.gain = 0.0012205882f; r.wbm = 30; r.minRate = 13; r.zero = 2048; r.firstFamilyId = -10005;
    r.icon = "Microphone.png";
    list << r;

    r = plain(219, "Colorimeter", 116);
    r.entries = {e("Colorimeter", "%", "20 - 90%", 20, 90)};
    r.gain = 0.03f; r.wbm = 14; r.compatibleIds = {-10029, 116}; r.icon = "Colorimeter.png";
    list << r;

    r = plain(220, "Soil moisture", 118);
    r.entries = {e("Soil moisture", "CB", "0-200CB", 0, 200)};
    r.gain = 0.09863f; r.wbm = 40; r.zero = 2063; r.calType = 2; r.firstFamilyId = -10046;
    r.icon = "Soil-Moisture.png";
    list << r;

    r = plain(222, "Sound", 131);
    r.entries = {e("Sound", "dB", "45-110dB", 45, 110)};
    r.gain = 0.1221f; r.wbm = 41; r.minRate = 12; r.inputType = 0x1000; r.icon = "Sound-Level.png";
    list << r;

    r = plain(223, "Wind Speed", 129);
    r.entries = {e("Wind speed", "m/s", "Speed 4 - 280km/h", 0, 70),
                 e("Wind speed", "kph", "Speed 4 - 280km/h", 0, 322),
                 e("Wind speed", "mph", "Speed 4 - 280km/h", 0, 200),
                 e("Wind speed", "knots", "Speed 4 - 280km/h", 0, 173)};
    r.gain = 1.1538461f; r.wbm = 48; r.filterCutoff = 0.5; r.noScaleMargin = true; r.icon = "Anemometer.png";
    list << r;

    r = plain(224, "Wind Direction", 130);
    r.entries = {e("Wind direction", "deg", "Direction 0 - 360°", 0, 360)};
    // 360 / 4095 is about 0.087912; the expected value is the five-place 0.08791 as typed.
    r.gain = 0.08791f; r.wbm = 48; r.calType = 1; r.canZero = true; r.filterCutoff = 0.5; r.fixedScale = true;
    r.icon = "Anemometer.png";
    list << r;

    // Common part of the colour records. It appends a second entry, named after the record, and
    // sets used to 1, so that entry is stored but not counted. Call it after the block has
    // assigned entries: an assignment made later would replace the list and drop the appended
    // entry. secondRange is text alone; the limits are 0 and 65535 whatever it says.
    auto colour = [](Record r, const QString &secondRange) {
        r.inputType = 4; r.gain = 0; r.calType = 11; r.raw16Bit = true; r.compatibleIds = {-10029, 116};
        r.wbm = 14;
        r.icon = "Colorimeter.png"; r.channelIds = {6400, 6560, 6576, 6592}; r.used = 1;
        r.entries << e(r.name, "Watt/m²", secondRange, 0, 65535);
        return r;
    };
    r = plain(225, "Colorimeter RED", 6400);
    r.entries = {e("Colorimeter RED", "%", "0 - 100%", 0, 100)};
    // Traced for record 225: the list holds the "%" entry, the helper adds "Colorimeter RED" in
    // Watt/m² with 0 to 65535, and numMeasurements() then gives 1 although entries has 2.
    r = colour(r, "20 - 90%");
    list << r;

    r = plain(227, "Colorimeter BLUE", 6576);
    r.entries = {e("Colorimeter BLUE", "%", "0 - 100%", 0, 100)};
    r = colour(r, "0 - 100%");
    list << r;

    r = plain(228, "Colorimeter AMBER", 6592);
    r.entries = {e("Colorimeter AMBER", "%", "20 - 90%", 0, 100)};
    r = colour(r, "20 - 90%");
    list << r;

    r = plain(229, "Infrared Detector", 133);
    r.entries = {e("Infrared Detector", "Watt/m²", "0 - 1400Watt/m²", 0, 1400).plot(26)};
    r.gain = 1; r.wbm = 28; r.calType = 2; r.icon = "infrared.png";
    list << r;

    r = plain(230, "ORP Detector", 134);
    r.entries = {e("ORP Detector", "mV", "-1500 - 1500mV", -1500, 1500).plot(2)};
    r.gain = 1; r.wbm = 47; r.calType = 2; r.filterCutoff = 5; r.icon = "orp.png";
    list << r;

    r = plain(231, "Humidity", 132);
    r.entries = {e("Humidity", "%", "0-100%", 0, 100)};
    r.gain = 1; r.zero = 2038; r.calType = 2; r.filterCutoff = 1; r.icon = "Humidity.png";
    list << r;

    return list;
}

// Name and workbook-list flag of every record 71-231, in index order; enough to predict the
// sorted workbook list.
struct Listing
{
    int index;
    // Points to a string literal, so there is nothing to free. "Voltage ±30V" and "Force ±10N"
    // hold bytes outside ASCII, so convert with QString::fromUtf8 rather than fromLatin1.
    const char *name;
    // Has to equal Record::workbookListed wherever records() holds the same index.
    bool listed;
};

// Returns 161 lines without a gap, so the position is the index minus 71: record 121 is at 50 and
// record 231 at 160. A dropped or swapped line would break that and change the predicted list.
// Names repeat, for example "Pressure" at 71, 82, 96, 168 and 184, so a sort by name alone leaves
// ties that need a rule of their own.
inline QVector<Listing> listings()
{
    // Names must match Record::name character by character, trailing spaces included.
    return {
        {71, "Pressure", true}, {72, "Temperature", true}, {73, "Humidity 5%", true},
        {74, "Light-150K", true}, {75, "Light-6000", true}, {76, "Light-600", true},
        {77, "UV", true}, {78, "UV", true}, {79, "Heart rate", true}, {80, "Empty", true},
        {81, "Humidity 5%", false}, {82, "Pressure", true}, {83, "Sound 45-80db", true},
        {84, "Light-600", false}, {85, "Light-6000", false}, {86, "Light-150K", false},
        {87, "Voltage", true}, {88, "Voltage", true}, {89, "Microphone", true}, {90, "Current", true},
        {91, "Oxygen", true}, {92, "pH", true}, {93, "Heart rate", false}, {94, "Blood Pressure", true},
        {95, "Current", true}, {96, "Pressure", true}, {97, "Thermocouple", true}, {98, "Force", true},
        {99, "Force", true}, {100, "Sound 65-110db", true},
        {101, "Surface Temperature", true}, {102, "Temperature", true}, {103, "Distance", true},
        {104, "CO2", true}, {105, "Temperature", true}, {106, "Acceleration X", true},
        {107, "Acceleration Y", true}, {108, "Spirometer", true}, {109, "Drop Counter", true},
        {110, "Smart pulley", true}, {111, "PhotoGate", true}, {112, "UVA", true}, {113, "UVA", true},
        {114, "UVA", true}, {115, "UVB", true}, {116, "UVB", true}, {117, "UVB", true},
        {118, "Microphone", true}, {119, "Magnetic field", true}, {120, "Magnetic field", true},
        {121, "Voltage ±30V", true},
        {122, "Empty", true}, {123, "Voltage", true}, {124, "Voltage", true}, {125, "Voltage", true},
        {126, "Heart rate", false}, {127, "Rotary", true}, {128, "Exercise Heart Rate", false},
        {129, "Exercise Heart Rate", true}, {130, "ISE Amplifier", true}, {131, "ISE Amplifier", true},
        {132, "Electrostatic Charge", true}, {133, "Electrostatic Charge", true},
        {134, "Dissolved Oxygen", true}, {135, "Dissolved Oxygen Temperature", true},
        {136, "Conductivity ", true}, {137, "Conductivity Temperature", true}, {138, "EKG", true},
        {139, "Accelerometer X axis ", true}, {140, "Accelerometer Y axis ", true},
        {141, "Accelerometer Z axis ", true}, {142, "Distance", false}, {143, "Humidity", true},
        {144, "Temperature", true}, {145, "Salinity ", true}, {146, "Salinity Temperature", true},
        {147, "Anemometer - Wind Speed", true}, {148, "Anemometer - Wind Direction", true},
        {149, "GM counter", true}, {150, "Ethanol ", true}, {151, "Ethanol Temperature", true},
        {152, "Rain", true}, {153, "Temperature", false}, {154, "Turbidity", true},
        {155, "Thermocouple", true}, {156, "Current", false}, {157, "Voltage", false},
        {158, "Temperature", false}, {159, "Force ±10N", false}, {160, "Force ±50N", false},
        {161, "Dual Axis Magnetic", true}, {162, "Dual Axis Magnetic", true},
        {163, "Tripple Axis Magnetic", true}, {164, "Tripple Axis Magnetic", true},
        {165, "Tripple Axis Magnetic", true}, {166, "Humidity 5%", false}, {167, "Temperature", true},
        {168, "Pressure", true}, {169, "Temperature", true}, {170, "Accelerometer X axis ", false},
        {171, "Accelerometer Y axis ", false}, {172, "Accelerometer Z axis ", false},
        {173, "Tripple Axis Magnetic", false}, {174, "Tripple Axis Magnetic", false},
        {175, "Tripple Axis Magnetic", false}, {176, "UVI", true}, {177, "Light", false},
        {178, "Heart rate", false}, {179, "Temperature", false},
        {180, "PhotoGate", false}, {181, "Smart pulley", false}, {182, "ISE", true}, {183, "pH", false},
        {184, "Pressure", true}, {185, "NDIR CO2 10K", true}, {186, "Oxygen", false}, {187, "UVA", true},
        {188, "UVB", true}, {189, "Heart rate", false}, {190, "Acceleration", true},
        {191, "Heat Index (Int)", true}, {192, "Dew Point (Int)", true}, {193, "Heat Index", true},
        {194, "Dew Point", true}, {195, "Dual Axis Magnetic X", true}, {196, "Dual Axis Magnetic Y", true},
        {197, "Tripple Axis Magnetic", true}, {198, "Tripple Axis Magnetic", true},
        {199, "Tripple Axis Magnetic", true}, {200, "NDIR CO2 - 10K", true}, {201, "NDIR CO2 100K", true},
        {202, "NDIR CO2 .10K", true}, {203, "Sound", false}, {204, "Acceleration", false},
        {205, "Microphone", false},
        {206, "Location", false}, {207, "PAR", true}, {208, "NPK - Nitrogen", false},
        {209, "NPK - Phosphorus", false}, {210, "NPK - Potassium", false}, {211, "PM1.0", true},
        {212, "PM2.5", true}, {213, "PM10", false}, {214, "Distance", true}, {215, "Velocity", true},
        {216, "Accelaration", true}, {217, "Spirometer", true}, {218, "Microphone", true},
        {219, "Colorimeter", true}, {220, "Soil moisture", true}, {221, "Flow Rate", true},
        {222, "Sound", true}, {223, "Wind Speed", true}, {224, "Wind Direction", true},
        {225, "Colorimeter RED", true}, {226, "Colorimeter GREEN", true}, {227, "Colorimeter BLUE", true},
        {228, "Colorimeter AMBER", true}, {229, "Infrared Detector", true}, {230, "ORP Detector", true},
        {231, "Humidity", true},
    };
}

} // namespace expected
