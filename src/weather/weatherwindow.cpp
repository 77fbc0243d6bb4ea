/*
 * Shows weather gauges in a scrolled grid under a bar with buttons and run times, and keeps them
 * fed from the logger's signals. The order of m_views is the order of the grid: adding, closing
 * and dragging change the list, and arrangeViews() turns it into positions. Data reaches a gauge
 * either as a series of the weather run, linked by bindViews(), or as a single snapshot value; in
 * both cases sensor id and measurement index decide which gauges match. initWindow() has to run
 * before the signal handlers and layout can work, since it creates the scroll area, the first
 * views and the connections.
 */
#include "weather/weatherwindow.h"

#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "shell/windowsmanager.h"
#include "views/tablewindow.h"
#include "weather/categoryviews.h"
#include "weather/specialviews.h"
#include "weather/weatherviewsdialog.h"

#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace
{
// May be null, so callers test the result before they connect or emit.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

// The manager's rows are never wider than this; on a small screen, narrower.
constexpr int kRowLimit = 1640;
constexpr int kSmallRowLimit = 730;
constexpr int kGap = 8;
} // namespace

void CWeatherViewsArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

void CWeatherViewsArea::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    setCursor(Qt::ArrowCursor);
}

CWeatherWindow::CWeatherWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setWindowTitle(QString());
    // Needed for reordering: the window is both the source and the target of the view drags.
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setMinimumSize(800, 500);
}

void CWeatherWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    // The constructor's minimum size still applies: Qt raises a smaller request to it. The resize
    // event this may cause comes before the scroll area exists, which resizeEvent() allows for.
    resize(600, 500);

    const QString style = QStringLiteral(
        "QPushButton { background-color: white; color: rgb(0,144,214); border: 1px solid white;"
        " border-radius: 4px; font-size: 14px; }"
        "QPushButton:pressed { border-style: inset; background-color: rgb(170,170,170); }");
    auto makeButton = [this, &style](const QString &name, const QString &text, void (CWeatherWindow::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->resize(100, 30);
        button->setStyleSheet(style);
        // Connected to pressed rather than clicked, so the action starts when the mouse button
        // goes down.
        connect(button, &QPushButton::pressed, this, slot);
        return button;
    };
    m_pAddViewButton = makeButton(QStringLiteral("addViewButton"), tr("Add a View"), &CWeatherWindow::onAddView);
    m_pSavingRateButton = makeButton(QStringLiteral("savingRateButton"), tr("Saving Rate"), &CWeatherWindow::onSettings);
    m_pGraphButton = makeButton(QStringLiteral("graphButton"), tr("Graph"), &CWeatherWindow::onGraph);
    m_pTableButton = makeButton(QStringLiteral("tableButton"), tr("Table"), &CWeatherWindow::onTable);

    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setBackgroundRole(QPalette::Base);
    m_pScrollArea->show();
    // Made without a parent because setWidget() hands it to the scroll area, which then owns it.
    // The views are its children, so it must exist before initViews().
    m_pViewsArea = new CWeatherViewsArea;
    m_pViewsArea->setAutoFillBackground(true);
    m_pScrollArea->setWidget(m_pViewsArea);
    connect(m_pScrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &CWeatherWindow::onViewScrolled);
    m_pScrollArea->horizontalScrollBar()->setEnabled(false);

    initViews();

    // The global data manager is the fallback; with a main window and a logic manager present, the
    // logic manager's own one is used, and weatherRun() and bindViews() read from it.
    m_pDataManager = CDataManager::m_pDataManager;
    if (m_pWindowsManager && m_pWindowsManager->m_pMainWindow && p_LogicManager)
        m_pDataManager = &p_LogicManager->m_DataManager;

    // Without the hub the window still opens, but nothing updates it. A disconnected logger takes
    // the same path as a changed sensor list, because both mean working out again which gauges
    // have a live sensor.
    if (CSorvantaSignals *h = hub()) {
        connect(h, &CSorvantaSignals::LoggerStartedRun, this, &CWeatherWindow::StartRunning);
        connect(h, &CSorvantaSignals::LoggerExperimentEnd, this, &CWeatherWindow::EndRunning);
        connect(h, &CSorvantaSignals::LoggerNewDataArrived, this, &CWeatherWindow::UpdateNewData);
        connect(h, &CSorvantaSignals::sensorListHasChanged, this,
            &CWeatherWindow::onSensorListChanged);
        connect(h, &CSorvantaSignals::LoggerDisconnected, this,
            &CWeatherWindow::onSensorListChanged);
        connect(h, &CSorvantaSignals::LoggerSnapShotArrived, this,
            &CWeatherWindow::onSnapshotHasArrived);
    }
}

