/*
 * Lists the runs, one row each, and keeps the compare graph in step with the toggles. updateList
 * rebuilds the rows from the data manager; a toggle sends the run's index to
 * onItemVisibilityChanged, which stores the flag in the run's first series and has the windows
 * manager update the graph. The flag lives in the series and not in the row, so it survives a
 * rebuild. Rows hold an index and not a key, so the list has to be rebuilt when runs are added or
 * removed.
 */
#include "views/comparewindow.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "ui_compareitem.h"
#include "ui_comparewindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CCompareItem::CCompareItem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_CCompareItem)
{
    // The form connects on_viewPushButton_clicked by name. Share names come from other
    // people's files: the form shows them as plain text, never as markup.
    ui->setupUi(this);
    nameLabel = ui->nameLabel;
    colorlabel = ui->colorlabel;
    viewPushButton = ui->viewPushButton;
}

CCompareItem::~CCompareItem()
{
    delete ui;
}

void CCompareItem::setProperties(int index, QString name, QColor colour, bool visible)
{
    m_index = index;
    nameLabel->setText(name);
    colorlabel->setAutoFillBackground(true);
    // name() gives the form #rrggbb, for example #ff0000 for pure red; any transparency is
    // dropped.
    colorlabel->setStyleSheet(QStringLiteral("QLabel { background-color :") + colour.name()
        + QStringLiteral(" ; color : blue; }"));
    colorlabel->setText(QStringLiteral("  "));
    viewPushButton->setStyleSheet(QStringLiteral("QPushButton:flat { border: none; }"));
    // Setting the state from code does not emit clicked, so filling a row never reports a
    // visibility change.
    viewPushButton->setChecked(visible);
}

void CCompareItem::setWithoutSeries(int index, QString name)
{
    setProperties(index, name, QColor(Qt::gray), false);
    viewPushButton->setEnabled(false);
}

void CCompareItem::on_viewPushButton_clicked()
{
    emit visibiltyChanged(m_index, viewPushButton->isChecked());
}

// m_pManager is null when the parent is not a CWindowsManager; the list then still works, but no
// graph is updated.
CCompareWindow::CCompareWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , m_pManager(qobject_cast<CWindowsManager *>(parent))
    , ui(new Ui_CCompareWindow)
{
    auto *form = new QWidget(this);
    ui->setupUi(form);
    label = ui->label;
    compareListWidget = ui->compareListWidget;
    setWidget(form);
    setWindowFlags(windowFlags() | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowTitle(tr("Share to Compare"));
}

CCompareWindow::~CCompareWindow()
{
    delete ui;
}

void CCompareWindow::initWindow()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/transperentIcon.png")));
    setWindowTitle(tr("Share to Compare"));
}

void CCompareWindow::updateList()
{
    compareListWidget->clear();
    CDataManager *data = CDataManager::m_pDataManager;
    const int runs = data ? data->GetNumDataFolders() : 0;
    for (int i = 0; i < runs; ++i) {
        CDataFolder *run = data->GetDataFolderByIndex(i);
        // A missing run leaves a gap: the rows below it keep their run index i, which then differs
        // from their position in the list.
        if (!run)
            continue;
        CDataBranch *series
            = run->GetNumberBranches() > 0 ? data->GetDataBranch(run->getFirstDataBranchKey()) : nullptr;
        auto *item = new QListWidgetItem(compareListWidget);
        auto *row = new CCompareItem();
        if (series)
            row->setProperties(i, run->m_ShareName, series->m_Color, series->m_bCompareVisible);
        else
            row->setWithoutSeries(i, run->m_ShareName);
        connect(row, &CCompareItem::visibiltyChanged, this, &CCompareWindow::onItemVisibilityChanged);
        // The list does not size an item by its widget, so the hint is passed on, after the name
        // has been set.
        item->setSizeHint(row->sizeHint());
        compareListWidget->setItemWidget(item, row);
    }
    if (m_pManager)
        m_pManager->updateCompareGraph();
}

void CCompareWindow::onItemVisibilityChanged(int index, bool visible)
{
    CDataManager *data = CDataManager::m_pDataManager;
    // The run is looked up again, as it may be gone since the row was made; then no flag is
    // written and only the graph is updated.
    CDataFolder *run = data ? data->GetDataFolderByIndex(index) : nullptr;
    CDataBranch *series = run && run->GetNumberBranches() > 0 ? data->GetDataBranch(run->getFirstDataBranchKey()) : nullptr;
    if (series)
        series->m_bCompareVisible = visible;
    if (m_pManager)
        m_pManager->updateCompareGraph();
}
