/*
 * Lets the user choose between printing a whole table and a range of its lines. The caller sets
 * the limits with setPrintLineValidatorLimits, waits for the print or preview signal, and then
 * reads the range from the two getters. The typed range is kept in m_FromLine and m_ToLine, and
 * each field's handler moves the other end when they would cross.
 */
#include "views/printtabledialog.h"

#include "ui_dialog_printtable.h"

#include <QIntValidator>

Dialog_printTable::Dialog_printTable(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::Dialog_printTable>())
{
    m_ui->setupUi(this);
    connect(m_ui->RB_printLines, &QRadioButton::toggled, this, &Dialog_printTable::on_RB_printLines_toggled);
    connect(m_ui->btn_cancel, &QPushButton::clicked, this, &Dialog_printTable::on_btn_cancel_clicked);
    connect(m_ui->btn_preview, &QPushButton::clicked, this, &Dialog_printTable::on_btn_preview_clicked);
    connect(m_ui->btn_print, &QPushButton::clicked, this, &Dialog_printTable::on_btn_print_clicked);
    connect(m_ui->LE_fromLine, &QLineEdit::editingFinished, this,
            &Dialog_printTable::on_LE_fromLine_editingFinished);
    connect(m_ui->LE_toLine, &QLineEdit::editingFinished, this, &Dialog_printTable::on_LE_toLine_editingFinished);
    setWindowTitle(tr("Print Preview"));
    m_ui->gb_printType->setTitle(tr("Print Type"));
    m_ui->RB_printAll->setText(tr("All"));
    m_ui->RB_printLines->setText(tr("Lines"));
    m_ui->label_to_line->setText(tr("To"));
    m_ui->btn_print->setText(tr("Print"));
    m_ui->btn_preview->setText(tr("Preview"));
    m_ui->btn_cancel->setText(tr("Cancel"));
    m_ui->RB_printAll->setChecked(true);
    // Switched off by hand, because the toggled handler runs only when the Lines button changes
    // state.
    m_ui->LE_fromLine->setEnabled(false);
    m_ui->LE_toLine->setEnabled(false);
}

// Defined here, where the form's full type is known, as destroying m_ui requires.
Dialog_printTable::~Dialog_printTable() = default;

void Dialog_printTable::setPrintLineValidatorLimits(int min, int max)
{
    m_FromLine = m_MinLine = min;
    m_ToLine = m_MaxLine = max;
    auto *validator = new QIntValidator(min, max, this);
    m_ui->LE_fromLine->setValidator(validator);
    m_ui->LE_toLine->setValidator(validator);
    m_ui->LE_fromLine->setText(QString::number(min));
    m_ui->LE_toLine->setText(QString::number(max));
    // Lines becomes the choice, and its toggled signal enables both fields.
    m_ui->RB_printLines->setChecked(true);
    // A max of 0 means there is nothing to print, so only cancelling is left and takes the focus.
    const bool any = max != 0;
    m_ui->btn_print->setEnabled(any);
    m_ui->btn_preview->setEnabled(any);
    (any ? m_ui->btn_print : m_ui->btn_cancel)->setFocus();
}

int Dialog_printTable::getFromLineToPrint() const
{
    // With limits 1 to 40 and a typed range of 5 to 12, All gives 1 and 40 while Lines gives 5 and
    // 12.
    return m_ui->RB_printAll->isChecked() ? m_MinLine : m_FromLine;
}

int Dialog_printTable::getToLineToPrint() const
{
    return m_ui->RB_printAll->isChecked() ? m_MaxLine : m_ToLine;
}

void Dialog_printTable::on_RB_printLines_toggled(bool on)
{
    m_ui->LE_fromLine->setEnabled(on);
    m_ui->LE_toLine->setEnabled(on);
}

void Dialog_printTable::on_btn_cancel_clicked()
{
    close();
}

void Dialog_printTable::on_btn_preview_clicked()
{
    // Closed first, so the dialog is off the screen before the receiver starts its work.
    close();
    emit btnPrintPreviewClicked();
}

void Dialog_printTable::on_btn_print_clicked()
{
    close();
    emit btnPrintClicked();
}

void Dialog_printTable::on_LE_fromLine_editingFinished()
{
    m_FromLine = m_ui->LE_fromLine->text().toInt();
    // With a range of 5 to 12, typing 20 here makes it 20 to 20. Setting the other field's text
    // from code doesn't emit editingFinished, so the two handlers can't set each other off.
    if (m_FromLine > m_ToLine) {
        m_ToLine = m_FromLine;
        m_ui->LE_toLine->setText(m_ui->LE_fromLine->text());
    }
}

void Dialog_printTable::on_LE_toLine_editingFinished()
{
    m_ToLine = m_ui->LE_toLine->text().toInt();
    // The mirror case: with 5 to 12, typing 3 here gives 3 to 3.
    if (m_ToLine < m_FromLine) {
        m_FromLine = m_ToLine;
        m_ui->LE_fromLine->setText(m_ui->LE_toLine->text());
    }
}