// Creates the view and puts it at the end of the list, but neither places it nor links it to data.
// A caller that adds views to an open window must follow with bindViews() and arrangeViews(), as
// onAddView() does.
void CWeatherWindow::addView(int type)
{
    CWeatherView *view = nullptr;
    switch (type) {
    case 2:
        view = new CHeatIndexView(m_pViewsArea);
        break;
    case 3:
        view = new CUVIView(m_pViewsArea);
        break;
    case 6:
        view = new CWindDirectionView(m_pViewsArea);
        break;
    case 9:
        view = new CLightView(m_pViewsArea);
        break;
    default:
        view = new CWeatherView(m_pViewsArea);
        break;
    }
    view->m_pWeatherWindow = this;
    m_views.append(view);
    view->setViewType(type);
    // Ids come from a counter that goes up with each view, so they stay valid when closing or
    // dragging shifts the positions in m_views.
    view->m_viewId = m_nextViewId++;
}

void CWeatherWindow::initViews()
{
    // This is the grid's starting order, from left to right and then down.
    for (int type : { 4, 0, 6, 5, 8, 7, 3, 1, 2, 9 })
        addView(type);
}

void CWeatherWindow::closeView(int id)
{
    // The last view cannot be closed, so the grid never becomes empty this way. An unknown id is
    // ignored below.
    if (m_views.size() <= 1)
        return;
    auto it = std::find_if(m_views.begin(), m_views.end(),
        [id](const CWeatherView *view) { return view->m_viewId == id; });
    if (it == m_views.end())
        return;
    CWeatherView *view = *it;
    m_views.erase(it);
    // Called from the view's own button signal: the view goes once that signal has returned.
    view->hide();
    view->deleteLater();
    // The view has already left the list, so the ones behind it move up into its place.
    arrangeViews();
    m_pViewsArea->update();
}

bool CWeatherWindow::isSmallScreen() const
{
    return m_pWindowsManager && m_pWindowsManager->isSmallScreen();
}

// Fills rows from left to right and starts a new one when the next view would pass the limit. With
// views already 300 wide and a limit of 1000, they start at x = 8, 316 and 624; a fourth at 932
// would end at 1232, so it goes back to x = 8, one view height and a gap lower.
void CWeatherWindow::arrangeViews()
{
    if (!m_pViewsArea || m_views.isEmpty())
        return;
    const int available = getInternalRect().width();
    const int limit = std::min(isSmallScreen() ? kSmallRowLimit : kRowLimit, available);
    int x = kGap;
    int y = kGap;
    for (CWeatherView *view : qAsConst(m_views)) {
        const int w = view->viewWidth();
        const int h = view->viewHeight();
        if (x + view->width() > limit) {
            y += view->height() + kGap;
            x = kGap;
        }
        view->setGeometry(x, y, w, h);
        x += view->width() + kGap;
    }
    // y is the top of the last row, so one more view height and a gap give the content height the
    // scroll bar works with. The first view's height stands for that row, which relies on the
    // views being equally tall. first() also needs the check for an empty list above.
    m_pViewsArea->resize(available, y + m_views.first()->height() + kGap);
    m_pViewsArea->update();
}

QRect CWeatherWindow::getTopBarRect()
{
    const QMargins m = contentsMargins();
    const int title = GetTitleBarHeight();
    // QRect includes both corner points, so the bar is 51 pixels high, from title to title + 50.
    // getInternalRect() therefore starts at title + 51, and the two offsets must change together.
    return QRect(QPoint(m.left(), title), QPoint(width() - 1 - m.right(), title + 50));
}

