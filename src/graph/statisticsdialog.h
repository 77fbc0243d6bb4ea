#pragma once
// Sum, average, median, extremes, deviation, area, sample count and rate of the selected
// plot's series between the cursors, computed on the global thread pool.

#include "analysis/functions.h"

#include <QDialog>
#include <QFutureWatcher>

class CGraphHost;
namespace Ui
{
class StatisticsDialog;
}

class StatisticsDialog : public QDialog
{
    Q_OBJECT
public:
    // The host is the parent when it is the workspace manager, unless one is given.
    explicit StatisticsDialog(QWidget *parent, CGraphHost *host = nullptr);
    // A computation still running is left to finish; its result is dropped.
    ~StatisticsDialog() override;

    void init(int key, int start, int end);

    QFutureWatcher<CStatisticsInfo> m_watcher;
    CGraphHost *m_pWindowsManager;
    Ui::StatisticsDialog *ui;

public slots:
    void ResultReady();
    void onClose();
};
