#pragma once

#include "app/sorvantawindow.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <functional>

class CSensorsMeasurements;
class QQuickItem;
class QQuickWidget;

// The values of the research being edited, in the order of the database columns.
struct ResearchValues {
    QString school;
    QString class_; // the "class" column
    QString student_name;
    QString research_question;
    QString scientific_background;
    QString hypothesis;
    QString research_title;
    QString independant_variable;
    QString dependant_variable;
    int num_treatments = 0;
    QString treatments_detail;
    QString constant_factors;
    int num_controls = 0;
    QString controls;
    QString duration;
    QString sampling_rate;
    int repetitions = 0;
    QString materials;
    QString protocol;
    QString conclusions;
    QString experiments;
    QString created_pdf;

    bool operator==(const ResearchValues &other) const;
    bool operator!=(const ResearchValues &other) const { return !(*this == other); }
};

// The research mode's one window: a frameless top-level window holding the research QML pages.
// It publishes itself to them as "cResearchWindow", keeps the working copy of the research being
// edited and moves values between the pages and itself; the pages call its invokables.
class CResearchWindow : public CSorvantaWindow
{
    Q_OBJECT
    Q_PROPERTY(QString shareMaterialsJson READ shareMaterialsJson WRITE setShareMaterialsJson NOTIFY
            shareMaterialsJsonChanged)
public:
    static const char *const kPageSource;

    explicit CResearchWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Loads another page source; tests use it for broken and reduced pages.
    CResearchWindow(QWidget *parent, Qt::WindowFlags flags, const QUrl &pageSource);
    ~CResearchWindow() override;

    // Callers in the program.
    void ShowResearch();
    // True lets the main window close.
    bool CloseResearch();
    // Whether closing would save the research or ask about it: it is shown and has a name or a
    // started introduction.
    bool holdsResearch();
    QPoint getAIBOtButtonPoint() const;

    // Research list and storage.
    // A file that cannot be read or written is reported in a box ("The research file could not
    // be read/saved: <reason>") and left as it is.
    Q_INVOKABLE QStringList enamurateResearches();
    // False when nothing was loaded.
    Q_INVOKABLE bool loadResearch(QString researchName);
    Q_INVOKABLE void deleteResearch(QString researchName);
    Q_INVOKABLE bool saveResearch();
    // Saving on the way out (to the list, or at exit): when the file cannot take the research,
    // the user may discard the changes and leave (true) or stay (false).
    Q_INVOKABLE bool saveResearchOrDiscard();
    Q_INVOKABLE void clearNewResearchFields();
    bool researchNameExistsInDb(QString name);

    // Page values.
    Q_INVOKABLE void SetIntroValues();
    Q_INVOKABLE void SetPlanValues();
    Q_INVOKABLE void SetShareValues();
    void GetIntroValues();
    void GetPlanValues();
    void GetShareValues();
    Q_INVOKABLE void syncBannerResearchNameToQml();
    Q_INVOKABLE bool consumeSharePageResetPending();
    Q_INVOKABLE void clearSharePageResetPending();

    // Plan support.
    Q_INVOKABLE QStringList workbookMeasurementNames();
    Q_INVOKABLE int workbookMeasurementIdForDisplayName(QString measurementDisplayName);
    Q_INVOKABLE QString workbookMeasurementDisplayNameForId(int measurementId);
    Q_INVOKABLE QStringList compatibleSensorNamesForWorkbookMeasurementName(QString measurementDisplayName);
    Q_INVOKABLE QStringList samplingRateLabels();
    Q_INVOKABLE QVariantList samplingRateCodes();
    Q_INVOKABLE QString defaultSamplingRateLabel();
    Q_INVOKABLE QString maximumExactTimeDurationForRateCode(int rateCode, int dependentVariableCount);
    Q_INVOKABLE QString clampExactTimeDurationForRateCode(
        int rateCode, int dependentVariableCount, QString durationText);
    Q_INVOKABLE QString maximumExactTimeDuration(QString samplingRateLabel, int dependentVariableCount);
    Q_INVOKABLE QString clampExactTimeDuration(
        QString samplingRateLabel, int dependentVariableCount, QString durationText);

    // Attached files and the way to the lab.
    Q_INVOKABLE void addExperiments();
    Q_INVOKABLE void importExperimentFiles(QStringList sourcePaths);
    Q_INVOKABLE int importExperimentFilesFromDrop(QVariantList dropItems);
    Q_INVOKABLE bool dropItemsAreSupportedExperimentFiles(QVariantList dropItems);
    Q_INVOKABLE QStringList attachedExperimentFiles();
    Q_INVOKABLE bool isAttachedExperimentLabFile(QString fileName);
    Q_INVOKABLE bool isSupportedExperimentFilePath(QString path);
    Q_INVOKABLE bool removeAttachedExperimentFile(QString fileName);
    Q_INVOKABLE void previewAttachedExperimentImage(QString fileName);
    Q_INVOKABLE void opnefileInLab(QString labFile);
    Q_INVOKABLE void goToLab();
    QString researchResourceFolder() const;
    QString attachedExperimentFilePath(const QString &fileName) const;
    QString uniqueResourceFilePath(const QString &folder, const QString &fileName);
    QString buildShareExperimentsJson();
    void applyShareExperimentsJson(QString text);

