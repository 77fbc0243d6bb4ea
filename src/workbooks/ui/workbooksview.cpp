/*
 * Draws workbooks as tiles or rows and reports double clicks on them. Layout happens while
 * painting: a paint walks the list, writes each drawn record's m_tileRect and resizes the widget
 * to fit, and the mouse handlers test those rectangles, so a click is judged by the last paint.
 * m_exposed limits what the base class's tile methods draw, not what they lay out. Scaled icons
 * are kept in the records themselves. The derived views replace the arrangement, by downloaded and
 * created workbooks or by workgroup, and reuse the base class's row, icon and progress drawing.
 */
#include "workbooks/ui/workbooksview.h"

#include "app/sorvantasignals.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace
{

// Type 2 marks the store. The other types reported with a click in this code are 0 for downloaded
// and 1 for created workbooks.
constexpr int StoreType = 2;
constexpr int ListDisplay = 1;
constexpr double PendingOpacity = 0.2;
const QColor TitleColor(Qt::black);
const QColor HeaderColor(100, 100, 100);
const QColor ProgressColor(0, 153, 230);
const QColor SeparatorColor(160, 160, 160);
const QColor WorkgroupBandColor(0, 153, 230, 100);

// A list that is not set counts as empty, so callers can test the count alone before using the
// pointer.
int count(const CWorkbooksList *list)
{
    return list ? list->count() : 0;
}

// Rounds up, so a last row that is only partly filled still counts: 7 tiles in 3 columns give (7 +
// 2) / 3 = 3 rows. The divisor must be positive; callers return first when there are no columns.
int ceilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

// Without the global signal object the click is dropped.
void raiseClicked(CWorkbook *workbook, int type)
{
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalWorkbookClicked(workbook, type);
}

} // namespace

// --- the plain view ----------------------------------------------------------------------------

CWorkbooksView::CWorkbooksView(QWidget *parent)
    : QWidget(parent)
{
}

// The store type switches grouping by topic on; setting another type does not switch it off again.
void CWorkbooksView::setWorkbooksType(int type)
{
    m_workbooksType = type;
    if (type == StoreType)
        m_byTopics = true;
}

void CWorkbooksView::setDisplayType(int type)
{
    m_displayType = type;
    update();
}

// Works on the tiles noted during painting by draw1TopicWorkbook, so it has nothing to promote
// before the first paint.
void CWorkbooksView::promoteWorkbooks()
{
    CWorkbooksDownloader *downloader = m_pManager ? m_pManager->m_pDownloader : nullptr;
    if (!downloader)
        return;
    // Last to first, so the first visible tile ends at the head of the queue.
    for (int i = m_missingIconTiles.size() - 1; i >= 0; --i)
        downloader->promoteIconDownload(m_missingIconTiles.at(i));
}

void CWorkbooksView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    // Kept for exposed(), which the tile methods ask before drawing. It must be set before
    // drawWorkbooks runs, or they would judge by the area of the previous paint.
    m_exposed = event->rect();
    if (count(m_pWorkbooksList) > 0)
        drawWorkbooks(&painter);
    else
        drawEmptyList(&painter);
}

void CWorkbooksView::drawEmptyList(QPainter *painter)
{
    QFont font = painter->font();
    font.setPointSize(12);
    painter->setFont(font);
    painter->drawText(QRect(0, 0, width(), 20), Qt::AlignHCenter, tr("No workbooks to show"));
}

