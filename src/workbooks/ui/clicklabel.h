#pragma once
// A label that reports a press of any mouse button, used for the editor's icon and previews.

#include <QLabel>

class CClickLabel : public QLabel
{
    Q_OBJECT
public:
    CClickLabel();
    explicit CClickLabel(QWidget *parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
