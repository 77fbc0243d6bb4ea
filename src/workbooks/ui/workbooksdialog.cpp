/*
 * Runs the workbook browser: a frameless window with tool bars, tabs of workbook tiles, a search
 * field and a filter panel, which opens the dialog that fits a clicked tile. The manager holds the
 * lists, the login state and the search text; it has to be set before init() and initViews(),
 * because both take its lists and signals only then. setUserName() rebuilds the tabs for the
 * current login, and the tab change this causes lets onTabChanged() fetch the store. A filter
 * change runs from the checked row through filterRowChanged() and onFiltersChanged() to the
 * manager's updateFilters().
 */
#include "workbooks/ui/workbooksdialog.h"

#include "app/logfile.h"
#include "app/multiaction.h"
#include "app/multilanguage.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "shell/prompt.h"
#include "workbooks/ui/workbookdialogs.h"
#include "workbooks/ui/workbookeditdialog.h"
#include "workbooks/ui/workbookslanguagedialog.h"
#include "workbooks/ui/workbookstranslationview.h"
#include "workbooks/ui/workbooksview.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooklogindialog.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include "ui_workbooksdialog.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <memory>

namespace
{

const char *const LanguageEnabledIcon = ":/images/workbooks/translateWorkbookEnabled.png";
const char *const LanguageDisabledIcon = ":/images/workbooks/translateWorkbookDisabled.png";
const QChar ShownArrow(0x25BC);
const QChar HiddenArrow(0x25B2);

// The arrow alone tells a screen reader nothing: the name says what a press does to which list.
void nameSectionToggle(QPushButton *button, const QString &section, bool shown)
{
    button->setAccessibleName(
        shown ? CWorkbooksDialog::tr("Hide %1").arg(section) : CWorkbooksDialog::tr("Show %1").arg(section));
}

// Reserve of the measurement list's maximum height during a reset and a recalculation.
constexpr int ResetReserve = 36;
// A reset applies the smaller reserve at once, and the recalculations it queues then apply this
// one. With 400 pixels left over, the list may first grow to 364 and then to 352, unless the
// minimum height is larger.
constexpr int RecalcReserve = 48;
// Stands in for the size hint of a section label that does not exist.
constexpr int MissingHeaderHeight = 18;

QIcon iconOf(const char *path)
{
    return QIcon(QLatin1String(path));
}

// One icon for the normal, hover and pressed states.
MultiAction *makeAction(
    const char *icon, const QString &text, MultiActionKeyType key, QObject *parent)
{
    // The disabled icon is left to the caller, because it may differ from the one used here for
    // the other states, as with Select Language and Create New Workbook.
    auto *action = new MultiAction(iconOf(icon), text, parent);
    action->setKey(key);
    action->setNormalIcon(iconOf(icon));
    action->setHoverIcon(iconOf(icon));
    action->setPressedIcon(iconOf(icon));
    return action;
}

// The action on the tool bar, bound to the tool button that shows it.
void addBoundAction(QToolBar *bar, MultiAction *action)
{
    bar->addAction(action);
    // The tool bar makes the button inside addAction, so it can be looked up only after that call.
    // As the button's event filter, the action sees the button's events before the button does.
    if (QWidget *button = bar->widgetForAction(action)) {
        action->setAssociatedWidget(button);
        button->installEventFilter(action);
    }
}

QListWidgetItem *filterRow(QListWidget *list, const QString &text, int value, bool allRow)
{
    auto *item = new QListWidgetItem(text, list);
    // The filters read this value and not the text, so a row can show a translated name without
    // changing what it selects.
    item->setData(Qt::UserRole, value);
    // Rows other than "All" start disabled, matching the checked "All" row; filterRowChanged
    // enables them when "All" is unchecked.
    item->setFlags(allRow ? (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled) : Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    return item;
}

// The list has no parent yet; the section helper in initFilters hands it to the filter panel.
QListWidget *filterList(Qt::ScrollBarPolicy scrollBar, QSizePolicy::Policy vertical)
{
    auto *list = new QListWidget;
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(scrollBar);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSizePolicy(QSizePolicy::Preferred, vertical);
    return list;
}

// Values of the rows from 1 on that are checked, or of all of them while "All" is checked.
QList<int> chosenValues(const QListWidget *list)
{
    QList<int> values;
    if (!list || list->count() == 0)
        return values;
    // While "All" is checked the marks of the other rows do not count. resetFilters relies on
    // this: it clears those marks and still gets the full set of values. With "All" unchecked and
    // rows 3 and 5 checked, the result holds just the values of those two; with nothing checked it
    // is empty.
    const bool all = list->item(0)->checkState() == Qt::Checked;
    // Starts at 1 so that the -1 stored in the "All" row cannot get among the values.
    for (int row = 1; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        if (all || item->checkState() == Qt::Checked)
            values << item->data(Qt::UserRole).toInt();
    }
    return values;
}

QString settingsLanguage()
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_workbooksLanguage.value() : QString();
}

// The account button: its menu opens at once, with no arrow beside it.
class AccountButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

// Qt's accessible tool button lists its menu only when the menu has an arrow of its own, so a
// screen reader found the account button without entries. This one lists the menu as its child
// and opens it on request.
class AccountButtonAccessible : public QAccessibleWidget
{
public:
    explicit AccountButtonAccessible(QToolButton *button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        // The menu is the single child, so an index other than 0 gives null, as does a button that
        // has no menu at the moment.
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.pressed = button()->isDown();
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList { showMenuAction(), pressAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        // Queued: the menu runs its own loop, and the caller waits for this to return.
        if (name == showMenuAction() || name == pressAction())
            QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a QToolButton.
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
    // Read from the button at each call: buildUserMenu replaces the menu and deletes the old one,
    // so a stored pointer would be left dangling after a login or logout.
    QMenu *menu() const { return button()->menu(); }
};

// Qt offers the factory the class names along an object's inheritance chain until some factory
// returns an interface. Null for other names leaves ordinary tool buttons to Qt's own
// implementation. The name is taken from the meta object, so it still matches if the class is
// renamed or moved to another namespace.
QAccessibleInterface *accountButtonAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(AccountButton::staticMetaObject.className())) {
        if (auto *button = qobject_cast<AccountButton *>(object))
            return new AccountButtonAccessible(button);
    }
    return nullptr;
}

void installAccountButtonAccessible()
{
    QAccessible::installFactory(accountButtonAccessible);
}

} // namespace

// Runs during static initialisation, before main, so the factory is in place before the first
// account button exists.
Q_CONSTRUCTOR_FUNCTION(installAccountButtonAccessible)

// --- scroll area ------------------------------------------------------------------------