void CWorkbooksView::drawWorkbooks(QPainter *painter)
{
    // Grouping is tested before the display type because the grouped drawing handles both the list
    // and the grid itself.
    if (m_byTopics) {
        drawWorkbooksByTopics(painter);
        return;
    }
    const int n = count(m_pWorkbooksList);
    if (m_displayType == ListDisplay) {
        for (int i = 0; i < n; ++i)
            draw1WorkbookList(painter, m_pWorkbooksList->getWorkbook(i), 10 + RowPitch * i);
        resize(width(), n * RowPitch + 10);
        return;
    }
    // Never more columns than workbooks. With room for 4 columns and 10 workbooks there are 3
    // rows, and the test on index ends the last one after two tiles.
    const int columns = qMin(width() / ColumnPitch, n);
    // Narrower than one column: nothing fits, and the height stays as it is.
    if (columns <= 0)
        return;
    const int rows = ceilDiv(n, columns);
    int index = 0;
    for (int row = 0; row < rows && index < n; ++row) {
        for (int column = 0; column < columns && index < n; ++column)
            draw1Workbook(painter, index++, column, row);
    }
    // Resizing while painting is how the height follows the contents. It settles by itself, since
    // setting the size the widget already has changes nothing.
    resize(width(), rows * RowPitch + 10);
}

// An empty result means that no cache is at hand; the drawing methods treat it like a missing
// file.
QString CWorkbooksView::storeIconPath(CWorkbook *workbook) const
{
    return m_pManager && m_pManager->m_pCache ? m_pManager->m_pCache->workbookIconPath(workbook) : QString();
}

// A saved workbook is looked up by its id among the saved icons and does not fall back to the
// store icon when that file is missing.
QString CWorkbooksView::savedOrStoreIconPath(CWorkbook *workbook) const
{
    if (workbook->m_saved)
        return m_pManager && m_pManager->m_pCache
            ? m_pManager->m_pCache->workbookSavedIconPath(workbook->m_id)
            : QString();
    return storeIconPath(workbook);
}

// The first picture loaded stays in the record, and size and mode count only for that load: later
// calls return the stored pixmap whatever they ask for. A file that cannot be read leaves the
// pixmap null, so the next paint tries again. The reference points into the record and lives no
// longer than it.
const QPixmap &CWorkbooksView::tilePixmap(
    CWorkbook *workbook, const QString &file, QSize size, Qt::AspectRatioMode mode) const
{
    if (workbook->m_iconImage.isNull()) {
        const QPixmap image(file);
        if (!image.isNull())
            workbook->m_iconImage = image.scaled(size, mode, Qt::FastTransformation);
    }
    return workbook->m_iconImage;
}

// Draws what tilePixmap has already stored, so that must be called first. Pictures scaled by
// expanding can be larger than the box: a 400 by 200 image for a 160 by 90 box becomes 180 by 90,
// starts at (160 - 180) / 2 = -10, and loses 10 pixels on each side to the clip. Extra height is
// cut at the bottom, as only the width is centred.
void CWorkbooksView::drawClippedIcon(
    QPainter *painter, CWorkbook *workbook, QPoint topLeft, const QRect &clip)
{
    const QPixmap &pixmap = workbook->m_iconImage;
    if (pixmap.isNull())
        return;
    painter->setOpacity(workbook->m_downloadItems.isEmpty() ? 1.0 : PendingOpacity);
    painter->setClipRect(clip);
    painter->drawPixmap(topLeft.x() + (clip.width() - pixmap.width()) / 2, topLeft.y(), pixmap);
    // Clip and opacity belong to the painter and would otherwise carry over to the tiles drawn
    // next.
    painter->setClipping(false);
    painter->setOpacity(1.0);
}

// With no painted area recorded, every tile counts as visible.
bool CWorkbooksView::exposed(const QRect &tile) const
{
    // The frame's pen reaches a pixel beyond the tile.
    return m_exposed.isNull() || m_exposed.intersects(tile.adjusted(-2, -2, 2, 2));
}

// Leaves its own pen on the painter, so callers set the text colour again afterwards.
void CWorkbooksView::drawFrame(QPainter *painter, const QRect &tile)
{
    painter->setPen(QPen(m_frameColor, 2));
    painter->drawRoundedRect(tile, 3, 3, Qt::AbsoluteSize);
}

