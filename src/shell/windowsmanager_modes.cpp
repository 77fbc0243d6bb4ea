// The application modes (workbooks, research, weather station, lab), opening a workbook and
// its layout, and the setup services that live with them.

#include "shell/windowsmanager.h"

#include "analysis/calculator.h"
#include "app/busycursor.h"
#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "files/workspacesaver.h"
#include "graph/graphwindow.h"
#include "logger/bluetoothapi.h"
#include "logger/ilogger.h"
#include "research/researchwindow.h"
#include "research/saveresearchlabdialog.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/filedialog.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "weather/weathersettingsdialog.h"
#include "weather/weatherwindow.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooklogindialog.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace
{

constexpr int kModeToastMs = 10000;
constexpr int kSetSensorIdWaitMs = 500;
// Each further workbook video moves this far right and down from the first one's corner, so the
// third sits 30 pixels off in both directions.
constexpr int kCascadeStep = 15;
// Far right of any screen: the windows stay alive but out of sight.
constexpr int kOutOfSight = 10000;

// Can be null, so callers test the result or fall back to a default before they read from it.
CSettings *settings()
{
    return CSettings::m_pSettings;
}

// A workbook with rate code 5 gives 0 when its sampling type is 1, and 5 for other types. Go
// through this rather than reading m_rateCode, or manual sampling is lost.
int workbookRateCode(const CWorkbook *workbook)
{
    // Manual sampling has its own rate code.
    return workbook->m_samplingType == 1 ? 0 : workbook->m_rateCode;
}

// closeOtherWindows spares these types because the mode changes move, hide or show them again
// instead of creating them anew. A new window type that must survive a mode change has to be
// listed here. A null pointer gives false.
bool isWorkspaceKeeper(QMdiSubWindow *sub)
{
    return qobject_cast<CWeatherWindow *>(sub) || qobject_cast<CMinimalSetupWindow *>(sub)
        || qobject_cast<CFullSetupWindow *>(sub) || qobject_cast<CHistoryWindow *>(sub)
        || qobject_cast<CResearchWindow *>(sub);
}

// A video named by a downloaded workbook must stay inside its assets folder; an empty folder
// means the names are full paths the user chose in the editor.
QString workbookVideoPath(const QString &assetsFolder, const QString &fileName)
{
    if (assetsFolder.isEmpty())
        return fileName;
    // Only joins the two parts: "assets" and "drop.mp4" give "assets/drop.mp4" with the platform's
    // separator. A ".." in the name is not resolved here; openWorkbook passes the result to
    // insideFolder for that.
    return assetsFolder + QDir::separator() + fileName;
}

// Compares canonical paths, in which links and ".." are already resolved. Qt returns an empty
// canonical path for something that does not exist, so a missing folder or file counts as outside.
bool insideFolder(const QString &folder, const QString &path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty())
        return false;
    // The added slash keeps a sibling out: "/wb/assets2/a.mp4" starts with "/wb/assets" but not
    // with "/wb/assets/". The folder itself does not count as inside either.
    return canonical.startsWith(root + QLatin1Char('/'));
}

} // namespace

// --- shared steps ---------------------------------------------------------------------------

namespace
{

// The main window; the workspace itself when it stands alone, so nothing outlives it.
QWidget *topParent(CWindowsManager *manager)
{
    // The cast gives both branches of the conditional the common type QWidget *.
    return manager->m_pMainWindow ? static_cast<QWidget *>(manager->m_pMainWindow) : manager;
}

// Moves the windows instead of hiding them, so their visible state does not change;
// onDebugShowSetup brings them back to the origin. The setup windows must exist by now, while the
// history window is optional.
void moveSetupOutOfSight(CWindowsManager *manager)
{
    manager->m_pSetupWindow->m_pFullSetupWindow->move(kOutOfSight, 0);
    manager->m_pSetupWindow->m_pMinimalSetupWindow->move(kOutOfSight, 0);
    if (manager->m_pHistoryWindow)
        manager->m_pHistoryWindow->move(kOutOfSight, 0);
}

void closeOtherWindows(CWindowsManager *manager)
{
    // subWindowList returns its own list, so closing a window during the walk does not disturb the
    // loop.
    for (QMdiSubWindow *sub : manager->subWindowList(QMdiArea::CreationOrder)) {
        if (!isWorkspaceKeeper(sub))
            sub->close();
    }
}

// The lab takes its own setup back; the other modes start from the summary's defaults.
void modeEpilogue(CWindowsManager *manager, bool hideBrowser, bool lab = false)
{
    if (lab)
        manager->m_pSetupWindow->restoreLabSetup();
    else
        manager->m_pSetupWindow->OnSetupSummaryChanged();
    if (hideBrowser && manager->m_pWorkbooksDialog)
        manager->m_pWorkbooksDialog->hide();
    // Research, weather station and standard mode all end here, so entering any of them logs the
    // workbook user out. onShowWorkbooks does not come this way and keeps the current user.
    if (manager->m_pWorkbooksManager)
        manager->m_pWorkbooksManager->userLogout();
    if (MainWindow *main = manager->m_pMainWindow) {
        main->m_aiBotButtonState = 1;
        main->repositionAIBotDelayed();
    }
}

// True means the mode must not start: standard mode has been requested and the toast sent, and the
// caller has to return at once. Without a connected logger the answer is false, whatever type
// m_loggerType still holds.
bool adapterRefused(CWindowsManager *manager, const QString &toast)
{
    if (!manager->m_loggerConnected || manager->m_loggerType != CLogicManager::AdapterType)
        return false;
    emit manager->m_pSignals->StartStandardMode();
    manager->m_pSignals->SignalShowToast(toast, kModeToastMs);
    return true;
}

// Needs a sensor index of 0 or more; callers treat a negative one as "no X axis in this workbook"
// and skip the call. The setup info is filled in before the window is told, and port and sub-index
// go back to 0 so nothing of an earlier axis is combined with the new sensor.
void applyWorkbookXAxis(CSetupWindow *setup, const CWorkbook *workbook)
{
    const int index = workbook->m_xAxisSensor;
    XAxisInfo &axis = setup->m_pSetupInfo->m_XAxis;
    axis.m_SensorIndex = index;
    axis.m_Port = 0;
    axis.m_SubIndex = 0;
    setup->setXAxis(index);
    setup->XAxisChanged(index);
}

// Only adds selections. Callers run clearSensorsSelections first, otherwise sensors chosen earlier
// would stay selected beside the workbook's own.
void selectWorkbookSensors(CSetupWindow *setup, const CWorkbook *workbook)
{
    for (const WorkbookMeasurement &measurement : workbook->m_measurements)
        setup->selectWorkbookMeasurementSensor(measurement);
}

// Comes after rate, sample count and sensors have been written to the setup: the summary is
// handled first, then the minimal and the full window are updated.
void refreshSetupFromWorkbook(CSetupWindow *setup)
{
    setup->OnSetupSummaryChangedFromWorkbook();
    setup->m_pMinimalSetupWindow->updateMinimalSetupWindow();
    setup->updateSetupWindow(1);
}

} // namespace