CWorkbooksScrollArea::CWorkbooksScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CWorkbooksScrollArea::onScroll);
}

// Scrolling brings other tiles into sight, and the view is told through promoteWorkbooks. m_pView
// is null until addView sets it, hence the check.
void CWorkbooksScrollArea::onScroll(int)
{
    if (m_pView)
        m_pView->promoteWorkbooks();
}

void CWorkbooksScrollArea::scrollToTop()
{
    // A scroll bar that already stands at 0 emits no valueChanged, so in that case onScroll does
    // not run and nothing is promoted.
    verticalScrollBar()->setValue(0);
}

void CWorkbooksScrollArea::resizeEvent(QResizeEvent *event)
{
    // The scroll area is not set to resize its widget, so the view would keep its old width. The
    // base class runs first to bring the scroll bars up to date; then the view takes the
    // viewport's width and keeps its own height.
    QScrollArea::resizeEvent(event);
    if (m_pView)
        m_pView->resize(viewport()->width(), m_pView->height());
}

// --- construction -----------------------------------------------------------------------

CWorkbooksDialog::CWorkbooksDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CWorkbooksDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->closePushButton->hide();
    ui->buttonBox->hide();
    ui->filterPushButton->hide();
    // The pages are remembered here because setUserName takes them out of the tab widget and puts
    // back those that suit the login. Clearing a QTabWidget does not delete its pages, so the
    // pointers stay valid.
    m_pMyWorkbooksTab = ui->myWorkbooksTab;
    m_pStoreTab = ui->storeTab;
    m_pReviewTab = ui->reviewTab;
    m_pWorkgroupTab = ui->workgroupTab;
    m_pMyWorkgroupsTab = ui->myWorkgroupsTab;
}

CWorkbooksDialog::~CWorkbooksDialog()
{
    // This frees just the structure of pointers; the widgets are children of the dialog and are
    // deleted with it.
    delete ui;
}

void CWorkbooksDialog::initToolbar()
{
    m_pLeftToolBar = new QToolBar(this);
    m_pLeftToolBar->setStyleSheet(QStringLiteral("QToolBar {background: rgba(0,124,194,255);} "
                                                 "QToolButton {background: rgba(0,124,194,255);}"));
    m_pLeftToolBar->setMovable(false);
    m_pLeftToolBar->setWindowOpacity(1.0);
    m_pLeftToolBar->setIconSize(QSize(29, 29));

    m_pGridAction = makeAction(
        ":/images/workbooks/ic_view_comfy_white_24dp.png", tr("Grid View"), MA_WORKBOOKS_GRID_VIEW, this);
    m_pGridAction->setDisabledIcon(iconOf(":/images/workbooks/ic_view_comfy_white_24dp.png"));
    m_pGridAction->setCheckable(true);
    m_pGridAction->setChecked(true);
    connect(m_pGridAction, &QAction::triggered, this, &CWorkbooksDialog::onGridView);
    m_pListAction = makeAction(
        ":/images/workbooks/ic_sort_white_24dp.png", tr("List View"), MA_WORKBOOKS_LIST_VIEW, this);
    m_pListAction->setDisabledIcon(iconOf(":/images/workbooks/ic_sort_white_24dp.png"));
    m_pListAction->setCheckable(true);
    m_pListAction->setChecked(false);
    connect(m_pListAction, &QAction::triggered, this, &CWorkbooksDialog::onListView);
    m_toolbarActions = { m_pGridAction, m_pListAction };
    for (MultiAction *action : qAsConst(m_toolbarActions))
        addBoundAction(m_pLeftToolBar, action);

    // Select Language and Create are made here but go on the right tool bar, which init builds
    // afterwards. That is why init calls initToolbar first.
    m_pLanguageAction = makeAction(LanguageEnabledIcon, tr("Select Language"), MA_WORKBOOKS_LANGUAGE, this);
    m_pLanguageAction->setDisabledIcon(iconOf(LanguageDisabledIcon));
    connect(m_pLanguageAction, &QAction::triggered, this, &CWorkbooksDialog::onChangeLanguage);
    m_pCreateAction = makeAction(
        ":/images/workbooks/ic_add_box_white_24dp.png", tr("Create New Workbook"), MA_WORKBOOKS_CREATE, this);
    m_pCreateAction->setDisabledIcon(iconOf(":/images/workbooks/ic_add_box_white_24dp_dis.png"));
    connect(m_pCreateAction, &QAction::triggered, this, &CWorkbooksDialog::onCreate);
}

void CWorkbooksDialog::initUserButton()
{
    m_pUserButton = new AccountButton(this);
    m_pUserButton->setIcon(iconOf(":/images/workbooks/ic_account_circle_white_24dp.png"));
    m_pUserButton->setToolTip(tr("Account"));
    m_pUserButton->setAccessibleName(tr("Account"));
    m_pUserButton->setArrowType(Qt::NoArrow);
    m_pUserButton->setPopupMode(QToolButton::InstantPopup);
    m_pUserButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{width:0px;}"));
    buildUserMenu();
}

void CWorkbooksDialog::buildUserMenu()
{
    // Without a button there is nothing to give a menu to, so setUserName may run before init.
    if (!m_pUserButton)
        return;
    // The old menu may be the one whose entry runs this (Log Out): deleting it under its own
    // loop leaves the button waiting for a menu that never closes, and it opens none again.
    if (QMenu *old = m_pUserButton->menu()) {
        old->hide();
        old->deleteLater();
    }
    auto *menu = new QMenu(m_pUserButton);
    const int status = m_pWorkbooksManager ? m_pWorkbooksManager->m_loginStatus : 0;
    // Working offline someone is still logged in, and Log Out leads back to Log In.
    if (status == CWorkbooksManager::StatusLoggedIn || status == CWorkbooksManager::OfflineMode) {
        // A connected workgroup is shown in place of the user's name.
        const QString shown = m_pWorkbooksManager->m_workgroup.isEmpty() ? m_pWorkbooksManager->m_currentUser
                                                                         : m_pWorkbooksManager->m_workgroup;
        auto *label = new QLabel(shown, menu);
        label->setMinimumSize(50, 20);
        label->setToolTip(tr("User"));
        label->setStyleSheet(
            QStringLiteral("background: rgb(0,124,194); color: rgb(255,255,255); font-size: 14px; "));
        auto *labelAction = new QWidgetAction(menu);
        labelAction->setDefaultWidget(label);
        // A screen reader reads the entry's text, not the label inside it.
        labelAction->setText(shown);
        menu->addAction(labelAction);
        QAction *logout = menu->addAction(tr("Log Out"));
        connect(logout, &QAction::triggered, this, &CWorkbooksDialog::onUserLogout);
    } else {
        QAction *login = menu->addAction(tr("Log In"));
        connect(login, &QAction::triggered, this, &CWorkbooksDialog::onUserLogin);
    }
    // setMenu takes no ownership. The menu is the button's child and goes with it, unless a later
    // call to this method replaces and deletes it earlier.
    m_pUserButton->setMenu(menu);
}

