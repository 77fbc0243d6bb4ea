#include "views/tableview.h"

#include "views/tabledelegate.h"

void CTableView::paintEvent(QPaintEvent *event)
{
    auto *delegate = qobject_cast<CTableDelegate *>(itemDelegate());
    if (delegate)
        delegate->beginPaint();
    QTableView::paintEvent(event);
    if (delegate)
        delegate->endPaint();
}