void CWorkbooksView::draw1Workbook(QPainter *painter, int index, int column, int row)
{
    CWorkbook *workbook = m_pWorkbooksList ? m_pWorkbooksList->getWorkbook(index) : nullptr;
    if (!workbook)
        return;
    const int x = 10 + ColumnPitch * column;
    const int y = 10 + RowPitch * row;
    const QRect tile(x, y, TileWidth, TileHeight);
    // Stored before the visibility test, because a partial repaint must still leave the right
    // click area for tiles outside it.
    workbook->m_tileRect = tile;
    const bool visible = exposed(tile);
    if (visible) {
        drawFrame(painter, tile);
        const QString title = painter->fontMetrics().elidedText(workbook->m_title, Qt::ElideRight, 154);
        painter->setPen(TitleColor);
        painter->drawText(QRect(x, y + 99, TileWidth, 21), Qt::AlignCenter, title);
    }

    const QString file = savedOrStoreIconPath(workbook);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        // Loaded even when the tile is out of view, so the picture is ready in the record when the
        // tile is exposed. Keeping the whole image inside 156 by 90 can leave it narrower: one 120
        // wide is moved right by (156 - 120) / 2 = 18.
        const QPixmap &pixmap = tilePixmap(workbook, file, QSize(156, 90), Qt::KeepAspectRatio);
        if (visible && !pixmap.isNull()) {
            painter->setOpacity(workbook->m_downloadItems.isEmpty() ? 1.0 : PendingOpacity);
            painter->drawPixmap(x + 2 + (156 - pixmap.width()) / 2, y + 6, pixmap);
            painter->setOpacity(1.0);
        }
    }
    if (visible)
        drawDownloadProgress(painter, workbook, tile);
}

void CWorkbooksView::draw1WorkbookList(QPainter *painter, CWorkbook *workbook, int y)
{
    if (!workbook)
        return;
    const QRect tile(10, y, width() - 20, TileHeight);
    workbook->m_tileRect = tile;
    const bool visible = exposed(tile);
    if (visible)
        drawFrame(painter, tile);

    // The font changes stay on the painter whether or not the row is in view.
    QFont font = painter->font();
    // In Qt 5 weight 75 is bold and 50 is normal.
    font.setWeight(75);
    if (visible) {
        const QString title
            = painter->fontMetrics().elidedText(workbook->m_title, Qt::ElideRight, width() - 250);
        painter->setFont(font);
        painter->setPen(TitleColor);
        painter->drawText(QRect(234, y + 2, width() - 244, 118), Qt::AlignLeft | Qt::AlignTop, title);
    }
    // Back to normal before the description, and also for the next row, which starts from the font
    // left on the painter.
    font.setWeight(50);
    painter->setFont(font);
    if (visible)
        painter->drawText(
            QRect(234, y + 22, width() - 274, 51), Qt::AlignLeft | Qt::TextWordWrap, workbook->m_description);

    const QString file = storeIconPath(workbook);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        tilePixmap(workbook, file, QSize(170, 105), Qt::KeepAspectRatioByExpanding);
        if (visible)
            drawClippedIcon(painter, workbook, QPoint(20, y + 4), QRect(20, y + 4, 170, 105));
    }
    if (visible)
        drawDownloadProgress(painter, workbook, tile);
}

void CWorkbooksView::draw1TopicWorkbook(QPainter *painter, CWorkbook *workbook, int x, int y)
{
    if (!workbook)
        return;
    const QRect tile(x, y, TileWidth, TileHeight);
    workbook->m_tileRect = tile;
    const bool visible = exposed(tile);
    QString title;
    if (visible) {
        drawFrame(painter, tile);
        title = painter->fontMetrics().elidedText(workbook->m_title, Qt::ElideRight, 154);
    }
    QFont font = painter->font();
    font.setPointSize(10);
    // Set for tiles out of view as well, since later tiles and group headings take their font from
    // the painter.
    painter->setFont(font);
    if (visible) {
        painter->setPen(TitleColor);
        painter->drawText(QRect(x, y + 99, TileWidth, 21), Qt::AlignCenter, title);
    }

    const QString file = storeIconPath(workbook);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        if (m_pScrollArea) {
            QWidget *viewport = m_pScrollArea->viewport();
            // Only tiles inside the scroll area's viewport are noted for promotion. The exposed
            // area will not do for this, as a paint may cover just a strip of the viewport. The
            // corner goes through global coordinates because this widget is larger than the
            // viewport and moves behind it.
            const QPoint corner = viewport->mapFromGlobal(mapToGlobal(QPoint(x, y)));
            if (QRect(corner, QSize(TileWidth, TileHeight)).intersects(viewport->rect()))
                m_missingIconTiles.append(workbook);
        }
    } else {
        tilePixmap(workbook, file, QSize(160, 90), Qt::KeepAspectRatioByExpanding);
        if (visible)
            drawClippedIcon(painter, workbook, QPoint(x, y + 3), QRect(x, y + 3, 160, 90));
    }
    if (visible)
        drawDownloadProgress(painter, workbook, tile);
}

