#pragma once
// The dialog in which a teacher creates or edits a workbook (document, icon, previews,
// measurements, sampling, views, videos), keeps it in the local store, tries it in the lab,
// deletes it, and publishes it to the store or a workgroup. Trying and publishing need every
// edit saved first, so they always work on the stored record.

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class CheckableComboBox;
class CSensorsTreeModel;
class CWorkbook;
class CWorkbooksManager;
class CWorkbookSensorWidget;
class CVideoWidgetItem;
class QLabel;
class QProgressDialog;

namespace Poppler
{
class Document;
}

namespace Ui
{
class CWorkbookEditDialog;
}

class CWorkbookEditDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxSamples = 800000;
    static constexpr qint64 MaxPackageBytes = 26214400;
    static constexpr int MaxWorkgroupLength = 255;
    // Tab of the document preview.
    static constexpr int DocumentTab = 1;

    explicit CWorkbookEditDialog(QWidget *parent = nullptr);
    ~CWorkbookEditDialog() override;

    // Called once, after the workbooks manager is set.
    void init();
    // The editor then edits this record in place.
    void loadWorkbook(CWorkbook *record);
    void setNeedsSave();
    // From a measurement row's click; the numbers are not used.
    void sensorMeasurementCheckChanged(int, int);

    // Samples to a duration and back through the rate code's sampling interval. Rate code 0
    // (manual sampling) has no duration. Counts beyond INT_MAX saturate.
    static void calcDurationTime(int samples, int rateCode, int &hours, int &minutes, int &seconds);
    static void calcDurationTime(
        int samples, int rateCode, int &hours, int &minutes, int &seconds, int channels);
    static int durationToSamples(int rateCode, int hours, int minutes, int seconds);
    // Keeps the spin boxes within MaxSamples at the chosen rate.
    void validateDuration();

    bool verifyWorkbook();
    static bool containsOnlyEnglishOrSpecialAscii(const QString &text);
    bool validateWorkgroup();

    void initSensors();
    void initXAxisCombo();
    void updateIcon();
    void updateThumb1();
    void updateThumb2();
    void updateThumb3();
    void loadPage(int page);

    // The folder beside the program that holds the "agreement" folder; tests point it elsewhere
    // (empty restores the program's own folder).
    static QString programFolder();
    static void setProgramFolder(const QString &folder);
    // Terms of use for the selected interface language, English when there is none.
    static QString agreementFile();
    // The upload package: one file for every workbook, replaced at each upload.
    QString packagePath() const;
    // A package of exactly the limit still goes.
    static bool packageWithinLimit(const QString &path);

    // Reached through the form's objects, connected in the constructor and init.
    void loadPDF();
    void onTabChanged(int index);
    void on_saveButton_clicked();
    // Saves what the form holds; false, after a box that says why, when nothing was saved.
    bool saveEdits();
    void on_tryButton_clicked();
    void on_publishButton_clicked();
    void on_documentButton_clicked();
    void on_icon_clicked();
    void on_thumb_1_clicked();
    void on_thumb_2_clicked();
    void on_thumb_3_clicked();
    void onTitleChanged();
    void onDescriptionChanged();
    void on_topicComboBox_currentIndexChanged(int);
    void on_languageComboBox_currentIndexChanged(int);
    void on_samplingRateComboBox_currentIndexChanged(QString);
    void on_samplesComboBox_currentIndexChanged(int);
    void on_xAxisComboBox_currentIndexChanged(int);
    void on_experimentTypeComboBox_currentIndexChanged(int);
    void on_graphViewCheckBox_clicked();
    void on_tableViewCheckBox_clicked();
    void on_meterViewCheckBox_clicked();
    void on_videoAddPushButton_clicked();
    void on_videoRrmovePushButton__clicked();
    void on_videoTitleLineEdit_textChanged(QString text);
    void on_videosListWidget_currentRowChanged(int row);
    void onWorkbookUplaoded(bool success);
    void onWorkbookUploadProgress(qint64 sent, qint64 total);
    void on_delThumb2_clicked();
    void on_delThumb3_clicked();
    void on_deleteButton_clicked();
    void on_hoursSpinBox_valueChanged(int);
    void on_minutesSpinBox_valueChanged(int);
    void on_secondsSpinBox_valueChanged(int);
    void on_uploadTocomboBox_currentIndexChanged(int index);
    void on_workgroupEdit_textChanged(QString);

    // The measurement row of a model row; null outside the rows.
    CWorkbookSensorWidget *sensorRow(int row) const;
    CVideoWidgetItem *videoRow(int row) const;

    QString m_workbookId;
    QString m_documentPath;
    QString m_iconPath;
    QString m_thumb1Path;
    QString m_thumb2Path;
    QString m_thumb3Path;
    QImage m_pageImage;
    QString m_browseFolder;
    QLabel *m_pPageLabel = nullptr;
    CheckableComboBox *m_pGradeLevels = nullptr;
    std::unique_ptr<Poppler::Document> m_pDocument;
    CWorkbooksManager *m_pManager = nullptr;
    CWorkbook *m_pWorkbook = nullptr;
    CSensorsTreeModel *m_pSensorsModel = nullptr;
    QProgressDialog *m_pProgress = nullptr;
    bool m_needsSave = false;
    bool m_changed = false;
    // Upload may be offered: the workbook was loaded or saved and has not gone out since (a
    // failed upload gives it back).
    bool m_publishable = false;
    // Packs a folder with its sub-folders into the package; tests put a failing one in place.
    std::function<bool(const QString &package, const QString &folder)> m_compressDir;

    std::unique_ptr<Ui::CWorkbookEditDialog> ui;

    // Escape, as the window's close button: asks about unsaved changes first.
    void reject() override;
    // Why a close the program asks for waits while an upload runs.
    static QString uploadUnderWay();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Samples of a duration before any narrowing; 0 for rate code 0.
    static double samplesOf(int rateCode, int hours, int minutes, int seconds);
    int chosenRateCode() const;
    // Puts what the form holds into the record, marked as a workbook of the user's own.
    void writeForm(CWorkbook *record) const;
    QString chooseImage();
    void addVideoRow(const QUrl &url, const QString &title);
    void viewClicked(class QCheckBox *box);
    void showThumb(QLabel *label, const QString &path);
    // Puts a picture chosen for a later preview into the first place while that holds none;
    // false when the first place has its picture.
    bool takenAsFirstPreview(const QString &file);
    void critical(const QString &text);
    // Asks about unsaved changes; false while the editor must stay (Cancel, or a refused save).
    bool mayClose();
    // Closes the progress window by cancelling it.
    void dropProgress();
    // Upload, Try and Delete as the saved state and a running upload allow.
    void updateActions();
    bool writePackage(const QString &folder, const QString &package);
};
