#pragma once
// The manual sample dialog of a manual-X run and the experiment mode dialog (normal run or
// photogate timing run). The workspace manager opens both.

#include <QDialog>
#include <QString>

#include <array>

class MainWindow;
class QDoubleValidator;
namespace Ui
{
class CExperimentModeDialog;
class CManualXValueDialog;
}

class CManualXValueDialog : public QDialog
{
    Q_OBJECT
public:
    // More samples than this make the colorimeter result computable.
    static constexpr int CalculateAfterSamples = 4;

    explicit CManualXValueDialog(QWidget *parent = nullptr);
    ~CManualXValueDialog() override;

    void setValueTitle(const QString &title);
    void updateNumSamples(int count);
    void enableCalculate(bool enabled);
    // A colorimeter among the setup's active sensors.
    static bool colorimterRun();
    // The typed value in the current locale; false for an empty or unreadable text.
    bool getValue(double &value) const;

public slots:
    void on_sampleValueButton_clicked();
    void on_deleteButton_clicked();
    void on_caluclateButton_clicked();
    void on_stopExperimentButton_clicked();
    void on_okPushButton_clicked();
    void on_cancelPushButton_clicked();

private:
    Ui::CManualXValueDialog *ui;
};

class CExperimentModeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CExperimentModeDialog(QWidget *parent = nullptr);
    ~CExperimentModeDialog() override;

    void Init(MainWindow *mainWindow);
    void UpdateStatus(int timingSensorCount);

    // Written by the opener before Init.
    int m_timingSensorCount = 0;
    int m_measurement = -1;
    int m_method = -1;
    float m_width = 3.0f;
    float m_distance = 20.0f;
    // 0 normal run, 1 photogate timing run.
    int m_runMode = 0;
    MainWindow *m_mainWindow = nullptr;
    std::array<int, 4> m_methodMap { { -1, -1, -1, -1 } };
    QDoubleValidator *m_validator;

    // Done reports true, Cancel and close false, to the workspace manager that opened it.
    void done(int result) override;

public slots:
    void on_normalRunButton_clicked();
    void on_timingRunButton_clicked();
    void OnMeasurementComboBoxIndexChanged(int row);
    void OnMethodComboBoxIndexChanged(int row);
    void on_timingParameterEdit_textEdited(const QString &text);
    void on_okButton_clicked();
    void on_cancelButton_clicked();

private:
    void UpdateModeButtons();
    void UpdateControls();
    void UpdateTimingParameterControls();
    void updateDoneButton();
    bool choicesMade() const { return m_measurement >= 0 && m_method >= 0; }
    void connectLists(bool on);

    Ui::CExperimentModeDialog *ui;
    bool m_measurementPlaceholder = false;
};
