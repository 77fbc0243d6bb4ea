#pragma once
// The sampling controls that "Lab Setup" and the full setup window both carry: sampling type,
// rate, run duration fields and text, X axis and manual X values. The owner keeps the widgets
// and decides where their signals go; the filling and the duration arithmetic are shared here.

#include <QtGlobal>

class CSetupInfo;
class CSetupWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class SamplingPanel
{
public:
    enum SamplingType { ManualSampling = 0, AutoSampling = 1 };

    struct Widgets {
        QComboBox *samplingType = nullptr;
        QComboBox *rate = nullptr;
        QSpinBox *hours = nullptr;
        QSpinBox *minutes = nullptr;
        QSpinBox *seconds = nullptr;
        QLabel *duration = nullptr;
        QComboBox *xAxis = nullptr;
        QCheckBox *manualValues = nullptr;
        QLineEdit *xTitle = nullptr;
        QLineEdit *xUnit = nullptr;
        QLabel *xTitleLabel = nullptr;
        QLabel *xUnitLabel = nullptr;
    };

    SamplingPanel() = default;
    explicit SamplingPanel(const Widgets &widgets) : m_w(widgets) { }

    // The controller's setup, or the program's one without a controller.
    static CSetupInfo *setupOf(const CSetupWindow *controller);
    // Seconds between two samples of a rate for the current logger; 0 without one.
    static double interval(int rate, int sensorCount);
    static int realActiveSensors(const CSetupInfo *setup);

    void initSamplingType() const;
    // The rate code chosen in the rate combo; -1 when there is none.
    int currentRate(const CSetupWindow *controller) const;
    // Fields for a number of samples; 0, 0, 0 at rate 0 or without a logger.
    static void calcDurationTime(int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount);
    // Samples for a duration; above the cap it gives MaxSamples + 1. Without a logger the
    // setup's count stays.
    static int durationToSamples(
        const CSetupInfo *setup, int rate, int hours, int minutes, int seconds, int sensorCount);
    // Sets the fields without raising their signals.
    void setDurationFields(int hours, int minutes, int seconds) const;
    // The duration text, also into the summary window's duration and rate labels.
    void updateDurationLabel(CSetupWindow *controller) const;
    // Rebuilds the controller's X-axis list and the combo; the time axis becomes the setup's.
    void updateXAxisCombo(CSetupWindow *controller) const;
    void updateManualX(bool manual) const;
    void manualValuesClicked(CSetupInfo *setup) const;
    // Rate, sampling type and duration fields from the setup. Raises activated on the sampling
    // type and rate combos, so whatever the owner connected there runs; the setup's count of
    // samples stays as it was.
    void initRateAndDuration(CSetupWindow *controller) const;

    const Widgets &widgets() const { return m_w; }

private:
    Widgets m_w;
};