// --- workbooks mode and login ---------------------------------------------------------------

void CWindowsManager::onShowWorkbooks()
{
    if (m_pMainWindow)
        m_pMainWindow->showLandingPage(false);
    // Stands before the application mode and toolbars are changed, so a refusal leaves the stored
    // mode as it was.
    if (adapterRefused(this, tr("VESKLink cannot be used in Workbooks, switching to Lab Experiments")))
        return;
    // Only fills in an empty user; one set by an earlier login or by offline use is kept.
    if (m_pWorkbooksManager->m_currentUser.isEmpty())
        m_pWorkbooksManager->setCurrentUser(QString(), 0, false);
    if (settings())
        settings()->m_applicationMode = 2;
    if (m_pMainWindow)
        m_pMainWindow->updateToolbarsByMode(2);
    // Opens as online whatever the login status is; onWorkbooks is the entry that carries offline
    // mode over to the dialog.
    showWorkbooksDialog(false);
    // Chosen on the landing page, the browser comes over the Lab's windows, which may have been
    // raised over it since it was last shown.
    if (m_pWorkbooksDialog) {
        m_pWorkbooksDialog->raise();
        m_pWorkbooksDialog->activateWindow();
    }
}

void CWindowsManager::onWorkbooks()
{
    showWorkbooksDialog(m_pWorkbooksManager->m_loginStatus == CWorkbooksManager::OfflineMode);
}

void CWindowsManager::showWorkbooksDialog(bool offline)
{
    m_pWorkbooksManager->m_pCache->copyOldDownaloadFolder();
    // The dialog is built once and then reused. The manager is assigned before init and initViews
    // so that both can rely on it, and the member is set only when the dialog is complete. It is
    // modeless, which keeps the main window's menu usable.
    if (!m_pWorkbooksDialog) {
        auto *dialog = new CWorkbooksDialog(topParent(this));
        dialog->m_pWorkbooksManager = m_pWorkbooksManager;
        dialog->init();
        dialog->setModal(false);
        dialog->initViews();
        m_pWorkbooksDialog = dialog;
    }
    CWorkbooksDialog *dialog = m_pWorkbooksDialog;
    dialog->settOffline(offline);
    // Without a login the name shown is cleared and only the workgroup, possibly empty, is passed
    // on. After a login, onWorkbooksLoginStatus sets the name itself once this method returns.
    const int status = m_pWorkbooksManager->m_loginStatus;
    if (status == CWorkbooksManager::NotLoggedIn || status == CWorkbooksManager::StatusLoggedOut)
        dialog->setUserName(QString(), m_pWorkbooksManager->m_workgroup);
    if (m_pMainWindow) {
        // Over the main window below its menu bar, which stays in reach: its File menu's Exit
        // leads back to the landing page and so to the Lab.
        const QRect area = m_pMainWindow->researchArea();
        // The dialog is a window of its own and needs screen coordinates: with the main window's
        // origin at (100, 50) and an area starting at (0, 30), it opens at (100, 80). The research
        // window is a child and takes the same area unmapped.
        dialog->setGeometry(QRect(m_pMainWindow->mapToGlobal(area.topLeft()), area.size()));
    }
    // Has to be read before show(), after which it would be true every time. It keeps the
    // translation view from opening again over a browser that is already on screen.
    const bool wasVisible = dialog->isVisible();
    dialog->show();
    dialog->resetFilters();
    // The first call runs once control is back in the event loop, the second 50 ms later for a
    // layout that settles late. With the dialog as context, neither fires after it has been
    // destroyed.
    QTimer::singleShot(0, dialog, &CWorkbooksDialog::updateFiltersLayoutNow);
    QTimer::singleShot(50, dialog, &CWorkbooksDialog::updateFiltersLayoutNow);
    const QString language = settings() ? QString(settings()->m_workbooksLanguage) : QString();
    // A user with language "de" and no workgroup gets the translation view when the browser
    // appears; "en", an empty language or a workgroup skips it.
    if (!language.isEmpty() && language != QLatin1String("en") && m_pWorkbooksManager->m_workgroup.isEmpty()
        && !wasVisible)
        dialog->showTranslationView(true, false);
    if (m_pMainWindow) {
        m_pMainWindow->m_aiBotButtonState = 1;
        m_pMainWindow->repositionAIBotDelayed();
    }
}

