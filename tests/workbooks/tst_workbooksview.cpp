/*
 * Paints the workbook tile views into images without relying on a visible window and checks the
 * result by recorded rectangles and by single pixels. A test fills the shared lists with records,
 * builds a view on them through a common factory and paints it. Painting is what records tile
 * rectangles on the workbooks, fits the view's height and notes tiles without an icon, so
 * assertions and simulated clicks come after a paint. Settings, signal hub, manager and lists are
 * made anew for each test and data row, while the views live only inside the test that uses them.
 */
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "workbooks/ui/workbooksview.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace quvarin::test;

namespace
{

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// The threshold leaves room for faint smoothing at edges: a pixel of 246, 246, 246 still counts as
// white, one with any channel at 245 counts as ink.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

// Rows holding any pixel that is not white, inside the rectangle; (-1, -1) when none.
QPair<int, int> inkRows(const QImage &image, const QRect &area)
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // One inked pixel settles the row, so the scan moves on to the next one. The top is
            // set once and the bottom is overwritten by each later inked row, so blank rows in
            // between do not end the range.
            if (!isWhite(image.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return { top, bottom };
}

// The same scan turned by 90 degrees: columns outside, rows inside. Returns the first and last
// inked column, or (-1, -1) for a blank area.
QPair<int, int> inkColumns(const QImage &image, const QRect &area)
{
    int left = -1;
    int right = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (!isWhite(image.pixel(x, y))) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return { left, right };
}

// Compares channel by channel, so the tolerance is not a sum: with 4, a pixel may be off by 4 in
// red, green and blue at once. Alpha is ignored.
bool near(QRgb pixel, QColor expected, int tolerance = 4)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance
        && qAbs(qGreen(pixel) - expected.green()) <= tolerance
        && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

} // namespace

// The tile views painted offscreen: recorded tile rectangles, probed pixels, the view's height,
// icon promotion through the real downloader and clicks on the hub.
class TestWorkbooksView : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    std::unique_ptr<CWorkbooksList> m_list;
    std::unique_ptr<CWorkbooksList> m_created;
    // A pinned family and size keep text extents stable, which the checks on header baselines and
    // on the centred text depend on.
    const QFont m_font { QString::fromLatin1(pinnedFontFamily()), 9 };

