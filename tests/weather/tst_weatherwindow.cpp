/*
 * Drives the weather window and its saving-rate dialog through their buttons, hub signals and
 * synthetic events, then compares the window's state, painted texts and stored settings with
 * expected values. Most tests open the window through the manager first; those that need readings
 * then create a run folder, add series to it and have the views linked to them. The fixture and
 * the window pointer are shared members, and the fixture is set up and torn down around each test
 * row. Tests of the view chooser queue their checks on a timer beforehand, because pressing the
 * button returns only once the chooser has closed.
 */
#include "../shell/runcontrolfixture.h"

#include "inireader.h"
#include "paintrecorder.h"
#include "screensizes.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "weather/categoryviews.h"
#include "weather/specialviews.h"
#include "weather/weathersettingsdialog.h"
#include "weather/weatherviewsdialog.h"
#include "weather/weatherwindow.h"
#include "ui_weatherviewsdialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

using quvarin::test::RunControlFixture;

namespace
{
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Gives the first catalogue index whose logger id matches, or -1 when none does. `addSeries` takes
// -1 as a series without a catalogue sensor, so a caller that needs a real one must check the
// result, as `bindAll` does.
int catalogueIndexWithLoggerId(int id)
{
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i)
        if (CSensorInfo::getDravionSensorID(i) == id)
            return i;
    return -1;
}

// Types in the order the window holds its views. A type can occur twice once the chooser has added
// a view, so it does not identify one.
QList<int> viewTypes(const CWeatherWindow *window)
{
    QList<int> out;
    for (const CWeatherView *view : window->m_views)
        out << view->m_viewType;
    return out;
}

// Ids in the order the window holds its views. They stay with their view when it is dragged, which
// is how `dragReorders` sees the new order.
QList<int> viewIds(const CWeatherWindow *window)
{
    QList<int> out;
    for (const CWeatherView *view : window->m_views)
        out << view->m_viewId;
    return out;
}

// The stored rate code as Python's configparser reads the settings file.
QString storedRateCode(const QString &path)
{
    const QJsonObject sections = quvarin::test::readIniIndependently(path).value("sections").toObject();
    // The key is looked for in each section, so the test does not depend on the section's name. A
    // file without the key gives an empty string, which equals none of the expected codes.
    for (const QString &section : sections.keys()) {
        const QJsonObject keys = sections.value(section).toObject();
        if (keys.contains("WeatherRateCode"))
            return keys.value("WeatherRateCode").toString();
    }
    return QString();
}

