#include "views/tableview.h"

#include "views/tabledelegate.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

CTableView::CTableView(QWidget *parent)
    : QTableView(parent)
{
    // Every cell fills its own rectangle, so the viewport is not filled as a whole first: on a large
    // table that fill was a third of each repaint. paintEvent fills what lies past the cells.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTableView::paintEvent(QPaintEvent *event)
{
    auto *delegate = qobject_cast<CTableDelegate *>(itemDelegate());
    {
        QRegion rest = event->region();
        if (delegate) {
            const QRect cells(0, 0, horizontalHeader()->length() - horizontalHeader()->offset(),
                              verticalHeader()->length() - verticalHeader()->offset());
            rest -= QStyle::visualRect(layoutDirection(), viewport()->rect(), cells);
        }
        if (!rest.isEmpty()) {
            QPainter painter(viewport());
            const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
            for (const QRect &r : rest)
                painter.fillRect(r, background);
        }
    }
    if (delegate)
        delegate->beginPaint();
    QTableView::paintEvent(event);
    if (delegate)
        delegate->endPaint();
}
