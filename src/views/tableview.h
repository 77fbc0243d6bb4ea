#pragma once

#include <QTableView>

// A table view whose cell delegate looks the shown series up once per paint, not once per cell, and
// whose cells paint their own background.
class CTableView : public QTableView
{
    Q_OBJECT
public:
    explicit CTableView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