void CWindowsManager::onWorkbooksLoginStatus(int status)
{
    // Closing hides the dialog; the offline branch still reads the name typed in it.
    if (m_pWorkbookLoginDialog)
        m_pWorkbookLoginDialog->close();
    CWorkbooksManager *workbooks = m_pWorkbooksManager;
    CSettings *store = settings();
    switch (status) {
    case CWorkbooksManager::StatusLoggedIn: {
        if (store)
            store->m_workbooksLoggedIn = true;
        // The incoming code and the stored status are different values. The stored one must be set
        // before showWorkbooksDialog, which reads it to decide whether to clear the user name.
        workbooks->m_loginStatus = CWorkbooksManager::LoggedInOnline;
        if (m_pMainWindow)
            m_pMainWindow->showLandingPage(false);
        showWorkbooksDialog(false);
        if (m_pWorkbooksDialog) {
            // A workgroup takes precedence: its name is shown and the user name left empty.
            // Otherwise the last user from the settings is shown.
            if (!workbooks->m_workgroup.isEmpty())
                m_pWorkbooksDialog->setUserName(QString(), workbooks->m_workgroup);
            else
                m_pWorkbooksDialog->setUserName(store ? QString(store->m_workbookLastUser) : QString(), QString());
        }
        break;
    }
    case CWorkbooksManager::StatusLoginFailed:
        if (store)
            store->m_workbooksLoggedIn = false;
        CPrompt::critical(nullptr, tr("Quvarin"),
            withCause(tr("Login Failed!"), workbooks->m_pAPI->loginFailureCause()), QMessageBox::Ok);
        workbooks->m_loginStatus = CWorkbooksManager::NotLoggedIn;
        break;
    case CWorkbooksManager::StatusLoggedOut:
        if (store)
            store->m_workbooksLoggedIn = false;
        // With workgroup and user name cleared and the status at NotLoggedIn, the next
        // showWorkbooksDialog shows neither name.
        workbooks->m_workgroup.clear();
        workbooks->setUserName(QString());
        workbooks->m_loginStatus = CWorkbooksManager::NotLoggedIn;
        break;
    case CWorkbooksManager::StatusOffline: {
        if (store)
            store->m_workbooksLoggedIn = false;
        // Without a login dialog the name is empty, which leads to the "not found" message below
        // rather than to offline mode.
        const QString name = m_pWorkbookLoginDialog ? m_pWorkbookLoginDialog->getUserName() : QString();
        workbooks->setCurrentUser(name, 0, false);
        // The store maps the name to one folder under its root: no name reaches outside it.
        if (!name.isEmpty() && workbooks->userNameFolderExists(name)) {
            workbooks->loginFinished();
            // The cached workbooks are loaded and the status is set before the browser opens, so
            // it comes up with this user's workbooks, and a later onWorkbooks finds OfflineMode
            // and stays offline.
            workbooks->m_pCache->loadCachedWorkbooks(name);
            workbooks->m_loginStatus = CWorkbooksManager::OfflineMode;
            showWorkbooksDialog(true);
        } else {
            workbooks->m_loginStatus = CWorkbooksManager::NotLoggedIn;
            CPrompt::critical(this, tr("Quvarin"),
                tr("The user name was not found. You will need to log in online with this user name before it "
                   "is available offline."));
        }
        break;
    }
    // Other codes change neither status nor settings, but the login dialog has been closed by
    // then.
    default:
        break;
    }
}

void CWindowsManager::onWorkbooksStartLogin(int server)
{
    if (!m_pWorkbooksManager || !CSettings::m_pSettings)
        return;
    // The server is chosen before the request is sent. The credentials are not arguments: they are
    // read from the settings and must have been stored there beforehand.
    m_pWorkbooksManager->setServer(server);
    m_pWorkbooksManager->m_pAPI->login(
        CSettings::m_pSettings->m_workbookLastUser, CSettings::m_pSettings->m_workbookLPH);
}

void CWindowsManager::onWorkbooksAbortLogin()
{
    if (!m_pWorkbooksManager)
        return;
    m_pWorkbooksManager->m_pAPI->abortLogin();
    // Cleared along with the login, so that no pending creation is left behind an abandoned one.
    m_pWorkbooksManager->m_pendingCreate = false;
}

