/*
 * Compiles the fixture translation with lrelease, installs it, and only then loads a sensor
 * catalogue, whose texts are compared with the expected German strings. The tests share that one
 * catalogue and translator, and Qt Test runs the slots in declaration order. The table of
 * translated texts is therefore checked first, because later tests overwrite records 5, 65 and 71
 * to 73. The last test takes the translator out for a moment and installs it again.
 */
#include "testmain.h"

#include "sensors/sensorinfo.h"
#include "sensors/sensorsmeasurements.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTranslator>

// The catalogue translates each text under its own key when it loads. The fixture
// translation holds the same source text under several keys, so a wrong key shows.

class TestCatalogueTranslation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A member, because installTranslator() keeps just the pointer, and a QTranslator that is
    // destroyed drops out of the lookup.
    QTranslator m_translator;
    // Filled in initTestCase() and not at construction, since the texts are looked up during
    // loading and the translator has to be installed by then.
    std::unique_ptr<CSensorInfo> m_info;

    static QString lrelease()
    {
        QString tool = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
        // The first search covers PATH; the second looks in the given Qt 5 directory alone. If
        // both fail the result is empty, which initTestCase() reports.
        if (tool.isEmpty())
            tool = QStandardPaths::findExecutable(QStringLiteral("lrelease"), {QStringLiteral("/usr/lib/qt5/bin")});
        return tool;
    }

