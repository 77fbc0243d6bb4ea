#pragma once

#include "app/sorvantawindow.h"

#include <QModelIndex>

class CDataBranch;
class CHistoryTreeModel;
class QTreeView;
class QVBoxLayout;

// The "History" work window: every run of the workspace and its series as a tree, with the
// series derived from a series under it. Rows hold only keys; a row editor on each row draws it
// and carries delete, rename, share and drag. Closing the window only hides it.
class CHistoryWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CHistoryWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void initWindow() override;
    // Removes all rows.
    void Clean();
    bool isEmpty() const;
    // Appends a run row; invalid when the run does not exist.
    QModelIndex insertFolder(int runKey, bool enableDelete);
    void RestoreBranch(int parentKey, CDataBranch *series, bool enableDelete);
    // Rebuilds the whole tree from the data model.
    void Restore(bool enableDelete);
    void ExpandLastBranch();
    // Writes and reads nothing: the tree is rebuilt from the data model.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    QTreeView *treeView() const { return m_treeView; }
    CHistoryTreeModel *model() const { return m_model; }

    // Checked state of "History Window".
    bool m_isVisible = true;

public slots:
    void newFolder();
    // Adds a series row on top of the rows under parentKey; the flag has no effect.
    QModelIndex insertChild(int parentKey, int seriesKey, bool unused = false);
    void OnDownloadFinshed(bool storedRun);
    void EnableLastFolderDelete();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // atEnd: a rebuild appends rows in reverse instead of putting each on top, which gives the
    // same tree without moving rows the view already tracks. runName: of the run the row
    // stands under, found once for a whole branch rather than up the chain for each row.
    QModelIndex addSeriesRow(int parentKey, int seriesKey, bool atEnd, const QString &runName);
    // The series' row and, under it, those of all that derive from it.
    void restoreBranch(int parentKey, CDataBranch *series, bool enableDelete, bool atEnd);
    QString runNameOf(int parentKey) const;

    QWidget *m_form = nullptr;
    QVBoxLayout *m_verticalLayout = nullptr;
    QTreeView *m_treeView = nullptr;
    bool m_initialised = false;
    CHistoryTreeModel *m_model = nullptr;
    bool m_lastDownloadStored = false;
    // Set while Restore runs: rows are laid out and expanded once at its end.
    bool m_rebuilding = false;
    QModelIndex m_lastExpandParent;
};
