/*
 * Checks the button that shows the logger's name and battery level: the state it derives from hub
 * signals, its width, its picture files and its painted pixels. The hub and the settings are
 * created once and shared by all tests, while a test that needs a button makes its own and calls
 * init before sending signals. The hub calls take effect at once, so state is compared right after
 * each signal, without waiting for the event loop. Painting is judged by counting paint events or
 * by looking for non-white pixels in fixed areas.
 */
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "logger/connectionbutton.h"

#include <QSignalSpy>

namespace
{

// Counts paint events and leaves the drawing to the base class, so a test can tell a level that
// repaints the button from one that is ignored.
class CountingButton : public CConnectionButton
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        CConnectionButton::paintEvent(event);
    }
};

// Both ends of the area are inclusive, as QRect::bottom() is top + height - 1. QRect(3, 3, 40, 11)
// thus covers columns 3 to 42 and rows 3 to 13. The area must lie inside the image, since a pixel
// outside has no valid colour and counts as not white.
bool allWhite(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != Qt::white)
                return false;
    return true;
}

} // namespace

class TestConnectionButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No button is handed these objects, yet buttons react to both, so they have to exist
        // before the first button is made.
        m_hub = std::make_unique<CSorvantaSignals>();
        m_settings = std::make_unique<CSettings>();
    }

    void batteryLevels_data()
    {
        // The four lists of a row run in parallel: entry i of the others is the expected state
        // after level i was sent.
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("icons");
        QTest::addColumn<QList<int>>("toasts"); // warnings so far, after each level
        QTest::addColumn<QList<int>>("repaints"); // repaints so far, after each level
        QTest::newRow("full, middle, empty, none")
            << QList<int> { 90, 80, 60, 40 } << QList<int> { 3, 2, 1, 0 } << QList<int> { 0, 0, 1, 2 }
            << QList<int> { 1, 2, 3, 4 };
        QTest::newRow("a repeated 60 neither repaints nor warns")
            << QList<int> { 60, 60 } << QList<int> { 1, 1 } << QList<int> { 1, 1 } << QList<int> { 1, 1 };
        // Picture 3 stands for levels above 85, 2 for 71 to 85, 1 for 55 to 70 and 0 below that.
        // Only a change of picture repaints, and only a drop to 1 or 0 warns: 70 gives the first
        // warning, 55 changes nothing, 54 gives the second.
        QTest::newRow("bounds") << QList<int> { 86, 85, 71, 70, 55, 54 } << QList<int> { 3, 2, 2, 1, 1, 0 }
                                << QList<int> { 0, 0, 0, 1, 1, 2 } << QList<int> { 1, 2, 2, 3, 3, 4 };
        QTest::newRow("unplug -1 masks to 127, full")
            << QList<int> { 60, -1 } << QList<int> { 1, 3 } << QList<int> { 1, 1 } << QList<int> { 1, 2 };
        // The button starts with picture 0 and level 10 maps to 0 as well, so nothing changes and
        // there is neither a repaint nor a warning.
        QTest::newRow("none at first: a low level keeps none")
            << QList<int> { 10 } << QList<int> { 0 } << QList<int> { 0 } << QList<int> { 0 };
    }
    void batteryLevels()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, icons);
        QFETCH(QList<int>, toasts);
        QFETCH(QList<int>, repaints);
        CountingButton button;
        button.init();
        button.show();
        // A window that is not exposed gets no paint events. The first painting belongs to showing
        // the window, so the counter is set back to zero afterwards.
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.paints = 0;
        QSignalSpy toast(m_hub.get(), &CSorvantaSignals::ShowToast);
        for (int i = 0; i < levels.size(); ++i) {
            m_hub->SignalBatteryLevelUpdate(levels[i]);
            QCOMPARE(button.m_BatteryIcon, icons[i]);
            QCOMPARE(toast.count(), toasts[i]);
            // No events are processed between the signal and this check, so the button must have
            // painted before the signal call returned; a merely scheduled update would not be
            // counted yet.
            QCOMPARE(button.paints, repaints[i]);
            // The mask keeps the low seven bits: 60 stays 60, while -1 has all bits set and
            // becomes 127.
            QCOMPARE(button.m_BatteryLevel, levels[i] & 127);
        }
        // Rows without a warning have no arguments to look at.
        if (!toast.isEmpty()) {
            QCOMPARE(toast[0][0].toString(),
                QStringLiteral("Your Dravion battery is depleting. Please plug it into a power supply."));
            QCOMPARE(toast[0][1].toInt(), 10000);
        }
    }

    void nameWidthAndUnplug()
    {
        CConnectionButton button;
        button.init();
        QCOMPARE(button.m_Text, QStringLiteral("Connection Center"));
        QCOMPARE(button.size(), QSize(160, 16));
        m_hub->SignalLoggerNameUpdate(QStringLiteral("DVII-0042"));
        QCOMPARE(button.m_Text, QStringLiteral("DVII-0042"));
        // The width is the text's advance in the button's own font plus 69 pixels, so the check
        // holds for whatever font the machine supplies.
        QCOMPARE(button.width(), button.fontMetrics().horizontalAdvance(QStringLiteral("DVII-0042")) + 69);
        QCOMPARE(button.height(), 16);
        m_hub->SignalBatteryLevelUpdate(90);
        QCOMPARE(button.m_BatteryIcon, 3);

        // An unplug: -1, an empty name and the disconnection clear the picture again.
        m_hub->SignalBatteryLevelUpdate(-1);
        // The -1 alone would leave the full picture, as it masks to 127. It is the empty name that
        // removes the picture and brings back the default text.
        m_hub->SignalLoggerNameUpdate(QString());
        QCOMPARE(button.m_Text, QStringLiteral("Connection Center"));
        QCOMPARE(button.m_BatteryIcon, 0);
        QCOMPARE(
            button.width(), button.fontMetrics().horizontalAdvance(QStringLiteral("Connection Center")) + 69);
        m_hub->SignalBatteryLevelUpdate(80);
        // A disconnection also removes the picture but leaves the text empty, where an empty name
        // restores the default text.
        emit m_hub->LoggerDisconnected();
        QCOMPARE(button.m_BatteryIcon, 0);
        QVERIFY(button.m_Text.isEmpty());
    }

    void iconPaths()
    {
        QVERIFY(CConnectionButton::getBatteyIconPath(0).isEmpty());
        // The levels tested above reach pictures 0 to 3 only, but number 4 must have a loadable
        // file too.
        for (int icon = 1; icon <= 4; ++icon) {
            const QString path = CConnectionButton::getBatteyIconPath(icon);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        // A number outside the known range falls back to the picture of number 3.
        QCOMPARE(CConnectionButton::getBatteyIconPath(7), CConnectionButton::getBatteyIconPath(3));
    }

    void paintedFace_data()
    {
        QTest::addColumn<bool>("debugMode");
        QTest::newRow("percentage hidden") << false;
        QTest::newRow("debug mode shows the percentage") << true;
    }
    void paintedFace()
    {
        QFETCH(bool, debugMode);
        m_settings->m_debugMode = debugMode;
        CConnectionButton button;
        button.init();
        // The button asks for a family the machine may substitute with anything: the glyph count
        // below holds for the pinned font only.
        QFont font = button.font();
        font.setFamily(QString::fromLatin1(quvarin::test::pinnedFontFamily()));
        button.setFont(font);
        QCOMPARE(QFontInfo(button.font()).family(), QString::fromLatin1(quvarin::test::pinnedFontFamily()));
        m_hub->SignalLoggerNameUpdate(QStringLiteral("DVII-0042"));
        m_hub->SignalBatteryLevelUpdate(80);
        // grab renders the button into a pixmap without showing it, so this test need not wait for
        // a window to be exposed.
        const QImage face = button.grab().toImage();
        // The settings are shared with the other tests. The flag is put back before the pixel
        // checks, because a failing check leaves the function at once.
        m_settings->m_debugMode = false;
        const int w = button.width();
        // The name on the left, the middle picture at its place, white around them.
        QVERIFY(!allWhite(face, QRect(3, 3, 40, 11)));
        // Places are counted from the right edge, since the width follows the name. With a width
        // of 200 the picture covers columns 141 to 169 and the percentage 173 to 197, so the two
        // areas do not overlap.
        const QRect picture(w - 1 - 58, 2, 29, 12);
        QVERIFY(!allWhite(face, picture));
        // Level 80 selects picture 2. One pixel of its file serves as the reference colour, which
        // must turn up exactly somewhere on the middle row of the picture area.
        QColor middle = QImage(CConnectionButton::getBatteyIconPath(2)).pixelColor(20, 12);
        bool found = false;
        for (int x = picture.left(); x <= picture.right() && !found; ++x)
            found = face.pixelColor(x, picture.center().y()) == middle;
        QVERIFY(found);
        const QRect percentage(w - 1 - 26, 2, 25, 12);
        QCOMPARE(allWhite(face, percentage), !debugMode);
        if (debugMode) {
            // Three glyphs: dark columns in three separate runs at least.
            int runs = 0;
            bool inRun = false;
            for (int x = percentage.left(); x <= percentage.right(); ++x) {
                const bool dark = !allWhite(face, QRect(x, percentage.top(), 1, percentage.height()));
                // A run is counted at its first dark column only: white, dark, dark, white, dark
                // makes two runs. A glyph may itself fall into several runs, hence the lower bound
                // instead of an exact count.
                runs += dark && !inRun;
                inRun = dark;
            }
            QVERIFY2(runs >= 3, qPrintable(QString::number(runs)));
        }
    }

private:
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSettings> m_settings;
};

QUVARIN_TEST_MAIN(TestConnectionButton)
#include "tst_connectionbutton.moc"