void CWorkbooksDialog::init()
{
    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(5, 5, 5, 5);
    initToolbar();
    initUserButton();

    m_pRightToolBar = new QToolBar(this);
    QPalette palette = m_pRightToolBar->palette();
    const QColor blue(0, 124, 194);
    // Setting the colour for the inactive and disabled groups as well keeps the bar blue when the
    // window loses focus or is disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (QPalette::ColorRole role : { QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid,
                 QPalette::Shadow, QPalette::Window, QPalette::Button })
            palette.setColor(group, role, blue);
    }
    m_pRightToolBar->setPalette(palette);
    m_pRightToolBar->setAutoFillBackground(true);
    m_pRightToolBar->setMovable(false);
    m_pRightToolBar->setWindowOpacity(1.0);
    m_pRightToolBar->setIconSize(QSize(32, 32));
    auto *spacer = new QWidget(m_pRightToolBar);
    // The expanding spacer takes the free width and so pushes the buttons added after it to the
    // right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pRightToolBar->addWidget(spacer);
    addBoundAction(m_pRightToolBar, m_pLanguageAction);
    addBoundAction(m_pRightToolBar, m_pCreateAction);
    m_pRightToolBar->addWidget(m_pUserButton);

    m_pSearchLineEdit = new QLineEdit(this);
    m_pSearchLineEdit->setObjectName(QStringLiteral("searchLineEdit"));
    m_pSearchLineEdit->setMinimumHeight(30);
    m_pSearchLineEdit->setPlaceholderText(tr("Type Activity name or group ID"));
    m_pSearchLineEdit->setStyleSheet(QStringLiteral("QLineEdit {border: 0px; background-color: white;}"));
    QFont searchFont = m_pSearchLineEdit->font();
    searchFont.setPointSize(10);
    m_pSearchLineEdit->setFont(searchFont);
    // At least 200 wide, and wide enough for the whole hint in this font and language.
    const int hintWidth = QFontMetrics(searchFont).horizontalAdvance(m_pSearchLineEdit->placeholderText()) + 16;
    // A hint 150 pixels wide comes to 166 with its margin, so the field gets 200; a hint of 230
    // pixels gives a field of 246.
    m_pSearchLineEdit->setFixedWidth(std::max(200, hintWidth));
    connect(m_pSearchLineEdit, &QLineEdit::returnPressed, this, &CWorkbooksDialog::onSearchFieldEnter);

    m_pClearSearchButton = new QPushButton(this);
    m_pClearSearchButton->setIcon(iconOf(":/images/workbooks/close.png"));
    m_pClearSearchButton->setToolTip(tr("Clear Search"));
    m_pClearSearchButton->setAccessibleName(tr("Clear Search"));
    m_pClearSearchButton->setFlat(true);
    m_pClearSearchButton->setMinimumWidth(29);
    m_pClearSearchButton->setMaximumWidth(29);
    m_pClearSearchButton->setFixedHeight(30);
    m_pClearSearchButton->setStyleSheet(QStringLiteral("QPushButton {border: 0px; background-color: white;}"));
    connect(m_pClearSearchButton, &QPushButton::clicked, this, &CWorkbooksDialog::onClearSearchButtonClicked);

    m_pSearchButton = new QToolButton(this);
    m_pSearchButton->setIcon(iconOf(":/images/workbooks/search-bar-01-48.png"));
    m_pSearchButton->setToolTip(tr("Search"));
    m_pSearchButton->setAccessibleName(tr("Search"));
    m_pSearchButton->resize(48, 48);
    connect(m_pSearchButton, &QToolButton::clicked, this, &CWorkbooksDialog::onSearchButtonClicked);

    m_pLeftToolBar->addWidget(m_pSearchLineEdit);
    m_pLeftToolBar->addWidget(m_pClearSearchButton);
    m_pLeftToolBar->addWidget(m_pSearchButton);

    // One blue strip under both toolbars: they differ in height, and the dialog's own
    // background showed as notches where they meet.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("toolBarStrip"));
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, blue);
    strip->setPalette(stripPalette);
    strip->setAutoFillBackground(true);
    auto *bars = new QHBoxLayout(strip);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bars->addWidget(m_pLeftToolBar);
    bars->addWidget(m_pRightToolBar);
    m_pMainLayout->addWidget(strip);
    m_pMainLayout->addWidget(ui->workbooksTabWidget);
    m_pMainLayout->addWidget(ui->buttonBox);
    m_pMainLayout->addItem(new QSpacerItem(15, 15, QSizePolicy::Fixed, QSizePolicy::Fixed));

    ui->closePushButton->hide();
    ui->buttonBox->hide();
    setWindowTitle(tr("Workbooks"));

    ui->workbooksTabWidget->setStyleSheet(QStringLiteral(
        "QTabBar::tab { width: 200px; height: 36px; border: 2px solid rgb(0,124,194);"
        " border-bottom-color: white; border-radius: 0px; font-size: 14px; color: white; }"
        " QTabBar::tab:selected { background: rgb(0,97,150); border-bottom: 2px solid rgb(0,124,194);"
        " border-right: 2px solid white; }"
        " QTabBar::tab:!selected { background: rgb(0,124,194); border-bottom: 2px solid rgb(0,124,194);"
        " border-right: 2px solid white; }"));

    resize(1000, 500);

    // Has to be connected before setUserName fills the tab widget, because adding the first tab
    // already changes the current one, and the store is fetched in answer to that.
    connect(ui->workbooksTabWidget, &QTabWidget::currentChanged, this, &CWorkbooksDialog::onTabChanged);
    ui->filterPushButton->hide();
    m_offline = false;
    if (m_pWorkbooksManager) {
        if (CSorvantaSignals *hub = m_pWorkbooksManager->coreSignals())
            connect(hub, &CSorvantaSignals::ShowMyWorkbooksTab, this, &CWorkbooksDialog::showMyWorkbooksTab);
    }

    // This view lies over the dialog and belongs to no layout, so resizeEvent has to keep it at
    // the dialog's size. It stays hidden until showTranslationView asks for it.
    m_pTranslationView = new CWorkbooksTranslationView(this);
    m_pTranslationView->m_pDialog = this;
    m_pTranslationView->hide();
}

