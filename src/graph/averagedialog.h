#pragma once
// Smooths the selected plot's series with a moving average of a preset or custom width and
// adds the result as a new series.

#include <QDialog>

class CGraphHost;
namespace Ui
{
class AverageDialog;
}

class AverageDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FixedWidth = 400;
    static constexpr int FixedHeight = 300;

    // The host is the parent when it is the workspace manager, unless one is given.
    explicit AverageDialog(QWidget *parent, CGraphHost *host = nullptr);
    ~AverageDialog() override;

    // Prepares the dialog for the series between two sample indexes (end -1: to its end).
    void init(int key, int start, int end);

    Ui::AverageDialog *ui;
    CGraphHost *m_pWindowsManager;
    int m_key = -1;
    int m_start = -1;
    int m_end = -1;
    // Window of the last preset chosen.
    int m_window = 2;

public slots:
    void onMinimal();
    void onLow();
    void onMedium();
    void onHigh();
    void onCustom();
    void onOK();
    void onCancel();

private:
    void choosePreset(int window, int pointsPerSide);
};