void CWindowsManager::onWorkbooksLogin()
{
    auto *dialog = new WorkbookLoginDialog(this);
    dialog->m_pSettings = CSettings::m_pSettings;
    dialog->m_pSignals = m_pSignals;
    dialog->setModal(false);
    // Replaces all window flags. With CustomizeWindowHint only the listed hints apply, so the
    // title bar has no close button. It must come before show(), because Qt hides a widget whose
    // flags change.
    dialog->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    dialog->init();
    dialog->show();
    // Kept so that onWorkbooksLoginStatus can close the dialog and, for offline use, read the name
    // typed in it.
    m_pWorkbookLoginDialog = dialog;
}

// Connects by workgroup name alone and so, unlike onWorkbooksStartLogin, reads no stored
// credentials. Here too the server has to be set before the request.
void CWindowsManager::onWorkgroupStartConnect(int server, QString workgroup)
{
    m_pWorkbooksManager->setServer(server);
    m_pWorkbooksManager->m_pAPI->getWorkgroup(workgroup, QString(), false, false);
}

// --- opening a workbook -----------------------------------------------------------------------

void CWindowsManager::openWorkbook()
{
    log_file(QStringLiteral("openWorkbook"));
    // The workbook comes from the manager, which must have it set before this is called; with none
    // opened, the workspace is left untouched.
    CWorkbook *workbook = m_pWorkbooksManager ? m_pWorkbooksManager->m_pOpenedWorkbook : nullptr;
    if (!workbook)
        return;
    // Yes has saved already; Cancel also stands for a save that was cancelled or failed.
    if (m_hasDataToSave && askToSaveChanges(QString()) == QMessageBox::Cancel)
        return;
    // Runs only once the user has agreed, and before the first new window is shown, since clearing
    // later would take the workbook's own windows too.
    clearWorkSpace();
    m_hasDataToSave = false;

    // The view types are bit flags: 1 for the graph, 2 for the table, 4 for the meters. A value of
    // 5 opens graph and meters but no table.
    if (workbook->m_viewTypes & 1)
        ShowGraphWindow();
    if (workbook->m_viewTypes & 2)
        ShowTableWindow();
    if (workbook->m_viewTypes & 4) {
        log_file(QStringLiteral("openWorkbook meter"));
        ShowMetersWindow();
    }

    log_file(QStringLiteral("openWorkbook open videos"));
    // Each video gets a window of its own. A file that is missing or refused is skipped without a
    // message, and the rest of the workbook still opens.
    for (const WorkbookVideo &video : qAsConst(workbook->m_videos)) {
        const QString path = workbookVideoPath(workbook->m_assetsFolder, video.m_file);
        if (!QFileInfo::exists(path))
            continue;
        // Names come from a downloaded setup file: one leaving the assets folder is not there.
        if (!workbook->m_assetsFolder.isEmpty() && !insideFolder(workbook->m_assetsFolder, path))
            continue;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        log_file(QStringLiteral("openWorkbook open video file: ") + path);
        log_file(QStringLiteral("openWorkbook open video file canon: ") + canonical);
        ShowVideoWindow(false);
        if (CVideoAnlysisWindow *window = m_pVideoWindow) {
            log_file(QStringLiteral("openWorkbook open call LoadVideoFileDeffered"));
            window->LoadVideoFileDeffered(canonical);
            window->hide();
            window->show();
            window->setWindowTitle(video.m_title);
            window->setSimplePlayerMode();
            // Left hidden on purpose: arrangeWorkbookWindows measures and places the video first
            // and then shows it.
            window->hide();
        }
        log_file(QStringLiteral("openWorkbook open video end "));
    }

    QString document = workbook->m_docFile;
    // A workbook without a document file may name its PDF as the data file. The name is lowered
    // before the test, so "Report.PDF" is found as well.
    if (document.isEmpty() && workbook->m_dataFile.toLower().contains(QLatin1String("pdf")))
        document = workbook->m_dataFile;
    if (!document.isEmpty()) {
        log_file(QStringLiteral("openWorkbook open PDF file: ") + document);
        onOpenWorkbookWindow();
        if (m_pWorkbookWindow)
            m_pWorkbookWindow->loadPDF(document);
    }

    CSetupWindow *setup = m_pSetupWindow;
    CSetupInfo *info = setup->m_pSetupInfo;
    // Rate, sensors and X axis are applied only with a logger connected. Sample count and duration
    // are set further down in either case.
    if (m_loggerConnected) {
        log_file(QStringLiteral("openWorkbook open  set rate"));
        info->m_RateCode = workbookRateCode(workbook);
        log_file(QStringLiteral("openWorkbook open  set samples"));
        info->m_NumberOfSamples = workbook->m_numSamples;
        // Clears the earlier selection so that only the workbook's sensors remain after the next
        // steps.
        setup->clearSensorsSelections();
        info->m_NumberOfSamples = workbook->m_numSamples;
        log_file(QStringLiteral("openWorkbook open  set sensors"));
        selectWorkbookSensors(setup, workbook);
        // Rate and sample count are written again after the sensor calls, so the workbook's values
        // hold whatever those calls left in the setup info, and the refresh below works from them.
        info->m_RateCode = workbookRateCode(workbook);
        info->m_NumberOfSamples = workbook->m_numSamples;
        log_file(QStringLiteral("openWorkbook open  set samples"));
        refreshSetupFromWorkbook(setup);
        log_file(QStringLiteral("openWorkbook open  set sensors END"));
        if (workbook->m_xAxisSensor >= 0) {
            log_file(QStringLiteral("openWorkbook open  set X axis  "));
            applyWorkbookXAxis(setup, workbook);
        }
    }
    info->m_NumberOfSamples = workbook->m_numSamples;
    // Follows the final write of the sample count, so the duration is handled with the workbook's
    // value in place, even without a logger.
    setup->durationTimeChanged(0);

    if (m_pWorkbooksDialog)
        m_pWorkbooksDialog->reject();
    if (m_pResearchWindow)
        m_pResearchWindow->hide();
    // Deferred so that the event loop can first process the windows just opened; placing the
    // videos depends on the sizes they report.
    QTimer::singleShot(m_timings.arrangeWorkbookMs, this, &CWindowsManager::arrangeWorkbookWindows);
    log_file(QStringLiteral("openWorkbook END open workbook "));
}

