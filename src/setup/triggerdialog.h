#pragma once

#include <QDialog>
#include <QList>

class CSetupWindow;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SensorPropertiesDialog;

// Never filled; kept for the level list that stays hidden.
struct TriggerLevel {
    QString m_name;
    double m_value = 0.0;
};

// "Triggering": how sampling starts for one sensor. OK writes the trigger into the setup itself
// and tells the setup controller that the setup changed.
class TriggerDialog : public QDialog
{
    Q_OBJECT
public:
    TriggerDialog(QWidget *parent, int position, int catalogueIndex, CSetupWindow *setupWindow);
    ~TriggerDialog() override;

    void init();
    void updateTriggerValues(int position, int catalogueIndex);
    int findTriggerValue(double level) const;
    int ConvertToMillisecond(int unitIndex) const;

    int m_catalogueIndex;
    int m_levelIndex = 0;
    int m_triggerType = 0;
    int m_position;
    int m_delay = 0;
    double m_level = 0.0;
    SensorPropertiesDialog *m_pPropertiesDialog = nullptr;

    QRadioButton *DelayRadioButton;
    QLineEdit *DelaySamplingEdit;
    QComboBox *DelayUnitCombo;
    QRadioButton *TriggerLevelRadioButton;
    QComboBox *TriggerTypeCombo;
    QLineEdit *TriggerLevelEdit;
    QComboBox *TriggerLevelCombo;
    QPushButton *OkButton;
    QPushButton *CancelButton;

public slots:
    void onTimeDelayRadioButton(bool checked);
    void onTriggerRadioButton(bool checked);
    void on_TriggerTypeCombo_currentIndexChanged(int index);
    void onOk();
    void onCancel();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_initialised = false;
    CSetupWindow *m_pSetupWindow;
    QList<TriggerLevel> m_levels;
};
