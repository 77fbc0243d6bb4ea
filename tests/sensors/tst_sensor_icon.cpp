/*
 * Checks which image GetSensorIcon picks, with and without a loaded catalogue, by comparing pixels
 * with the resource file. The slot without a catalogue has to run first, while
 * CSensorInfo::p_sensorInfo is still null; Qt Test runs slots in declaration order. The
 * data-driven slot then builds a fresh catalogue for each row.
 */
#include "testmain.h"

#include "app/helpers.h"
#include "sensors/sensorinfo.h"

// GetSensorIcon's catalogue branches: an id goes through the catalogue's id lookup, a
// catalogue index without an id gives that record's icon, anything else the default image.

namespace {

QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceImage(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

const QString kDefault = QStringLiteral(":/images/Sensors/Sensor-Icon.png");

} // namespace

class TestSensorIcon : public QObject
{
    Q_OBJECT

private slots:
    void withoutCatalogueEveryLookupGivesTheDefault()
    {
        QCOMPARE(CSensorInfo::p_sensorInfo, nullptr);
        // The first pair fixes the element type, so the others can be plain braces.
        for (const auto &[index, id] : {std::pair{1, -1}, {5, -10007}, {0, -1}, {300, -1}, {-1, 181}})
            QCOMPARE(imageOf(GetSensorIcon(index, id)), resourceImage(kDefault));
        // This index has an image of its own that needs no catalogue.
        QCOMPARE(imageOf(GetSensorIcon(20483, -1)), resourceImage(":/images/Setup/watch-Icon.png"));
    }

    void catalogueBranches_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("image");
        QTest::newRow("record 1 by index") << 1 << -1 << ":/images/Sensors/Voltage.png";
        QTest::newRow("record 0 by index") << 0 << -1 << kDefault;
        QTest::newRow("record 70 by index") << 70 << -1 << ":/images/Sensors/UVA.png";
        QTest::newRow("id wins over index") << 1 << -10024 << ":/images/Sensors/Geiger-Muller-Counter.png";
        QTest::newRow("id -100") << 3 << -100 << ":/images/Sensors/Acceleration.png";
        // Index 1 alone would give Voltage.png; an id that is not found does not fall back to the
        // index.
        QTest::newRow("unknown id") << 1 << -10004 << kDefault;
        QTest::newRow("function series") << 20485 << -1 << ":/images/History/Function_normal.png";
        QTest::newRow("no sensor") << -1 << -1 << kDefault;
        QTest::newRow("index 232") << 232 << -1 << kDefault;
        QTest::newRow("index -7") << -7 << -1 << kDefault;
        QTest::newRow("index 20487") << 20487 << -1 << kDefault;
        QTest::newRow("special index before the id") << 20484 << -10007 << ":/images/Sensors/general_icon.png";
    }

    void catalogueBranches()
    {
        QFETCH(int, index);
        QFETCH(int, id);
        QFETCH(QString, image);
        // GetSensorIcon takes no catalogue argument, so info only has to exist and be loaded, and
        // it lives until the comparison is done.
        CSensorInfo info;
        info.LoadSensorInfo();
        const QImage expected = resourceImage(image);
        // Two null images would compare equal.
        QVERIFY(!expected.isNull());
        QCOMPARE(imageOf(GetSensorIcon(index, id)), expected);
    }
};

QUVARIN_TEST_MAIN(TestSensorIcon)
#include "tst_sensor_icon.moc"
