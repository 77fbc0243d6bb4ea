#pragma once

#include <QDialog>
#include <QList>

class CSetupWindow;
class CWeatherWindow;
class QComboBox;
class QLabel;

// Saving-rate dialog of the weather station: a choice applies at once to the setup and the
// settings file, and the dialog tells how long the station can record at that rate.
class CWeatherSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // How many sample intervals the station's memory holds.
    static constexpr int StoredSamples = 8625;

    struct Form {
        QLabel *label = nullptr;
        QComboBox *ratesComboBox = nullptr;
        QLabel *rateInfoLabel = nullptr;
        QLabel *durationLabel = nullptr;
    };

    explicit CWeatherSettingsDialog(QWidget *parent = nullptr);
    ~CWeatherSettingsDialog() override;

    void initRatesCombo(QStringList texts, QList<int> codes, int currentCode, bool locked,
        bool loggerConnected);
    void updateLabels();
    // Working time in whole seconds at a rate code; 0 for codes the station has no interval for.
    static int workingSeconds(int code);

    CSetupWindow *m_pSetupWindow = nullptr;
    CWeatherWindow *m_pWeatherWindow = nullptr;
    Form *m_pUi;
    QList<int> m_rateCodes;

public slots:
    void on_ratesComboBox_currentIndexChanged(int index);
};