// Depends on the order of the list: a null record, or one whose topic is not met in the rest of
// the table, holds the index where it is, and nothing after it is drawn. A topic without workbooks
// gets no heading.
void CWorkbooksView::drawWorkbooksByTopics(QPainter *painter)
{
    const int n = count(m_pWorkbooksList);
    if (n == 0)
        return;
    const bool list = m_displayType == ListDisplay;
    // In the list y is the top of the next row, in the grid the top of the current one. The grid
    // therefore starts a row above the widget, and the first heading brings y back into view.
    int y = list ? 10 : -RowPitch;
    m_missingIconTiles.clear();

    // The list comes sorted by topic in table order; one index runs through it.
    int i = 0;
    for (const WorkbookTopic &topic : qAsConst(CWorkbooksManager::topicsTable)) {
        int x = 10;
        bool first = true;
        while (i < n) {
            CWorkbook *workbook = m_pWorkbooksList->getWorkbook(i);
            if (!workbook || workbook->m_topicCode != topic.m_code)
                break;
            if (first) {
                first = false;
                painter->setPen(HeaderColor);
                // In the grid, after a row of tiles at y 200, the heading's baseline is at 200 +
                // 140 + 14 = 354 and the next tiles start at 365. In the list the first heading is
                // at 34 and the first row at 45.
                y += list ? 10 : 140;
                painter->drawText(QPoint(4, y + 14), topic.m_name);
                y += 25;
                x = 10;
            }
            if (list) {
                draw1WorkbookList(painter, workbook, y);
                y += RowPitch;
            } else {
                // A span of 160 pixels from x ends at x + 159. At a width of 500, x = 330 ends at
                // 489 and fits, while x = 341 ends at 500 and wraps. The wrapped tile takes the
                // first column, so x goes on from the second.
                if (x + 159 >= width()) {
                    y += RowPitch;
                    draw1TopicWorkbook(painter, workbook, 10, y);
                    x = 10 + ColumnPitch;
                } else {
                    draw1TopicWorkbook(painter, workbook, x, y);
                    x += ColumnPitch;
                }
            }
            ++i;
        }
        if (m_promoteOnPaint)
            promoteWorkbooks();
        m_promoteOnPaint = false;
    }
    // In the grid y is still the top of the last row, and one more pitch makes room for that row.
    resize(width(), y + RowPitch);
}

void CWorkbooksView::drawDownloadProgress(QPainter *painter, CWorkbook *workbook, QRect tile)
{
    const int pending = workbook->m_downloadItems.size();
    if (pending == 0)
        return;
    // Both corners are inclusive. On a tile from x 0 to 159 the bar runs from 10 to 149 and is 140
    // wide; with two items pending the fill ends at 10 + 46 = 56, with one at 10 + 92 = 102.
    QRect bar(QPoint(tile.left() + 10, tile.bottom() - 28), QPoint(tile.right() - 10, tile.bottom() - 18));
    painter->setPen(QPen(ProgressColor, 1));
    painter->setBrush(Qt::NoBrush);
    // The outline stays on the bar's inclusive edges.
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    if (pending == 2)
        bar.setRight(tile.left() + 10 + int(0.33 * bar.width()));
    else if (pending == 1)
        bar.setRight(tile.left() + 10 + int(0.66 * bar.width()));
    painter->fillRect(bar, ProgressColor);
}