private slots:
    void initTestCase()
    {
        const QString tool = lrelease();
        QVERIFY2(!tool.isEmpty(), "lrelease (Qt 5 tools) is needed to build the test translation");
        const QString qm = m_dir.filePath(QStringLiteral("sensors_translation.qm"));
        QProcess process;
        process.start(tool, {quvarin::test::supportFile(QStringLiteral("sensors_translation.ts")),
                             QStringLiteral("-qm"), qm});
        // False if the tool did not start or ran for more than 60 seconds. The .qm file can be
        // loaded only after this wait.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(m_translator.load(qm));
        QVERIFY(QCoreApplication::installTranslator(&m_translator));

        m_info = std::make_unique<CSensorInfo>();
        m_info->LoadSensorInfo();
    }

    // Reads the catalogue while the rows are built, before the first row is compared. The expected
    // literals become QStrings through UTF-8, so "ü" and "²" are compared as real characters.
    void recordsShowTheTranslationOfTheirOwnKey_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const CSensorParametersInfo &voltage = m_info->record(1);
        const CSensorParametersInfo &conductivity = m_info->record(30);
        const CSensorParametersInfo &wind = m_info->record(34);
        QTest::newRow("record 1 name") << voltage.m_name << "Spannung";
        QTest::newRow("record 1 entry") << voltage.m_measurements[0].m_name << "Spannung";
        QTest::newRow("record 0 name") << m_info->record(0).m_name << "Leer (Liste)";
        QTest::newRow("record 14 unit") << m_info->record(14).m_measurements[0].m_unit << "Grad C";
        QTest::newRow("record 25 R1 text") << m_info->record(25).m_measurements[2].m_rangeText << "R1 übersetzt";
        QTest::newRow("record 5 W/m²") << m_info->record(5).m_measurements[1].m_unit << "Watt pro m²";
        // The fixture has no translation for this text, so the lookup returns the source text
        // unchanged.
        QTest::newRow("untranslated text") << m_info->record(5).m_measurements[1].m_rangeText << "0 - 190W/m²";
        QTest::newRow("record 30 unit, Seconds key") << conductivity.m_measurements[0].m_unit << "S (Siemens)";
        // Record 34 mixes two translation contexts: its name and entry 1 use CSensorInfo, entries
        // 2 and 3 use QObject. The suffix in each expected text tells which context answered.
        // Entry numbers count from 1, so entry 1 is m_measurements[0].
        QTest::newRow("record 34 name") << wind.m_name << "Wind (CSensorInfo)";
        QTest::newRow("record 34 entry 1 name") << wind.m_measurements[0].m_name << "Wind (CSensorInfo)";
        QTest::newRow("record 34 entry 1 unit") << wind.m_measurements[0].m_unit << "km/h (CSensorInfo)";
        QTest::newRow("record 34 entry 1 range") << wind.m_measurements[0].m_rangeText
                                                 << "4 bis 280 km/h (CSensorInfo)";
        QTest::newRow("record 34 entry 2 name") << wind.m_measurements[1].m_name << "Wind (QObject)";
        QTest::newRow("record 34 entry 2 unit") << wind.m_measurements[1].m_unit << "mph (QObject)";
        QTest::newRow("record 34 entry 2 range") << wind.m_measurements[1].m_rangeText << "Tempo (QObject)";
        QTest::newRow("record 34 entry 3 name") << wind.m_measurements[2].m_name << "Wind (QObject)";
        QTest::newRow("record 34 entry 3 unit") << wind.m_measurements[2].m_unit << "Knoten (QObject)";
        QTest::newRow("record 34 entry 3 range") << wind.m_measurements[2].m_rangeText << "Tempo (QObject)";
        // The catalogue entry and the static name lookup must agree for 5000, while 42 gives the
        // amplifier text.
        QTest::newRow("ISE entry name") << m_info->getISEInfo(5000).m_name << "Ammonium (ISE)";
        QTest::newRow("ISE name") << CSensorInfo::getISEName(5000) << "Ammonium (ISE)";
        QTest::newRow("ISE amplifier") << CSensorInfo::getISEName(42) << "ISE-Verstärker";
    }

    void recordsShowTheTranslationOfTheirOwnKey()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The sorted list leaves out names equal to the translated "Empty" (no disambiguation).
    void sortedListComparesWithTranslatedEmpty()
    {
        // Three near misses: 71 gets the translated "Empty", 72 the untranslated word, and 73 the
        // name that record 0 carries. Only 71 may be missing from the list.
        m_info->mutableRecord(71)->m_name = QStringLiteral("Leer");
        m_info->mutableRecord(72)->m_name = QStringLiteral("Empty");
        m_info->mutableRecord(73)->m_name = QStringLiteral("Leer (Liste)");
        // The names changed after loading, so the list has to be rebuilt before it is read.
        m_info->initSortWBSensors();
        QList<const CSensorParametersInfo *> sorted;
        for (int k = 0; k < CSensorInfo::getNumSortedWBSensor(); ++k)
            sorted << CSensorInfo::getSortedWBSensor(k);
        // contains() compares addresses here, so the list must point at the records of m_info
        // itself and not at copies.
        QVERIFY(!sorted.contains(&m_info->record(71)));
        QVERIFY(sorted.contains(&m_info->record(72)));
        QVERIFY(sorted.contains(&m_info->record(73)));
    }

    void fixStringTranslationSetsTheSuperscriptTextsAgain()
    {
        CSensorParametersInfo *light = m_info->mutableRecord(5);
        // "Â²" is what the two UTF-8 bytes of "²" look like when read as Latin-1. This text and
        // the cleared ranges must all be replaced by FixStringTranslation().
        light->m_measurements[1].m_unit = QStringLiteral("W/mÂ²");
        light->m_measurements[1].m_rangeText.clear();
        m_info->mutableRecord(65)->m_measurements[0].m_rangeText.clear();
        m_info->FixStringTranslation();
        QCOMPARE(light->m_measurements[1].m_unit, QStringLiteral("Watt pro m²"));
        QCOMPARE(light->m_measurements[1].m_rangeText, QStringLiteral("0 - 190W/m²"));
        QCOMPARE(m_info->record(65).m_measurements[0].m_rangeText, QStringLiteral("0 - 200[mW/cm²]"));
        QCOMPARE(m_info->record(65).m_measurements[0].m_unit, QStringLiteral("mW/cm²"));
        QCOMPARE(m_info->record(44).m_measurements[1].m_unit, QStringLiteral("Watt pro m²"));
        QCOMPARE(m_info->record(44).m_measurements[0].m_unit, QStringLiteral("lx")); // other entries untouched
    }

    // The measurement names are translated once per process, at the first construction.
    void measurementTableBuiltOncePerProcess()
    {
        CSensorsMeasurements first;
        QCOMPARE(first.getMeasurementsItem(2).m_name, QStringLiteral("Beschleunigung"));
        // Without the translator, a table built anew would hold "Acceleration", so the German name
        // in the second object shows that the first table was reused.
        QCoreApplication::removeTranslator(&m_translator);
        CSensorsMeasurements second;
        QCOMPARE(second.getMeasurementsItem(2).m_name, QStringLiteral("Beschleunigung"));
        // Confirms that the translator is really out; otherwise the check above would prove
        // nothing.
        QCOMPARE(QObject::tr("Acceleration"), QStringLiteral("Acceleration"));
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QUVARIN_TEST_MAIN(TestCatalogueTranslation)
#include "tst_catalogue_translation.moc"
