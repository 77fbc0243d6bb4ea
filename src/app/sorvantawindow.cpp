/*
 * Gives workspace windows their shared behaviour: finding the manager, main window and signal hub,
 * saving and restoring title and geometry as tagged values, snapping to a grid and applying the
 * common look. The constructor's parent decides whether a manager is known; the main window and
 * hub lookups fall back to globals without one. On loading, the values read are fitted into the
 * main window's area and handed to setGeometry, so the move and resize handlers may then snap them
 * as they do for a user's drag.
 */
#include "app/sorvantawindow.h"

#include "app/sorvantasignals.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QDataStream>
#include <QIcon>
#include <QMenu>
#include <QMoveEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

// The cast gives null when the parent is missing or is another kind of widget. It is done once, so
// changing the parent later doesn't update the manager.
CSorvantaWindow::CSorvantaWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMdiSubWindow(parent, flags)
    , m_pWindowsManager(qobject_cast<CWindowsManager *>(parent))
{
}

CSorvantaWindow::~CSorvantaWindow() = default;

bool CSorvantaWindow::alignToGrid() const
{
    return m_pWindowsManager && m_pWindowsManager->m_alignToGrid;
}

MainWindow *CSorvantaWindow::mainWindow() const
{
    if (m_pWindowsManager && m_pWindowsManager->m_pMainWindow)
        return m_pWindowsManager->m_pMainWindow;
    // Reached when there is no manager or it has no main window set; callers have to test the
    // result, as loadFromFile does.
    return p_MainWindow;
}

CSorvantaSignals *CSorvantaWindow::signalHub() const
{
    if (m_pWindowsManager && m_pWindowsManager->m_pSorvantaSignals)
        return m_pWindowsManager->m_pSorvantaSignals;
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

void CSorvantaWindow::initWindow()
{
    if (QMenu *menu = systemMenu())
        menu->clear();
    setWindowIcon(QIcon(QStringLiteral(":/images/transperentIcon.png")));
}

int CSorvantaWindow::GetTitleBarHeight()
{
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
}

QRect CSorvantaWindow::getInternalRect()
{
    // The corners are inclusive, hence the minus one: a 400 by 300 window with a 30-pixel title
    // bar gives y from 30 to 299, a rectangle of 400 by 270.
    return QRect(QPoint(0, GetTitleBarHeight()), QPoint(width() - 1, height() - 1));
}

void CSorvantaWindow::notifyHasNewDataToSave()
{
    if (CSorvantaSignals *hub = signalHub())
        hub->SignalHasNewDataToSave();
}

void CSorvantaWindow::writeWindowBlock(QDataStream &stream, const QString &title, const QRect &geometry)
{
    // The casts fix the stored widths at 2 and 4 bytes. loadFromFile reads exactly these types, so
    // changing one side alone would put it out of step with the stream.
    stream << qint16(TagBegin);
    stream << qint16(TagTitle) << title;
    stream << qint16(TagX) << qint32(geometry.x());
    stream << qint16(TagY) << qint32(geometry.y());
    stream << qint16(TagWidth) << qint32(geometry.width());
    stream << qint16(TagHeight) << qint32(geometry.height());
    stream << qint16(TagEnd);
}

int CSorvantaWindow::saveToFile(QDataStream *stream)
{
    writeWindowBlock(*stream, windowTitle(), QRect(x(), y(), width(), height()));
    return 0;
}

int CSorvantaWindow::loadFromFile(QDataStream *stream)
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 w = 0;
    qint32 h = 0;
    qint16 tag = 0;
    do {
        // Checked before each tag, so a block without an end tag finishes with an error instead of
        // looping forever. A title already read stays set by then, but the geometry hasn't been
        // touched.
        if (stream->atEnd())
            return LoadTruncated;
        *stream >> tag;
        // Tags may come in any order: a repeated one overwrites the earlier value, and a missing
        // number stays 0.
        switch (tag) {
        case TagTitle: {
            QString title;
            *stream >> title;
            setWindowTitle(title);
            break;
        }
        case TagX:
            *stream >> x;
            break;
        case TagY:
            *stream >> y;
            break;
        case TagWidth:
            *stream >> w;
            break;
        case TagHeight:
            *stream >> h;
            break;
        default:
            // Unknown tags carry nothing we can size: the next two bytes are the next tag.
            break;
        }
    } while (tag != TagEnd);

    // Values come from a file: the position is bounded to what a widget can have and the sums
    // are 64-bit, so QRect's corner (x + width - 1) stays within int for any value read.
    qint64 left = qBound<qint64>(-QWIDGETSIZE_MAX, x, QWIDGETSIZE_MAX);
    qint64 top = qBound<qint64>(-QWIDGETSIZE_MAX, y, QWIDGETSIZE_MAX);
    qint64 width = w;
    qint64 height = h;
    if (MainWindow *main = mainWindow()) {
        // The working area runs from the workspace's origin to the main window's internal
        // rectangle's right and bottom. A window that starts before it starts at its edge, one
        // that starts beyond it is moved back to end at its edge, and what then passes the right
        // or bottom edge is cut off, so that no file makes a window larger than the area.
        const qint64 titleBar = GetTitleBarHeight();
        const QRect area = main->internalRect();
        // With right at 1000, a window at 1500 that is 300 wide moves to 1000 - 300 = 700 and
        // keeps its width. The max keeps the limit from going negative when the area is empty.
        const qint64 lastLeft = std::max<qint64>(0, area.right());
        const qint64 lastTop = std::max<qint64>(0, area.bottom() - titleBar);
        if (left < 0)
            left = 0;
        else if (left > lastLeft)
            left = lastLeft - qBound<qint64>(0, width, lastLeft);
        if (top < 0)
            top = 0;
        else if (top > lastTop)
            top = lastTop - qBound<qint64>(0, height, lastTop);
        if (left + width > area.right())
            width = qint64(area.right()) - left;
        // The title bar is subtracted as well: with bottom at 700, a title bar of 30, top at 100
        // and height 900, the height becomes 570. In a tiny area the result can be negative, which
        // the bound below turns into 0.
        if (top + height > area.bottom())
            height = qint64(area.bottom()) - top - titleBar;
    }
    // Qt bounds a widget's size to [0, QWIDGETSIZE_MAX] anyway; bounding first keeps QRect in range.
    width = qBound<qint64>(0, width, QWIDGETSIZE_MAX);
    height = qBound<qint64>(0, height, QWIDGETSIZE_MAX);
    setGeometry(QRect(int(left), int(top), int(width), int(height)));
    return 0;
}

