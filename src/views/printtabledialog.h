#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class Dialog_printTable;
}

// Print options of the table window: all lines or a range, then print or preview.
class Dialog_printTable : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog_printTable(QWidget *parent = nullptr);
    ~Dialog_printTable() override;

    void setPrintLineValidatorLimits(int min, int max);
    int getFromLineToPrint() const;
    int getToLineToPrint() const;

    Ui::Dialog_printTable *form() const { return m_ui.get(); }

signals:
    void btnPrintClicked();
    void btnPrintPreviewClicked();

private:
    // Plain members, connected explicitly (not by name).
    void on_RB_printLines_toggled(bool on);
    void on_btn_cancel_clicked();
    void on_btn_preview_clicked();
    void on_btn_print_clicked();
    void on_LE_fromLine_editingFinished();
    void on_LE_toLine_editingFinished();

    int m_FromLine = 0;
    int m_MinLine = 0;
    int m_ToLine = 0;
    int m_MaxLine = 0;
    std::unique_ptr<Ui::Dialog_printTable> m_ui;
};
