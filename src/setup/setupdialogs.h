#pragma once
// Manual-sampling and experiment-mode dialogs. Placeholders: the experiment setup interface's
// work fills them.

#include <QDialog>
#include <QString>

class MainWindow;

class CManualXValueDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CManualXValueDialog(QWidget *parent = nullptr);
    void updateNumSamples(int count) { m_numSamples = count; }
    void setValueTitle(const QString &title) { m_valueTitle = title; }

    int m_numSamples = 0;
    QString m_valueTitle;
};

class CExperimentModeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CExperimentModeDialog(QWidget *parent = nullptr);
    void Init(MainWindow *mainWindow) { m_pMainWindow = mainWindow; }
    void UpdateStatus(int count)
    {
        m_statusCount = count;
        m_timingEnabled = count > 0;
    }

    int m_measurement = 0;
    int m_method = 0;
    float m_distance = 0;
    float m_width = 0;
    int m_usableSensors = 0;
    bool m_timingEnabled = false;
    int m_statusCount = 0;
    MainWindow *m_pMainWindow = nullptr;
    // 0 normal run, 1 photogate timing run.
    int m_runMode = 0;

    // OK reports true, Cancel and close false, to the workspace manager that opened it.
    void done(int result) override;
};