QRect CWeatherWindow::getInternalRect()
{
    const QMargins m = contentsMargins();
    const int title = GetTitleBarHeight();
    return QRect(QPoint(m.left(), title + 51), QPoint(width() - 1 - m.right(), height() - m.bottom()));
}

CDataFolder *CWeatherWindow::weatherRun() const
{
    return m_pDataManager ? m_pDataManager->m_pWeatherFolder : nullptr;
}

void CWeatherWindow::linkViewsData()
{
    ++m_viewLinks;
    bindViews();
}

// Links the run's series to the gauges that show the same sensor and measurement. One series can
// serve several gauges; if several series match a gauge, the last one wins. A gauge without a
// match keeps the link it had. It can be called repeatedly, and does nothing while there is no
// weather run.
void CWeatherWindow::bindViews()
{
    CDataFolder *run = weatherRun();
    if (!run)
        return;
    for (int i = 0; i < run->GetNumberBranches(); ++i) {
        const int key = run->m_BranchKeys.GetAt(i);
        CDataBranch *series = m_pDataManager->GetDataBranch(key);
        if (!series)
            continue;
        // Derived and special series have no catalogue sensor behind them.
        if (!CSensorInfo::isCatalogueIndex(series->m_SensorIndex))
            continue;
        // Gauges match by this sensor id, not by the catalogue index the series carries, so the
        // index has to be translated first.
        const int id = CSensorInfo::getDravionSensorID(series->m_SensorIndex);
        for (CWeatherView *view : qAsConst(m_views)) {
            if (!view->matchingSensor(id, series->m_MeasurementIndex))
                continue;
            view->m_pDataBranch = series;
            view->setSensorProperties(id, series->m_MeasurementIndex);
        }
    }
}

void CWeatherWindow::onSensorListChanged()
{
    ++m_sensorListChanges;
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    // In weather mode this comes before the selected sensors are read below, so the loop works on
    // the list as activation leaves it.
    if (setup && CSettings::weatherMode())
        setup->activateWeatherSensors();
    // All gauges start as disconnected and the matches below switch them on again, so a gauge
    // whose sensor has gone does not stay marked as connected.
    for (CWeatherView *view : qAsConst(m_views))
        view->setConnected(false);
    if (setup && CSensorInfo::p_sensorInfo) {
        for (CSensorProperties *sensor : qAsConst(setup->m_SelectedSensors)) {
            if (!CSensorInfo::isCatalogueIndex(sensor->m_SensorIndex))
                return;
            if (CSensorInfo::p_sensorInfo->record(sensor->m_SensorIndex).m_hidden)
                continue;
            const int id = CSensorInfo::getDravionSensorID(sensor->m_SensorIndex);
            for (int j = 0; j < sensor->GetNumMeasurements(); ++j) {
                const CMeasurementSetup *measurement = sensor->GetMeasurement(j);
                // An inactive measurement is passed over, as a hidden sensor is above, and does
                // not mark its gauge as connected.
                if (!measurement || !measurement->m_bActive)
                    continue;
                for (CWeatherView *view : qAsConst(m_views)) {
                    if (view->matchingSensor(id, j)) {
                        view->setConnected(true);
                        view->setSensorProperties(id, j);
                    }
                }
            }
        }
    }
    bindViews();
    m_pViewsArea->update();
}

void CWeatherWindow::onSnapshotHasArrived()
{
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || !CSensorInfo::p_sensorInfo)
        return;
    // Value i belongs to selected sensor i. The lists can differ in length, so the shorter one
    // sets the count.
    const int count = std::min(setup->m_SnapshotValues.size(), setup->m_SelectedSensors.size());
    for (int i = 0; i < count; ++i) {
        const CSensorProperties *sensor = setup->m_SelectedSensors.at(i);
        const int index = sensor->m_SensorIndex;
        if (!CSensorInfo::isCatalogueIndex(index))
            continue;
        const int id = CSensorInfo::getDravionSensorID(index);
        double value = p_LogicManager
            ? p_LogicManager->ConvertDataSample(i, i, index, 0, int(setup->m_SnapshotValues.at(i)))
            : 0.0;
        const CSensorMeasuremntInfo &range = CSensorInfo::p_sensorInfo->record(index).m_measurements[0];
        // Limits the reading to the range of the sensor's first measurement, the one a snapshot
        // covers here. With a range of 0 to 100, 104 becomes 100 and -3 becomes 0.
        value = std::max(range.m_min, std::min(range.m_max, value));
        for (CWeatherView *view : qAsConst(m_views)) {
            if (!view->matchingSensor(id, 0))
                continue;
            // The snapshot value is not part of a series, so the gauge is unlinked from its series
            // before it gets the value. The next bindViews() with a matching series links it
            // again.
            view->m_pDataBranch = nullptr;
            view->m_value = value;
            view->setSensorProperties(id, 0);
        }
    }
    m_pViewsArea->update();
}