void CSorvantaWindow::moveEvent(QMoveEvent *event)
{
    // Replaces the sub-window's own move handling: the event is not passed on.
    if (!alignToGrid())
        return;
    const QPoint pos = event->pos();
    // Division rounds towards zero, which would pull a window at -15 to 0, so positions left of or
    // above the origin are left as they are.
    if (pos.x() < 0 || pos.y() < 0)
        return;
    const QPoint snapped(GridStep * (pos.x() / GridStep), GridStep * (pos.y() / GridStep));
    // With a step of 20, (47, 65) becomes (40, 60). setGeometry leads to another move event, but
    // that position is already a multiple of 20, so the test fails and the recursion ends.
    if (snapped != pos)
        setGeometry(QRect(snapped, size()));
}

void CSorvantaWindow::resizeEvent(QResizeEvent *event)
{
    if (alignToGrid()) {
        const QSize size = event->size();
        // Rounds down: 215 by 139 becomes 200 by 120, and a side under 20 becomes 0 before Qt
        // applies the minimum size.
        const QSize snapped(GridStep * (size.width() / GridStep), GridStep * (size.height() / GridStep));
        if (snapped != size)
            setGeometry(QRect(pos(), snapped));
    }
    QMdiSubWindow::resizeEvent(event);
}

const QString &CSorvantaWindow::pushButtonStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QPushButton:pressed {                        background-color:rgb(0,97,150);color: white  "
        "                  }                    QPushButton {                        background-col"
        "or:rgb(0,124,194);color: white;                    }                      QPushButton:hove"
        "r {                          background-color:rgb(0,144,214);color: white                 "
        "     }                                        QPushButton:disabled {                      "
        "  background-color:rgb(170,170,170);color: white                    }                     "
        " QPushButton:checked {                          background-color:rgb(170,170,170);color: w"
        "hite                      }");
    return sheet;
}

const QString &CSorvantaWindow::comboBoxStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QComboBox               {                                                                 "
        "     border: 1px solid gray;;                                                   }         "
        "                                                         QComboBox::down-arrow            "
        "                                  {                                                       "
        "           image: url(:/images/GraphToolbar/down_arrow.png);                      width: 1"
        "2px;                                                           height: 12px;              "
        "                                            border: 0px;                                  "
        "                              background: transparent                                     "
        "      }                                                                      QComboBox::do"
        "wn-arrow:on {                                                  top: 1px;                  "
        "                                                   left: 1px;                }            "
        "   QComboBox::drop-down                                                   {               "
        "                                                           border: 1px;                   "
        "                                        border-width: 1px;                   width: 20px; "
        "                  background-color: rgb(255,255,255);               }");
    return sheet;
}

void CSorvantaWindow::setWindowLook(QWidget *widget, bool keepBackground)
{
    if (!widget)
        return;
    if (!keepBackground) {
        QPalette palette = widget->palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white, Qt::SolidPattern));
        // A child widget doesn't paint its palette's Window brush by itself; auto-fill makes the
        // white appear.
        widget->setAutoFillBackground(true);
        widget->setPalette(palette);
    }
    // Exact class names: subclasses with their own meta-object draw themselves.
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const char *className = child->metaObject()->className();
        // A QPushButton subclass without Q_OBJECT reports the name QPushButton and gets the style
        // too. Children at any depth are reached, but only those that exist at the time of the
        // call.
        if (qstrcmp(className, "QPushButton") == 0) {
            child->setStyleSheet(pushButtonStyleSheet());
            child->setAutoFillBackground(false);
        } else if (qstrcmp(className, "QComboBox") == 0) {
            child->setStyleSheet(comboBoxStyleSheet());
        }
    }
}
