#pragma once

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QWizard>

class CWindowsManager;
class QCloseEvent;
namespace Ui {
class TimingWizard;
}

// Evaluates photogate recordings after a run: what to measure, how the gates were used and a
// length; takes the gate series and the range from the current graph and shows the timing
// result. Stays open until Cancel, the close button or Close in the result box.
class TimingWizard : public QWizard
{
    Q_OBJECT

public:
    explicit TimingWizard(QWidget *parent);
    ~TimingWizard() override;

    void init();
    // Ends the wizard only for 4 and the result box's Close: acceptance by Finish and
    // rejection by Escape leave it open.
    void done(int result) override;

    int m_g1Key;
    int m_g2Key;
    int m_start;
    int m_end;
    int m_measurement;
    int m_mode;
    double m_length;
    double m_distance;
    Ui::TimingWizard *ui;
    CWindowsManager *m_pParent;
    QButtonGroup m_measurementGroup;
    QButtonGroup m_methodGroup;
    QDoubleValidator m_validator;

public slots:
    void timingType(int measurement);
    void timingMethod(int mode);
    void onNext();
    void onBack();
    void onCancel();
    void onFinish();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The gates and the range as the current graph shows them now.
    void readGraph();
    // The chosen method when it measures the chosen quantity, else that quantity's one-gate method.
    int modeToRun() const;
};
