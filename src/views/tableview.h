#pragma once

#include <QTableView>

// A table view whose cell delegate looks the shown series up once per paint, not once per cell.
class CTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent *event) override;
};