CWorkbooksScrollArea *CWorkbooksDialog::addView(QWidget *page, CWorkbooksView *view, int type)
{
    auto *scrollArea = new CWorkbooksScrollArea(this);
    scrollArea->setBackgroundRole(QPalette::NoRole);
    // The view arrives without an owner; from here on it belongs to the scroll area and is deleted
    // with it.
    view->setParent(scrollArea);
    view->m_pManager = m_pWorkbooksManager;
    scrollArea->m_pView = view;
    scrollArea->setWidget(view);
    // A starting size only: the width is replaced at the scroll area's next resize, while the
    // height stays until something else changes it.
    view->resize(100, 800);
    view->setWorkbooksType(type);
    // With a null page the caller places the returned area itself, as initStoreView does to put it
    // beside the filter panel. A page that already has a layout is left alone too.
    if (page && !page->layout()) {
        auto *layout = new QHBoxLayout(page);
        layout->addWidget(scrollArea);
    }
    return scrollArea;
}

void CWorkbooksDialog::initViews()
{
    CWorkbooksManager *m = m_pWorkbooksManager;

    m_pMyWorkbooksView = new CMyWorkbooksView;
    m_pMyWorkbooksScrollArea = addView(ui->myWorkbooksTab, m_pMyWorkbooksView, DownloadedKind);
    if (m) {
        m_pMyWorkbooksView->setWorkbooksList(m->m_pDownloadsList);
        m_pMyWorkbooksView->m_pCreatedList = m->m_pSavedList;
        m->loadDownloadedWorkbooks();
    }

    initStoreView();

    m_pReviewView = new CWorkbooksView;
    m_pReviewScrollArea = addView(ui->reviewTab, m_pReviewView, ReviewKind);
    m_pWorkgroupView = new CWorkbooksView;
    m_pWorkgroupScrollArea = addView(ui->workgroupTab, m_pWorkgroupView, WorkgroupKind);
    m_pMyWorkgroupsView = new CSectionWorkbooksView;
    m_pMyWorkgroupsScrollArea = addView(ui->myWorkgroupsTab, m_pMyWorkgroupsView, WorkgroupKind);
    if (m) {
        m_pReviewView->setWorkbooksList(m->m_pReviewList);
        m_pWorkgroupView->setWorkbooksList(m->m_pWorkgroupList);
        m_pMyWorkgroupsView->setWorkbooksList(m->m_pWorkgroupLoginList);
        if (CSorvantaSignals *hub = m->coreSignals()) {
            connect(hub, &CSorvantaSignals::WorkbooksRefresh, this, &CWorkbooksDialog::refreshViews);
            // Tile clicks come in over this one signal, and onWorkbookClicked decides by the kind
            // passed along which dialog to open.
            connect(hub, &CSorvantaSignals::WorkbookClicked, this, &CWorkbooksDialog::onWorkbookClicked);
        }
    }
}

void CWorkbooksDialog::initStoreView()
{
    auto *layout = new QHBoxLayout(ui->storeTab);
    layout->setContentsMargins(0, 0, 0, 0);
    ui->storeTab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Builds m_pFilterPanel, which the scroll area further down takes as its widget, so it has to
    // run first.
    initFilters();
    m_pStoreView = new CWorkbooksView;
    m_pStoreScrollArea = addView(nullptr, m_pStoreView, StoreKind);
    m_pStoreView->m_pScrollArea = m_pStoreScrollArea;
    if (m_pWorkbooksManager)
        m_pStoreView->setWorkbooksList(m_pWorkbooksManager->m_pDisplayStoreList);

    // The lists' heights would otherwise set the browser's least height, taller than a small
    // laptop's screen.
    m_pFilterScrollArea = new QScrollArea(ui->storeTab);
    m_pFilterScrollArea->setFrameShape(QFrame::NoFrame);
    m_pFilterScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pFilterScrollArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pFilterScrollArea->setWidgetResizable(true);
    // setWidget turns on the panel's background fill, so the fill can be turned off only after
    // this call.
    m_pFilterScrollArea->setWidget(m_pFilterPanel);
    // On the dialog's own white, as without the scroll area.
    m_pFilterPanel->setAutoFillBackground(false);
    m_pFilterScrollArea->viewport()->setAutoFillBackground(false);
    m_pFilterScrollArea->setFixedWidth(FilterPanelWidth);
    QScrollBar *bar = m_pFilterScrollArea->verticalScrollBar();
    // The area widens by the scroll bar's width when there is something to scroll, so the bar sits
    // beside the panel and does not cover its right edge, which could not be reached with the
    // horizontal bar switched off. With a bar of 17 pixels the area becomes FilterPanelWidth + 17,
    // and it shrinks back once the maximum is 0.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        m_pFilterScrollArea->setFixedWidth(FilterPanelWidth + (maximum > 0 ? bar->sizeHint().width() : 0));
    });
    layout->addWidget(m_pFilterScrollArea, 0);
    layout->addWidget(m_pStoreScrollArea, 1);
    // Measures the lists again once the event loop has had time to lay out the tab. With the
    // dialog as context object, the call is dropped if the dialog is destroyed before then.
    QTimer::singleShot(500, this, &CWorkbooksDialog::recalcFiltersGeometry);
}

