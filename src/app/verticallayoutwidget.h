#pragma once

#include <QWidget>

namespace Ui
{
class VerticalLayoutWidget;
}

// A plain widget holding one vertical box layout; the setup columns build on it.
class VerticalLayoutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VerticalLayoutWidget(QWidget *parent = nullptr);
    ~VerticalLayoutWidget() override;

    void addWidget(QWidget *widget);
    int getWidgetIndex(QWidget *widget);
    // Deletes every item of the list and its widget.
    void clearAll();
    void setAlignment(Qt::Alignment alignment);

private:
    Ui::VerticalLayoutWidget *ui;
};