void CWindowsManager::invokeApplyWorkbook()
{
    // Only raises the flag; no setup value changes in this call.
    m_applyWorkbookPending = true;
}

// Brings rate, sample count, X axis and sensors back to the opened workbook's values without
// touching windows or data. It does not test m_loggerConnected itself.
void CWindowsManager::applyWorkbookSettings()
{
    CWorkbook *workbook = m_pWorkbooksManager ? m_pWorkbooksManager->m_pOpenedWorkbook : nullptr;
    if (!workbook)
        return;
    CSetupWindow *setup = m_pSetupWindow;
    setup->m_pSetupInfo->m_RateCode = workbookRateCode(workbook);
    setup->m_pSetupInfo->m_NumberOfSamples = workbook->m_numSamples;
    if (workbook->m_xAxisSensor >= 0)
        applyWorkbookXAxis(setup, workbook);
    setup->clearSensorsSelections();
    selectWorkbookSensors(setup, workbook);
    refreshSetupFromWorkbook(setup);
}

void CWindowsManager::arrangeWorkbookWindows()
{
    const QRect area = contentsRect();
    const int L = area.left();
    const int T = area.top();
    const int R = area.right();
    const int B = area.bottom();
    // QRect's right() and bottom() name the last pixel inside, hence the added 1: an area from 0
    // with width 1200 has R = 1199 and W = 1200.
    const int W = R - L + 1;
    const int H = B - T + 1;
    CMinimalSetupWindow *minimal = m_pSetupWindow->m_pMinimalSetupWindow;
    // In a narrow workspace the setup and history windows shrink to a third, 341 pixels at W =
    // 1024, leaving room for the document and graph. Hidden ones keep their size.
    if (W <= 1024) {
        if (minimal->isVisible())
            minimal->resize(W / 3, minimal->height());
        if (m_pHistoryWindow && m_pHistoryWindow->isVisible())
            m_pHistoryWindow->resize(W / 3, m_pHistoryWindow->height());
    }
    // The setup column's edge at every width, also while the column is hidden.
    const int S = minimal->width();

    int graphs = 0;
    QList<CVideoAnlysisWindow *> videos;
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder)) {
        if (qobject_cast<CGraphWindow *>(sub))
            ++graphs;
        if (auto *video = qobject_cast<CVideoAnlysisWindow *>(sub))
            videos << video;
    }

    // Videos take the lower half. With a height of 800 starting at 0, h is 400 and VT is 399.
    const int h = H / 2;
    const int VT = B - h;
    int X = 0;
    int M = 0;
    int i = 0;
    for (CVideoAnlysisWindow *video : qAsConst(videos)) {
        video->setGeometry(QRect(QPoint(X, VT), QPoint(X + M - 1, B - 1)));
        // M holds the widest video so far and X the left edge that puts this width against the
        // right side. With R = 1199, a first video fitting at 500 gives M = 500 and X = 699. A
        // second one fitting at 400 keeps both values and, shifted by 15, starts at 714. The
        // document and graph below are laid out from the final M and X.
        M = qMax(M, video->FitWindowToHeight(h));
        X = R - M;
        log_file(QStringLiteral("setGeometry video %1 %2 %3").arg(M).arg(R).arg(X));
        const int shift = kCascadeStep * i;
        video->setGeometry(QRect(QPoint(X + shift, VT + shift), QPoint(X + shift + M - 1, VT + shift + h - 1)));
        video->show();
        ++i;
    }

    if (m_pWorkbookWindow) {
        if (!videos.isEmpty()) {
            m_pWorkbookWindow->setGeometry(QRect(QPoint(S, T), QPoint(W - M - 1, B)));
        } else {
            // Without videos the document takes a third of the width beside the setup column. With
            // S = 300 and W = 1200 it ends at 699, and X becomes 700, so the graph starts right
            // after it.
            m_pWorkbookWindow->setGeometry(QRect(QPoint(S, T), QPoint(S + W / 3 - 1, B)));
            X = S + W / 3;
        }
        m_pWorkbookWindow->show();
    }

    if (graphs > 0) {
        // Only the last graph window is placed, even if several are open. With videos it gets the
        // upper half above them, otherwise the full height: 400 or 800 pixels for H = 800.
        if (CGraphWindow *graph = GetLastGraphWindow()) {
            const int g = videos.isEmpty() ? H : H / 2;
            graph->setGeometry(QRect(QPoint(X, T), QPoint(W - 1, T + g - 1)));
        }
    }

    // An open calculator moves out from under the PDF to the top right, narrower if it must,
    // never below what its keys need.
    if (m_pCalculator && m_pCalculator->isVisible() && m_pWorkbookWindow
        && m_pCalculator->geometry().intersects(m_pWorkbookWindow->geometry())) {
        const QSize least = m_pCalculator->minimumSizeHint();
        // Room is what remains right of the document. With R = 1199 and the document ending at 699
        // it is 500, so a calculator 600 wide with a minimum of 350 shrinks to 500 and starts at
        // 700. With only 200 of room it would keep 350 and still overlap, which is why it is
        // raised afterwards.
        const int room = R - m_pWorkbookWindow->geometry().right();
        const QSize size(qMax(least.width(), qMin(room, m_pCalculator->width())),
            qMax(least.height(), m_pCalculator->height()));
        m_pCalculator->setGeometry(QRect(QPoint(qMax(L, R + 1 - size.width()), T), size));
        m_pCalculator->raise();
    }
}