// Compares the point with the rectangles written by the last paint, so both must be in this
// widget's coordinates. The loop does not stop at a hit.
void CWorkbooksView::reportClicks(const CWorkbooksList *list, QPoint point, int type)
{
    if (!list)
        return;
    // A copy: a receiver may change the list.
    const QList<CWorkbook *> workbooks = list->m_list;
    for (CWorkbook *workbook : workbooks) {
        if (workbook && workbook->m_tileRect.contains(point))
            raiseClicked(workbook, type);
    }
}

void CWorkbooksView::mouseDoubleClickEvent(QMouseEvent *event)
{
    reportClicks(m_pWorkbooksList, event->localPos().toPoint(), m_workbooksType);
}

void CWorkbooksView::wheelEvent(QWheelEvent *event)
{
    // The tiles promoted are those noted by the last paint, before this wheel step scrolls the
    // view.
    promoteWorkbooks();
    // Ignoring the event passes it on to the parent, so the surrounding scroll area can still
    // scroll.
    event->ignore();
}

// --- my workbooks ------------------------------------------------------------------------------

CMyWorkbooksView::CMyWorkbooksView(QWidget *parent)
    : CWorkbooksView(parent)
{
    connect(this, &QWidget::customContextMenuRequested, this, &CMyWorkbooksView::ShowContextMenu);
}

void CMyWorkbooksView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    m_exposed = event->rect();
    // Either list is enough to draw, as drawWorkbooks copes with one of them being empty. With
    // both empty the view stays blank and keeps its height.
    if (count(m_pWorkbooksList) > 0 || count(m_pCreatedList) > 0)
        drawWorkbooks(&painter);
}

// Returns the number of rows used, from which the caller works out where the created workbooks
// begin. The offset moves the whole block down.
int CMyWorkbooksView::drawOwnTiles(QPainter *painter, const CWorkbooksList *list, int offset)
{
    const int n = count(list);
    const int columns = qMin(width() / ColumnPitch, n);
    // Narrower than one column: no tiles and no rows.
    if (columns <= 0)
        return 0;
    const int rows = ceilDiv(n, columns);
    int index = 0;
    for (int row = 0; row < rows && index < n; ++row) {
        for (int column = 0; column < columns && index < n; ++column)
            draw1Workbook(painter, list->getWorkbook(index++), column, row, offset);
    }
    return rows;
}

void CMyWorkbooksView::drawWorkbooks(QPainter *painter)
{
    const int downloaded = count(m_pWorkbooksList);
    const int created = count(m_pCreatedList);
    const bool list = m_displayType == ListDisplay;

    int rows = 0;
    if (downloaded > 0) {
        if (list) {
            for (int i = 0; i < downloaded; ++i)
                draw1WorkbookList(painter, m_pWorkbooksList->getWorkbook(i), 10 + OwnRowPitch * i);
        } else {
            rows = drawOwnTiles(painter, m_pWorkbooksList, 0);
        }
    }

    // Created workbooks are drawn only while a user is logged in.
    const bool loggedIn = m_pManager && !m_pManager->m_currentUser.isEmpty();
    if (loggedIn && created > 0) {
        // The caption sits 14 below the line and the created workbooks start 25 below it in both
        // displays. In the grid the offset of rows * OwnRowPitch + 30 plus the 10 added by
        // draw1Workbook comes to the same place as h + 25.
        const int h = list ? downloaded * OwnRowPitch + 25 : rows * OwnRowPitch + 15;
        painter->setPen(SeparatorColor);
        painter->drawLine(0, h, width(), h);
        painter->drawText(QPoint(4, h + 14), tr("My Created Workbooks"));
        if (list) {
            for (int i = 0; i < created; ++i)
                draw1WorkbookList(painter, m_pCreatedList->getWorkbook(i), h + 25 + OwnRowPitch * i);
        } else {
            drawOwnTiles(painter, m_pCreatedList, rows * OwnRowPitch + 30);
        }
    }
    // Counts one row per workbook in both displays, although several share a row in the grid.
    resize(width(), (downloaded + created) * OwnRowPitch + 30);
}

