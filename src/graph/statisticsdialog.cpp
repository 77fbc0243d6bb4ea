/*
 * Shows the statistics of one data series in a dialog while a pool thread computes them. init()
 * titles the dialog and starts the computation; when it finishes, the watcher calls ResultReady(),
 * which swaps the busy bar for the filled grid. The task works on the function library and copied
 * arguments, not on the dialog, so the dialog can be destroyed first.
 */
#include "graph/statisticsdialog.h"
#include "ui_statisticsdialog.h"

#include "app/sorvantawindow.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphhost.h"

#include <QThreadPool>
#include <QtConcurrent>

namespace
{
// "Run 1: Pressure (kPa)": which series the figures describe.
QString seriesTitle(CDataManager *data, int key)
{
    // Without a data manager or a series for the key the title stays empty, and init() then hides
    // its label.
    CDataBranch *series = data ? data->GetDataBranch(key) : nullptr;
    if (!series)
        return QString();
    QString title = series->m_Name;
    if (!series->m_Unit.isEmpty())
        title += QStringLiteral(" (%1)").arg(series->m_Unit); // the prefix is part of the unit text
    // The run name goes in front last; without a parent folder the title stays "Pressure (kPa)".
    if (CDataFolder *run = data->GetDataFolder(series->m_ParentKey))
        title = run->m_Name + QStringLiteral(": ") + title;
    return title;
}
} // namespace

StatisticsDialog::StatisticsDialog(QWidget *parent, CGraphHost *host)
    : QDialog(parent)
    , m_pWindowsManager(host ? host : dynamic_cast<CGraphHost *>(parent))
    , ui(new Ui::StatisticsDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A range of 0..0 makes the bar a busy indicator.
    ui->progressBar->setMinimum(0);
    ui->progressBar->setMaximum(0);
}

StatisticsDialog::~StatisticsDialog()
{
    // Disconnect before swapping the future, so that no finished signal can reach ResultReady()
    // while the widgets go away.
    disconnect(&m_watcher, nullptr, this, nullptr);
    m_watcher.setFuture(QFuture<CStatisticsInfo>());
    delete ui;
}

void StatisticsDialog::init(int key, int start, int end)
{
    ui->progressBar->show();
    ui->resultGrid->hide();
    connect(ui->closeButton, &QPushButton::clicked, this, &StatisticsDialog::onClose);
    // Connected before setFuture(), so that even a computation that ends at once is reported.
    connect(&m_watcher, &QFutureWatcher<CStatisticsInfo>::finished, this, &StatisticsDialog::ResultReady);
    CFunctions *library = m_pWindowsManager ? m_pWindowsManager->functionLibrary() : nullptr;
    const QString title = seriesTitle(CDataManager::m_pDataManager, key);
    ui->seriesLabel->setText(title);
    ui->seriesLabel->setVisible(!title.isEmpty());
    if (library) {
        // The pointer is captured by value, so the library must outlive the task, even when the
        // dialog does not.
        m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
            [library, key, start, end] { return library->FunctionStatistics(key, start, end); }));
    }
    CSorvantaWindow::setWindowLook(this, false);
}

void StatisticsDialog::ResultReady()
{
    const QFuture<CStatisticsInfo> future = m_watcher.future();
    // A future can finish without a result, for instance when cancelled, and resultAt(0) needs
    // one.
    if (future.resultCount() == 0)
        return;
    const CStatisticsInfo info = future.resultAt(0);
    ui->progressBar->hide();
    ui->resultGrid->show();
    const QString number = QStringLiteral("%1");
    ui->averageLabel->setText(number.arg(info.m_Average));
    ui->medianLabel->setText(number.arg(info.m_Median));
    ui->stdevLabel->setText(number.arg(info.m_StandardDeviation));
    ui->minLabel->setText(number.arg(info.m_Minimum));
    ui->maxLabel->setText(number.arg(info.m_Maximum));
    ui->sumLabel->setText(number.arg(info.m_Sum));
    ui->areaLabel->setText(number.arg(info.m_Area));
    ui->samplesLabel->setText(number.arg(info.m_Count));
    ui->rateLabel->setText(QStringLiteral("%1 %2").arg(info.m_SampleRate).arg(tr("Samples per second")));
}

void StatisticsDialog::onClose()
{
    close();
}