void CWindowsManager::onOpenWorkbookWindow()
{
    auto *window = new CWorkbookWindow(this, Qt::WindowFlags());
    // Each call creates a new window and points the member at it, so callers load their document
    // into m_pWorkbookWindow right after the call. The window joins the workspace before
    // initWindow runs.
    m_pWorkbookWindow = window;
    addSubWindow(window);
    window->initWindow();
    window->show();
}

void CWindowsManager::onPDF()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = CFileDialog::getOpenFileName(this, tr("Open PDF File"), documents,
        tr("PDF Files") + QStringLiteral(" (") + QStringLiteral("*.pdf") + QStringLiteral(")"));
    // An empty path means the file dialog was cancelled; nothing has been opened or changed at
    // that point.
    if (path.isEmpty())
        return;
    const CBusyCursor busy;
    onOpenWorkbookWindow();
    if (!m_pWorkbookWindow)
        return;
    m_pWorkbookWindow->loadPDF(path);
    m_pWorkbookWindow->setWindowTitle(QFileInfo(path).fileName());
    arrangeWorkbookWindows();
    // Marks the opened document as unsaved work, so openWorkbook asks before it clears the
    // workspace.
    m_hasDataToSave = true;
}

// --- research ---------------------------------------------------------------------------------

void CWindowsManager::onStartResearch()
{
    if (m_pMainWindow)
        m_pMainWindow->showLandingPage(false);
    moveSetupOutOfSight(this);
    closeOtherWindows(this);
    // Created on first use and kept afterwards; onStartStandardMode only hides it.
    if (!m_pResearchWindow)
        m_pResearchWindow = new CResearchWindow(topParent(this));
    // A child of the main window: its pages fill the window below the menu bar, the way back.
    if (m_pMainWindow)
        m_pResearchWindow->setGeometry(m_pMainWindow->researchArea());
    m_pResearchWindow->show();
    m_pResearchWindow->raise();
    m_pResearchWindow->ShowResearch();
    if (m_pMainWindow)
        m_pMainWindow->updateToolbarsByMode(4);
    // Also hides the workbooks browser, which would otherwise stay open over the research pages.
    modeEpilogue(this, true);
}

namespace
{

void openResearchIntro(CResearchWindow *research, const QString &name)
{
    if (!research)
        return;
    // The page properties are set before the research is loaded. Without a root item they are
    // skipped, but the load still runs.
    if (QQuickItem *root = research->rootItem()) {
        root->setProperty("showResearchForm", true);
        root->setProperty("currentPage", QStringLiteral("Intro"));
    }
    research->loadResearch(name);
}

} // namespace

void CWindowsManager::OnResearch()
{
    QWidget *parent = topParent(this);
    CSaveResearchLabDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.selectedResearchName();
    if (name.isEmpty())
        return;
    QString error;
    if (dialog.action() == CSaveResearchLabDialog::SaveAndGoToResearch) {
        // Research mode has to start first, because it creates the window that openResearchIntro
        // needs. The research is opened before the lab is attached and loaded again after success,
        // so the page can pick up the new lab. If attaching fails, the page stays as first loaded
        // and the reason is shown.
        onStartResearch();
        openResearchIntro(m_pResearchWindow, name);
        if (CSaveResearchLabDialog::attachLabToResearch(m_currentFilePath, name, &error))
            openResearchIntro(m_pResearchWindow, name);
        else
            CPrompt::warning(parent, tr("Quvarin"), error);
    } else if (dialog.action() == CSaveResearchLabDialog::SaveAndContinue) {
        // Saves the lab to the research but stays in the current mode, so the user only sees
        // something if it fails.
        if (!CSaveResearchLabDialog::attachLabToResearch(m_currentFilePath, name, &error))
            CPrompt::warning(parent, tr("Quvarin"), error);
    }
}