// Unlike the base class's version this draws the whole tile without asking exposed(), and takes
// the record itself, so one method serves both lists.
void CMyWorkbooksView::draw1Workbook(QPainter *painter, CWorkbook *workbook, int column, int row, int offset)
{
    if (!workbook)
        return;
    const int x = 10 + ColumnPitch * column;
    const int y = offset + 10 + OwnRowPitch * row;
    const QRect tile(x, y, TileWidth, OwnTileHeight);
    workbook->m_tileRect = tile;
    drawFrame(painter, tile);

    const QFontMetrics metrics = painter->fontMetrics();
    QFont titleFont = painter->font();
    titleFont.setPointSize(10);
    painter->setFont(titleFont);
    painter->setPen(TitleColor);
    painter->drawText(QRect(x, y + 105, TileWidth, 21), Qt::AlignCenter,
        metrics.elidedText(workbook->m_title, Qt::ElideRight, 154));

    QString file;
    // For a saved workbook with such a name, m_icon is itself the path and the cache is not asked.
    if (workbook->m_saved && workbook->m_icon.contains(QLatin1String("_tmp")))
        file = workbook->m_icon;
    else
        file = savedOrStoreIconPath(workbook);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        tilePixmap(workbook, file, QSize(160, 90), Qt::KeepAspectRatioByExpanding);
        drawClippedIcon(painter, workbook, QPoint(x, y + 3), QRect(x, y + 3, 160, 90));
    }

    if (!workbook->m_workgroupId.isEmpty()) {
        // Drawn after the icon, because the half-clear band lies over the icon's upper edge.
        const QRect band(x + 5, y + 4, 150, 15);
        painter->fillRect(band, WorkgroupBandColor);
        painter->setPen(TitleColor);
        painter->drawText(
            band, Qt::AlignCenter, metrics.elidedText(workbook->m_workgroupId, Qt::ElideRight, 154));
    }
    drawDownloadProgress(painter, workbook, tile);
}

void CMyWorkbooksView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint point = event->localPos().toPoint();
    // The type tells the receiver which list the workbook came from: 0 for downloaded, 1 for
    // created.
    reportClicks(m_pWorkbooksList, point, 0);
    reportClicks(m_pCreatedList, point, 1);
}

