#pragma once
// The dialogs the workbooks browser opens for a double-clicked tile: the store details with
// download, the open dialog of a downloaded or workgroup workbook with its removals, and the
// reviewer's approve-or-reject dialog.

#include <QDialog>
#include <QString>

#include <memory>

class CWorkbook;
class CWorkbooksManager;
class QMovie;

namespace Ui
{
class CWorkbookViewDialog;
class CWorkbookOpenDialog;
class CWorkbookReviewDialog;
}

// A store workbook: its details, previews fetched while the dialog is open, and "Download" or,
// once it is among the downloads, "Open". Released by its caller after the modal run.
class CWorkbookViewDialog : public QDialog
{
    Q_OBJECT
public:
    // Longer descriptions are cut and end in "...".
    static constexpr int DescriptionLength = 580;

    explicit CWorkbookViewDialog(QWidget *parent = nullptr);
    ~CWorkbookViewDialog() override;

    void setWorkbook(CWorkbook *workbook);
    void updateIcon();
    void updateThumbs();

    // Reached through the form's button, connected in the constructor.
    void on_downloadPushButton_clicked();

    CWorkbooksManager *m_pManager = nullptr;
    QString m_iconPath;
    CWorkbook *m_pWorkbook = nullptr;
    std::unique_ptr<Ui::CWorkbookViewDialog> ui;
    // Shown by the preview labels still waiting for their image.
    QMovie *m_pWaitMovie = nullptr;

public slots:
    void onThumbnailsDownloaded();

private:
    QString thumbEntry(int n) const;
    void releaseWaitMovie();
};

// A downloaded (mode 0), workgroup (mode 1) or own workgroup (mode 2) workbook: open it or
// remove it. Deletes itself when it closes.
class CWorkbookOpenDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CWorkbookOpenDialog(QWidget *parent = nullptr);
    ~CWorkbookOpenDialog() override;

    void setWorkbook(CWorkbook *workbook, int mode);
    void updateIcon();

    // Reached through the form's buttons, connected in the constructor.
    void on_openPushButton_clicked();
    void on_removePushButton_clicked();
    void on_removeStorePushButton_clicked();

    CWorkbooksManager *m_pManager = nullptr;
    std::unique_ptr<Ui::CWorkbookOpenDialog> ui;
    CWorkbook *m_pWorkbook = nullptr;
    QString m_iconPath;

private:
    // Removes the downloaded copy, then asks the server to forget it (from the store too, when
    // asked); a copy that stays is told and keeps the dialog open.
    void removeAndTellServer(bool fromStore);
};

// A workbook waiting for review: try it, or approve or reject it with a comment for its
// creator. Deletes itself when it closes.
class CWorkbookReviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CWorkbookReviewDialog(QWidget *parent = nullptr);
    ~CWorkbookReviewDialog() override;

    void setWorkbook(CWorkbook *workbook);
    void updateIcon();

    // Reached through the form's buttons, connected in the constructor.
    void on_openPushButton_clicked();
    void on_approvePushButton_clicked();
    void on_rejectPushButton_clicked();

    CWorkbooksManager *m_pManager = nullptr;
    std::unique_ptr<Ui::CWorkbookReviewDialog> ui;
    CWorkbook *m_pWorkbook = nullptr;
    QString m_iconPath;

    // Escape, as the window's close button: asks before a typed comment is lost.
    void reject() override;
    static QString unsentComment();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks about a comment typed and not sent; false while the reviewer stays with it.
    bool mayClose();
    void decide(bool approve);
    void setDeciding(bool deciding);
    void onDecisionAnswered(const QString &workbookId, bool taken);
    // The workbook whose decision waits for the server's answer; empty when none does.
    QString m_decidingId;
    // The server took the decision with the comment.
    bool m_commentSent = false;
};
