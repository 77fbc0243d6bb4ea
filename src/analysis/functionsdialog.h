#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class CWindowsManager;
namespace Ui {
class FunctionsDialog;
}

enum FunctionSourceType { InputTime = 1, BranchTime = 2, Branch = 3, Input = 4 };

// One item of the source lists: a plotted series or a live input, by value or by time.
struct FunctionSourceInfo
{
    int sourceType;
    int branchKey;
    int setupSensorIndex;
    int sensorId;
    int measurementIndex;
};

// Derives a series from one or two sources by a function of the catalogue: at once for
// existing series, or as an on-line function of the next run for live inputs.
class FunctionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FunctionsDialog(QWidget *parent);
    ~FunctionsDialog() override;

    void init();

    // The catalogue's name and unit rules, also for callers that have no dialog.
    struct NameParts
    {
        QString n1, u1, n2, u2;
        double a = 0.0, b = 0.0, c = 0.0;
        bool xAxisGraph = false;
        // The unit of the X-axis series of an XY graph: the rate and the sum are taken over it.
        QString xUnit;
        // G1's samples are counted (manual sampling, video frames): a step of a time graph is one
        // sample, not a second.
        bool perSample = false;
        // The unit G1's frequencies are in (CFunctions::frequencyUnit) when it is counted; empty
        // for Hz.
        QString frequencyUnit;
    };
    static void composeNameAndUnit(short kind, const NameParts &parts, QString &name, QString &unit);
    static QString GetString(double value, unsigned char style);
    static bool IsFunctionAsTimeSupport(int kind);

    Ui::FunctionsDialog *ui;
    CWindowsManager *m_pWindowsManager;
    QList<short> m_functionCodes;
    QList<QString> m_functionFormulas;
    QString m_functionName;
    QString m_G1Name, m_G1Unit;
    QString m_G2Name, m_G2Unit;
    QList<FunctionSourceInfo> m_sources;
    int m_G1Key;
    int m_G2Key;
    int m_rangeStart;
    int m_rangeEnd;

public slots:
    void A_B_C_Changed(const QString &text);
    void functionComboChanged(int listIndex);
    void openTypeComboChanged(int index);
    void G1ComboChanged(int index);
    void G2ComboChanged(int index);
    int getFolderKey(int key);
    void onOk();
    void onCancel();
    void onReset();

private:
    void initFunctionList();
    void initG1AndG2();
    void updateCoefficients(int listIndex);
    void updateFunctionNameAndUnit(int listIndex);
    void CalculateBranchFunction(bool g1IsTime, bool g2IsTime, double a, double b, double c);
    bool IsStringValidDouble(const QString &text);
    void preselectSources(int kind);
    // The list position G1 starts on when no plot is selected.
    int firstDataSource() const;
    QString sourceLabel(const FunctionSourceInfo &source);
    void sourceNameAndUnit(const FunctionSourceInfo &source, QString &name, QString &unit);
    int currentKind() const;
};
