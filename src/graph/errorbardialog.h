#pragma once
// Collects how error bars are made for the selected plot's series: a percentage band, or the
// average and deviation over runs of the same measurement. The caller computes the series.

#include <QDialog>
#include <QList>
#include <QString>

class QDoubleValidator;
class QListWidgetItem;
namespace Ui
{
class ErrorBarDialog;

// One run offered: the key of the series of the same measurement in that run, and its name.
struct RunItem {
    int dataKey = -1;
    QString runName;
};
}

class ErrorBarDialog : public QDialog
{
    Q_OBJECT
public:
    enum Type { Percentage = 0, RunsAverage = 1 };

    explicit ErrorBarDialog(QWidget *parent = nullptr);
    ~ErrorBarDialog() override;

    void addRunItem(int key, QString name);
    // The run list: "All Runs" and every run added, all checked; the runs type needs two runs.
    void buildRunsList();
    void switchErrorBarType();

    QList<Ui::RunItem> m_runs;
    // Percentage or RunsAverage; -1 after Cancel.
    int m_errorBarType = Percentage;
    QList<int> m_selectedRunKeys;
    double m_belowPercent = 0.0;
    double m_abovePercent = 0.0;
    // The series the bars are for; its run stays part of every choice.
    int m_sourceKey = -1;
    Ui::ErrorBarDialog *ui;
    QDoubleValidator *m_pValidator = nullptr;

public slots:
    void on_errorbarTypeComboBox_currentIndexChanged(int index);
    void on_okPushButton_clicked();
    void on_cancelPushButton_clicked();
    void onRunsListItemChanged(QListWidgetItem *item);

private:
    // A percentage field read with a decimal point; false unless within 0..100.
    static bool readPercent(const QString &text, double &value);
};