void CWindowsManager::SaveGraphForResearch()
{
    if (!m_pCurrentGraph)
        return;
    const QString folder = configFolder() + QStringLiteral("/") + QStringLiteral("Research") + QStringLiteral("/")
        + QStringLiteral("LabImages") + QStringLiteral("/");
    // Creates missing parent folders as well and is harmless when the folder already exists.
    QDir().mkpath(folder);
    // Drops only the last suffix: a workspace file "run.1.dat" gives the image "run.1.png".
    const QString base = QFileInfo(CWorkspaceSaver::getInstance()->m_CurrentFilePath).completeBaseName();
    m_pCurrentGraph->SaveGraphImage(folder + base + QStringLiteral(".png"));
}

void CWindowsManager::FlashReasearchIcon()
{
    if (m_pMainWindow)
        m_pMainWindow->flashResearchButton();
}

// --- weather station --------------------------------------------------------------------------

void CWindowsManager::onStartWeatherStation()
{
    if (adapterRefused(this, tr("VESKLink cannot be used in Weather Station, switching to Lab Experiments")))
        return;
    const QRect area = contentsRect();
    moveSetupOutOfSight(this);
    closeOtherWindows(this);
    // The download phase is set to 1 only when the window is first created; later starts reuse the
    // window and leave the phase as it is.
    if (!m_pWeatherWindow) {
        ShowWeatherWindow();
        if (settings())
            settings()->m_weatherDownloadPhase = 1;
    }
    m_pWeatherWindow->setGeometry(QRect(0, area.top(), area.width(), area.height()));
    m_pWeatherWindow->show();
    ILogger *logger = p_LogicManager ? p_LogicManager->GetActiveLogger() : nullptr;
    // Sensors are listed and linked only when the active logger's communication is up. Otherwise
    // the window is still shown, without this step.
    if (logger && logger->IsComInitilazied()) {
        m_pWeatherWindow->onSensorListChanged();
        m_pWeatherWindow->linkViewsData();
    }
    if (m_pMainWindow)
        m_pMainWindow->updateToolbarsByMode(3);
    // Must precede modeEpilogue, which applies the summary's defaults to the setup. The lab gets
    // its setup back through restoreLabSetup when standard mode starts.
    m_pSetupWindow->setLabRunModeAside();
    modeEpilogue(this, true);
}

int CWindowsManager::showWeatherSettings()
{
    CWeatherSettingsDialog dialog(this);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.m_pSetupWindow = m_pSetupWindow;
    dialog.m_pWeatherWindow = m_pWeatherWindow;
    // Either sign of a run is enough to lock the rates: the workspace's own flag or the logger's
    // running state in the setup info.
    const bool locked = m_runInProgress || m_pSetupWindow->m_pSetupInfo->m_bLoggerRunning;
    // Without settings the combo starts from rate code 0. The stored code is atomic, hence the
    // explicit load().
    dialog.initRatesCombo(m_pSetupWindow->m_rateNames, m_pSetupWindow->m_rateCodes,
        settings() ? settings()->m_weatherRateCode.load() : 0, locked, m_loggerConnected);
    return dialog.exec();
}

void CWindowsManager::loggerStartedWeatherRun()
{
    // The logger's receiver calls from its own thread; the run button and windows are ours.
    if (QThread::currentThread() != thread()) {
        // Queues the same method on the thread that owns this object; the second pass gets past
        // the thread test and does the work.
        QMetaObject::invokeMethod(this, &CWindowsManager::loggerStartedWeatherRun, Qt::QueuedConnection);
        return;
    }
    // Tested only after the change of thread, when the state may have moved on. Only a settling
    // run is started, and since the state then becomes Started, a repeated notice finds nothing to
    // do unless the run is settling again.
    if (runState() != Settling)
        return;
    setRunState(Started);
    OnRun();
    m_pSetupWindow->displaySetupWindow(SetupWindowMinimal);
    if (m_pWeatherWindow)
        m_pWeatherWindow->StartRunning();
}

void CWindowsManager::getAvailableLoggersList(QList<QextPortInfo> *list)
{
    if (!list)
        return;
    // Ports are gathered in a local list in the order BLE, paired Bluetooth, USB. The caller's
    // list is replaced, not appended to, once all the scans are done.
    QList<QextPortInfo> found;
    auto *bluetooth = new CBluetoothAPI(nullptr);
    bluetooth->enumerateBLEDevices();
    found += bluetooth->getBLEPorts();
    bluetooth->enumeratePairedDevices();
    found += bluetooth->getPorts();
    delete bluetooth;
    if (p_LogicManager)
        found += p_LogicManager->getUSBPorts();
    *list = found;
}

// The reverse of moveSetupOutOfSight: it puts the same windows at the workspace's top left corner.
void CWindowsManager::onDebugShowSetup()
{
    m_pSetupWindow->m_pFullSetupWindow->move(0, 0);
    m_pSetupWindow->m_pMinimalSetupWindow->move(0, 0);
    if (m_pHistoryWindow)
        m_pHistoryWindow->move(0, 0);
}