    // Makes a record through the manager, appends it to the list and returns it for further
    // set-up. The default topic 1 puts all records under one header in the topic view, and the
    // empty workgroup means no workgroup band.
    CWorkbook *add(
        CWorkbooksList *list, const QString &id, int topic = 1, const QString &workgroup = QString())
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        w->m_title = QStringLiteral("Workbook ") + id;
        w->m_description = QStringLiteral("What the workbook ") + id + QStringLiteral(" is about.");
        w->m_topicCode = topic;
        w->m_workgroupId = workgroup;
        list->addWorkbook(w);
        return w;
    }

    // A solid icon file in the store for the record.
    void giveIcon(CWorkbook *w, QSize size = QSize(156, 90), QColor color = Qt::red)
    {
        // The QVERIFY below returns only from this helper. A failed save marks the test as failed,
        // but the calling test still runs on.
        QImage icon(size, QImage::Format_RGB32);
        icon.fill(color);
        const QString path = m_manager->m_pCache->workbookIconPath(w);
        // QImage::save does not create folders, so the icon's folder has to exist first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(icon.save(path));
    }

    // Builds a parentless view of the wanted class, 800 px high. That height is the reference for
    // tests that expect a view to keep its height. The view holds plain pointers to the manager
    // and the list, so it must be destroyed before cleanup() runs; as a local of the test it is.
    template <typename View> std::unique_ptr<View> makeView(int type, int width)
    {
        auto view = std::make_unique<View>();
        view->setFont(m_font);
        view->m_pManager = m_manager.get();
        view->resize(width, 800);
        view->setWorkbooksType(type);
        view->setWorkbooksList(m_list.get());
        return view;
    }

    // grab() renders a widget that was never shown and runs its paint code at once, so the side
    // effects of painting are in place on return. The fixed format makes pixels and whole images
    // comparable between calls.
    static QImage paint(QWidget *view)
    {
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The icon queue's ids, first to last.
    QStringList iconQueue() const
    {
        // Reads the real downloader's queue, so the tests see the order in which icons would be
        // fetched without fetching any.
        QStringList ids;
        for (const CWorkbook *w : m_manager->m_pDownloader->m_iconQueue)
            ids << w->m_id;
        return ids;
    }
    // Queues every icon of the list in list order, as the store reply leaves them.
    void queueIcons()
    {
        // Starting from an empty queue undoes earlier promotions, so each check begins from the
        // same order.
        m_manager->m_pDownloader->m_iconQueue.clear();
        for (CWorkbook *w : m_list->m_list)
            m_manager->m_pDownloader->addIconDownload(w);
    }

private slots:
    void initTestCase()
    {
        // Lets QSignalSpy store the CWorkbook pointer of a signal argument, which doubleClick()
        // reads back with value<CWorkbook *>().
        qRegisterMetaType<CWorkbook *>();
        QVERIFY(QDir().mkpath(reviewFolder()));
    }

    // Runs before each test function and each data row. The config folder is removed before the
    // settings are initialized, so nothing saved by an earlier test is read back.
    void init()
    {
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->m_pCache->init();
        m_list = std::make_unique<CWorkbooksList>();
        m_created = std::make_unique<CWorkbooksList>();
    }

    // Runs after a failed test too. The lists go before the manager that made their records, and
    // the hub and settings go last, the reverse of their creation in init().
    void cleanup()
    {
        m_list.reset();
        m_created.reset();
        m_manager.reset();
        m_hub.reset();
        m_settings.reset();
    }

    void emptyTextCentredAlongTheTop_data()
    {
        QTest::addColumn<bool>("withList");
        QTest::newRow("empty list") << true;
        QTest::newRow("no list") << false;
    }

    void emptyTextCentredAlongTheTop()
    {
        QFETCH(bool, withList);
        auto view = makeView<CWorkbooksView>(2, 400);
        if (!withList)
            view->setWorkbooksList(nullptr);
        const QImage image = paint(view.get());
        const QPair<int, int> rows = inkRows(image, image.rect());
        // The text must exist and stay within the top 20 rows of the 800-px view.
        QVERIFY(rows.first >= 0 && rows.second < 20);
        const QPair<int, int> columns = inkColumns(image, image.rect());
        // Compares the left and right margins. In a 400-px image the last column is 399, so ink
        // from 100 to 299 gives margins of 100 and 100; up to 3 px of difference is accepted for
        // glyph shapes.
        QVERIFY(qAbs(columns.first - (399 - columns.second)) <= 3);
        QCOMPARE(view->height(), 800);

        // The my-workbooks view stays blank instead.
        auto mine = makeView<CMyWorkbooksView>(0, 400);
        mine->m_pCreatedList = m_created.get();
        QCOMPARE(inkRows(paint(mine.get()), QRect(0, 0, 400, 800)).first, -1);
    }

    // A grid tile is 160 x 120 with 10 px between tiles, so columns repeat every 170 px and rows
    // every 130 px. 520 px holds 3 columns, and 5 tiles then need 2 rows: 10 + 2 * 130 = 270. In
    // list display a tile spans the width less 10 px on either side, 400 - 20 = 380.
    void gridAndListGeometry_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRect>>("tiles");
        QTest::addColumn<int>("height");
        QTest::newRow("five in 520 px: 3 columns, 2 rows")
            << 0 << 520 << 5
            << QList<QRect> { { 10, 10, 160, 120 }, { 180, 10, 160, 120 }, { 350, 10, 160, 120 },
                   { 10, 140, 160, 120 }, { 180, 140, 160, 120 } }
            << 270;
        QTest::newRow("two in a wide grid: one row")
            << 0 << 900 << 2 << QList<QRect> { { 10, 10, 160, 120 }, { 180, 10, 160, 120 } } << 140;
        QTest::newRow("exactly one column")
            << 0 << 170 << 2 << QList<QRect> { { 10, 10, 160, 120 }, { 10, 140, 160, 120 } } << 270;
        // 169 px is one short of a full column step, so no column fits. The rectangles stay null
        // and the height stays at the 800 given by makeView().
        QTest::newRow("narrower than a column: nothing, height kept")
            << 0 << 169 << 3 << QList<QRect> { QRect(), QRect(), QRect() } << 800;
        QTest::newRow("list rows") << 1 << 400 << 3
                                   << QList<QRect> { { 10, 10, 380, 120 }, { 10, 140, 380, 120 },
                                          { 10, 270, 380, 120 } }
                                   << 400;
    }

    void gridAndListGeometry()
    {
        QFETCH(int, display);
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(QList<QRect>, tiles);
        QFETCH(int, height);
        for (int i = 0; i < count; ++i)
            add(m_list.get(), QString::number(i));
        auto view = makeView<CWorkbooksView>(3, width);
        view->setDisplayType(display);
        // The paint must come first: it records the rectangles and sets the height compared below.
        const QImage image = paint(view.get());
        for (int i = 0; i < count; ++i)
            QCOMPARE(m_list->getWorkbook(i)->m_tileRect, tiles.at(i));
        QCOMPARE(view->height(), height);
        // An invalid first rectangle marks the row where nothing may be drawn, and there the whole
        // image has to be blank.
        if (tiles.first().isValid()) {
            // The frame's colour on the tile's left edge, white in the gap beside it.
            const QRect first = tiles.first();
            QVERIFY(near(image.pixel(first.left(), first.center().y()), QColor(220, 220, 220), 12));
            QVERIFY(isWhite(image.pixel(first.left() - 4, first.center().y())));
        } else {
            QCOMPARE(inkRows(image, image.rect()).first, -1);
        }
    }

    // The widths sit on either side of a column limit: three columns need 3 * 170 = 510 px. At 509
    // the third tile wraps to a second row at 35 + 130 = 165 and the height grows from 165 to 295.
    void topicTiles_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QRect>>("tiles");
        QTest::addColumn<int>("baseline");
        QTest::addColumn<int>("height");
        QTest::newRow("509 px: two per row")
            << 0 << 509 << QList<QRect> { { 10, 35, 160, 120 }, { 180, 35, 160, 120 }, { 10, 165, 160, 120 } }
            << 24 << 295;
        QTest::newRow("510 px: three per row")
            << 0 << 510 << QList<QRect> { { 10, 35, 160, 120 }, { 180, 35, 160, 120 }, { 350, 35, 160, 120 } }
            << 24 << 165;
        QTest::newRow("list display")
            << 1 << 510 << QList<QRect> { { 10, 45, 490, 120 }, { 10, 175, 490, 120 }, { 10, 305, 490, 120 } }
            << 34 << 565;
    }

    void topicTiles()
    {
        QFETCH(int, display);
        QFETCH(int, width);
        QFETCH(QList<QRect>, tiles);
        QFETCH(int, baseline);
        QFETCH(int, height);
        for (int i = 0; i < 3; ++i)
            add(m_list.get(), QString::number(i));
        auto view = makeView<CWorkbooksView>(2, width);
        QVERIFY(view->m_byTopics);
        view->setDisplayType(display);
        const QImage image = paint(view.get());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_list->getWorkbook(i)->m_tileRect, tiles.at(i));
        QCOMPARE(view->height(), height);

        // The header "Physics" sits on its baseline, above the first tile.
        const QFontMetrics metrics(m_font);
        // The scanned area ends short of the first tile, so the tile's frame cannot be taken for
        // header text.
        const QPair<int, int> rows = inkRows(image, QRect(0, 0, width, tiles.first().top() - 2));
        // Ink may start no higher than the ascent above the baseline and must reach down to it.
        // The y in the header goes below the baseline, by at most the font's descent.
        QVERIFY2(rows.first >= baseline - metrics.ascent() && rows.second >= baseline - 1
                && rows.second <= baseline + metrics.descent(),
            qPrintable(QString("%1-%2").arg(rows.first).arg(rows.second)));
    }

    void workbooksBehindAMissingTopicAreNotDrawn()
    {
        CWorkbook *physics = add(m_list.get(), "p", 1);
        CWorkbook *unknown = add(m_list.get(), "u", 99);
        CWorkbook *chemistry = add(m_list.get(), "c", 2);
        CWorkbook *environment = add(m_list.get(), "e", 3);
        // At 520 px three tiles fit in a row, so the missing rectangles below are not a matter of
        // space.
        auto view = makeView<CWorkbooksView>(2, 520);
        paint(view.get());
        QVERIFY(physics->m_tileRect.isValid());
        // Code 99 ends the list's walk: nothing behind it is drawn.
        QVERIFY(!unknown->m_tileRect.isValid());
        QVERIFY(!chemistry->m_tileRect.isValid());
        QVERIFY(!environment->m_tileRect.isValid());

        // Out of order: the later topic is drawn, the one whose row has passed is not.
        m_list->clear();
        // Codes 7 and then 5: the walk through the topics meets the list's first record at 7, and
        // by then the row for 5 is behind it.
        CWorkbook *math = add(m_list.get(), "m", 7);
        CWorkbook *energy = add(m_list.get(), "n", 5);
        paint(view.get());
        QVERIFY(math->m_tileRect.isValid());
        QVERIFY(!energy->m_tileRect.isValid());
    }

    // The filled part stands for the items already done out of three. One pending leaves two done:
    // 140 * 2 / 3 is 93 whole columns, 20 to 112. With two pending it is 46 to 47 columns, ending
    // at 66. All three pending is a case of its own and is expected to fill the bar to 159.
    void downloadBar_data()
    {
        QTest::addColumn<QList<int>>("pending");
        QTest::addColumn<int>("filledTo"); // last filled column on the probe row, -1 none
        // Bar from x 20 to 159, 140 px wide: a third ends at 20 + 46, two thirds at 20 + 92.
        QTest::newRow("nothing pending") << QList<int> {} << -1;
        QTest::newRow("one pending") << QList<int> { 1 } << 112;
        QTest::newRow("two pending") << QList<int> { 0, 1 } << 66;
        QTest::newRow("three pending") << QList<int> { 0, 1, 2 } << 159;
    }

    void downloadBar()
    {
        QFETCH(QList<int>, pending);
        QFETCH(int, filledTo);
        CWorkbook *w = add(m_list.get(), "d");
        w->m_downloadItems = pending;
        auto view = makeView<CWorkbooksView>(0, 200);
        const QImage image = paint(view.get());
        const QColor blue(0, 153, 230);
        // A row through the inside of the bar of a grid tile that starts at y 10.
        const int row = 106;
        if (filledTo < 0) {
            // With nothing pending not even the outline may show, so every column of the bar's
            // span is checked.
            for (int x = 20; x <= 159; ++x)
                QVERIFY(isWhite(image.pixel(x, row)));
            return;
        }
        QVERIFY(near(image.pixel(22, row), blue));
        QVERIFY(near(image.pixel(filledTo, row), blue));
        if (filledTo < 159) {
            // Probes two columns past the end, which leaves one column for a blended edge.
            QVERIFY(isWhite(image.pixel(filledTo + 2, row)));
            // The outline still closes the bar at its full width.
            QVERIFY(near(image.pixel(159, row), blue, 40));
        }
    }

    // Each probe point lies inside the icon for its layout. The topic view's point is 20 px lower
    // than the grid's because the header moves the tiles down.
    void iconFadesWhilePending_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("probe");
        QTest::newRow("grid") << 0 << 0 << QPoint(90, 60);
        QTest::newRow("topic") << 0 << 2 << QPoint(90, 80);
        QTest::newRow("list") << 1 << 0 << QPoint(105, 60);
    }

    void iconFadesWhilePending()
    {
        QFETCH(int, display);
        QFETCH(int, type);
        QFETCH(QPoint, probe);
        CWorkbook *w = add(m_list.get(), "i");
        giveIcon(w);
        auto view = makeView<CWorkbooksView>(type, 400);
        view->setDisplayType(display);
        QVERIFY(near(paint(view.get()).pixel(probe), Qt::red));
        w->m_downloadItems = { 1 };
        // Pure red at one fifth opacity over white: red stays 255, green and blue become 255 * 0.8
        // = 204.
        QVERIFY(near(paint(view.get()).pixel(probe), QColor(255, 204, 204)));
    }

    // Checks when a record's icon pixmap is reused and when the file is read again.
    void gridToListKeepsTheTilePixmap()
    {
        CWorkbook *w = add(m_list.get(), "k");
        giveIcon(w, QSize(320, 90));
        auto view = makeView<CWorkbooksView>(0, 400);
        paint(view.get());
        // Fitted into 156 x 90 for the grid.
        QCOMPARE(w->m_iconImage.size(), QSize(156, 43));
        // A pixmap's cache key changes when its content is replaced or altered, so an equal key
        // after the list paint shows that the pixmap was neither reloaded nor rescaled.
        const qint64 key = w->m_iconImage.cacheKey();
        view->setDisplayType(1);
        paint(view.get());
        QCOMPARE(w->m_iconImage.cacheKey(), key);
        // An undecodable file leaves the pixmap null, tried again later.
        CWorkbook *broken = add(m_list.get(), "b");
        QVERIFY(writeFile(m_manager->m_pCache->workbookIconPath(broken), "not a picture"));
        paint(view.get());
        QVERIFY(broken->m_iconImage.isNull());
        // Overwrites the broken file at the same path. The next paint of the same view has to pick
        // it up, so a failed load must not be remembered as final.
        giveIcon(broken);
        paint(view.get());
        QVERIFY(!broken->m_iconImage.isNull());
    }

    void partialPaintMatchesFullPaint_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("type");
        QTest::newRow("grid") << 0 << 0;
        QTest::newRow("topic") << 0 << 2;
        QTest::newRow("list") << 1 << 2;
    }

    // Tiles outside a partial paint are recorded but not drawn; what is drawn is the same.
    void partialPaintMatchesFullPaint()
    {
        QFETCH(int, display);
        QFETCH(int, type);
        // Mixes long titles, several topics, icon colours and pending bars, so that a difference
        // in any drawing step between the two paints shows up.
        for (int i = 0; i < 14; ++i) {
            CWorkbook *w = add(m_list.get(), QString::number(i), 1 + i / 3);
            w->m_title = QString("A long title that needs eliding, number %1").arg(i);
            giveIcon(w, QSize(200, 100), QColor(40 * (i % 6), 100, 200));
            if (i % 4 == 0)
                w->m_downloadItems = { 1 };
        }
        auto view = makeView<CWorkbooksView>(type, 540);
        view->setDisplayType(display);
        // The first paint can change the view's height. The second is taken at the settled size
        // and serves as the reference.
        paint(view.get());
        const QImage full = paint(view.get());
        const int height = view->height();
        const QRect part(0, 500, 540, 300);
        // Cleared so that the check at the end proves the partial paint recorded every rectangle
        // anew, including those outside its region.
        for (CWorkbook *w : m_list->m_list)
            w->m_tileRect = QRect();
        QImage partial(full.size(), QImage::Format_RGB32);
        // Black stands out against the white view, so any spot the partial paint leaves out
        // differs from the full image.
        partial.fill(Qt::black);
        // The target offset equals the region's corner, so the strip lands at its own coordinates
        // and both images can be cut with the same rectangle.
        view->render(&partial, part.topLeft(), QRegion(part));
        QCOMPARE(partial.copy(part), full.copy(part));
        QCOMPARE(view->height(), height);
        for (CWorkbook *w : m_list->m_list)
            QVERIFY(w->m_tileRect.isValid());
    }

    // Follows the order of the download queue as tiles without icons come into view. The view is
    // 520 px wide with three columns, so 12 tiles in one topic take 4 rows and 35 + 4 * 130 = 555
    // px.
    void promotionOfVisibleMissingIcons()
    {
        QScrollArea area;
        area.resize(540, 300);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *view = new CWorkbooksView;
        view->setFont(m_font);
        view->m_pManager = m_manager.get();
        // The scroll area takes ownership of the view here, which is why it is made with plain new
        // and never deleted in the test.
        area.setWidget(view);
        view->resize(520, 800);
        view->setWorkbooksType(2);
        view->m_pScrollArea = &area;
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        QStringList ids;
        for (int i = 0; i < 12; ++i)
            add(m_list.get(), QString::number(i));
        // Workbook 4 is on screen but has its icon. It stays in the queue, since queueIcons() adds
        // every record, but must not be moved to the front.
        giveIcon(m_list->getWorkbook(4));
        view->setWorkbooksList(m_list.get());
        // Asks for one promotion during the next paint. The flag has to be set again for another,
        // as the unchanged queue after the second paint shows.
        view->m_promoteOnPaint = true;
        queueIcons();
        const QStringList unmoved = iconQueue();
        paint(view);
        // Rows at 35, 165 and 295 reach into the 300-px viewport; 4 has its icon. Each
        // promotion puts its tile first, so the last promoted leads.
        const QStringList visible { "0", "1", "2", "3", "5", "6", "7", "8", "4", "9", "10", "11" };
        QCOMPARE(iconQueue(), visible);
        // Nine tiles are in the three visible rows, less the one that has an icon.
        QCOMPARE(view->m_missingIconTiles.size(), 8);

        // Later paints promote nothing by themselves; the wheel does.
        queueIcons();
        paint(view);
        QCOMPARE(iconQueue(), unmoved);
        // One wheel notch down, with no pixel delta. It is sent straight to the view and handled
        // before sendEvent() returns, so the queue can be checked at once.
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QCOMPARE(iconQueue(), visible);

        // Scrolled to the end (555 - 298): the rows now in view, as the browser's scroll hook asks.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        queueIcons();
        paint(view);
        view->promoteWorkbooks();
        QCOMPARE(iconQueue(), (QStringList { "3", "5", "6", "7", "8", "9", "10", "11", "0", "1", "2", "4" }));

        // A view without a scroll area promotes none.
        view->m_pScrollArea = nullptr;
        view->m_promoteOnPaint = true;
        queueIcons();
        paint(view);
        QVERIFY(view->m_missingIconTiles.isEmpty());
        QCOMPARE(iconQueue(), unmoved);
    }

    // An empty id with type -1 means that no signal is expected. The point (339, 129) is the last
    // pixel of the second tile, which spans 180 to 339 and 10 to 129; x 175 falls in the gap
    // between 169 and 180.
    void doubleClick_data()
    {
        QTest::addColumn<int>("kind"); // 0 plain, 1 my workbooks, 2 sections
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("type");
        QTest::newRow("plain view, tile") << 0 << QPoint(200, 50) << "b" << 3;
        QTest::newRow("plain view, tile edge") << 0 << QPoint(339, 129) << "b" << 3;
        QTest::newRow("plain view, gap") << 0 << QPoint(175, 50) << "" << -1;
        QTest::newRow("my workbooks, downloaded") << 1 << QPoint(50, 50) << "a" << 0;
        QTest::newRow("my workbooks, created") << 1 << QPoint(50, 200) << "c1" << 1;
        QTest::newRow("my workbooks, gap") << 1 << QPoint(50, 140) << "" << -1;
        // The section view is built with type 4, yet its signal carries 0, the same value as a
        // downloaded workbook in the my-workbooks view.
        QTest::newRow("section view reports downloaded") << 2 << QPoint(200, 60) << "b" << 0;
    }

    void doubleClick()
    {
        QFETCH(int, kind);
        QFETCH(QPoint, point);
        QFETCH(QString, id);
        QFETCH(int, type);
        add(m_list.get(), "a");
        add(m_list.get(), "b");
        add(m_created.get(), "c1")->m_saved = true;
        // The created workbooks are laid out only for a logged-in user; the "logged out" row of
        // myWorkbooksSections_data() shows the other case.
        m_manager->m_currentUser = "teacher";
        std::unique_ptr<CWorkbooksView> view;
        if (kind == 1) {
            auto mine = makeView<CMyWorkbooksView>(0, 360);
            mine->m_pCreatedList = m_created.get();
            view = std::move(mine);
        } else if (kind == 2) {
            auto sections = makeView<CSectionWorkbooksView>(4, 520);
            // The section view draws from its sections, so they are built from the list before the
            // first paint.
            sections->updateSectionsList();
            view = std::move(sections);
        } else {
            view = makeView<CWorkbooksView>(3, 520);
        }
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        paint(view.get());
        // The view is never handed the hub, yet its click is expected on the hub this fixture
        // created.
        QSignalSpy clicked(m_hub.get(), &CSorvantaSignals::WorkbookClicked);
        QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, point);
        if (type < 0) {
            QCOMPARE(clicked.size(), 0);
            return;
        }
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().at(0).value<CWorkbook *>()->m_id, id);
        QCOMPARE(clicked.first().at(1).toInt(), type);
    }

    // Created tiles start 25 px below the separator: 151 + 25 = 176 in the grid, 297 + 25 = 322 in
    // the list. The separator lies lower in the list because the two downloaded workbooks take two
    // rows there instead of one.
    void myWorkbooksSections_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QList<QRect>>("created");
        QTest::newRow("grid") << 0 << "teacher" << 151
                              << QList<QRect> { { 10, 176, 160, 126 }, { 180, 176, 160, 126 },
                                     { 10, 312, 160, 126 } };
        QTest::newRow("list") << 1 << "teacher" << 297
                              << QList<QRect> { { 10, 322, 340, 120 }, { 10, 458, 340, 120 },
                                     { 10, 594, 340, 120 } };
        QTest::newRow("logged out") << 0 << "" << -1 << QList<QRect> { QRect(), QRect(), QRect() };
    }

    void myWorkbooksSections()
    {
        QFETCH(int, display);
        QFETCH(QString, user);
        QFETCH(int, separator);
        QFETCH(QList<QRect>, created);
        add(m_list.get(), "d1");
        add(m_list.get(), "d2", 1, "Team A");
        for (int i = 0; i < 3; ++i)
            add(m_created.get(), QString("c%1").arg(i))->m_saved = true;
        m_manager->m_currentUser = user;
        auto view = makeView<CMyWorkbooksView>(0, 360);
        view->m_pCreatedList = m_created.get();
        view->setDisplayType(display);
        const QImage image = paint(view.get());
        QCOMPARE(view->height(), 710);
        if (display == 0) {
            QCOMPARE(m_list->getWorkbook(0)->m_tileRect, QRect(10, 10, 160, 126));
            QCOMPARE(m_list->getWorkbook(1)->m_tileRect, QRect(180, 10, 160, 126));
            // The workgroup band of the second tile.
            QVERIFY(near(image.pixel(186, 15), QColor(155, 214, 243), 20));
            QVERIFY(isWhite(image.pixel(16, 15)));
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_created->getWorkbook(i)->m_tileRect, created.at(i));
        if (separator < 0) {
            // Logged out, everything under the downloaded tiles must be blank. Those end at row
            // 135, and 565 rows from 145 reach row 709, the last of the 710-px view.
            QCOMPARE(inkRows(image, QRect(0, 145, 360, 565)).first, -1);
            return;
        }
        // Column 355 lies to the right of the 300 columns scanned for the caption, so text cannot
        // disturb the probe of the line.
        QVERIFY(near(image.pixel(355, separator), QColor(160, 160, 160)));
        QVERIFY(isWhite(image.pixel(355, separator - 2)));
        // The caption sits on its baseline, 14 px below the line.
        const QFontMetrics metrics(m_font);
        const QPair<int, int> rows = inkRows(image, QRect(0, separator + 2, 300, 20));
        QVERIFY(rows.second >= separator + 13 && rows.second <= separator + 14 + metrics.descent());
    }

    // Goes through the real store: a workbook is saved, loaded into the manager's saved list and
    // duplicated from the context menu. The menu is offered only for a created tile clicked with
    // Alt held.
    void altRightClickDuplicates()
    {
        // User name and save folder are set before saving, so that the workbook is stored for the
        // user whose workbooks are loaded afterwards.
        m_manager->setUserName("teacher");
        m_manager->m_pCache->setUserSaveFolder("teacher");
        CWorkbook *source = m_manager->newWorkbook();
        source->m_title = "Pendulum";
        source->m_saved = true;
        QVERIFY(m_manager->m_pCache->saveWorkbook(source));
        add(m_list.get(), "d1");
        m_manager->loadSavedWorkbooks();
        CWorkbooksList *created = m_manager->m_pSavedList;
        QCOMPARE(created->count(), 1);

        auto view = makeView<CMyWorkbooksView>(0, 360);
        view->m_pCreatedList = created;
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        paint(view.get());
        const QPoint createdTile = created->getWorkbook(0)->m_tileRect.center();
        // One row of downloaded tiles ends above the separator at 151, so a centre below 150
        // confirms that the tile is in the created section.
        QVERIFY(createdTile.y() > 150);

        // Records what a menu showed, then picks its entry.
        QStringList shown;
        bool pick = false;
        // Declared after the variables its handler captures by reference, so the timer is
        // destroyed first and cannot fire on dead ones.
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            // The handler runs while the menu is open, before the mouseClick() that opened it has
            // returned. It closes any popup it finds even when not picking, so an unexpected menu
            // fails the check instead of blocking the test.
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    shown << action->text();
                if (pick)
                    menu->actions().first()->trigger();
                menu->close();
            }
        });
        watcher.start(20);

        QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, createdTile);
        QTest::mouseClick(
            view.get(), Qt::RightButton, Qt::AltModifier, m_list->getWorkbook(0)->m_tileRect.center());
        // Leaves room for about five timer ticks, so a menu that opens late would still be
        // recorded.
        QTest::qWait(100);
        QVERIFY(shown.isEmpty());
        QCOMPARE(created->count(), 1);

        pick = true;
        QTest::mouseClick(view.get(), Qt::RightButton, Qt::AltModifier, createdTile);
        // Checked with no wait after the click, so the menu must have been shown, picked from and
        // closed within it. Exactly one entry also means that the menu was seen only once.
        QCOMPARE(shown, QStringList { "Duplicate" });
        QCOMPARE(created->count(), 2);
        QStringList titles;
        for (CWorkbook *w : created->m_list)
            titles << w->m_title;
        // Sorted because the place of the copy in the list is not part of the check.
        titles.sort();
        QCOMPARE(titles, (QStringList { "Pendulum", "Pendulum <Copy>" }));
    }

    // Sections are compared as name:ids. The unnamed one comes first, names differing only in case
    // stay apart, and within a section the order of the list is kept although its members were
    // added interleaved.
    void workgroupSections()
    {
        add(m_list.get(), "b1", 1, "beta");
        add(m_list.get(), "A1", 1, "Alpha");
        add(m_list.get(), "n1", 1, "");
        add(m_list.get(), "a1", 1, "alpha");
        add(m_list.get(), "b2", 1, "beta");
        add(m_list.get(), "A2", 1, "Alpha");
        add(m_list.get(), "n2", 1, "");
        auto view = makeView<CSectionWorkbooksView>(4, 520);
        view->updateSectionsList();
        QStringList layout;
        for (const CWorkbookSection *section : *view->m_pSections) {
            QStringList ids;
            for (const CWorkbook *w : section->m_pList->m_list)
                ids << w->m_id;
            layout << section->m_name + ":" + ids.join(',');
        }
        QCOMPARE(layout, (QStringList { ":n1,n2", "Alpha:A1,A2", "alpha:a1", "beta:b1,b2" }));

        // Headers at 146-px steps in the grid: each section starts a row of its own.
        paint(view.get());
        // Each section takes 25 px above its tiles and 146 px from there to the next header, 171
        // in all: first rows at 35, 206, 377 and 548, and a height of 4 * 171 = 684.
        QCOMPARE(m_list->getWorkbook(2)->m_tileRect, QRect(10, 35, 160, 120));
        QCOMPARE(m_list->getWorkbook(6)->m_tileRect, QRect(180, 35, 160, 120));
        QCOMPARE(m_list->getWorkbook(1)->m_tileRect, QRect(10, 206, 160, 120));
        QCOMPARE(m_list->getWorkbook(3)->m_tileRect, QRect(10, 377, 160, 120));
        QCOMPARE(m_list->getWorkbook(0)->m_tileRect, QRect(10, 548, 160, 120));
        QCOMPARE(view->height(), 684);

        // Rebuilt from scratch; an empty list draws nothing and keeps the height.
        m_list->clear();
        view->updateSectionsList();
        QVERIFY(view->m_pSections->isEmpty());
        paint(view.get());
        QCOMPARE(view->height(), 684);
    }

    // Writes pictures for a person to look at. Only saving is checked, not the content, so a
    // drawing error passes here as long as the files can be written.
    void reviewPictures()
    {
        const QStringList titles { "Pendulum swing", "Heat of reaction", "Soil humidity over a week",
            "Photosynthesis", "Solar panel output", "Heart rate after exercise", "Falling ball" };
        const QColor colors[] = { QColor(220, 80, 60), QColor(60, 140, 220), QColor(80, 180, 90),
            QColor(240, 190, 40), QColor(150, 90, 200) };
        for (int i = 0; i < titles.size(); ++i) {
            CWorkbook *w = add(m_list.get(), QString("r%1").arg(i), 1 + i / 2);
            w->m_title = titles.at(i);
            // Workbook 3 gets no icon and workbook 2 has pending items, so the pictures show these
            // two states as well.
            if (i != 3)
                giveIcon(w, QSize(320, 180), colors[i % 5]);
            if (i == 2)
                w->m_downloadItems = { 0, 1 };
        }
        auto store = makeView<CWorkbooksView>(2, 560);
        paint(store.get());
        QVERIFY(paint(store.get()).save(reviewFolder() + "/workbooksview_topics.png"));
        // Dropping the pixmaps makes the next view load each icon again from the file. Otherwise
        // the list would reuse the smaller grid pixmap, as gridToListKeepsTheTilePixmap() shows.
        for (CWorkbook *w : m_list->m_list)
            w->m_iconImage = QPixmap();
        store->setDisplayType(1);
        paint(store.get());
        QVERIFY(paint(store.get()).save(reviewFolder() + "/workbooksview_list.png"));
        for (CWorkbook *w : m_list->m_list)
            w->m_iconImage = QPixmap();
        auto grid = makeView<CWorkbooksView>(0, 560);
        QVERIFY(paint(grid.get()).save(reviewFolder() + "/workbooksview_grid.png"));

        m_manager->m_currentUser = "teacher";
        CWorkbooksList downloads;
        // The lists now share the same record pointers, so the workgroup set below changes the
        // record in m_list too, and each view that paints overwrites the rectangles left by the
        // one before.
        downloads.m_list = m_list->m_list.mid(0, 3);
        downloads.getWorkbook(1)->m_workgroupId = "Class 7B";
        m_created->m_list = m_list->m_list.mid(3, 2);
        // Made after the local downloads list, so the view is destroyed before the list it points
        // to.
        auto mine = makeView<CMyWorkbooksView>(0, 560);
        mine->setWorkbooksList(&downloads);
        mine->m_pCreatedList = m_created.get();
        paint(mine.get());
        QVERIFY(paint(mine.get()).save(reviewFolder() + "/myworkbooksview.png"));
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksView)
#include "tst_workbooksview.moc"