// Each text a widget paints (itself, without its children) with the rectangle its glyphs cover.
QList<QPair<QString, QRectF>> paintedTexts(QWidget *widget)
{
    // The render flags leave out DrawChildren, so texts on child buttons are not recorded; callers
    // check the buttons by their geometry.
    quvarin::test::PaintRecorder recorder(widget->size());
    widget->render(&recorder, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QList<QPair<QString, QRectF>> out;
    for (const auto &text : recorder.texts) {
        // The metrics are made for the recorder, the device the text was painted on. The tight
        // rectangle is relative to the start of the baseline, so shifting it by the paint position
        // puts it in widget coordinates.
        const QFontMetricsF metrics(text.font, &recorder);
        out << qMakePair(text.text, metrics.tightBoundingRect(text.text).translated(text.pos));
    }
    return out;
}

QString boxText(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A label's text fits its contents rectangle, on as many lines as it may wrap to.
bool labelFits(const QLabel *label)
{
    // The contents rectangle leaves out the label's margins. A wrapping label is judged by the
    // height it needs at that width, a single-line label by its width alone.
    const QRect room = label->contentsRect();
    if (label->wordWrap())
        return label->heightForWidth(room.width()) <= room.height();
    return label->fontMetrics().horizontalAdvance(label->text()) <= room.width();
}

// Runs parallel to `kRateCodes`: the text at index i belongs to the code at index i. Code 5 is
// therefore entry 4 of the combo box, "Every 10 seconds".
const QStringList kRateTexts { "Every hour", "Every 30 minutes", "Every 10 minutes", "Every minute",
    "Every 10 seconds", "Every second" };
const QList<int> kRateCodes { 1, 2, 3, 4, 5, 6 };
} // namespace

// The weather window as the workspace manager opens it, driven through its own widgets.
class TestWeatherWindow : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    // Becomes null by itself when the window is destroyed, so it does not dangle between tests.
    QPointer<CWeatherWindow> m_window;

    // Sizes the main window before the weather window is shown, because the layout depends on that
    // width: below 1500 counts as a small screen, so the default of 2200 gives the large layout.
    CWeatherWindow *open(int mainWidth = 2200)
    {
        f.m_window->resize(mainWidth, 1200);
        f.manager().ShowWeatherWindow();
        m_window = f.manager().m_pWeatherWindow;
        return m_window;
    }

    // Gives the window an internal rectangle `width` wide and lays it out twice, as the
    // manager's geometry call after showing does.
    void setInternalWidth(int width)
    {
        // The width outside the internal rectangle is measured and added back. If the window is 20
        // pixels wider than its internal rectangle, asking for 1400 resizes it to 1420.
        const int extra = m_window->width() - m_window->getInternalRect().width();
        m_window->resize(width + extra, 1000);
        m_window->arrangeViews();
        QCOMPARE(m_window->getInternalRect().width(), width);
    }

    // Creates an empty run and makes it the data manager's weather folder, replacing the one set
    // before. `cleanup` clears that pointer again.
    CDataFolder *weatherRun()
    {
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->CreateDataFolder();
        run->m_Name = QStringLiteral("Weather");
        data->m_pWeatherFolder = run;
        return run;
    }

    // The folder stores only the key of the new series, and the data manager turns the key back
    // into the object. The series is empty, so callers add samples and time stamps themselves.
    CDataBranch *addSeries(CDataFolder *run, int sensorIndex, int measurement = 0)
    {
        CDataManager *data = CDataManager::m_pDataManager;
        const int key = data->CreateDataBranch(sensorIndex, 1.0, 0, measurement, -1);
        run->AddBranchKey(key);
        return data->GetDataBranch(key);
    }

    // Straight to the window's handlers: the application only routes drag events to the
    // target of a running drag, and a synthetic event has none.
    void deliver(QEvent *event) { static_cast<QObject *>(m_window.data())->event(event); }

    // A weather run with one series per quantity, every view bound and connected.
    void bindAll()
    {
        CDataFolder *run = weatherRun();
        // Pairs of logger id and reading. Each of the ten default views must find its series among
        // them, which the loop after `linkViewsData` verifies.
        const QList<QPair<int, double>> readings { { 4352, 21.5 }, { 2432, 12 }, { 2416, 31 }, { 5632, 7.5 },
            { 4096, 64 }, { 129, 4.2 }, { 130, 90 }, { 42, 120 }, { 4608, 1013 }, { 5888, 100 } };
        for (const auto &reading : readings) {
            const int index = catalogueIndexWithLoggerId(reading.first);
            QVERIFY2(index >= 0, qPrintable(QString::number(reading.first)));
            CDataBranch *series = addSeries(run, index);
            series->AddSample(0, reading.second);
            series->addTimeStamp(int(QDateTime(QDate(2026, 3, 4), QTime(10, 0)).toSecsSinceEpoch()));
            // This is 25 hours and one second after the first stamp, 90001 seconds in all, so
            // pictures of the window show a run with days, hours and seconds.
            series->addTimeStamp(int(QDateTime(QDate(2026, 3, 5), QTime(11, 0, 1)).toSecsSinceEpoch()));
        }
        // Linking comes before the update, since a view needs its series before it can show a
        // reading from it.
        m_window->linkViewsData();
        for (CWeatherView *view : m_window->m_views) {
            QVERIFY(view->m_pDataBranch);
            view->setConnected(true);
        }
        m_window->UpdateNewData();
    }

    // Returns the first view of the type, or null if none is open. Callers use the result without
    // a check, so they must ask for a type the window still holds.
    CWeatherView *viewOfType(int type)
    {
        for (CWeatherView *view : m_window->m_views)
            if (view->m_viewType == type)
                return view;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Time zone, locale and font are fixed because the tests compare formatted dates and
        // measured text widths, which would otherwise differ between machines.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QDir().mkpath(reviewFolder());
        f.setUpDevices();
    }
    // Qt Test calls this before each test function and each data row, and `cleanup` after each, so
    // a row does not inherit views that another row added, closed or moved.
    void init()
    {
        f.setUp();
        f.controller()->m_Settings.m_applicationMode = 3;
    }
    void cleanup()
    {
        // Drops the folder set by `weatherRun` so that no later test starts with it. The data
        // manager may be absent, hence the check.
        if (CDataManager *data = CDataManager::m_pDataManager)
            data->m_pWeatherFolder = nullptr;
        f.tearDown();
    }

    void newWindowHoldsTenViews()
    {
        open();
        // Position, id and type are three separate numbers. A new window numbers its ids 0 to 9 by
        // position while the types follow their own order, so the view at position 2 has id 2 but
        // type 6.
        QCOMPARE(viewTypes(m_window), (QList<int> { 4, 0, 6, 5, 8, 7, 3, 1, 2, 9 }));
        QCOMPARE(viewIds(m_window), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
        QVERIFY(qobject_cast<CWindDirectionView *>(m_window->m_views.at(2)));
        QVERIFY(qobject_cast<CUVIView *>(m_window->m_views.at(6)));
        QVERIFY(qobject_cast<CHeatIndexView *>(m_window->m_views.at(8)));
        QVERIFY(qobject_cast<CLightView *>(m_window->m_views.at(9)));
        QVERIFY(m_window->minimumWidth() == 800 && m_window->minimumHeight() == 500);
    }

    // On the large layout views start 328 pixels apart: five columns end at 8 + 5 * 328 = 1648,
    // which fits 1700 but not 1400, where four remain. On the small layout the step is 146, and a
    // sixth column would end at 884, inside 900, yet the row still stops at five.
    void grid_data()
    {
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<int>("internalWidth");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<int>("secondRowY");
        QTest::addColumn<int>("perRow");
        QTest::newRow("wide") << 2200 << 1700 << QList<int> { 8, 336, 664, 992, 1320 } << 416 << 5;
        QTest::newRow("1400 pixels") << 2200 << 1400 << QList<int> { 8, 336, 664, 992 } << 416 << 4;
        QTest::newRow("small screen") << 1200 << 900 << QList<int> { 8, 154, 300, 446, 592 } << 176 << 5;
    }
    void grid()
    {
        QFETCH(int, mainWidth);
        QFETCH(int, internalWidth);
        QFETCH(QList<int>, xs);
        QFETCH(int, secondRowY);
        QFETCH(int, perRow);
        open(mainWidth);
        QCOMPARE(m_window->isSmallScreen(), mainWidth < 1500);
        setInternalWidth(internalWidth);
        for (int i = 0; i < perRow; ++i)
            QCOMPARE(m_window->m_views.at(i)->pos(), QPoint(xs.at(i), 8));
        // The view at index `perRow` is the first that no longer belongs to the top row, so it
        // must start the second one at the left margin.
        QCOMPARE(m_window->m_views.at(perRow)->pos(), QPoint(8, secondRowY));
        // Ten views at five per row make exactly two rows, so the area ends 8 pixels below the
        // second. With four per row there is a third row and this sum would not hold.
        if (perRow == 5) {
            const int h = m_window->m_views.first()->height();
            QCOMPARE(m_window->m_pViewsArea->height(), secondRowY + h + 8);
            QCOMPARE(m_window->m_pViewsArea->width(), internalWidth);
        }
        // Readings are bound only after the geometry checks; they serve the saved picture.
        bindAll();
        // Spaces in the row's name become underscores, so "1400 pixels" is saved as
        // weatherwindow_1400_pixels.png.
        const QString name = QStringLiteral("weatherwindow_%1.png").arg(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(m_window->grab().save(reviewFolder() + '/' + name));
    }

    // What the gauges and the top bar paint stays whole and apart at the screen sizes schools
    // use, with and without sensors.
    void textsStayWholeAndApart_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("connected");
        // Crosses each screen size with both sensor states, so a failing row names the size and
        // the state that broke.
        for (const QSize &screen : quvarin::test::schoolScreens()) {
            for (bool connected : { false, true }) {
                const QString tag = quvarin::test::screenName(screen)
                    + (connected ? QStringLiteral(" connected") : QStringLiteral(" no sensor"));
                QTest::newRow(qPrintable(tag)) << screen << connected;
            }
        }
    }
    void textsStayWholeAndApart()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, connected);
        // The main window filling a screen of that size (the test screen is smaller, so not
        // maximised), then the mode, as the landing page starts it.
        f.m_window->setWindowState(Qt::WindowNoState);
        f.m_window->resize(screen);
        // Waits until the window is really on screen. The overlap check skips widgets that are not
        // visible, so on a hidden window it would pass without comparing a text with a button.
        QVERIFY(QTest::qWaitForWindowExposed(f.m_window.get()));
        f.manager().onStartWeatherStation();
        m_window = f.manager().m_pWeatherWindow;
        QVERIFY(m_window);
        QCOMPARE(m_window->isSmallScreen(), screen.width() < 1500);
        if (connected) {
            bindAll();
        } else {
            for (CWeatherView *view : m_window->m_views)
                view->setConnected(false);
        }

        // Checks each text against the area, the texts after it and the visible widgets. Texts,
        // area and widget geometry must share one coordinate system, that of the widget which
        // painted the texts.
        const auto checkApart = [](const QString &where, const QList<QPair<QString, QRectF>> &texts,
                                    const QRectF &area, const QList<QWidget *> &widgets) {
            for (int i = 0; i < texts.size(); ++i) {
                const auto &text = texts.at(i);
                QVERIFY2(area.contains(text.second),
                    qPrintable(QStringLiteral("%1: \"%2\" leaves the view").arg(where, text.first)));
                // Starting at i + 1 compares each pair once and no text with itself: three texts
                // give 0-1, 0-2 and 1-2.
                for (int j = i + 1; j < texts.size(); ++j)
                    QVERIFY2(!text.second.intersects(texts.at(j).second),
                        qPrintable(QStringLiteral("%1: \"%2\" lies over \"%3\"").arg(where, text.first, texts.at(j).first)));
                // In the message below, the first `arg` call fills %1 to %3 and the second fills
                // %4 and %5, because each call replaces the lowest numbers still left.
                for (QWidget *widget : widgets) {
                    if (widget->isVisible())
                        QVERIFY2(!text.second.intersects(QRectF(widget->geometry())),
                            qPrintable(QStringLiteral("%1: \"%2\" %4 lies under %3 %5").arg(where, text.first, widget->objectName()).arg(boxText(text.second), boxText(widget->geometry()))));
                }
            }
        };
        for (CWeatherView *view : m_window->m_views) {
            const QList<QPair<QString, QRectF>> texts = paintedTexts(view);
            // An empty list would pass `checkApart` without testing anything.
            QVERIFY(!texts.isEmpty());
            checkApart(view->getTitle(), texts, QRectF(view->rect()),
                { view->m_pCloseButton, view->m_pInfoButton, view->m_p24hButton });
            // A failed QVERIFY2 inside the lambda returns from the lambda only, so the test has to
            // ask for the failure itself before going on to the next view.
            if (QTest::currentTestFailed())
                return;
        }
        QList<QWidget *> buttons { m_window->m_pAddViewButton, m_window->m_pSavingRateButton,
            m_window->m_pGraphButton, m_window->m_pTableButton };
        checkApart(QStringLiteral("top bar"), paintedTexts(m_window), QRectF(m_window->getTopBarRect()), buttons);
        for (QWidget *button : buttons) {
            auto *push = static_cast<QPushButton *>(button);
            // The comparison is strict, so at least one pixel of the button's width stays free
            // beside its text.
            QVERIFY2(push->fontMetrics().horizontalAdvance(push->text()) < push->width(), qPrintable(push->text()));
        }

        // The "Add a View" strip: each quantity's name whole under its icon.
        QStringList cutNames;
        // Queued before the button is pressed, because `pressed` does not return until the strip
        // closes; the timer fires while the strip is running. For the same reason `cutNames` is
        // still alive when the lambda fills it.
        QTimer::singleShot(0, this, [&] {
            QPointer<CWeatherViewsDialog> chooser = m_window->m_pChooser;
            QVERIFY(chooser);
            // The strip's geometry is compared with the window's own rectangle starting at (0, 0),
            // so no part of the strip may hang over the window's edge.
            QVERIFY(QRect(QPoint(), m_window->size()).contains(chooser->geometry()));
            for (QToolButton *tool : chooser->findChildren<QToolButton *>()) {
                // The style's own margins come off the width too.
                if (tool->fontMetrics().horizontalAdvance(tool->text()) + 12 > tool->width())
                    cutNames << tool->text();
            }
            QVERIFY(chooser->grab().save(reviewFolder()
                + QStringLiteral("/sizes/weather_chooser_%1.png").arg(quvarin::test::screenName(screen))));
            // Ends the strip and lets the `pressed` call below return.
            chooser->close();
        });
        // The folder must exist before the press, since the queued lambda saves its picture there
        // while the strip is open.
        QDir().mkpath(reviewFolder() + QStringLiteral("/sizes"));
        m_window->m_pAddViewButton->pressed();
        QVERIFY2(cutNames.isEmpty(), qPrintable(cutNames.join(", ")));

        QDir().mkpath(reviewFolder() + QStringLiteral("/sizes"));
        QVERIFY(m_window->grab().save(reviewFolder()
            + QStringLiteral("/sizes/weather_%1_%2.png")
                  .arg(quvarin::test::screenName(screen), connected ? QStringLiteral("connected") : QStringLiteral("nosensor"))));
    }

    void closingStopsAtTheLastView()
    {
        open();
        // The close button of each view, as the user presses it.
        while (m_window->m_views.size() > 1) {
            const int before = m_window->m_views.size();
            // Emits the button's signal directly, so no mouse position or focus is involved. The
            // last view is taken each time, which leaves the one with id 0.
            m_window->m_views.last()->m_pCloseButton->pressed();
            QCOMPARE(m_window->m_views.size(), before - 1);
        }
        QPointer<CWeatherView> last = m_window->m_views.first();
        last->m_pCloseButton->pressed();
        // Carries out pending deferred deletions now. Without this, a view already marked for
        // deletion would still exist at the next check and the test would pass wrongly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(last);
        QCOMPARE(m_window->m_views.size(), 1);
        // No view has this id, and the call must leave the list alone.
        m_window->closeView(42);
        QCOMPARE(m_window->m_views.size(), 1);
        m_window->addView(0);
        // Ids are not reused: although only one view is left, the new one continues after 0 to 9.
        QCOMPARE(m_window->m_views.last()->m_viewId, 10);
    }

    // Pairs each button's object name with the type of view it must add. The type -1 marks the
    // close button, which adds nothing.
    void chooserAddsOneView_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::newRow("humidity") << "humidityToolButton" << 4;
        QTest::newRow("light") << "lightToolButton" << 9;
        QTest::newRow("temperature again") << "temperatureToolButton" << 0;
        QTest::newRow("rain") << "rainToolButton" << 7;
        QTest::newRow("pressure") << "pressureToolButton" << 8;
        QTest::newRow("uvi") << "uviToolButton" << 3;
        QTest::newRow("wind speed") << "windSpeedToolButton" << 5;
        QTest::newRow("wind direction") << "windDirectionToolButton" << 6;
        QTest::newRow("dew point") << "dewPointToolButton" << 1;
        QTest::newRow("heat index") << "heatIndextoolButton" << 2;
        QTest::newRow("close adds none") << "closePushButton" << -1;
    }
    void chooserAddsOneView()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        open();
        bool sawChooser = false;
        bool secondIgnored = false;
        QSize stripSize;
        // Runs inside the `pressed` call further down, once the strip is open. The click at its
        // end closes the strip, and the locals captured by reference are checked after that call
        // has returned.
        QTimer::singleShot(0, this, [&] {
            QPointer<CWeatherViewsDialog> chooser = m_window->m_pChooser;
            QVERIFY(chooser && chooser->isVisible());
            sawChooser = true;
            stripSize = chooser->size();
            // A second request while it runs is ignored.
            m_window->m_pAddViewButton->pressed();
            // Had the second press opened another strip, the window's pointer would no longer
            // match the one taken at the start.
            secondIgnored = m_window->m_pChooser == chooser;
            // The strip looks the same for each row, so its order, texts and picture are checked
            // in the humidity row only.
            if (type == 4) {
                QList<QAbstractButton *> order;
                // An item that is not a button would give a null pointer here, and the loop below
                // reads each entry's text, so this relies on the layout holding buttons only.
                for (int i = 0; i < chooser->m_pUi->horizontalLayout->count(); ++i)
                    order << qobject_cast<QAbstractButton *>(chooser->m_pUi->horizontalLayout->itemAt(i)->widget());
                QStringList texts;
                for (QAbstractButton *b : order)
                    texts << b->text();
                QCOMPARE(texts, (QStringList { "Humidity", "Light", "Temperature", "Rain Collector", "Pressure",
                                    "UVI", "Wind Speed", "Wind Direction", "Dew Point", "Heat Index" }));
                QCOMPARE(chooser->m_pUi->closePushButton->size(), QSize(16, 16));
                QCOMPARE(chooser->toolTip(), QStringLiteral("Add a Weather Station  View"));
                QVERIFY(chooser->grab().save(reviewFolder() + "/weather_chooser.png"));
            }
            auto *target = chooser->findChild<QAbstractButton *>(button);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton);
        });
        m_window->m_pAddViewButton->pressed();
        QVERIFY(sawChooser);
        // Together with `sawChooser` this proves that the lambda ran; without the two flags, a
        // strip that never opened would go unnoticed here.
        QVERIFY(secondIgnored);
        QVERIFY(stripSize.width() >= 1000 && stripSize.height() >= 70);
        QVERIFY(!m_window->m_bChooserOpen);
        // The open flag must drop at once, but the strip object may go a little later, so this
        // check retries while the event loop runs.
        QTRY_VERIFY(!m_window->m_pChooser);
        if (type < 0) {
            QCOMPARE(m_window->m_views.size(), 10);
            return;
        }
        QCOMPARE(m_window->m_views.size(), 11);
        // The new view goes to the end with the next free id, even when a view of that type is
        // already open, as in the "temperature again" row.
        QCOMPARE(m_window->m_views.last()->m_viewType, type);
        QCOMPARE(m_window->m_views.last()->m_viewId, 10);
    }

    void escapeClosesTheChooser()
    {
        open();
        bool sawChooser = false;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(m_window->m_pChooser && m_window->m_pChooser->isVisible());
            sawChooser = true;
            // The user works in the main window (the landing page of the fixture stays open).
            QApplication::setActiveWindow(f.m_window.get());
            // The key goes where the focus is: the button that opened the strip.
            QTest::keyClick(m_window->m_pAddViewButton, Qt::Key_Escape);
        });
        // A strip that ignores the key never returns: close it after a while so the test ends.
        QTimer::singleShot(3000, this, [this] {
            if (m_window->m_pChooser)
                m_window->m_pChooser->close();
        });
        QElapsedTimer clock;
        clock.start();
        m_window->m_pAddViewButton->pressed();
        QVERIFY(sawChooser);
        // The limit lies below the 3000 ms of the fallback timer, so a strip closed by that timer
        // and not by the key fails here.
        QVERIFY2(clock.elapsed() < 2500, "Escape left the chooser open");
        QTRY_VERIFY(!m_window->m_pChooser);
        QCOMPARE(m_window->m_views.size(), 10);
    }

    // The dragged view takes the index of the one it is dropped on. Moving 0 onto index 3 first
    // leaves 1, 2, 3, 4, and inserting at index 3 gives 1, 2, 3, 0, 4.
    void dragReorders_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("first onto fourth") << 0 << 3 << QList<int> { 1, 2, 3, 0, 4, 5, 6, 7, 8, 9 };
        QTest::newRow("onto itself") << 2 << 2 << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    }
    void dragReorders()
    {
        QFETCH(int, source);
        QFETCH(int, target);
        QFETCH(QList<int>, order);
        open();
        setInternalWidth(1700);
        // The text means nothing on purpose: the order must follow from the window's own source
        // index, not from what the drag carries.
        QMimeData mime;
        mime.setText(QStringLiteral("garbage"));
        // Set by hand because no mouse drag was started here.
        m_window->m_dragSourceIndex = source;
        CWeatherView *over = m_window->m_views.at(target);
        // The event goes to the window while the view sits deeper in the widget tree, so the point
        // is mapped through global coordinates.
        const QPoint at = m_window->mapFromGlobal(over->mapToGlobal(over->rect().center()));
        // The move must come before the drop: it picks the target and highlights it, and the
        // checks between the two events look at exactly that state.
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliver(&move);
        QVERIFY(over->m_bHighlighted);
        QCOMPARE(m_window->m_dropTargetIndex, target);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliver(&drop);
        QCOMPARE(viewIds(m_window), order);
        // After the drop both indexes return to -1 and the highlight goes, so the next drag starts
        // from nothing.
        QCOMPARE(m_window->m_dragSourceIndex, -1);
        QCOMPARE(m_window->m_dropTargetIndex, -1);
        QVERIFY(!over->m_bHighlighted);
    }

    // The window looks five pixels to the right of the pointer. In a view 320 wide, -2 from the
    // right edge is x = 317, which becomes 322 and misses; -6 is 313, which becomes 318 and hits;
    // 4 pixels left of the view becomes 1 and also hits.
    void dropTargetShiftedFivePixels_data()
    {
        QTest::addColumn<int>("dx"); // from the view's right edge (or left edge when negative start)
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<int>("expected");
        QTest::newRow("last 5 pixels of a view count for none") << -2 << false << -1;
        QTest::newRow("6 pixels inside the right edge") << -6 << false << 1;
        QTest::newRow("4 pixels left of a view") << -4 << true << 1;
        QTest::newRow("left edge itself") << 0 << true << 1;
    }
    void dropTargetShiftedFivePixels()
    {
        QFETCH(int, dx);
        QFETCH(bool, fromLeft);
        QFETCH(int, expected);
        open();
        setInternalWidth(1700);
        CWeatherView *view = m_window->m_views.at(1);
        // The height of 100 lies well inside the view, so only the horizontal position decides the
        // result.
        const QPoint local(fromLeft ? dx : view->width() - 1 + dx, 100);
        const QPoint at = m_window->mapFromGlobal(view->mapToGlobal(local));
        QMimeData mime;
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliver(&move);
        QCOMPARE(m_window->m_dropTargetIndex, expected);
    }

    // Two series fit the temperature view and the one added later must win. Series without a
    // catalogue sensor are passed over and do not end the search, since the humidity series added
    // after them is still bound; a view with no matching series stays unbound.
    void viewsBindToTheLastMatchingSeries()
    {
        open();
        CDataFolder *run = weatherRun();
        CDataBranch *first = addSeries(run, catalogueIndexWithLoggerId(2));
        CDataBranch *second = addSeries(run, catalogueIndexWithLoggerId(4352));
        // A derived and a special series: no catalogue sensor behind them.
        addSeries(run, -1);
        addSeries(run, 20480);
        CDataBranch *humidity = addSeries(run, catalogueIndexWithLoggerId(4096));
        QVERIFY(first && second && humidity);
        f.hub()->SignalLoggerStartedRun();
        // Retries because the views may be bound only after the signal call has returned; the next
        // two lines can then compare directly.
        QTRY_COMPARE(viewOfType(0)->m_pDataBranch, second);
        QCOMPARE(viewOfType(4)->m_pDataBranch, humidity);
        QCOMPARE(viewOfType(9)->m_pDataBranch, static_cast<CDataBranch *>(nullptr));

        second->AddSample(0, 21.5);
        second->addTimeStamp(1000);
        // The spy is set up before the signal so that it catches the announcement of unsaved data,
        // which new readings must trigger.
        QSignalSpy unsaved(f.hub(), &CSorvantaSignals::HasNewDataToSave);
        f.hub()->SignalLoggerNewDataArrived();
        QTRY_COMPARE(viewOfType(0)->m_value, 21.5);
        QVERIFY(unsaved.count() >= 1);
    }

    // Follows one list of sensors through three events: a changed list marks views as connected, a
    // snapshot writes values and releases the series, and a sensor outside the catalogue
    // disconnects them.
    void sensorListMarksConnectedViews()
    {
        open();
        CSetupInfo *setup = f.setup();
        // The sensors are plain heap objects that this test deletes itself at the end.
        auto sensorWithId = [](int id) {
            auto *sensor = new CSensorProperties;
            sensor->m_SensorIndex = catalogueIndexWithLoggerId(id);
            sensor->m_SensorID = id;
            sensor->setDeafultMeasurements();
            return sensor;
        };
        CSensorProperties *temperature = sensorWithId(4352);
        CSensorProperties *humidity = sensorWithId(4096);
        // Kept so that the setup gets its own list back before the sensors made here are deleted.
        const CSetupInfo::SensorList before = setup->m_SelectedSensors;
        setup->m_SelectedSensors = { temperature, humidity };
        emit f.hub()->sensorListHasChanged();
        QTRY_VERIFY(viewOfType(0)->m_bConnected);
        QVERIFY(viewOfType(4)->m_bConnected);
        QVERIFY(!viewOfType(9)->m_bConnected);

        // A snapshot converts, clamps to the sensor's range and unbinds.
        CDataFolder *run = weatherRun();
        CDataBranch *series = addSeries(run, temperature->m_SensorIndex);
        m_window->linkViewsData();
        QCOMPARE(viewOfType(0)->m_pDataBranch, series);
        // One raw value per selected sensor, in the same order: 40000 belongs to the temperature
        // sensor and 0 to the humidity sensor.
        setup->m_SnapshotValues = { 40000, 0 };
        emit f.hub()->LoggerSnapShotArrived();
        QTRY_VERIFY(!viewOfType(0)->m_pDataBranch);
        const CSensorMeasuremntInfo &range = CSensorInfo::p_sensorInfo->record(temperature->m_SensorIndex).m_measurements[0];
        const double converted = f.controller()->ConvertDataSample(0, 0, temperature->m_SensorIndex, 0, 40000);
        // The expected value uses the controller's conversion and the catalogue's range, so it
        // follows changes in either. A converted value above the maximum becomes the maximum, one
        // below the minimum the minimum.
        QCOMPARE(viewOfType(0)->m_value, std::max(range.m_min, std::min(range.m_max, converted)));

        // A sensor outside the catalogue stops the pass: nothing stays connected.
        auto *stray = new CSensorProperties;
        stray->m_SensorIndex = 500;
        // The stray sensor comes first, so the temperature sensor behind it is not reached and its
        // view must lose the connection it had.
        setup->m_SelectedSensors = { stray, temperature };
        emit f.hub()->sensorListHasChanged();
        QTRY_VERIFY(!viewOfType(0)->m_bConnected);
        setup->m_SnapshotValues.clear();
        // The list is restored before the deletes below, so the setup holds no pointer to a
        // deleted sensor.
        setup->m_SelectedSensors = before;
        delete stray;
        delete temperature;
        delete humidity;
    }

    // The second stamps lie 3600 + 5 and 86400 + 3600 + 1 seconds after the first. A first stamp
    // of 0 counts as no start: the start text stays empty and the elapsed text is not compared.
    void timeBoxes_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("elapsed");
        const int ten = int(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)).toSecsSinceEpoch());
        QTest::newRow("an hour and five seconds") << ten << ten + 3605 << "1 h 5 s";
        QTest::newRow("a day, an hour, a second") << ten << ten + 90001 << "1 d 1 h 1 s";
        QTest::newRow("no start") << 0 << 100 << "";
    }
    void timeBoxes()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, elapsed);
        open();
        CDataFolder *run = weatherRun();
        CDataBranch *series = addSeries(run, catalogueIndexWithLoggerId(4352));
        series->addTimeStamp(first);
        series->addTimeStamp(last);
        // Painting the window comes before the start text is read, and `grab` forces that painting
        // at once.
        m_window->grab();
        const QString start = first >= 1
            ? QLocale().toString(QDateTime::fromSecsSinceEpoch(first), QLocale::ShortFormat)
            : QString();
        QCOMPARE(m_window->m_startTimeText, start);
        if (!elapsed.isEmpty())
            QCOMPARE(m_window->getElapsedString(last - first), elapsed);
    }

    // Parts that are zero are left out, so 86460 gives "1 d 1 m", with no hours or seconds
    // between. Zero itself still gives "0 s", and a negative value is shown as plain seconds
    // without being split.
    void elapsedString_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 s";
        QTest::newRow("negative") << -5 << "-5 s";
        QTest::newRow("45") << 45 << "45 s";
        QTest::newRow("60") << 60 << "1 m";
        QTest::newRow("125") << 125 << "2 m 5 s";
        QTest::newRow("3600") << 3600 << "1 h";
        QTest::newRow("3605") << 3605 << "1 h 5 s";
        QTest::newRow("3660") << 3660 << "1 h 1 m";
        QTest::newRow("86400") << 86400 << "1 d";
        QTest::newRow("90001") << 90001 << "1 d 1 h 1 s";
        QTest::newRow("90061") << 90061 << "1 d 1 h 1 m 1 s";
        QTest::newRow("86460") << 86460 << "1 d 1 m";
    }
    void elapsedString()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // The text depends on the argument here, so a window of its own will do and neither the
        // manager nor a run is needed.
        CWeatherWindow window;
        QCOMPARE(window.getElapsedString(seconds), text);
    }

    void graphAndTableAskForTheDownload()
    {
        open();
        // Shortens the wait between the click and the download request, so the retrying checks
        // below finish quickly.
        m_window->m_downloadDelayMs = 20;
        QSignalSpy download(f.hub(), &CSorvantaSignals::InvokeDownload);
        const int graphsBefore = f.manager().findChildren<CGraphWindow *>().size();
        m_window->m_pGraphButton->pressed();
        QTRY_COMPARE(download.count(), 1);
        const int graphsAfter = f.manager().findChildren<CGraphWindow *>().size();
        // The first click may create one graph window or use one that is already there, so the
        // count may grow by one at most.
        QVERIFY(graphsAfter >= 1 && graphsAfter <= graphsBefore + 1);
        QVERIFY(f.manager().m_pCurrentGraph);
        // A second click raises the graph window it has.
        m_window->m_pGraphButton->pressed();
        QTRY_COMPARE(download.count(), 2);
        QCOMPARE(f.manager().findChildren<CGraphWindow *>().size(), graphsAfter);
        m_window->m_pTableButton->pressed();
        QTRY_COMPARE(download.count(), 3);
        // Each click is logged, including the second one that opened no new window.
        QCOMPARE(RunControlFixture::logCount("User clicked WS Graph"), 2);
        QCOMPARE(RunControlFixture::logCount("User clicked WS Table"), 1);
    }

    // The same spot is double-clicked twice, first without and then with Alt. The count staying at
    // 0 after the first shows that the modifier makes the difference and not the place.
    void altDoubleClickShowsTheSetup()
    {
        open();
        QSignalSpy debug(f.hub(), &CSorvantaSignals::DebugShowSetup);
        const QPoint inBar = m_window->getTopBarRect().center() - QPoint(0, 0);
        QTest::mouseDClick(m_window, Qt::LeftButton, Qt::NoModifier, inBar);
        QCOMPARE(debug.count(), 0);
        QTest::mouseDClick(m_window, Qt::LeftButton, Qt::AltModifier, inBar);
        QCOMPARE(debug.count(), 1);
    }

    // --- saving-rate dialog ---------------------------------------------------------------

    void savingRateLabels_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("duration");
        QTest::newRow("1") << 1 << "every hour" << "359 d 9 h";
        QTest::newRow("2") << 2 << "every 30 minutes" << "179 d 16 h 30 m";
        QTest::newRow("3") << 3 << "every 10 minutes" << "59 d 21 h 30 m";
        QTest::newRow("4") << 4 << "every minute" << "5 d 23 h 45 m";
        QTest::newRow("5") << 5 << "every 10 seconds" << "23 h 57 m 30 s";
        QTest::newRow("6") << 6 << "every second" << "2 h 23 m 45 s";
        QTest::newRow("-1 selects 3") << -1 << "every 10 minutes" << "59 d 21 h 30 m";
    }
    void savingRateLabels()
    {
        QFETCH(int, code);
        QFETCH(QString, info);
        QFETCH(QString, duration);
        open();
        CWeatherSettingsDialog dialog(&f.manager());
        // Both windows are handed over before the combo is filled, because filling it already
        // applies the rate.
        dialog.m_pSetupWindow = f.setupController();
        dialog.m_pWeatherWindow = m_window;
        // The fourth argument locks the choice, as during a run; the fifth fills the two labels at
        // once and does not wait for a selection.
        dialog.initRatesCombo(kRateTexts, kRateCodes, code, false, true);
        const int expectedCode = code == -1 ? 3 : code;
        QCOMPARE(dialog.m_pUi->rateInfoLabel->text(), "You selected to save " + info + ".");
        QCOMPARE(dialog.m_pUi->durationLabel->text(),
            "That means that the Weather Station can work for " + duration);
        // The code must arrive both in the settings in memory and in the file on disk, without a
        // save being asked for.
        QCOMPARE(f.controller()->m_Settings.m_weatherRateCode.load(), expectedCode);
        QCOMPARE(storedRateCode(f.controller()->m_Settings.settingsFile()), QString::number(expectedCode));
        // The labels are measured only after showing, when the layout has given them their real
        // sizes.
        dialog.show();
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY2(labelFits(label), qPrintable(label->text()));
        if (code == 3) {
            QVERIFY(dialog.grab().save(reviewFolder() + "/weather_savingrate.png"));
        }
    }

    // Starts with empty labels, then picks entry 5, which is code 6. That single selection must
    // fill the duration and write the file, with no confirming button in between.
    void savingRateChangeAppliesAtOnce()
    {
        open();
        CWeatherSettingsDialog dialog(&f.manager());
        dialog.m_pSetupWindow = f.setupController();
        dialog.m_pWeatherWindow = m_window;
        dialog.initRatesCombo(kRateTexts, kRateCodes, 4, false, false);
        QCOMPARE(dialog.m_pUi->rateInfoLabel->text(), QString());
        QCOMPARE(dialog.m_pUi->durationLabel->text(), QString());
        dialog.m_pUi->ratesComboBox->setCurrentIndex(5);
        QCOMPARE(dialog.m_pUi->durationLabel->text(),
            QStringLiteral("That means that the Weather Station can work for 2 h 23 m 45 s"));
        QCOMPARE(storedRateCode(f.controller()->m_Settings.settingsFile()), QStringLiteral("6"));
    }

    void lockedDuringARunTouchesNothing()
    {
        open();
        CSettings &settings = f.controller()->m_Settings;
        // Code 2 is saved first, so that the dialog's different code 5 would show in the file if
        // anything were written.
        settings.m_weatherRateCode = 2;
        QVERIFY(settings.SaveSettings());
        const QString path = settings.settingsFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        // Closed here so that it can be opened again after the dialog has run and be read from the
        // start.
        file.close();
        const int setupRate = f.setup()->m_RateCode;
        CWeatherSettingsDialog dialog(&f.manager());
        dialog.m_pSetupWindow = f.setupController();
        dialog.m_pWeatherWindow = m_window;
        dialog.initRatesCombo(kRateTexts, kRateCodes, 5, true, true);
        QVERIFY(!dialog.m_pUi->ratesComboBox->isEnabled());
        // The box still shows the rate it was given, code 5 at index 4, together with its duration
        // of 86250 seconds; only storing is suppressed.
        QCOMPARE(dialog.m_pUi->ratesComboBox->currentIndex(), 4);
        QCOMPARE(dialog.m_pUi->durationLabel->text(),
            QStringLiteral("That means that the Weather Station can work for 23 h 57 m 30 s"));
        QCOMPARE(f.setup()->m_RateCode, setupRate);
        QCOMPARE(settings.m_weatherRateCode.load(), 2);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the bytes also catches a rewrite that keeps the code but changes something
        // else in the file.
        QCOMPARE(file.readAll(), before);
    }

    // Codes just outside 1 to 6 give 0 seconds, not an error. Code 1 gives the 31050000 seconds
    // that the dialog shows as 359 d 9 h.
    void otherCodesWorkNoTime()
    {
        QCOMPARE(CWeatherSettingsDialog::workingSeconds(7), 0);
        QCOMPARE(CWeatherSettingsDialog::workingSeconds(0), 0);
        QCOMPARE(CWeatherSettingsDialog::workingSeconds(1), 31050000);
    }
};

QUVARIN_TEST_MAIN(TestWeatherWindow)
#include "tst_weatherwindow.moc"
