#pragma once
// Fits a regression model to the selected plot's series, or again to the source of a fit,
// and adds the fitted curve as a new series.

#include <QDialog>

class CGraphHost;
namespace Ui
{
class CurveFitDialog;
}

class CurveFitDialog : public QDialog
{
    Q_OBJECT
public:
    // What the function library is asked for one entry of the model list.
    struct FitParameters {
        short kind;
        double a;
        double b;
        double c;
        int order;
    };
    static constexpr int FixedWidth = 487;
    static constexpr int FixedHeight = 222;

    // The host is the parent when it is the workspace manager, unless one is given.
    explicit CurveFitDialog(QWidget *parent, CGraphHost *host = nullptr);
    ~CurveFitDialog() override;

    void init();
    // The selected series and, when it is a fit, the series it was made from; -1 for none.
    void setSourceEditBranches(int editKey, int sourceKey);
    // Entry of the model list and of the order list to the library's function and arguments.
    static FitParameters fitParameters(int modelEntry, int orderEntry);

    Ui::CurveFitDialog *ui;
    CGraphHost *m_pWindowsManager;
    int m_editKey = -1;
    int m_sourceKey = -1;

public slots:
    void curveComboChanged(int entry);
    void onOK();
    void onCancel();
};