void CWeatherWindow::UpdateNewData()
{
    for (CWeatherView *view : qAsConst(m_views))
        view->updateData();
    m_pViewsArea->update();
    // The top bar shows the elapsed time, which grows with the data, so it is repainted along with
    // the gauges.
    update(getTopBarRect());
    if (CSorvantaSignals *h = hub())
        h->SignalHasNewDataToSave();
}

void CWeatherWindow::StartRunning()
{
    bindViews();
}

void CWeatherWindow::onViewScrolled(int)
{
    m_pViewsArea->update();
}

void CWeatherWindow::onSettings()
{
    // The manager builds and runs the saving-rate dialog with this window in it.
    if (m_pWindowsManager)
        QMetaObject::invokeMethod(m_pWindowsManager, "showWeatherSettings");
}

void CWeatherWindow::onGraph()
{
    log_file(QStringLiteral("User clicked WS Graph"));
    if (CWindowsManager *manager = m_pWindowsManager) {
        if (manager->m_pCurrentGraph) {
            QMdiSubWindow *graph = manager->m_pCurrentGraph;
            graph->show();
            graph->raise();
        } else {
            manager->ShowGraphWindow();
        }
    }
    // The download is requested after a delay, whether the graph window was raised, created or,
    // without a manager, not shown. With this window as the context, the timer does nothing if the
    // window is deleted first.
    QTimer::singleShot(m_downloadDelayMs, this, &CWeatherWindow::doDownload);
}

void CWeatherWindow::onTable()
{
    log_file(QStringLiteral("User clicked WS Table"));
    if (CWindowsManager *manager = m_pWindowsManager) {
        if (manager->m_pCurrentTable) {
            QMdiSubWindow *table = manager->m_pCurrentTable;
            table->show();
            table->raise();
        } else {
            manager->ShowTableWindow();
        }
    }
    QTimer::singleShot(m_downloadDelayMs, this, &CWeatherWindow::doDownload);
}

void CWeatherWindow::doDownload()
{
    if (CSorvantaSignals *h = hub())
        h->SignalInvokeDownload();
}

void CWeatherWindow::onAddView()
{
    // exec() below runs its own event loop, so another press could arrive while the strip is open;
    // the flag keeps that from opening a second one.
    if (m_bChooserOpen)
        return;
    auto *chooser = new CWeatherViewsDialog(this);
    chooser->m_pWeatherWindow = this;
    const QRect inner = getInternalRect();
    // 1000 by 70, or as wide as the buttons' names need where the window has the room.
    const QSize hint = chooser->sizeHint();
    // A hint of 1180 in an inner width of 1300 gives 1180, centred with 60 pixels on either side;
    // a hint of 900 gives 1000.
    const int stripWidth = std::max(1000, std::min(hint.width(), inner.width()));
    const int stripHeight = std::max(70, hint.height());
    chooser->setGeometry(inner.left() + (inner.width() - stripWidth) / 2, inner.top() + 15, stripWidth, stripHeight);
    m_pChooser = chooser;
    m_bChooserOpen = true;
    // Blocks until the strip closes, and a chosen view is added during this call. The strip
    // deletes itself afterwards, so chooser must not be used below.
    chooser->exec();
    m_bChooserOpen = false;
    // A new view has no data, connection state or position yet. These calls supply them in turn,
    // and are harmless when the strip was cancelled.
    bindViews();
    onSensorListChanged();
    arrangeViews();
    m_pViewsArea->update();
    update();
    // Setting the same size again sends no resize event, so the width goes up by one and back,
    // which leaves the size as it was but runs the layout in resizeEvent() again.
    resize(width() + 1, height());
    resize(width() - 1, height());
}