// --- standard mode ----------------------------------------------------------------------------

void CWindowsManager::onStartStandardMode()
{
    if (m_pMainWindow)
        m_pMainWindow->updateToolbarsByMode(1);
    if (m_pWorkbooksDialog)
        m_pWorkbooksDialog->hide();
    // Tests that the window exists, not that it is visible, so as long as it is kept, each start
    // of standard mode closes the current graph, cleans the workspace and signals the stop of a
    // run.
    if (m_pWeatherWindow) {
        m_pWeatherWindow->hide();
        if (m_pCurrentGraph)
            m_pCurrentGraph->close();
        CleanWorkspace();
        m_pSignals->SignalUserStopRun();
    }
    if (m_pResearchWindow) {
        CleanWorkspace();
        m_pResearchWindow->hide();
    }
    // In application mode 3 the windows stay where they are; in other modes, and without settings,
    // they are laid out afresh.
    if (!settings() || settings()->m_applicationMode != 3)
        InitWindowsArrangement();
    // The browser has been hidden above, hence false; the second flag makes the lab take back its
    // own setup instead of the summary's defaults.
    modeEpilogue(this, false, true);
}

// --- setup commands ---------------------------------------------------------------------------

void CWindowsManager::CallSetSensorID(int channel, int sensorId)
{
    CSetupInfo *info = m_pSetupWindow->m_pSetupInfo;
    // UserSetSensorID takes no arguments, so port and record must be complete before the call. The
    // ID goes in the first slot and the other seven are zeroed, so nothing of an earlier record is
    // left.
    info->m_SetIdPort = channel;
    info->m_SetIdRecord[0] = sensorId;
    for (int i = 1; i < 8; ++i)
        info->m_SetIdRecord[i] = 0;
    if (p_LogicManager)
        p_LogicManager->UserSetSensorID();
    // Blocks the calling thread for half a second, also when there is no logic manager; on the
    // user interface thread nothing is repainted meanwhile.
    QThread::msleep(kSetSensorIdWaitMs);
}

void CWindowsManager::onCalculateColorimter()
{
    // Works on the last run only. For each colorimeter series in it, earlier linear fits are
    // replaced by a new one against the manual X values.
    CDataManager *data = CDataManager::m_pDataManager;
    CDataFolder *run = data ? data->GetLastDataFolder() : nullptr;
    if (!run)
        return;
    CDataBranch *manualX = data->GetXManualBranch();
    // Without manual X values there is nothing to fit against.
    if (!manualX)
        return;
    const int manualXKey = manualX->m_Key;
    // Copied before the loop, which deletes and adds branches, so changes to the run's own list
    // cannot upset the walk.
    QList<int> seriesKeys;
    for (int i = 0; i < run->m_BranchKeys.GetSize(); ++i)
        seriesKeys << run->m_BranchKeys.GetAt(i);
    for (const int seriesKey : qAsConst(seriesKeys)) {
        CDataBranch *series = data->GetDataBranch(seriesKey);
        // The order of the tests matters: a missing branch or a negative sensor index is ruled out
        // before the index is used to look up the sensor ID.
        if (!series || series->m_SensorIndex < 0
            || !CSensorInfo::isColorimeter(CSensorInfo::getDravionSensorID(series->m_SensorIndex)))
            continue;
        // Deleting shortens the child list: walk a copy.
        QList<int> children;
        for (int i = 0; i < series->m_ChildKeys.GetSize(); ++i)
            children << series->m_ChildKeys.GetAt(i);
        for (const int childKey : qAsConst(children)) {
            CDataBranch *child = data->GetDataBranch(childKey);
            // Only linear regressions are removed, so a repeated calculation does not pile up
            // fits; children made by other functions stay.
            if (!child || child->m_FunctionKind != CFunctions::KindLinearRegression)
                continue;
            data->DeleteDataBranch(childKey);
            // Sent after the deletion, so receivers get only the key and can no longer look the
            // branch up.
            emit m_pSignals->dataKeyIsDeleted(childKey);
        }
        // Restores the history once the old fits are gone and before the new one is inserted under
        // its series.
        if (m_pHistoryWindow)
            m_pHistoryWindow->Restore(true);
        CDataBranch *fit = m_functions.QuickFunctions(CFunctions::KindLinearRegression, seriesKey, false, -1, -1, -1, false, manualXKey,
            1.0, 1.0, 0.0, QString(), QString(), 2);
        // No fit for this series: nothing is inserted or announced, and the loop goes on with the
        // next one.
        if (!fit)
            continue;
        if (m_pHistoryWindow) {
            m_pHistoryWindow->insertChild(seriesKey, fit->m_Key, true);
            m_pHistoryWindow->ExpandLastBranch();
        }
        emit m_pSignals->newFunctionData(fit->m_Key, seriesKey, -1);
    }
}

void CWindowsManager::onUpdateSetupWindows()
{
    // The summary is handled first, so the two windows are then updated from its result.
    m_pSetupWindow->OnSetupSummaryChanged();
    m_pSetupWindow->m_pMinimalSetupWindow->updateMinimalSetupWindow();
    m_pSetupWindow->updateFromSetupInfo();
}
