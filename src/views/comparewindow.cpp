#include "views/comparewindow.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CCompareItem::CCompareItem(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CCompareItem"));
    resize(460, 82);
    auto *grid = new QGridLayout(this);
    auto *row = new QHBoxLayout;
    nameLabel = new QLabel(tr("sensor"), this);
    // Share names come from other people's files: shown as text, never as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    colorlabel = new QLabel(this);
    colorlabel->setFixedSize(20, 20);
    viewPushButton = new QPushButton(this);
    viewPushButton->setObjectName(QStringLiteral("viewPushButton"));
    viewPushButton->setFixedSize(32, 32);
    viewPushButton->setCheckable(true);
    viewPushButton->setFlat(true);
    viewPushButton->setIconSize(QSize(32, 32));
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/ShareToCompare/ShareViewOff.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/images/ShareToCompare/ShareViewOn.png"), QSize(), QIcon::Normal, QIcon::On);
    viewPushButton->setIcon(icon);
    row->addWidget(nameLabel);
    row->addWidget(colorlabel);
    row->addWidget(viewPushButton);
    grid->addLayout(row, 0, 0);
    connect(viewPushButton, &QPushButton::clicked, this, &CCompareItem::on_viewPushButton_clicked);
}

void CCompareItem::setProperties(int index, QString name, QColor colour, bool visible)
{
    m_index = index;
    nameLabel->setText(name);
    colorlabel->setAutoFillBackground(true);
    colorlabel->setStyleSheet(QStringLiteral("QLabel { background-color :") + colour.name()
        + QStringLiteral(" ; color : blue; }"));
    colorlabel->setText(QStringLiteral("  "));
    viewPushButton->setStyleSheet(QStringLiteral("QPushButton:flat {   border: none; }}"));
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

CCompareWindow::CCompareWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , m_pManager(qobject_cast<CWindowsManager *>(parent))
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("CCompareWindow"));
    form->resize(371, 439);
    auto *grid = new QGridLayout(form);
    auto *column = new QVBoxLayout;
    label = new QLabel(QCoreApplication::translate("CCompareWindow", "Groups view"), form);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    compareListWidget = new QListWidget(form);
    column->addWidget(label);
    column->addWidget(compareListWidget);
    grid->addLayout(column, 0, 0);
    setWidget(form);
    setWindowFlags(windowFlags() | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowTitle(tr("Share to Compare"));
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
        item->setSizeHint(row->sizeHint());
        compareListWidget->setItemWidget(item, row);
    }
    if (m_pManager)
        m_pManager->updateCompareGraph();
}

void CCompareWindow::onItemVisibilityChanged(int index, bool visible)
{
    CDataManager *data = CDataManager::m_pDataManager;
    CDataFolder *run = data ? data->GetDataFolderByIndex(index) : nullptr;
    CDataBranch *series = run && run->GetNumberBranches() > 0 ? data->GetDataBranch(run->getFirstDataBranchKey()) : nullptr;
    if (series)
        series->m_bCompareVisible = visible;
    if (m_pManager)
        m_pManager->updateCompareGraph();
}
