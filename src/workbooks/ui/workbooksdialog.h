#pragma once
// The workbooks browser: the store with its filter panel and search, the downloaded and created
// workbooks, the workbooks for review and the connected workgroup's, each as a tab of tile views.
// The lists and all server work belong to the workbooks manager; the browser arranges the views,
// passes the user's choices on and opens the dialog that suits a double-clicked tile.

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QScrollArea>

class CMyWorkbooksView;
class CSectionWorkbooksView;
class CWorkbook;
class CWorkbooksManager;
class CWorkbooksTranslationView;
class CWorkbooksView;
class MultiAction;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace Ui
{
class CWorkbooksDialog;
}

// Keeps its view as wide as the viewport and lets the view fetch the icons it scrolls into.
class CWorkbooksScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit CWorkbooksScrollArea(QWidget *parent = nullptr);

    CWorkbooksView *m_pView = nullptr;

public slots:
    void onScroll(int value);
    void scrollToTop();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class CWorkbooksDialog : public QDialog
{
    Q_OBJECT
public:
    // Workbook kinds of a double-clicked tile.
    enum WorkbookKind { DownloadedKind = 0, CreatedKind = 1, StoreKind = 2, ReviewKind = 3, WorkgroupKind = 4 };
    static constexpr int FilterPanelWidth = 200;
    static constexpr int MeasurementsMinHeight = 40;

    explicit CWorkbooksDialog(QWidget *parent = nullptr);
    ~CWorkbooksDialog() override;

    void init();
    void initViews();
    void initToolbar();
    void initUserButton();
    void buildUserMenu();
    void initStoreView();
    void initFilters();
    void settOffline(bool offline) { m_offline = offline; }
    void setUserName(const QString &userName, const QString &workgroup);
    void showTranslationView(bool show, bool languageChanged);
    void resetFilters();
    void recalcFiltersGeometry();

    QToolBar *m_pLeftToolBar = nullptr;
    QToolBar *m_pRightToolBar = nullptr;
    QList<MultiAction *> m_toolbarActions;
    QVBoxLayout *m_pMainLayout = nullptr;
    CWorkbooksManager *m_pWorkbooksManager = nullptr;
    MultiAction *m_pCreateAction = nullptr;
    MultiAction *m_pGridAction = nullptr;
    MultiAction *m_pListAction = nullptr;
    MultiAction *m_pLanguageAction = nullptr;
    QLineEdit *m_pSearchLineEdit = nullptr;
    QToolButton *m_pSearchButton = nullptr;
    QPushButton *m_pClearSearchButton = nullptr;
    CWorkbooksScrollArea *m_pMyWorkbooksScrollArea = nullptr;
    CWorkbooksScrollArea *m_pStoreScrollArea = nullptr;
    CWorkbooksScrollArea *m_pReviewScrollArea = nullptr;
    CWorkbooksScrollArea *m_pWorkgroupScrollArea = nullptr;
    CWorkbooksScrollArea *m_pMyWorkgroupsScrollArea = nullptr;
    QLabel *m_pTopicsLabel = nullptr;
    QLabel *m_pMeasurementsLabel = nullptr;
    QLabel *m_pLevelsLabel = nullptr;
    QPushButton *m_pTopicsShowHide = nullptr;
    QPushButton *m_pMeasurementsShowHide = nullptr;
    QPushButton *m_pLevelsShowHide = nullptr;
    QListWidget *m_pTopicsList = nullptr;
    QListWidget *m_pMeasurementsList = nullptr;
    QListWidget *m_pLevelsList = nullptr;
    CMyWorkbooksView *m_pMyWorkbooksView = nullptr;
    CWorkbooksView *m_pStoreView = nullptr;
    CWorkbooksView *m_pReviewView = nullptr;
    CWorkbooksView *m_pWorkgroupView = nullptr;
    CSectionWorkbooksView *m_pMyWorkgroupsView = nullptr;
    QWidget *m_pMyWorkbooksTab = nullptr;
    QWidget *m_pStoreTab = nullptr;
    QWidget *m_pReviewTab = nullptr;
    QWidget *m_pWorkgroupTab = nullptr;
    QWidget *m_pMyWorkgroupsTab = nullptr;
    bool m_offline = false;
    QWidget *m_pFilterPanel = nullptr;
    // Holds the filter panel: on a short screen the filters scroll, the browser still fits.
    QScrollArea *m_pFilterScrollArea = nullptr;
    CWorkbooksTranslationView *m_pTranslationView = nullptr;
    Ui::CWorkbooksDialog *ui = nullptr;
    QToolButton *m_pUserButton = nullptr;
    // Set by the manager when the store list was replaced: the store view promotes the icons of
    // its visible tiles at its next paint.
    bool m_storeViewRelayout = false;

public slots:
    void onUserLogout();
    void onUserLogin();
    void onCreate();
    void onGridView();
    void onListView();
    void refreshViews();
    void onTabChanged(int index);
    void onWorkbookClicked(CWorkbook *workbook, int kind);
    void showMyWorkbooksTab();
    void openCreateDialog();
    void onChangeLanguage();
    // Where the assistant button goes; (-1000, -1000) when there is no place.
    QPoint getAIBOtButtonPoint();

    void onFilterTopicClicked(QListWidgetItem *item);
    void onFilterMeasurementClicked(QListWidgetItem *item);
    void onFilterLevelsClicked(QListWidgetItem *item);
    void onFiltersChanged();
    void onTopicsShowHide();
    void onMeasurementsShowHide();
    void onLevelsShowHide();
    void updateFiltersLayoutNow();
    void onSearchFieldEnter();
    void onSearchButtonClicked();
    void onClearSearchButtonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    CWorkbooksScrollArea *addView(QWidget *page, CWorkbooksView *view, int type);
    // Extracts a clicked workbook's package; false, having said why, when it could not.
    bool unzipForOpening(CWorkbook *workbook);
    void setDisplayType(int type);
    // "All" checked greys and checks every other row; unchecked enables and unchecks them.
    void filterRowChanged(QListWidget *list, void (CWorkbooksDialog::*slot)(QListWidgetItem *),
        QListWidgetItem *item);
    void connectFilterList(QListWidget *list, void (CWorkbooksDialog::*slot)(QListWidgetItem *));
    // Shows a filter section's list when hidden and hides it when shown; the section's toggle
    // shows the arrow and takes the name that go with that.
    void showHide(QListWidget *list, QPushButton *button, const QLabel *title);
    int fitHeight(const QListWidget *list) const;
    void setMeasurementsMaximum(int reserve);
    QList<QListWidget *> filterLists() const;

    // Set while a reset checks the rows: the row slots then leave the filters alone.
    bool m_resettingFilters = false;
};
