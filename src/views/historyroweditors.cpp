/*
 * Implements the two row widgets of the history tree, one for a run and one for a series. Both
 * hold only keys and look their data up in the global data manager when needed, so a row can
 * outlive its run or series. Deleting follows a fixed order: ask, remember the row, delete the
 * series deepest first, remove the row, then report the change. Dragging sends a name followed by
 * series keys as text. init has to be called after construction, since it connects the buttons and
 * the signals that lock deletion while a run is on.
 */
#include "views/historyroweditors.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"

#include "ui_datafoldereditor.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPushButton>
#include <QSet>
#include <QTreeView>

#include <vector>

namespace
{
constexpr int kRenameExtraWidth = 30;

CDataManager *dataManager()
{
    return CDataManager::m_pDataManager;
}

CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

// Without a window or a manager the answer is false, which leaves the buttons enabled.
bool runInProgress(const CHistoryWindow *window)
{
    const CWindowsManager *manager = window ? window->windowsManager() : nullptr;
    return manager && manager->m_runInProgress;
}

bool confirmDelete(QWidget *parent, const QString &title, const QString &text)
{
    // No is the default: a deletion cannot be undone.
    return CPrompt::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// Appends key and, depth first, the keys of every series derived from it, each once (child
// lists read from a file may loop).
void appendBranchKeys(QStringList &list, int key)
{
    // The key goes in before the lookup, so it is listed even when no series has it.
    list << QStringLiteral("%1").arg(key);
    CDataManager *data = dataManager();
    CDataBranch *series = data ? data->GetDataBranch(key) : nullptr;
    if (!series)
        return;
    QList<int> descendants;
    data->GetAllBranchChildren(series, descendants);
    for (int child : std::as_const(descendants))
        list << QStringLiteral("%1").arg(child);
}

// Deletes the derived series deepest first, the last of a list before the ones above it, then
// the series itself; every deletion is announced just before it happens. Each series is taken
// once; a link back to a series still waiting for its derived ones (a loop read from a file)
// is dropped, or deleting the lower one would take the upper ones unannounced.
void deleteSeriesTree(CDataBranch *series, bool announceHistory)
{
    CDataManager *data = dataManager();
    if (!series || !data)
        return;
    // One level of the walk: a series, its child keys and the position of the next child to visit,
    // counting down to -1. Keeping the levels in a vector means that a long chain of derived
    // series does not deepen the call stack.
    struct Step {
        int key;
        QVector<int> children;
        int next;
    };
    const auto stepOf = [](CDataBranch *s) {
        // Works on a copy, because the deletions and RemoveBranchFromBranchList change the real
        // list during the walk.
        const QVector<int> children = s->m_ChildKeys.Snapshot();
        return Step { s->m_Key, children, int(children.size()) - 1 };
    };
    // seen holds every series entered so far, waiting only those on the current path. A child in
    // waiting is a link back up; one in seen alone was reached by another route and is already
    // done.
    QSet<int> seen { series->m_Key };
    QSet<int> waiting { series->m_Key };
    // Example: series 1 has the children 2 and 3, and 2 has the child 4. The walk deletes 3, then
    // 4, then 2, and 1 last.
    std::vector<Step> path { stepOf(series) };
    while (!path.empty()) {
        Step &top = path.back();
        if (top.next >= 0) {
            const int childKey = top.children.at(top.next--);
            if (waiting.contains(childKey)) {
                data->RemoveBranchFromBranchList(top.key, childKey);
            } else if (!seen.contains(childKey)) {
                if (CDataBranch *child = data->GetDataBranch(childKey)) {
                    seen.insert(childKey);
                    waiting.insert(childKey);
                    // This may move the vector's contents and leave top dangling, so top must not
                    // be used again in this pass.
                    path.push_back(stepOf(child));
                }
            }
            continue;
        }
        // Copied first, because pop_back destroys the step that top refers to.
        const int key = top.key;
        path.pop_back();
        waiting.remove(key);
        // Looked up again, since receivers of the earlier announcements have run in the meantime
        // and the series may be gone.
        if (!data->GetDataBranch(key))
            continue;
        // Sent before the deletion, while receivers can still find the series by its key.
        if (CSorvantaSignals *signals_ = hub())
            emit signals_->dataKeyIsDeleted(key);
        data->DeleteDataBranch(key);
        if (announceHistory && hub())
            hub()->SignalUpdateHistory();
    }
}

// Pictures shared by every row. QIcon(fileName) decodes its file at once, which a tree of a
// thousand rows would do a thousand times.
QPixmap historyPixmap(const QString &path)
{
    QPixmap pixmap;
    // The path is the cache key. The cache may drop an entry at any time; find then fails and the
    // file is loaded again.
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

QIcon deleteIcon()
{
    QIcon icon;
    icon.addPixmap(historyPixmap(QStringLiteral(":/images/History/delet_normal.png")), QIcon::Normal);
    icon.addPixmap(historyPixmap(QStringLiteral(":/images/History/delet_disable.png")), QIcon::Disabled);
    icon.addPixmap(historyPixmap(QStringLiteral(":/images/History/delet_press.png")), QIcon::Active);
    icon.addPixmap(historyPixmap(QStringLiteral(":/images/History/delet_rollover.png")), QIcon::Selected);
    return icon;
}

// The row of an editor, followed while the series are deleted: a receiver of the deletion
// signals may rebuild the tree, which takes the row (and its item) away.
QPersistentModelIndex ownRow(CHistoryWindow *window, HistoryTreeItem *item, const QModelIndex &parent)
{
    if (!window)
        return QPersistentModelIndex();
    // item is read here and not later, so callers must take the row before the first deletion.
    // Unlike a plain index, a persistent one follows its row when rows above it go, and turns
    // invalid when the row itself goes.
    return QPersistentModelIndex(window->model()->index(item->childNumber(), 0, parent));
}

// The editor's row, or when a rebuild took it, the new row of the same key.
void removeOwnRow(CHistoryWindow *window, const QPersistentModelIndex &row, int key)
{
    if (!window)
        return;
    const QModelIndex index = row.isValid() ? QModelIndex(row) : window->model()->indexOfKey(key);
    // If the key has no row any more, the rebuild has already left it out and there is nothing to
    // remove.
    if (index.isValid())
        window->model()->removeRows(index.row(), 1, index.parent());
}

void startDrag(QWidget *source, const QString &text, const QPixmap &pixmap)
{
    auto *drag = new QDrag(source);
    auto *mime = new QMimeData;
    mime->setText(text);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    // Returns only when the drag has ended, and events are handled meanwhile. source may be
    // deleted by then, so callers must not touch it unchecked afterwards.
    drag->exec(Qt::MoveAction);
}
}

// --- run row -------------------------------------------------------------------------------------

DataFolderEditor::DataFolderEditor(
    int runKey, const QModelIndex &parentIndex, HistoryTreeItem *item, QWidget *parent)
    : QWidget(parent)
    , m_pHistoryWindow(qobject_cast<CHistoryWindow *>(parent))
    , ui(new Ui::DataFolderEditor)
    , m_parentIndex(parentIndex)
    , m_pItem(item)
    , m_runKey(runKey)
{
    // m_pHistoryWindow comes from the parent given at construction; a later change of parent does
    // not alter it. If that parent is not a CHistoryWindow it stays null, and onDelete removes the
    // data but no row.
    ui->setupUi(this);
    ui->shareButton->setIcon(
        QIcon(historyPixmap(QStringLiteral(":/images/ShareToCompare/share to compare - desktop.png"))));
    ui->deleteButton->setIcon(deleteIcon());
    // Names come from files other people wrote: never read them as markup.
    ui->Caption->setTextFormat(Qt::PlainText);
}

DataFolderEditor::~DataFolderEditor()
{
    delete ui;
}

QLabel *DataFolderEditor::folderIcon() const
{
    return ui->folderIcon;
}

QLabel *DataFolderEditor::captionLabel() const
{
    return ui->Caption;
}

QPushButton *DataFolderEditor::shareButton() const
{
    return ui->shareButton;
}

QPushButton *DataFolderEditor::deleteButton() const
{
    return ui->deleteButton;
}

void DataFolderEditor::init()
{
    connect(ui->deleteButton, &QPushButton::released, this, &DataFolderEditor::onDelete);
    if (CSorvantaSignals *signals_ = hub()) {
        connect(signals_, &CSorvantaSignals::LoggerStartedRun, this, &DataFolderEditor::disableDelete);
        connect(signals_, &CSorvantaSignals::LoggerExperimentEnd, this, &DataFolderEditor::enableDelete);
        connect(signals_, &CSorvantaSignals::LoggerDownloadFinshed, this, &DataFolderEditor::enableDelete);
        connect(signals_, &CSorvantaSignals::UpdateHistory, this, &DataFolderEditor::updateShareState);
    }
    connect(ui->shareButton, &QPushButton::released, this, &DataFolderEditor::onShare);
    // Stays hidden until updateShareState or enableDelete finds that the run can be shared.
    ui->shareButton->hide();
    QFont captionFont = ui->Caption->font();
    captionFont.setPointSize(9);
    ui->Caption->setFont(captionFont);
}

void DataFolderEditor::setCaption(const QString &caption)
{
    m_caption = caption;
    ui->Caption->setText(caption);
}

void DataFolderEditor::setIcon(QString fileName)
{
    ui->folderIcon->setPixmap(historyPixmap(fileName));
}

void DataFolderEditor::disableDelete()
{
    ui->deleteButton->setEnabled(false);
    ui->shareButton->setEnabled(false);
}

void DataFolderEditor::enableDelete()
{
    ui->deleteButton->setEnabled(true);
    CDataManager *data = dataManager();
    CDataFolder *run = data ? data->GetDataFolder(m_runKey) : nullptr;
    if (run && run->GetNumberBranches() == 1) {
        ui->shareButton->show();
        ui->shareButton->setEnabled(true);
    }
}

void DataFolderEditor::updateShareState()
{
    CDataManager *data = dataManager();
    CDataFolder *run = data ? data->GetDataFolder(m_runKey) : nullptr;
    // With no series or several the button is hidden. With exactly one it is shown, but cannot be
    // used while a run is in progress.
    if (run && run->getTotalNumSubBranches() == 1) {
        ui->shareButton->show();
        ui->shareButton->setEnabled(!runInProgress(m_pHistoryWindow));
    } else {
        ui->shareButton->hide();
    }
}

void DataFolderEditor::onShare()
{
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalShareDataFolder(m_runKey);
}

void DataFolderEditor::onDelete()
{
    if (!confirmDelete(this, tr("Quvarin"), tr("Are you sure you want to delete this data?")))
        return;
    CDataManager *data = dataManager();
    if (!data)
        return;
    const QPersistentModelIndex row = ownRow(m_pHistoryWindow, m_pItem, m_parentIndex);
    if (CDataFolder *run = data->GetDataFolder(m_runKey)) {
        // Takes the first key on each pass instead of counting up, because the list shrinks: with
        // the keys 5 and 7, the first pass removes 5 and the second finds 7 in position 0.
        while (run->GetNumberBranches() > 0) {
            const int key = run->m_BranchKeys.GetAt(0);
            if (CDataBranch *series = data->GetDataBranch(key))
                deleteBranch(series);
            // A key without its series (or one the deletion left in place) would come round
            // again for ever: take it out of the list directly.
            if (run->GetNumberBranches() > 0 && run->m_BranchKeys.GetAt(0) == key)
                run->m_BranchKeys.RemoveAt(0);
        }
    }
    // The run goes after its series, so that the deletion of each series could be announced while
    // its run still existed.
    data->DeleteDataFolder(m_runKey);

    // Removing the row deletes this editor later; nothing of the row is read after it.
    CHistoryWindow *window = m_pHistoryWindow;
    if (!window)
        return;
    removeOwnRow(window, row, m_runKey);
    // After the last run has gone there is nothing left to save, so the manager is told that
    // instead of new data being reported.
    if (!window->isEmpty()) {
        if (CSorvantaSignals *signals_ = hub())
            signals_->SignalHasNewDataToSave();
    } else if (CWindowsManager *manager = window->windowsManager()) {
        manager->onNoMoredataToSave();
    }
}

void DataFolderEditor::deleteBranch(CDataBranch *series)
{
    // Passing false leaves out the history update after each series; the row of a single series
    // passes true.
    deleteSeriesTree(series, false);
}

void DataFolderEditor::buildBranchList(QStringList &list, int key)
{
    appendBranchKeys(list, key);
}

// Gives the caption and then the key of each series followed by those derived from it. A run "Run
// 1" with series 5, its derived 6, and series 9 gives "Run 1,5,6,9".
QString DataFolderEditor::dragText()
{
    QStringList list { m_caption };
    CDataManager *data = dataManager();
    if (CDataFolder *run = data ? data->GetDataFolder(m_runKey) : nullptr) {
        for (int i = 0; i < run->GetNumberBranches(); ++i)
            buildBranchList(list, run->m_BranchKeys.GetAt(i));
    }
    return list.join(QLatin1Char(','));
}

void DataFolderEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->pos();
    if (ui->folderIcon->geometry().contains(pos)) {
        CDataManager *data = dataManager();
        CDataFolder *run = data ? data->GetDataFolder(m_runKey) : nullptr;
        QPointer<DataFolderEditor> alive(this);
        startDrag(this, dragText(), QPixmap(run ? run->GetIconName() : QString()));
        // The tree may have been rebuilt while the drag ran.
        if (!alive)
            return;
    }
    if (ui->Caption->geometry().contains(pos))
        startRename();
}

void DataFolderEditor::startRename()
{
    // captionEditEnd only hides the editor, so one from an earlier rename can still be there. It
    // is deleted later, as it may still be handling an event; once the pointer moves on,
    // eventFilter no longer reacts to it.
    if (m_captionEditor)
        m_captionEditor->deleteLater();
    m_captionEditor = new QLineEdit(this);
    QRect area = ui->Caption->geometry();
    area.setWidth(area.width() + kRenameExtraWidth);
    m_captionEditor->setGeometry(area);
    m_captionEditor->setText(ui->Caption->text());
    m_captionEditor->installEventFilter(this);
    m_captionEditor->show();
    // Comes after show, because a hidden widget does not take the focus.
    m_captionEditor->setFocus();
    connect(m_captionEditor.data(), &QLineEdit::returnPressed, this, &DataFolderEditor::captionEditEnd);
}

bool DataFolderEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Clicking elsewhere ends the rename just as Return does, and the new name is kept, not
    // discarded.
    if (watched == m_captionEditor && event->type() == QEvent::FocusOut) {
        captionEditEnd();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DataFolderEditor::captionEditEnd()
{
    if (!m_captionEditor)
        return;
    const QString text = m_captionEditor->text();
    CDataManager *data = dataManager();
    CDataFolder *run = data ? data->GetDataFolder(m_runKey) : nullptr;
    // An empty text leaves the old name. Hiding the editor takes its focus away, which can bring
    // eventFilter back here; by then the text equals m_Name, so the change is not reported twice.
    if (run && !text.isEmpty() && text != run->m_Name) {
        run->m_Name = text;
        ui->Caption->setText(text);
        if (CSorvantaSignals *signals_ = hub())
            signals_->SignalHasNewDataToSave();
    }
    // Hidden and not deleted, because the call comes from the editor's own signal or event.
    m_captionEditor->hide();
}

// --- series row ----------------------------------------------------------------------------------

DataBranchEditor::DataBranchEditor(
    int seriesKey, int parentKey, const QModelIndex &parentIndex, HistoryTreeItem *item, QWidget *parent)
    : QWidget(parent)
    , m_pHistoryWindow(qobject_cast<CHistoryWindow *>(parent))
    , m_parentIndex(parentIndex)
    , m_pItem(item)
    , m_seriesKey(seriesKey)
    , m_parentKey(parentKey)
{
    setObjectName(QStringLiteral("DataBranchEditor"));
    resize(356, 71);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAutoFillBackground(true);

    m_horizontalLayout = new QHBoxLayout(this);
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    m_sensorIconLabel = new QLabel(this);
    m_sensorIconLabel->setObjectName(QStringLiteral("sensorIconLabel"));
    m_sensorIconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Shown until setPixmap gives the row its own picture.
    m_sensorIconLabel->setPixmap(historyPixmap(QStringLiteral(":/images/WorkingSpaceBar/Calculator_Normal.png")));
    m_horizontalLayout->addWidget(m_sensorIconLabel);

    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_captionLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_captionLabel->setMinimumSize(0, 0);
    QFont captionFont = m_captionLabel->font();
    captionFont.setPointSize(9);
    m_captionLabel->setFont(captionFont);
    // Names come from files other people wrote: never read them as markup.
    m_captionLabel->setTextFormat(Qt::PlainText);
    m_captionLabel->setText(tr("sensor"));
    m_horizontalLayout->addWidget(m_captionLabel);

    m_deleteButton = new QPushButton(this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setFlat(true);
    m_deleteButton->setAutoDefault(true);
    m_deleteButton->setIcon(QIcon(historyPixmap(QStringLiteral(":/images/History/delet_normal.png"))));
    m_deleteButton->setIconSize(QSize(24, 24));
    m_deleteButton->setToolTip(tr("Delete Series"));
    m_horizontalLayout->addWidget(m_deleteButton);
}

void DataBranchEditor::init()
{
    connect(m_deleteButton, &QPushButton::released, this, &DataBranchEditor::onDelete);
    if (CSorvantaSignals *signals_ = hub()) {
        connect(signals_, &CSorvantaSignals::LoggerStartedRun, this, &DataBranchEditor::disableDelete);
        connect(signals_, &CSorvantaSignals::LoggerExperimentEnd, this, &DataBranchEditor::enableDelete);
        connect(signals_, &CSorvantaSignals::LoggerDownloadFinshed, this, &DataBranchEditor::enableDelete);
    }
    // A row created while a run is on has missed LoggerStartedRun, so its first state has to be
    // asked for.
    m_deleteButton->setEnabled(!runInProgress(m_pHistoryWindow));
}

void DataBranchEditor::setCaption(const QString &caption)
{
    // The whole caption is kept here, because the label may hold a shortened one; the tool tip
    // also shows it in full.
    m_caption = caption;
    // A tool tip is read as rich text when it looks like it: escape, and make it always rich so
    // that the escapes are read back.
    m_captionLabel->setToolTip(
        QStringLiteral("<p style='white-space:pre'>%1</p>").arg(caption.toHtmlEscaped()));
    elideCaption();
}

void DataBranchEditor::setFolderName(const QString &name)
{
    m_folderName = name;
}

void DataBranchEditor::setPixmap(const QPixmap &pixmap)
{
    m_sensorIconLabel->setPixmap(pixmap);
}

void DataBranchEditor::disableDelete()
{
    m_deleteButton->setEnabled(false);
}

void DataBranchEditor::enableDelete()
{
    m_deleteButton->setEnabled(true);
}

void DataBranchEditor::onDelete()
{
    if (!confirmDelete(this, tr("Quvarin"), tr("Are you sure you want to delete this data?")))
        return;
    const QPersistentModelIndex row = ownRow(m_pHistoryWindow, m_pItem, m_parentIndex);
    CDataManager *data = dataManager();
    // The row is removed below even when the series is already gone, so no dead row stays behind.
    if (CDataBranch *series = data ? data->GetDataBranch(m_seriesKey) : nullptr)
        deleteBranch(series);
    // Removing the row deletes this editor later; nothing of the row is read after it.
    removeOwnRow(m_pHistoryWindow, row, m_seriesKey);
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalHasNewDataToSave();
}

void DataBranchEditor::deleteBranch(CDataBranch *series)
{
    // Passing true sends a history update after each deleted series, derived ones included, so the
    // tree may be rebuilt before onDelete removes the row.
    deleteSeriesTree(series, true);
}

void DataBranchEditor::buildBranchList(QStringList &list, int key)
{
    appendBranchKeys(list, key);
}

QString DataBranchEditor::dragText()
{
    // Same form as the text of a run row, but with only this series and those derived from it:
    // "Run 1,5,6" for series 5 with the derived 6.
    QStringList list { m_folderName };
    buildBranchList(list, m_seriesKey);
    return list.join(QLatin1Char(','));
}

void DataBranchEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_sensorIconLabel->geometry().contains(event->pos())) {
        const QPixmap pixmap = m_sensorIconLabel->pixmap(Qt::ReturnByValue);
        // Has to stay the last step: this row may have been deleted while the drag ran.
        startDrag(this, dragText(), pixmap);
    }
}

void DataBranchEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Skips measuring text for rows nobody can see. Such a row keeps its present text until a
    // later resize or setCaption.
    if (m_pHistoryWindow && m_pHistoryWindow->isVisible()
        && m_pHistoryWindow->treeView()->isExpanded(m_parentIndex))
        elideCaption();
}

void DataBranchEditor::elideCaption()
{
    const QRect area = m_captionLabel->rect();
    // QRect's right edge is the last pixel inside: an area 100 wide from 0 has right 99, so the 1
    // restores the full width.
    const int width = area.right() - area.left() + 1;
    // Shortens m_caption and not the label's present text, so letters cut off in a narrow row come
    // back when it widens.
    m_captionLabel->setText(m_captionLabel->fontMetrics().elidedText(m_caption, Qt::ElideRight, width));
}
