#pragma once
// Workbook document window and workbooks browser. Placeholders: the workbooks interface's
// work fills them.

#include "app/sorvantawindow.h"
#include "workbooks/placeholdercalls.h"

#include <QDialog>
#include <QPoint>

class CWorkbooksManager;

class CWorkbookWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CWorkbookWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void loadPDF(const QString &path) { m_path = path; }

    static constexpr qint16 TagDocumentPath = 1800;
    static constexpr qint16 TagBlockEnd = 1122;
    // The workspace file block: the base block, the document path, the end tag. A document
    // that is not where the block says is looked for beside the workspace file.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    QString m_path;
    // The workspace file being read; set by the reader before the block.
    QString m_workspacePath;
};

class CWorkbooksDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CWorkbooksDialog(QWidget *parent = nullptr);

    void init() { }
    void initViews() { }
    void settOffline(bool offline) { m_offline = offline; }
    void setUserName(const QString &, const QString &) { }
    void resetFilters() { }
    void showTranslationView(bool show, bool animate)
    {
        recordWorkbooksPlaceholderCall("CWorkbooksDialog", "showTranslationView",
            QString::number(show) + QLatin1Char(' ') + QString::number(animate));
    }
    void refreshViews() { recordWorkbooksPlaceholderCall("CWorkbooksDialog", "refreshViews"); }
    void showMyWorkbooksTab() { recordWorkbooksPlaceholderCall("CWorkbooksDialog", "showMyWorkbooksTab"); }
    // Where the assistant button goes; (-1000, -1000) when there is no place.
    QPoint getAIBOtButtonPoint() const { return QPoint(-1000, -1000); }

    CWorkbooksManager *m_pWorkbooksManager = nullptr;
    bool m_offline = false;
    // The store view lays its tiles out afresh at its next paint.
    bool m_storeViewRelayout = false;

public slots:
    void updateFiltersLayoutNow() { }
    void openCreateDialog() { recordWorkbooksPlaceholderCall("CWorkbooksDialog", "openCreateDialog"); }
};