void CMyWorkbooksView::mousePressEvent(QMouseEvent *event)
{
    // The menu is a hidden tool: only a right click with Alt held opens it.
    if (event->button() == Qt::RightButton && (event->modifiers() & Qt::AltModifier)) {
        // The position stays in widget coordinates, which ShowContextMenu needs for the tile
        // rectangles; it maps to the screen only for the menu.
        emit customContextMenuRequested(event->localPos().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

// Opens a menu only over a created workbook; elsewhere, downloaded workbooks included, nothing
// happens.
void CMyWorkbooksView::ShowContextMenu(const QPoint &pos)
{
    if (!m_pCreatedList)
        return;
    const QList<CWorkbook *> created = m_pCreatedList->m_list;
    for (CWorkbook *workbook : created) {
        if (!workbook || !workbook->m_tileRect.contains(pos))
            continue;
        // Must be set before the menu opens: the action carries no workbook, and duplicateWorkbook
        // reads this field while exec is still running.
        m_pContextWorkbook = workbook;
        QMenu menu(tr("Context menu"), this);
        QAction *duplicate = menu.addAction(QStringLiteral("Duplicate"));
        connect(duplicate, &QAction::triggered, this, &CMyWorkbooksView::duplicateWorkbook);
        menu.exec(mapToGlobal(pos));
    }
}

void CMyWorkbooksView::duplicateWorkbook()
{
    if (!m_pManager || !m_pContextWorkbook)
        return;
    m_pManager->m_pCache->duplicateSavedWorkbook(m_pContextWorkbook);
    // The reload has to follow the copying, so that it can find the duplicate.
    m_pManager->loadSavedWorkbooks();
    update();
}

// --- workgroup sections ------------------------------------------------------------------------

CWorkbookSection::CWorkbookSection(const QString &name)
    : m_name(name)
    , m_pList(new CWorkbooksList)
{
}

CWorkbookSection::~CWorkbookSection()
{
    // The records belong to the service.
    m_pList->clear();
    delete m_pList;
}

void CWorkbookSection::addWorkbook(CWorkbook *workbook)
{
    m_pList->addWorkbook(workbook);
}

CSectionWorkbooksView::CSectionWorkbooksView(QWidget *parent)
    : CWorkbooksView(parent)
    , m_pSections(new QList<CWorkbookSection *>)
{
}

CSectionWorkbooksView::~CSectionWorkbooksView()
{
    clearSections();
    delete m_pSections;
}

void CSectionWorkbooksView::clearSections()
{
    // qDeleteAll frees the sections but leaves their pointers in the list, so the list must be
    // cleared straight after.
    qDeleteAll(*m_pSections);
    m_pSections->clear();
}

// Groups the view's workbooks by m_workgroupId. Painting uses only the sections built here, so
// this must run again after the list changes. Workbooks with an empty id share a section of their
// own, which sorts first.
void CSectionWorkbooksView::updateSectionsList()
{
    clearSections();
    const int n = count(m_pWorkbooksList);
    for (int i = 0; i < n; ++i) {
        CWorkbook *workbook = m_pWorkbooksList->getWorkbook(i);
        if (!workbook)
            continue;
        const QString &name = workbook->m_workgroupId;
        CWorkbookSection *section = nullptr;
        // Counts the sections whose names sort before the new one, which is its place in the
        // ordered list: for "B" among "A" and "C" the count is 1, and the section goes in between
        // them.
        int before = 0;
        for (CWorkbookSection *existing : qAsConst(*m_pSections)) {
            if (existing->m_name == name) {
                section = existing;
                break;
            }
            // Ordinal comparison of the UTF-16 text.
            if (existing->m_name.compare(name, Qt::CaseSensitive) < 0)
                ++before;
        }
        if (!section) {
            section = new CWorkbookSection(name);
            m_pSections->insert(before, section);
        }
        section->addWorkbook(workbook);
    }
}

void CSectionWorkbooksView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    m_exposed = event->rect();
    drawWorkbooks(&painter);
}

// Lays out sections as drawWorkbooksByTopics does topics, but with the larger view's row pitch and
// from sections already grouped, so the order of the workbook list does not matter here.
void CSectionWorkbooksView::drawWorkbooks(QPainter *painter)
{
    if (count(m_pWorkbooksList) == 0)
        return;
    const bool list = m_displayType == ListDisplay;
    const int pitch = CMyWorkbooksView::OwnRowPitch;
    int y = list ? 10 : -pitch;
    for (const CWorkbookSection *section : qAsConst(*m_pSections)) {
        if (section->m_pList->count() == 0)
            continue;
        painter->setPen(HeaderColor);
        // The first heading in the grid brings y from -pitch to 10, its baseline to 24 and the
        // first tiles to 35. Later headings start a full pitch plus 10 below the top of the last
        // row.
        y += list ? 10 : pitch + 10;
        painter->drawText(QPoint(4, y + 14), section->m_name);
        y += 25;
        int x = 10;
        for (CWorkbook *workbook : qAsConst(section->m_pList->m_list)) {
            if (list) {
                draw1WorkbookList(painter, workbook, y);
                y += pitch;
            } else if (x + 159 >= width()) {
                // The tile would cross the right edge, so it opens a new row in the first column
                // and x continues from the second.
                y += pitch;
                draw1TopicWorkbook(painter, workbook, 10, y);
                x = 10 + ColumnPitch;
            } else {
                draw1TopicWorkbook(painter, workbook, x, y);
                x += ColumnPitch;
            }
        }
    }
    resize(width(), y + pitch);
}

void CSectionWorkbooksView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Reported as downloaded workbooks: the browser opens them as such.
    reportClicks(m_pWorkbooksList, event->localPos().toPoint(), 0);
}
