#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class CDataBranch;
class CHistoryWindow;
class HistoryTreeItem;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui
{
class DataFolderEditor;
}

// The widget on a run row of the history tree: icon, name (renamed in place by a press on it),
// share and delete buttons; a press on the icon drags the run's series keys.
class DataFolderEditor : public QWidget
{
    Q_OBJECT
public:
    DataFolderEditor(int runKey, const QModelIndex &parentIndex, HistoryTreeItem *item, QWidget *parent);
    ~DataFolderEditor() override;

    void init();
    void setCaption(const QString &caption);
    void setIcon(QString fileName);
    void deleteBranch(CDataBranch *series);
    void buildBranchList(QStringList &list, int key);
    // The history drag text of the run: the name the row was built with, then its series keys.
    QString dragText();

    QLabel *folderIcon() const;
    QLabel *captionLabel() const;
    QPushButton *shareButton() const;
    QPushButton *deleteButton() const;
    QLineEdit *captionEditor() const { return m_captionEditor; }
    int runKey() const { return m_runKey; }

public slots:
    void disableDelete();
    void enableDelete();
    void onDelete();
    void onShare();
    void updateShareState();
    void captionEditEnd();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startRename();

    CHistoryWindow *m_pHistoryWindow;
    Ui::DataFolderEditor *ui;
    QModelIndex m_parentIndex;
    HistoryTreeItem *m_pItem;
    int m_runKey;
    QString m_caption;
    QPointer<QLineEdit> m_captionEditor;
};

// The widget on a series row: sensor icon, caption elided to the row's width, delete button;
// a press on the icon drags the series and those derived from it.
class DataBranchEditor : public QWidget
{
    Q_OBJECT
public:
    DataBranchEditor(
        int seriesKey, int parentKey, const QModelIndex &parentIndex, HistoryTreeItem *item, QWidget *parent);

    void init();
    void setCaption(const QString &caption);
    void setFolderName(const QString &name);
    void setPixmap(const QPixmap &pixmap);
    void deleteBranch(CDataBranch *series);
    void buildBranchList(QStringList &list, int key);
    // The history drag text of the series: the run's name, the series' key and its derived keys.
    QString dragText();

    QLabel *sensorIconLabel() const { return m_sensorIconLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QString caption() const { return m_caption; }
    QString folderName() const { return m_folderName; }
    int seriesKey() const { return m_seriesKey; }

public slots:
    void disableDelete();
    void enableDelete();
    void onDelete();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideCaption();

    CHistoryWindow *m_pHistoryWindow;
    QHBoxLayout *m_horizontalLayout;
    QLabel *m_sensorIconLabel;
    QLabel *m_captionLabel;
    QPushButton *m_deleteButton;
    QPersistentModelIndex m_parentIndex;
    HistoryTreeItem *m_pItem;
    int m_seriesKey;
    int m_parentKey;
    QString m_caption;
    QString m_folderName;
};