void CWorkbooksDialog::initFilters()
{
    m_pFilterPanel = new QWidget(ui->storeTab);
    m_pFilterPanel->setMinimumWidth(180);
    m_pFilterPanel->setMaximumWidth(FilterPanelWidth);
    m_pFilterPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(m_pFilterPanel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    QFont headerFont = font();
    headerFont.setPointSize(10);
    headerFont.setWeight(75);
    // Adds one header row and its list to the panel; the order of the calls below is the order on
    // screen. The label and the button are passed as references to pointers, so each call also
    // fills the members that showHide and setMeasurementsMaximum use later.
    auto section = [&](const QString &title, QLabel *&label, QPushButton *&button, QListWidget *list,
                       int stretch, void (CWorkbooksDialog::*showHideSlot)()) {
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(6);
        label = new QLabel(title, m_pFilterPanel);
        label->setFont(headerFont);
        button = new QPushButton(QString(ShownArrow), m_pFilterPanel);
        button->setFlat(true);
        button->setFixedSize(20, 20);
        nameSectionToggle(button, title, true);
        connect(button, &QPushButton::clicked, this, showHideSlot);
        header->addWidget(label);
        header->addStretch();
        header->addWidget(button);
        layout->addLayout(header);
        list->setParent(m_pFilterPanel);
        layout->addWidget(list, stretch);
    };

    // Topics and levels get no scroll bar because they are given the full height of their rows,
    // see fitHeight. The measurement list takes the height that is left and scrolls when its rows
    // do not fit.
    m_pTopicsList = filterList(Qt::ScrollBarAlwaysOff, QSizePolicy::Fixed);
    m_pMeasurementsList = filterList(Qt::ScrollBarAsNeeded, QSizePolicy::Expanding);
    m_pMeasurementsList->setMinimumHeight(100);
    m_pLevelsList = filterList(Qt::ScrollBarAlwaysOff, QSizePolicy::Fixed);
    section(tr("Topics"), m_pTopicsLabel, m_pTopicsShowHide, m_pTopicsList, 0, &CWorkbooksDialog::onTopicsShowHide);
    section(QStringLiteral("Measurements"), m_pMeasurementsLabel, m_pMeasurementsShowHide, m_pMeasurementsList, 1,
        &CWorkbooksDialog::onMeasurementsShowHide);
    section(QStringLiteral("Level"), m_pLevelsLabel, m_pLevelsShowHide, m_pLevelsList, 0,
        &CWorkbooksDialog::onLevelsShowHide);
    layout->addStretch();

    // "All" has to go in first: chosenValues, filterRowChanged and resetFilters take row 0 to be
    // that row.
    for (QListWidget *list : filterLists())
        filterRow(list, tr("All"), -1, true);
    for (const WorkbookTopic &topic : qAsConst(CWorkbooksManager::topicsTable))
        filterRow(m_pTopicsList, topic.m_name, topic.m_code, false);
    if (m_pWorkbooksManager) {
        const CSensorsMeasurements &catalogue = m_pWorkbooksManager->m_sensorsMeasurements;
        // The first two catalogue entries get no row, so a catalogue of 12 measurements adds ten
        // rows below "All".
        for (int i = 2; i < catalogue.getNumMeasurements(); ++i) {
            const MeasurementItem item = catalogue.getMeasurementsItem(i);
            filterRow(m_pMeasurementsList,
                QCoreApplication::translate("CSensorsMeasurements", item.m_name.toUtf8().constData()),
                int(item.m_id), false);
        }
    }
    for (const WorkbookGradeLevel &level : CWorkbook::gradeLevelesInfo)
        filterRow(m_pLevelsList, QCoreApplication::translate("QObject", level.m_name.toUtf8().constData()),
            level.m_code, false);

    // Connected only after the lists are filled, because adding flags, values and check marks to a
    // row emits itemChanged, and the filters would run again for row after row during setup.
    connectFilterList(m_pTopicsList, &CWorkbooksDialog::onFilterTopicClicked);
    connectFilterList(m_pMeasurementsList, &CWorkbooksDialog::onFilterMeasurementClicked);
    connectFilterList(m_pLevelsList, &CWorkbooksDialog::onFilterLevelsClicked);
}

QList<QListWidget *> CWorkbooksDialog::filterLists() const
{
    return { m_pTopicsList, m_pMeasurementsList, m_pLevelsList };
}

// --- login state and tabs ---------------------------------------------------------------

void CWorkbooksDialog::setUserName(const QString &userName, const QString &workgroup)
{
    if (m_pWorkbooksManager) {
        m_pWorkbooksManager->m_currentUser = userName;
        m_pWorkbooksManager->m_workgroup = workgroup;
    }
    buildUserMenu();
    // The controls are enabled first and two of them are disabled again below for a workgroup.
    // Clear Search stays enabled there, because pressing it is a way out of the workgroup, see
    // onClearSearchButtonClicked. The null checks cover a call before init has made the controls.
    for (QWidget *control : { static_cast<QWidget *>(m_pSearchLineEdit), static_cast<QWidget *>(m_pSearchButton),
             static_cast<QWidget *>(m_pClearSearchButton) }) {
        if (control)
            control->setEnabled(true);
    }

    // Each tab change goes through onTabChanged: the first store tab fetches the store.
    QTabWidget *tabs = ui->workbooksTabWidget;
    tabs->clear();
    // A connected workgroup gets a single tab: the store, the downloads and the review tab stay
    // out until setUserName is called without a workgroup.
    if (!workgroup.isEmpty()) {
        const int index = tabs->addTab(m_pWorkgroupTab, workgroup);
        tabs->setTabToolTip(index, tr("Workbooks of connected workgroup"));
        if (m_pWorkbooksManager)
            m_pWorkbooksManager->m_searchText.clear();
        if (m_pSearchLineEdit)
            m_pSearchLineEdit->setEnabled(false);
        if (m_pSearchButton)
            m_pSearchButton->setEnabled(false);
        return;
    }
    // The fixed tool tip indexes 0, 1 and 2 hold because the tab widget was just cleared and the
    // tabs are added in this order. onSearchFieldEnter also counts on the store being tab 0.
    tabs->addTab(m_pStoreTab, tr("Store"));
    tabs->setTabToolTip(0, tr("Workbooks store"));
    tabs->addTab(m_pMyWorkbooksTab, tr("Downloaded Workbooks"));
    tabs->setTabToolTip(1, tr("Workbooks you downloaded or created"));
    if (m_pWorkbooksManager && m_pWorkbooksManager->m_isReviewer && !m_offline) {
        tabs->addTab(m_pReviewTab, tr("For Review"));
        tabs->setTabToolTip(2, tr("Workbooks for your review"));
    }
    if (m_pMyWorkgroupsView)
        m_pMyWorkgroupsView->updateSectionsList();
}

void CWorkbooksDialog::showMyWorkbooksTab()
{
    // While a workgroup is connected this page is not among the tabs; indexOf then gives -1 and
    // the current tab stays.
    const int index = ui->workbooksTabWidget->indexOf(m_pMyWorkbooksTab);
    if (index >= 0)
        ui->workbooksTabWidget->setCurrentIndex(index);
}

void CWorkbooksDialog::onTabChanged(int)
{
    // Compared by page and not by index, because tab 0 is the workgroup's page while one is
    // connected.
    const bool store = ui->workbooksTabWidget->currentWidget() == m_pStoreTab;
    CWorkbooksManager *m = m_pWorkbooksManager;
    // An empty store list counts as not fetched yet. As long as it stays empty, each return to the
    // store tab fetches again; once it holds something, switching tabs costs no request. Offline
    // or with a workgroup connected nothing is fetched here.
    if (store && m && !m_offline && m->m_workgroup.isEmpty() && m->m_pStoreList->count() == 0) {
        resetFilters();
        m->getStoreWorkbooks(QStringList(), QStringList { settingsLanguage() }, m->m_pCache->getStoreLastUpdateTime());
    }
    if (m_pLanguageAction) {
        m_pLanguageAction->setIcon(iconOf(store ? LanguageEnabledIcon : LanguageDisabledIcon));
        m_pLanguageAction->setEnabled(store);
        m_pLanguageAction->setVisible(store);
    }
    if (m_pRightToolBar)
        m_pRightToolBar->update();
    // Emitted after the language action has been shown or hidden, because both that and the
    // current tab affect the point getAIBOtButtonPoint returns.
    if (m && m->coreSignals())
        m->coreSignals()->SignalRepositionAIBot();
}

QPoint CWorkbooksDialog::getAIBOtButtonPoint()
{
    // Returned while the tool bar or the button does not exist; the other result is a position in
    // screen coordinates.
    const QPoint none(-1000, -1000);
    if (!m_pRightToolBar || !m_pLanguageAction || !m_pCreateAction)
        return none;
    // Select Language is visible on the store tab alone, so elsewhere the point is taken from the
    // Create button.
    QAction *action
        = ui->workbooksTabWidget->currentWidget() == m_pStoreTab ? m_pLanguageAction : m_pCreateAction;
    QWidget *button = m_pRightToolBar->widgetForAction(action);
    if (!button)
        return none;
    return m_pRightToolBar->mapToGlobal(m_pRightToolBar->actionGeometry(action).topLeft());
}

void CWorkbooksDialog::refreshViews()
{
    // The flag works once: it makes the store view promote its workbooks at the next paint and is
    // then cleared, so later refreshes just repaint.
    if (m_storeViewRelayout && m_pStoreView) {
        m_pStoreView->m_promoteOnPaint = true;
        m_storeViewRelayout = false;
    }
    for (QWidget *view : { static_cast<QWidget *>(m_pMyWorkbooksView), static_cast<QWidget *>(m_pStoreView),
             static_cast<QWidget *>(m_pReviewView), static_cast<QWidget *>(m_pWorkgroupView) }) {
        if (view)
            view->update();
    }
}

// --- tile clicks ------------------------------------------------------------------------

void CWorkbooksDialog::onWorkbookClicked(CWorkbook *workbook, int kind)
{
    CWorkbooksManager *m = m_pWorkbooksManager;
    if (!workbook || !m)
        return;
    switch (kind) {
    case DownloadedKind: {
        // Only the data file is needed to open it; an icon or a preview may still be on its way.
        if (workbook->m_downloadItems.contains(CWorkbook::DataFileItem)) {
            log_file(QStringLiteral("CWorkbooksDialog Unzip failed:") + workbook->m_id);
            CPrompt::information(this, tr("Quvarin"), tr("The workbook is still being downloaded."));
            return;
        }
        // Says why when it cannot be opened, and offers the download again when its files went.
        if (!m->prepareDownloadedWorkbook(workbook, this)) {
            log_file(QStringLiteral("CWorkbooksDialog Unzip failed:") + workbook->m_id);
            return;
        }
        bool idOk = false;
        const int userId = m->m_userId.toInt(&idOk, 10);
        // Counts as the user's own when the numeric user id equals the author id and the workbook
        // has a workgroup. idOk matters because toInt gives 0 for text that is no number, which
        // would otherwise match an author id of 0. User "57" and author 57 with a workgroup set
        // open the dialog with mode 2, and without a workgroup with mode 0.
        const bool own = idOk && userId == workbook->m_authorId && !workbook->m_workgroupId.isEmpty();
        auto *dialog = new CWorkbookOpenDialog(this);
        dialog->m_pManager = m;
        dialog->setWorkbook(workbook, own ? 2 : 0);
        dialog->exec();
        return;
    }
    case CreatedKind: {
        auto *editor = new CWorkbookEditDialog(this);
        // The order matters: init expects the manager to be set, and loadWorkbook comes after it.
        // The editor changes the passed record itself, not a copy.
        editor->m_pManager = m;
        editor->init();
        editor->loadWorkbook(workbook);
        editor->exec();
        return;
    }
    case StoreKind: {
        // Released here: a kept one would go on answering every thumbnails refresh.
        auto dialog = std::make_unique<CWorkbookViewDialog>(this);
        dialog->m_pManager = m;
        dialog->setWorkbook(workbook);
        dialog->exec();
        return;
    }
    case ReviewKind: {
        // Checked here before unpacking, because unzipForOpening looks at a running download only
        // when neither the extracted index nor the data file is there.
        if (workbook->m_downloadItems.contains(CWorkbook::DataFileItem)) {
            CPrompt::information(this, tr("Quvarin"), tr("The workbook is still being downloaded."));
            return;
        }
        if (!unzipForOpening(workbook))
            return;
        // Runs after unzipForOpening has succeeded, so the extracted files are in place by now.
        m->openWorkbookData(workbook);
        auto *dialog = new CWorkbookReviewDialog(this);
        dialog->m_pManager = m;
        dialog->setWorkbook(workbook);
        dialog->exec();
        return;
    }
    case WorkgroupKind: {
        if (!unzipForOpening(workbook))
            return;
        m->openWorkbookData(workbook);
        auto *dialog = new CWorkbookOpenDialog(this);
        dialog->m_pManager = m;
        dialog->setWorkbook(workbook, 1);
        dialog->exec();
        return;
    }
    default:
        return;
    }
}

bool CWorkbooksDialog::unzipForOpening(CWorkbook *workbook)
{
    // Callers have to make sure that the manager is set; onWorkbookClicked returns early without
    // one. On false the user has already been told why, so the caller shows no message of its own.
    CWorkbooksCache *cache = m_pWorkbooksManager->m_pCache;
    // Nothing extracted and nothing to extract: the data file is still coming, or went.
    if (!QFileInfo::exists(cache->workbookIndexFilePath(workbook->m_id))
        && !cache->workbookDataFileExists(workbook)) {
        if (workbook->m_downloadItems.contains(CWorkbook::DataFileItem))
            CPrompt::information(this, tr("Quvarin"), tr("The workbook is still being downloaded."));
        else
            CPrompt::critical(this, tr("Quvarin"), CWorkbooksManager::filesMissing());
        return false;
    }
    // The cache puts the reason of a failed write in here, and openFailure builds the message from
    // it.
    QString writeFailure;
    if (cache->unzipDataFile(workbook, &writeFailure))
        return true;
    CPrompt::critical(this, tr("Quvarin"), CWorkbooksManager::openFailure(writeFailure));
    return false;
}

// --- create, login, language ------------------------------------------------------------

void CWorkbooksDialog::onCreate()
{
    if (!m_pWorkbooksManager)
        return;
    if (m_pWorkbooksManager->m_loggedIn) {
        openCreateDialog();
        return;
    }
    m_pWorkbooksManager->userLogin();
    // The editor is not opened without a login, so the manager keeps the request to create a
    // workbook.
    m_pWorkbooksManager->m_pendingCreate = true;
}

void CWorkbooksDialog::openCreateDialog()
{
    // The editor works on the manager's lists; a browser not yet given one opens nothing.
    if (!m_pWorkbooksManager)
        return;
    auto *editor = new CWorkbookEditDialog(this);
    editor->m_pManager = m_pWorkbooksManager;
    // No loadWorkbook follows, unlike for a tile click, so the editor starts without an existing
    // record.
    editor->init();
    editor->exec();
}

void CWorkbooksDialog::onUserLogin()
{
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->userLogin();
}

void CWorkbooksDialog::onUserLogout()
{
    // Moves to the first tab while the old tabs are still there; setUserName rebuilds them at the
    // end.
    ui->workbooksTabWidget->setCurrentIndex(0);
    if (m_pWorkbooksManager) {
        m_pWorkbooksManager->userLogout();
        // Has to be cleared before setUserName below, which reads it to decide whether the "For
        // Review" tab is added.
        m_pWorkbooksManager->m_isReviewer = false;
    }
    forgetUnsavedWorkbookPassword(CSettings::m_pSettings);
    setUserName(QString(), QString());
}

void CWorkbooksDialog::onChangeLanguage()
{
    // Released on return, so repeated openings do not pile up dialogs under the browser.
    auto dialog = std::make_unique<CWorkbooksLanguageDialog>(this);
    // Keeps 15 pixels from the right edge, or from the left one in a right-to-left language. In a
    // browser 1000 wide, a dialog 300 wide gets x = 685.
    const int x = MultiLanguage::isRTL() ? 15 : width() - dialog->width() - 15;
    dialog->move(x, (m_pRightToolBar ? m_pRightToolBar->mapTo(this, QPoint()).y() : 0) + 70);
    const QString current = settingsLanguage();
    dialog->setCurrentLanguage(current);
    // Cancelling or choosing the language already set neither writes the settings nor reloads
    // anything.
    if (dialog->exec() != QDialog::Accepted || dialog->m_languageCode == current)
        return;
    // The choice is stored before the manager hears of it, because settingsLanguage reads it from
    // the settings for a store fetch.
    if (CSettings::m_pSettings) {
        CSettings::m_pSettings->m_workbooksLanguage = dialog->m_languageCode;
        CSettings::m_pSettings->SaveSettings();
    }
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->languageChanged();
}

void CWorkbooksDialog::showTranslationView(bool show, bool languageChanged)
{
    if (!m_pTranslationView)
        return;
    if (!show) {
        m_pTranslationView->hide();
        return;
    }
    m_pTranslationView->m_languageChanged = languageChanged;
    m_pTranslationView->grabBackground();
    m_pTranslationView->show();
    m_pTranslationView->start();
}

// --- grid and list ----------------------------------------------------------------------

void CWorkbooksDialog::setDisplayType(int type)
{
    // The views outside the current tab are switched as well, so the chosen arrangement holds when
    // the user changes tabs. Type 0 is the grid and 1 the list.
    for (CWorkbooksView *view : { static_cast<CWorkbooksView *>(m_pMyWorkbooksView), m_pStoreView, m_pReviewView,
             m_pWorkgroupView, static_cast<CWorkbooksView *>(m_pMyWorkgroupsView) }) {
        if (view)
            view->setDisplayType(type);
    }
    // A scroll position from one arrangement points at other workbooks in the next, so the areas
    // go back to the start.
    for (CWorkbooksScrollArea *area : { m_pMyWorkbooksScrollArea, m_pStoreScrollArea, m_pReviewScrollArea,
             m_pWorkgroupScrollArea, m_pMyWorkgroupsScrollArea }) {
        if (area)
            area->scrollToTop();
    }
}

void CWorkbooksDialog::onGridView()
{
    // The action has already toggled itself when triggered arrives, so a press on the active mode
    // leaves it unchecked. It is checked again and nothing else happens, which keeps exactly one
    // of the two modes on. setChecked emits toggled but not triggered, so this slot is not entered
    // again.
    if (!m_pGridAction->isChecked()) {
        m_pGridAction->setChecked(true);
        return;
    }
    setDisplayType(0);
    m_pListAction->setChecked(false);
}

void CWorkbooksDialog::onListView()
{
    if (!m_pListAction->isChecked()) {
        m_pListAction->setChecked(true);
        return;
    }
    setDisplayType(1);
    m_pGridAction->setChecked(false);
}

// --- show and resize --------------------------------------------------------------------

void CWorkbooksDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // During the show event the layout may not be settled, so the heights are worked out once the
    // pending events are done and again 50 ms later.
    QTimer::singleShot(0, this, &CWorkbooksDialog::recalcFiltersGeometry);
    QTimer::singleShot(50, this, &CWorkbooksDialog::recalcFiltersGeometry);
}

void CWorkbooksDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_pTranslationView) {
        // The translation view is outside the layouts and has to be fitted over the dialog by
        // hand.
        m_pTranslationView->resize(size());
        m_pTranslationView->move(0, 0);
    }
    recalcFiltersGeometry();
}

// --- filters ----------------------------------------------------------------------------

void CWorkbooksDialog::connectFilterList(QListWidget *list, void (CWorkbooksDialog::*slot)(QListWidgetItem *))
{
    // filterRowChanged reconnects after each change; the unique connection makes sure a list is
    // never connected twice, which would run the filters twice per click.
    connect(list, &QListWidget::itemChanged, this, slot, Qt::UniqueConnection);
}

void CWorkbooksDialog::filterRowChanged(
    QListWidget *list, void (CWorkbooksDialog::*slot)(QListWidgetItem *), QListWidgetItem *item)
{
    // Disconnected while the rows are changed, because setFlags and setCheckState emit itemChanged
    // and would lead back in here, with a filter run for row after row.
    disconnect(list, &QListWidget::itemChanged, this, slot);
    if (item && list->row(item) == 0) {
        const bool all = item->checkState() == Qt::Checked;
        for (int row = 1; row < list->count(); ++row) {
            QListWidgetItem *other = list->item(row);
            // Checking "All" checks the other rows and locks them. Unchecking it unlocks and
            // clears them, so the manager then gets an empty selection for this list until a row
            // is checked.
            other->setFlags(all ? Qt::ItemIsUserCheckable : (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            other->setCheckState(all ? Qt::Checked : Qt::Unchecked);
        }
    }
    connectFilterList(list, slot);
    // During a reset the filter run is left to resetFilters, which does it once at the end.
    if (!m_resettingFilters)
        onFiltersChanged();
}

void CWorkbooksDialog::onFilterTopicClicked(QListWidgetItem *item)
{
    filterRowChanged(m_pTopicsList, &CWorkbooksDialog::onFilterTopicClicked, item);
}

void CWorkbooksDialog::onFilterMeasurementClicked(QListWidgetItem *item)
{
    filterRowChanged(m_pMeasurementsList, &CWorkbooksDialog::onFilterMeasurementClicked, item);
}

void CWorkbooksDialog::onFilterLevelsClicked(QListWidgetItem *item)
{
    filterRowChanged(m_pLevelsList, &CWorkbooksDialog::onFilterLevelsClicked, item);
}

void CWorkbooksDialog::onFiltersChanged()
{
    if (!m_pWorkbooksManager)
        return;
    // The manager takes topic codes as text but measurements and levels as numbers.
    QStringList topics;
    for (int code : chosenValues(m_pTopicsList))
        topics << QString::number(code);
    m_pWorkbooksManager->updateFilters(topics, chosenValues(m_pMeasurementsList), chosenValues(m_pLevelsList));
}

int CWorkbooksDialog::fitHeight(const QListWidget *list) const
{
    const int rows = list->count();
    const int rowHeight = rows > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 6;
    // Takes the first row's height for all rows. Six rows of 20 pixels without frame or spacing
    // give 6 * 20 + 4 = 124.
    return rows * rowHeight + 2 * list->frameWidth() + list->spacing() * std::max(rows - 1, 0) + 4;
}

void CWorkbooksDialog::setMeasurementsMaximum(int reserve)
{
    QWidget *area = m_pFilterPanel ? m_pFilterPanel : m_pStoreTab;
    // What the topics, the levels and the three headers leave of the panel goes to the
    // measurements. A panel of 600 with lists of 124 and 104 and headers of 16 leaves 600 - 228 -
    // 48 = 324, and with a reserve of 48 the maximum is 276. The result does not go below
    // MeasurementsMinHeight.
    int available = area->contentsRect().height() - m_pTopicsList->height() - m_pLevelsList->height();
    for (QLabel *header : { m_pTopicsLabel, m_pMeasurementsLabel, m_pLevelsLabel })
        available -= header ? header->sizeHint().height() : MissingHeaderHeight;
    m_pMeasurementsList->setMaximumHeight(std::max(MeasurementsMinHeight, available - reserve));
}

void CWorkbooksDialog::resetFilters()
{
    if (!m_pTopicsList || !m_pMeasurementsList || !m_pLevelsList)
        return;
    m_pTopicsList->setFixedHeight(fitHeight(m_pTopicsList));
    m_pLevelsList->setFixedHeight(fitHeight(m_pLevelsList));
    // Has to follow the two fixed heights above, because it subtracts the current heights of those
    // lists.
    setMeasurementsMaximum(ResetReserve);

    // The check marks set below still emit itemChanged, and filterRowChanged sees this flag and
    // skips the manager. One call to onFiltersChanged after the loop replaces a call per row.
    m_resettingFilters = true;
    for (QListWidget *list : filterLists()) {
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setCheckState(row == 0 ? Qt::Checked : Qt::Unchecked);
    }
    m_resettingFilters = false;
    onFiltersChanged();

    QTimer::singleShot(0, this, &CWorkbooksDialog::recalcFiltersGeometry);
    QTimer::singleShot(50, this, &CWorkbooksDialog::recalcFiltersGeometry);
}

void CWorkbooksDialog::recalcFiltersGeometry()
{
    if (!m_pFilterPanel || !m_pTopicsList || !m_pMeasurementsList || !m_pLevelsList)
        return;
    m_pFilterPanel->setFixedWidth(FilterPanelWidth);
    // isHidden is true only for a list the user folded away. isVisible would also be false while
    // another tab is in front or the dialog is not shown, and the height would then be left out of
    // date.
    if (!m_pTopicsList->isHidden())
        m_pTopicsList->setFixedHeight(fitHeight(m_pTopicsList));
    if (!m_pLevelsList->isHidden())
        m_pLevelsList->setFixedHeight(fitHeight(m_pLevelsList));
    // The maximum set next is at least this same value, so the minimum cannot exceed it.
    m_pMeasurementsList->setMinimumHeight(MeasurementsMinHeight);
    setMeasurementsMaximum(RecalcReserve);
    m_pMeasurementsList->updateGeometry();
}

void CWorkbooksDialog::updateFiltersLayoutNow()
{
    recalcFiltersGeometry();
}

void CWorkbooksDialog::showHide(QListWidget *list, QPushButton *button, const QLabel *title)
{
    // Asks for the list's own hidden state, so the toggle works whether or not the panel is on
    // screen at the moment.
    const bool hide = !list->isHidden();
    list->setHidden(hide);
    button->setText(QString(hide ? HiddenArrow : ShownArrow));
    // The name describes the next press: after hiding "Topics" the button reads "Show Topics". The
    // section name comes from the label, so it matches the language shown.
    nameSectionToggle(button, title->text(), !hide);
    if (m_pFilterPanel)
        m_pFilterPanel->updateGeometry();
}

void CWorkbooksDialog::onTopicsShowHide()
{
    showHide(m_pTopicsList, m_pTopicsShowHide, m_pTopicsLabel);
}

void CWorkbooksDialog::onMeasurementsShowHide()
{
    showHide(m_pMeasurementsList, m_pMeasurementsShowHide, m_pMeasurementsLabel);
}

void CWorkbooksDialog::onLevelsShowHide()
{
    showHide(m_pLevelsList, m_pLevelsShowHide, m_pLevelsLabel);
}

// --- search -----------------------------------------------------------------------------

void CWorkbooksDialog::onSearchFieldEnter()
{
    const QString text = m_pSearchLineEdit->text();
    // Searching for nothing is the same as Clear Search.
    if (text.isEmpty()) {
        onClearSearchButtonClicked();
        return;
    }
    // Results belong to the store tab, which is tab 0 here: with a workgroup connected the search
    // field and the search button are disabled. If the store list is still empty, this tab change
    // also starts its fetch, before the search.
    ui->workbooksTabWidget->setCurrentIndex(0);
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->searchWorkbooks(text);
}

void CWorkbooksDialog::onSearchButtonClicked()
{
    onSearchFieldEnter();
}

void CWorkbooksDialog::onClearSearchButtonClicked()
{
    m_pSearchLineEdit->clear();
    // The manager's text goes before the filters run again, so they are not applied with the old
    // search still set.
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->m_searchText.clear();
    onFiltersChanged();
    // Leaving a connected workgroup means logging out. onUserLogout calls setUserName with empty
    // names, which brings back the store and downloads tabs and enables the search field again.
    if (m_pWorkbooksManager && !m_pWorkbooksManager->m_workgroup.isEmpty())
        onUserLogout();
}

#include "workbooksdialog.moc"