    // Report.
    Q_INVOKABLE void exportToPDF();
    // Writes the report to a chosen path (".pdf" added when missing), saves and opens it.
    void exportToPDFFile(QString chosenPath);
    Q_INVOKABLE void showCreatedPdf();

    // Window services.
    Q_INVOKABLE bool isRtl();
    Q_INVOKABLE void openMentarixChatbot();
    Q_INVOKABLE void showUserGuide();
    Q_INVOKABLE void showMissingIntroFieldsMessage();
    Q_INVOKABLE QVariantList availableLanguages();
    Q_INVOKABLE int currentLanguageIndex();
    Q_INVOKABLE void selectResearchLanguage(int langIndex);

    // Research name rules.
    QString researchName() const;
    void setResearchName(const QString &name);
    bool isResearchNameAvailable(const QString &name);
    bool validateResearchNameBeforeSave(bool showWarning);
    bool canClose();
    // Any of the introduction's first fields filled in, as last read from the page.
    bool introStarted() const;

    // Depth-first search from the root item; the first match wins.
    QQuickItem *findItem(const QString &objectName) const;
    QQuickItem *rootItem() const;
    QQuickWidget *quickWidget() const { return m_pQuickWidget; }

    QString shareMaterialsJson() const { return m_values.materials; }
    void setShareMaterialsJson(const QString &json);

    // The two ways out to the shell; tests replace them to record the calls.
    std::function<void()> m_showHelpHook;
    std::function<void()> m_openAssistantHook;

    QQuickWidget *m_pQuickWidget = nullptr;
    ResearchValues m_values;
    QString m_databasePath;
    // The name as the window knows it; the banner shows it.
    QString m_researchName;
    // The name under which the research being edited is stored; empty for a new one.
    QString m_loadedName;
    CSensorsMeasurements *m_pMeasurements = nullptr;
    QStringList m_measurementNames;
    QStringList m_attachedFileNames;
    bool m_sharePageResetPending = false;
    // How long Go to Lab waits for the logger's status; tests shorten it.
    int m_goToLabWaitMs = 10000;

signals:
    void attachedExperimentFilesChanged();
    void shareMaterialsJsonChanged();
    void newResearchStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class SaveOutcome { Saved, NameTaken, Failed };
    // The save itself; a failure of the file gives its reason. A taken name was warned about.
    SaveOutcome storeResearch(QString &reason);
    void reportStorageError(bool saving, const QString &reason);
    void loadPage(const QUrl &source);
    // Calls a page function by name; false (after the warning) when it cannot be made.
    bool callPage(QQuickItem *page, const char *operation, const char *function, QVariant *result = nullptr,
        const QVariantList &arguments = QVariantList());
    bool sharePageShown() const;
    bool overUploadArea(const QPoint &widgetPosition) const;
    void setUploadDragActive(bool active);
    void buildMeasurementNames();
};

class CSetupWindow;
class QSqlDatabase;
struct ExperimentInterval;

// An exact duration as the plan page shows it.
struct ResearchExactTimeParts {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// The longest duration a logger records at a rate; invalid when the rate gives no interval.
struct ResearchExactTimeContext {
    bool valid = false;
    int maximumSeconds = 0;
};

// The research window's helpers, shared by its units (and reached by the tests).
class QSqlError;
// Both stop at the first failing statement, whose error they give.
bool ensureResearchesDbSchema(QSqlDatabase &db, QSqlError *error = nullptr);
bool addResearchesColumnIfMissing(
    QSqlDatabase &db, const QString &column, const QString &type, QSqlError *error = nullptr);
QStringList parsePlanVariableNamesJson(const QString &text);

int researchLoggerType();
ExperimentInterval researchExperimentInterval(short rateCode, short channels, short loggerType);
ResearchExactTimeContext buildResearchExactTimeContextFromRateCode(int rateCode, int dependentVariableCount);
ResearchExactTimeContext buildResearchExactTimeContext(const QString &samplingRateLabel, int dependentVariableCount);
int resolveResearchRateCodeFromLabel(CSetupWindow *setupWindow, const QString &label);
void parseResearchExactTimeParts(const QString &text, ResearchExactTimeParts &parts);
ResearchExactTimeParts clampResearchExactTimeParts(ResearchExactTimeParts parts, int maximumSeconds);
QString formatResearchExactTimeParts(const ResearchExactTimeParts &parts);
// The setup window of the main window's workspace manager, or null.
CSetupWindow *researchSetupWindow();
