#pragma once

#include "app/sorvantawindow.h"

#include <QColor>
#include <QWidget>

class CWindowsManager;
class QLabel;
class QListWidget;
class QPushButton;
class Ui_CCompareItem;
class Ui_CCompareWindow;

// One row of the compare list: a run's share name, the colour of its first series and the
// toggle that shows or hides the run in the graph.
class CCompareItem : public QWidget
{
    Q_OBJECT
public:
    explicit CCompareItem(QWidget *parent = nullptr);
    ~CCompareItem() override;

    void setProperties(int index, QString name, QColor colour, bool visible);
    // A run without series: its name, a grey swatch and a toggle that cannot be used.
    void setWithoutSeries(int index, QString name);

    int m_index = -1;
    Ui_CCompareItem *ui;
    QLabel *nameLabel = nullptr;
    QLabel *colorlabel = nullptr;
    QPushButton *viewPushButton = nullptr;

signals:
    void visibiltyChanged(int index, bool visible);

public slots:
    void on_viewPushButton_clicked();
};

// The "Share to Compare" work window: one row per run, to show or hide each run in the graph.
class CCompareWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CCompareWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CCompareWindow() override;

    void initWindow() override;
    void updateList();

    CWindowsManager *m_pManager = nullptr;
    Ui_CCompareWindow *ui;
    QLabel *label = nullptr;
    QListWidget *compareListWidget = nullptr;

public slots:
    void onItemVisibilityChanged(int index, bool visible);
};
