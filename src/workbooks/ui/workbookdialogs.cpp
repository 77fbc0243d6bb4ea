/*
 * Fills three dialogs from a workbook and passes the user's choices to the workbooks manager, its
 * cache, downloader and server interface. The caller sets m_pManager before calling setWorkbook,
 * which otherwise returns with the form unfilled. The dialogs keep plain pointers to the manager
 * and the workbook, so both must outlive their use here. The open and review dialogs delete
 * themselves on close, which is why their handlers copy what they need before closing. The review
 * dialog also stays open until the server has answered a decision, and asks before an unsent
 * comment is dropped.
 */
#include "workbooks/ui/workbookdialogs.h"

#include "app/multilanguage.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "shell/prompt.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbooksmanager.h"

#include "ui_workbookopendialog.h"
#include "ui_workbookreviewdialog.h"
#include "ui_workbookviewdialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMovie>
#include <QPixmap>

namespace
{

const char *const FramedLabelStyle
    = "QFrame, QLabel, QToolTip { border: 1px solid gray; border-radius: 1px; padding: 2px; }";
const char *const TranslatedBadge = ":/images/workbooks/AI_Translated.png";
const char *const WaitAnimation = ":/images/workbooks/wait11.gif";

// Takes the background colours for the idle, hovered and pressed states. The disabled state has a
// fixed gray, which the review dialog shows on approve and reject while a decision is pending.
QString buttonStyle(const char *normal, const char *hover, const char *pressed)
{
    return QStringLiteral("QPushButton { background-color: %1; color: white; }"
                          " QPushButton:hover { background-color: %2; color: white; }"
                          " QPushButton:pressed { background-color: %3; color: white; }"
                          " QPushButton:disabled { background-color: rgb(170,170,170); color: white; }")
        .arg(QLatin1String(normal), QLatin1String(hover), QLatin1String(pressed));
}

// Fixed to the form's size, without the context-help button.
void fixDialog(QDialog *dialog)
{
    // Call it after setupUi, so that the size is the form's, and before the dialog is shown,
    // because setWindowFlags hides a visible window.
    dialog->setFixedSize(dialog->size());
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// The image of the file scaled into the label; false when there is none to show.
bool showScaled(QLabel *label, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QPixmap image(path);
    if (image.isNull())
        return false;
    // The image keeps its proportions inside the label: 400x300 in a 100x100 label becomes 100x75.
    label->setPixmap(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
    return true;
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Author and badge: the badge follows the author's name.
void fitAuthorAndBadge(QLabel *author, QLabel *badge)
{
    // The author label asks for at least the width of its text, while the expanding badge label
    // takes the spare width, so the badge starts right after the name.
    author->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    author->adjustSize();
    badge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void alignForLanguage(QLabel *title, QLabel *description)
{
    // Left-to-right languages keep the alignment set in the form.
    if (!MultiLanguage::isRTL())
        return;
    title->setAlignment(Qt::AlignRight | Qt::AlignTop);
    description->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

} // namespace

// --- store details -----------------------------------------------------------------------------

CWorkbookViewDialog::CWorkbookViewDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CWorkbookViewDialog>())
{
    ui->setupUi(this);
    fixDialog(this);
    ui->downloadPushButton->setStyleSheet(CSorvantaWindow::pushButtonStyleSheet());
    for (QLabel *label : { ui->iconLabel, ui->thumb1Label, ui->thumb2Label, ui->thumb3Label })
        label->setStyleSheet(QLatin1String(FramedLabelStyle));
    ui->thumb2Label->hide();
    ui->thumb3Label->hide();
    ui->thumbsLayout->setAlignment(Qt::AlignLeft);
    ui->translatedLabel->setPixmap(QPixmap(QLatin1String(TranslatedBadge)));
    connect(ui->downloadPushButton, &QPushButton::clicked, this,
        &CWorkbookViewDialog::on_downloadPushButton_clicked);
}

CWorkbookViewDialog::~CWorkbookViewDialog() = default;

// Previews are numbered from 1, and any number other than 1 or 2 reads the third. m_pWorkbook is
// used without a check, so callers make sure it is set.
QString CWorkbookViewDialog::thumbEntry(int n) const
{
    switch (n) {
    case 1:
        return m_pWorkbook->m_thumb1;
    case 2:
        return m_pWorkbook->m_thumb2;
    default:
        return m_pWorkbook->m_thumb3;
    }
}

void CWorkbookViewDialog::setWorkbook(CWorkbook *workbook)
{
    if (!workbook || !m_pManager)
        return;
    m_pWorkbook = workbook;
    CWorkbooksCache *cache = m_pManager->m_pCache;
    ui->titleLabel->setText(workbook->m_title);
    QString description = workbook->m_description;
    // A text of 600 characters becomes 583 with the dots; one of exactly 580 is left whole.
    if (description.size() > DescriptionLength)
        description = description.left(DescriptionLength) + QStringLiteral("...");
    ui->descLabel->setText(description);
    m_iconPath = cache->workbookIconPath(workbook);
    ui->authorLabel->setText(tr("Author: ") + workbook->m_authorName);
    ui->topicLabel->setText(tr("Topic: ") + QStringLiteral("   ")
        + CWorkbooksManager::categoryCodeToCategory(workbook->m_topicCode));
    ui->languageLabel->setText(tr("Language: ") + QStringLiteral("   ") + workbook->m_languageName);
    alignForLanguage(ui->titleLabel, ui->descLabel);
    if (fileExists(m_iconPath))
        updateIcon();
    // Previews already in the cache are shown first, so that the loop below gives the animation
    // only to labels whose file is still to come.
    updateThumbs();
    ui->sensorsLabel->setText(tr("Required Senors: ") + workbook->getRequieredServerSensorsString(false));

    QLabel *const thumbs[] = { ui->thumb1Label, ui->thumb2Label, ui->thumb3Label };
    // A second call for another workbook replaces the movie of the first; deleting null does
    // nothing.
    delete m_pWaitMovie;
    m_pWaitMovie = new QMovie(QLatin1String(WaitAnimation), QByteArray(), this);
    bool fetch = false;
    for (int n = 1; n <= 3; ++n) {
        // An empty entry means the workbook has no such preview. The second and third labels were
        // hidden in the constructor and appear only when they have an entry.
        if (thumbEntry(n).isEmpty())
            continue;
        thumbs[n - 1]->setVisible(true);
        if (!cache->workbookThumbFileExists(workbook, n)) {
            thumbs[n - 1]->setMovie(m_pWaitMovie);
            fetch = true;
        }
    }
    if (fetch) {
        m_pWaitMovie->start();
        // Connected before the downloads are queued, so that no refresh is missed. The unique
        // connection keeps a repeated setWorkbook from running the slot twice for one signal.
        if (CSorvantaSignals *hub = m_pManager->coreSignals())
            connect(hub, &CSorvantaSignals::WorkbooksThumbsRefresh, this,
                &CWorkbookViewDialog::onThumbnailsDownloaded, Qt::UniqueConnection);
        m_pManager->m_pDownloader->addThumbsDownload(workbook);
        m_pManager->m_pDownloader->startThumbsDownloads();
    } else {
        // Nothing has to be fetched, so no label was given the new movie here and it can go at
        // once.
        releaseWaitMovie();
    }
    // Only the caption changes here. The click handler asks the manager again, so the state at the
    // time of the click decides between download and open.
    if (m_pManager->workbookIsInDownloads(workbook->m_id))
        ui->downloadPushButton->setText(tr("Open"));
    ui->gradeLevelLabel->setText(workbook->getGradeLevelsString());
    ui->translatedLabel->setVisible(!workbook->m_sourceId.isEmpty());
    fitAuthorAndBadge(ui->authorLabel, ui->translatedLabel);
}

void CWorkbookViewDialog::updateIcon()
{
    showScaled(ui->iconLabel, m_iconPath);
}

// Can run any number of times while files arrive. Each preview found in the cache replaces the
// animation in its label, and labels whose file is not there yet are left alone.
void CWorkbookViewDialog::updateThumbs()
{
    if (!m_pWorkbook || !m_pManager)
        return;
    CWorkbooksCache *cache = m_pManager->m_pCache;
    QLabel *const thumbs[] = { ui->thumb1Label, ui->thumb2Label, ui->thumb3Label };
    for (int n = 1; n <= 3; ++n) {
        if (thumbEntry(n).isEmpty() || !cache->workbookThumbFileExists(m_pWorkbook, n))
            continue;
        QLabel *label = thumbs[n - 1];
        const QPixmap image(cache->workbookThumbPath(m_pWorkbook, n));
        // A first preview that does not decode keeps what the label shows.
        if (n == 1 && image.isNull())
            continue;
        // An unreadable second or third preview sets an empty pixmap, which clears the label and
        // takes the wait movie off it.
        label->setPixmap(image.isNull()
                ? QPixmap()
                : image.scaled(label->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    releaseWaitMovie();
}

// One movie serves all waiting labels, so it is deleted only when the last one has let go of it.
// With previews 1 and 3 awaited, the arrival of 1 leaves it running for 3, and the arrival of 3
// releases it. The pointer is then cleared because setWorkbook and this method both look at it
// later.
void CWorkbookViewDialog::releaseWaitMovie()
{
    if (!m_pWaitMovie)
        return;
    for (QLabel *label : { ui->thumb1Label, ui->thumb2Label, ui->thumb3Label }) {
        if (label->movie() == m_pWaitMovie)
            return;
    }
    delete m_pWaitMovie;
    m_pWaitMovie = nullptr;
}

void CWorkbookViewDialog::onThumbnailsDownloaded()
{
    // Nothing is taken from the signal. The cache is asked about this workbook's own files, so a
    // refresh caused by another workbook does no more than reload the previews already here.
    updateThumbs();
}

void CWorkbookViewDialog::on_downloadPushButton_clicked()
{
    // This dialog does not delete itself on close, so the members remain usable below. The boxes
    // that follow need another parent, as this window is already hidden.
    close();
    if (!m_pWorkbook || !m_pManager)
        return;
    if (!m_pManager->workbookIsInDownloads(m_pWorkbook->m_id)) {
        m_pManager->downloadStoreWorkbook(m_pWorkbook->m_id);
        return;
    }
    // Opened only with its files read: a workbook without them would leave an empty lab.
    QWidget *over = m_pManager->boxParent();
    // The copy held among the downloads is asked, not the store's record shown here, because its
    // list tells which items are still to be fetched. While the data file is in that list, the
    // workbook is not opened.
    const CWorkbook *copy = m_pManager->downloadedWorkbook(m_pWorkbook->m_id);
    if (copy && copy->m_downloadItems.contains(CWorkbook::DataFileItem)) {
        CPrompt::information(over, tr("Quvarin"), tr("The workbook is still being downloaded."));
        return;
    }
    // A false result ends the click without opening anything.
    if (m_pManager->prepareDownloadedWorkbook(m_pWorkbook, over))
        m_pManager->openWorkbook(m_pWorkbook);
}

// --- downloaded and workgroup workbooks --------------------------------------------------------

CWorkbookOpenDialog::CWorkbookOpenDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CWorkbookOpenDialog>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    for (QPushButton *button : { ui->openPushButton, ui->removePushButton, ui->removeStorePushButton })
        button->setStyleSheet(CSorvantaWindow::pushButtonStyleSheet());
    ui->iconLabel->setStyleSheet(QLatin1String(FramedLabelStyle));
    ui->sensorsLabel->setStyleSheet(QLatin1String(FramedLabelStyle));
    ui->translatedLabel->setPixmap(QPixmap(QLatin1String(TranslatedBadge)));
    fitAuthorAndBadge(ui->authorLabel, ui->translatedLabel);
    fixDialog(this);
    connect(ui->openPushButton, &QPushButton::clicked, this, &CWorkbookOpenDialog::on_openPushButton_clicked);
    connect(
        ui->removePushButton, &QPushButton::clicked, this, &CWorkbookOpenDialog::on_removePushButton_clicked);
    connect(ui->removeStorePushButton, &QPushButton::clicked, this,
        &CWorkbookOpenDialog::on_removeStorePushButton_clicked);
}

CWorkbookOpenDialog::~CWorkbookOpenDialog() = default;

// The mode only decides which removal buttons are offered; the rest of the form is filled the same
// way for each mode.
void CWorkbookOpenDialog::setWorkbook(CWorkbook *workbook, int mode)
{
    if (!workbook || !m_pManager)
        return;
    m_pWorkbook = workbook;
    ui->titleLabel->setText(workbook->m_title);
    ui->descLabel->setText(workbook->m_description);
    m_iconPath = m_pManager->m_pCache->workbookIconPath(workbook);
    if (fileExists(m_iconPath))
        updateIcon();
    // A workbook that lists sensors but no measurements is converted before its sensor text is
    // built. This changes the caller's workbook itself, not a copy.
    if (!workbook->m_sensors.isEmpty() && workbook->m_measurements.isEmpty())
        workbook->convertSensorsToWorkbookMeasurements();
    ui->sensorsLabel->setText(workbook->getRequieredSensorsString(false));
    ui->topicText->setText(CWorkbooksManager::categoryCodeToCategory(workbook->m_topicCode));
    ui->languageText->setText(workbook->m_languageName);
    ui->authorLabel->setText(workbook->m_authorName);
    QFont font = ui->authorLabel->font();
    font.setPointSize(10);
    ui->authorLabel->setFont(font);
    ui->authorLbaelName->setFont(font);
    alignForLanguage(ui->titleLabel, ui->descLabel);

    // Mode 1 offers no removal, and mode 2 only the one from the workgroup. Any other mode keeps
    // the plain removal and offers the store removal to the author alone. The ids are compared as
    // text, so author 42 matches the user id "42" but not "042".
    if (mode == 1) {
        ui->removePushButton->hide();
        ui->removeStorePushButton->hide();
    } else if (mode == 2) {
        ui->removePushButton->hide();
        ui->removeStorePushButton->setText(tr("Remove From Workgroup"));
    } else if (QString::number(workbook->m_authorId) != m_pManager->m_userId) {
        ui->removeStorePushButton->hide();
    }
    ui->gradeLevelLabel->setText(workbook->getGradeLevelsString());
    ui->translatedLabel->setVisible(!workbook->m_sourceId.isEmpty());
    ui->translatedSepratorLabel->setVisible(!workbook->m_sourceId.isEmpty());
}

void CWorkbookOpenDialog::updateIcon()
{
    showScaled(ui->iconLabel, m_iconPath);
}

void CWorkbookOpenDialog::on_openPushButton_clicked()
{
    // Closing gives the dialog up for deletion, so both pointers are copied to locals first and no
    // member is read afterwards.
    CWorkbooksManager *manager = m_pManager;
    CWorkbook *workbook = m_pWorkbook;
    close();
    if (manager && workbook)
        manager->openWorkbook(workbook);
}

void CWorkbookOpenDialog::on_removePushButton_clicked()
{
    if (!m_pWorkbook || !m_pManager)
        return;
    if (CPrompt::question(this, tr("Quvarin"), tr("Are you sure you want to remove this workbook?"))
        != QMessageBox::Yes)
        return;
    removeAndTellServer(false);
}

void CWorkbookOpenDialog::on_removeStorePushButton_clicked()
{
    if (!m_pWorkbook || !m_pManager)
        return;
    // The wording follows the workbook's workgroup id, not the mode given to setWorkbook. Both
    // wordings lead to the same call with fromStore true.
    const QString question = m_pWorkbook->m_workgroupId.isEmpty()
        ? tr("Are you sure you want to remove this workbook from your workbooks and the store?")
        : tr("Are you sure you want to remove this workbook from your workgroup?");
    if (CPrompt::question(this, tr("Quvarin"), question) != QMessageBox::Yes)
        return;
    // The question promised removal from the store or workgroup too.
    removeAndTellServer(true);
}

void CWorkbookOpenDialog::removeAndTellServer(bool fromStore)
{
    // Gone from here first, whatever the server answers; a folder that stays keeps the workbook
    // and the dialog, and the server is not told. The id is taken first: the removal may
    // release what the record names.
    const QString id = m_pWorkbook->m_id;
    QString failure;
    // The manager fills in failure, which is turned into the message for the user. Returning here
    // skips both the server request and the close.
    if (!m_pManager->removeDownloadWorkbook(id, &failure)) {
        CPrompt::critical(this, tr("Quvarin"), CWorkbooksManager::removalFailure(failure));
        return;
    }
    // The request names the user who removes it.
    m_pManager->m_pAPI->deleteWorkbook(m_pManager->m_userId, id, fromStore);
    // Comes last because the request above still reads members of this dialog.
    close();
}

// --- review ------------------------------------------------------------------------------------

CWorkbookReviewDialog::CWorkbookReviewDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CWorkbookReviewDialog>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    fixDialog(this);
    ui->openPushButton->setStyleSheet(buttonStyle("rgb(0,124,194)", "rgb(0,144,214)", "rgb(0,97,150)"));
    ui->approvePushButton->setStyleSheet(buttonStyle("rgb(0,184,120)", "rgb(0,210,150)", "rgb(0,130,70)"));
    ui->rejectPushButton->setStyleSheet(buttonStyle("rgb(210,30,0)", "rgb(240,60,0)", "rgb(160,10,0)"));
    ui->iconLabel->setStyleSheet(QLatin1String(FramedLabelStyle));
    ui->sensorsLabel->setStyleSheet(QLatin1String(FramedLabelStyle));
    connect(
        ui->openPushButton, &QPushButton::clicked, this, &CWorkbookReviewDialog::on_openPushButton_clicked);
    connect(ui->approvePushButton, &QPushButton::clicked, this,
        &CWorkbookReviewDialog::on_approvePushButton_clicked);
    connect(ui->rejectPushButton, &QPushButton::clicked, this,
        &CWorkbookReviewDialog::on_rejectPushButton_clicked);
}

CWorkbookReviewDialog::~CWorkbookReviewDialog() = default;

void CWorkbookReviewDialog::setWorkbook(CWorkbook *workbook)
{
    if (!workbook || !m_pManager)
        return;
    m_pWorkbook = workbook;
    ui->titleLabel->setText(workbook->m_title);
    ui->descLabel->setText(workbook->m_description);
    ui->descLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->authorLabel->setText(tr("by", "Workbook author name") + QLatin1Char(' ') + workbook->m_authorName);
    CWorkbooksCache *cache = m_pManager->m_pCache;
    // A saved workbook's icon is looked up by its id in the saved area of the cache; for others
    // the cache works out the path from the workbook itself.
    m_iconPath = workbook->m_saved ? cache->workbookSavedIconPath(workbook->m_id)
                                   : cache->workbookIconPath(workbook);
    if (fileExists(m_iconPath))
        updateIcon();
    ui->sensorsLabel->setText(workbook->getRequieredSensorsString(false));
}

void CWorkbookReviewDialog::updateIcon()
{
    showScaled(ui->iconLabel, m_iconPath);
}

void CWorkbookReviewDialog::on_openPushButton_clicked()
{
    // Copied before close(), which gives the dialog up for deletion when it succeeds.
    CWorkbooksManager *manager = m_pManager;
    CWorkbook *workbook = m_pWorkbook;
    // A reviewer who keeps the typed comment stays with it.
    if (!close())
        return;
    if (manager && workbook)
        manager->openWorkbook(workbook);
}

void CWorkbookReviewDialog::on_approvePushButton_clicked()
{
    decide(true);
}

void CWorkbookReviewDialog::on_rejectPushButton_clicked()
{
    decide(false);
}

// Both decisions take the same path: a comment is required, the user confirms, and the request
// goes out with the buttons disabled. The outcome arrives later in onDecisionAnswered, so the
// dialog is not closed here.
void CWorkbookReviewDialog::decide(bool approve)
{
    if (!m_pWorkbook || !m_pManager)
        return;
    const QString comment = ui->commentTextEdit->toPlainText();
    if (comment.isEmpty()) {
        CPrompt::critical(this, tr("Quvarin"), tr("The comment cannot be empty."));
        return;
    }
    const QString question = approve ? tr("Are you sure you want to APPROVE this workbook?")
                                     : tr("Are you sure you want to REJECT this workbook?");
    if (CPrompt::question(this, tr("Quvarin"), question) != QMessageBox::Yes)
        return;
    // The tile and the copy fetched for the review go once the server takes the decision, and
    // the dialog with them; a refusal or a failure is told and keeps all, the comment too, for
    // another try.
    CWorkbooksAPI *api = m_pManager->m_pAPI;
    // The id is stored and the signal connected before the request is sent, so that even an answer
    // arriving during the call is recognised. The unique connection matters on another try after a
    // refusal: a second connection would run the handler twice.
    m_decidingId = m_pWorkbook->m_id;
    connect(api, &CWorkbooksAPI::reviewStatusAnswered, this, &CWorkbookReviewDialog::onDecisionAnswered,
        Qt::UniqueConnection);
    setDeciding(true);
    // A false result is taken as a request that brings no answer, so the buttons are enabled again
    // at once.
    if (!api->updateWorkbookStatus(m_pWorkbook, approve, comment))
        setDeciding(false);
}

// Passing true does not set the id: decide stores it just before. Passing false clears it, which
// also makes mayClose ask about the typed comment again.
void CWorkbookReviewDialog::setDeciding(bool deciding)
{
    // One decision at a time: its answer says whether the dialog goes.
    ui->approvePushButton->setEnabled(!deciding);
    ui->rejectPushButton->setEnabled(!deciding);
    if (!deciding)
        m_decidingId.clear();
}

void CWorkbookReviewDialog::onDecisionAnswered(const QString &workbookId, bool taken)
{
    // The signal can report on other workbooks too, so only the answer for the pending id counts.
    // The empty test drops answers that come when nothing is pending.
    if (m_decidingId.isEmpty() || workbookId != m_decidingId)
        return;
    setDeciding(false);
    if (!taken)
        return;
    // Must be set before close(). The pending id has just been cleared and the comment is still in
    // the edit field, so mayClose would otherwise ask about a comment the server already has.
    m_commentSent = true;
    close();
}

// Shared by closeEvent and reject, so each way out applies the same rule. Closing while an answer
// is pending is allowed: the connection ends with the dialog, and the answer then has no handler
// here.
bool CWorkbookReviewDialog::mayClose()
{
    // A comment on its way, or taken, is not lost with the dialog; one only typed would be.
    if (m_commentSent || !m_decidingId.isEmpty() || ui->commentTextEdit->toPlainText().isEmpty())
        return true;
    return CPrompt::question(this, tr("Quvarin"), unsentComment(), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QString CWorkbookReviewDialog::unsentComment()
{
    return tr("The comment for the creator was not sent. Would you like to close without sending it?");
}

// An ignored event makes close() return false, which on_openPushButton_clicked relies on to stay.
// QDialog::closeEvent is deliberately not called: it would call reject() and put the question a
// second time.
void CWorkbookReviewDialog::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

void CWorkbookReviewDialog::reject()
{
    // Escape ends here without a close event: it asks as the window's close button does.
    if (mayClose())
        QDialog::reject();
}