void CWeatherWindow::paintEvent(QPaintEvent *event)
{
    CSorvantaWindow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect top = getTopBarRect();
    painter.fillRect(top, QColor(0, 124, 194));
    painter.fillRect(getInternalRect(), Qt::white);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(18);
    painter.setFont(font);
    // Centred between the buttons, so a narrow window never writes the title under them.
    QRect titleBox = top;
    if (m_pAddViewButton && m_pSavingRateButton) {
        titleBox.setLeft(m_pAddViewButton->geometry().right() + 10);
        titleBox.setRight(m_pSavingRateButton->geometry().left() - 10);
    }
    const QString title = painter.fontMetrics().elidedText(tr("Weather Station"), Qt::ElideRight, titleBox.width());
    painter.drawText(titleBox, Qt::AlignCenter, title);
    // Comes last because it changes the painter's font, pen and brush, which the title above
    // depends on.
    drawTimeInfo(&painter);
}

void CWeatherWindow::drawTimeInfo(QPainter *painter)
{
    QString startText;
    QString elapsedText;
    QFont font = painter->font();
    font.setPointSize(10);
    painter->setFont(font);
    CDataFolder *run = weatherRun();
    if (run && run->GetNumberBranches() > 0) {
        if (CDataBranch *series = m_pDataManager->GetDataBranch(run->getFirstDataBranchKey())) {
            const int first = series->getTimeStamp(0);
            const int last = series->getTimeStamp(series->m_TimeStamps.GetSize() - 1);
            // Time stamps are seconds since the epoch. A first stamp below 1 counts as no start
            // time and leaves both texts empty, so neither box is drawn.
            if (first >= 1) {
                const QDateTime start = QDateTime::fromSecsSinceEpoch(first);
                startText = QLocale().toString(start, QLocale::ShortFormat);
                if (last > 0)
                    elapsedText = getElapsedString(int(start.secsTo(QDateTime::fromSecsSinceEpoch(last))));
            }
        }
    }
    const QRect top = getTopBarRect();
    // The bar's bottom lies 50 below its top, so h is 31 and the boxes leave 10 pixels free above
    // and below. The second one ends at left + 295, short of the "Add a View" button at left +
    // 305.
    const int h = top.bottom() - top.top() - 19;
    const QRect box1(top.left() + 3, top.top() + 10, 141, h);
    const QRect box2(top.left() + 155, top.top() + 10, 141, h);
    const QColor blue(0, 124, 194);
    m_startTimeText = startText;
    // Before a run there is nothing to show: no empty white boxes either.
    const QList<QPair<QRect, QString>> boxes { { box1, startText }, { box2, elapsedText } };
    for (const auto &box : boxes) {
        if (box.second.isEmpty())
            continue;
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(box.first, 5, 5);
        painter->setPen(blue);
        painter->setBrush(blue);
        painter->drawText(box.first, Qt::AlignCenter, box.second);
    }
}

// Writes the time with its largest unit first and leaves out later parts that are zero: 3725 gives
// "1 h 2 m 5 s" and 90000 gives "1 d 1 h". Below a minute the seconds are always written, so 0
// gives "0 s".
QString CWeatherWindow::getElapsedString(int s) const
{
    const int days = s / 86400;
    const int hours = (s / 3600) % 24;
    const int minutes = (s / 60) % 60;
    const int seconds = s % 60;
    QString text;
    auto part = [&text](int number, const QString &unit) {
        text += (text.isEmpty() ? QStringLiteral("%1 ") : QStringLiteral(" %1 ")).arg(number) + unit;
    };
    if (s < 60) {
        part(seconds, tr("s", "seconds"));
    } else if (s < 3600) {
        part(minutes, tr("m"));
        if (seconds != 0)
            part(seconds, tr("s"));
    } else if (s < 86400) {
        part(hours, tr("h"));
        if (minutes != 0)
            part(minutes, tr("m"));
        if (seconds != 0)
            part(seconds, tr("s", "seconds"));
    } else {
        part(days, tr("d"));
        if (hours != 0)
            part(hours, tr("h"));
        if (minutes != 0)
            part(minutes, tr("m"));
        if (seconds != 0)
            part(seconds, tr("s", "seconds"));
    }
    return text;
}

void CWeatherWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
    // A resize can arrive before initWindow() has built the contents. The buttons are created
    // before the scroll area, so this one test covers them too.
    if (!m_pScrollArea)
        return;
    const QRect top = getTopBarRect();
    const QRect inner = getInternalRect();
    m_pAddViewButton->move(top.left() + 305, top.top() + 10);
    // These three are placed from the right edge, 130 apart and 120 wide, which leaves 10 pixels
    // between them. paintEvent() fits the title between this button and "Add a View", so moving
    // either changes the title's room.
    m_pSavingRateButton->setGeometry(top.right() - 390, top.top() + 10, 120, 30);
    m_pGraphButton->setGeometry(top.right() - 260, top.top() + 10, 120, 30);
    m_pTableButton->setGeometry(top.right() - 130, top.top() + 10, 120, 30);
    m_pScrollArea->resize(inner.size());
    m_pScrollArea->move(inner.topLeft());
    arrangeViews();
}

// Mapping through the views area takes the scroll position into account, so the result can be
// compared with a mouse position in global coordinates.
QRect CWeatherWindow::globalViewRect(CWeatherView *view) const
{
    return QRect(m_pViewsArea->mapToGlobal(view->geometry().topLeft()), view->size());
}

void CWeatherWindow::mousePressEvent(QMouseEvent *event)
{
    CSorvantaWindow::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint global = mapToGlobal(event->pos());
    for (int i = 0; i < m_views.size(); ++i) {
        CWeatherView *view = m_views.at(i);
        const QRect r = globalViewRect(view);
        if (!r.contains(global))
            continue;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setText(QString::number(i));
        drag->setMimeData(mime);
        drag->setPixmap(view->grab());
        drag->setHotSpot(global - r.topLeft());
        // Must be set before exec(), which returns only after the drop: dropEvent() runs inside it
        // and takes the source from this member, not from the mime text.
        m_dragSourceIndex = i;
        drag->exec(Qt::MoveAction);
        // The drop may have reordered m_views, so the loop must not go on with its old index.
        return;
    }
}

void CWeatherWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->modifiers() & Qt::AltModifier) {
        if (CSorvantaSignals *h = hub())
            h->SignalDebugShowSetup();
    }
}

void CWeatherWindow::mouseMoveEvent(QMouseEvent *event)
{
    CSorvantaWindow::mouseMoveEvent(event);
    setCursor(Qt::ArrowCursor);
}

void CWeatherWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers the following move and drop events only if the enter event was accepted.
    event->acceptProposedAction();
}

void CWeatherWindow::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint global = mapToGlobal(event->pos());
    for (int i = 0; i < m_views.size(); ++i) {
        CWeatherView *view = m_views.at(i);
        view->m_bHighlighted = false;
        // The target counts from five pixels left of each view.
        if (globalViewRect(view).translated(-5, 0).contains(global)) {
            view->m_bHighlighted = true;
            // Kept when the cursor moves on to a spot outside the views, so a drop in a gap goes
            // to the last view that was hit.
            m_dropTargetIndex = i;
        }
        view->update();
    }
    m_pViewsArea->update();
}

void CWeatherWindow::dropEvent(QDropEvent *event)
{
    Q_UNUSED(event)
    for (CWeatherView *view : qAsConst(m_views)) {
        view->m_bHighlighted = false;
        view->update();
    }
    // Both indexes must be set, differ and still lie within the list. The move shifts the views in
    // between: taking 0 to 2 turns A B C D into B C A D.
    if (m_dragSourceIndex != -1 && m_dropTargetIndex != -1 && m_dragSourceIndex != m_dropTargetIndex
        && m_dragSourceIndex < m_views.size() && m_dropTargetIndex < m_views.size())
        m_views.move(m_dragSourceIndex, m_dropTargetIndex);
    arrangeViews();
    m_pViewsArea->update();
    // Cleared so that a later drop cannot repeat the move with old indexes.
    m_dragSourceIndex = -1;
    m_dropTargetIndex = -1;
}
