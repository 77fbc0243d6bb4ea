/*
 * Declares the window and the record of its latest evaluation. Pressing equals runs the formula
 * line through extractAnswerFromText and copies the resulting Answer into the public m_last
 * fields, where other code can read it without parsing the display. The form class is only
 * declared ahead, so code that reaches into ui() must include its generated header.
 */
#pragma once
// Calculator work window: a formula line, an answer line and a keypad, evaluated by the shared
// formula parser.

#include "app/sorvantawindow.h"

#include <QString>

#include <memory>

class QRegExpValidator;
class Ui_CCalculator;

class CCalculator : public CSorvantaWindow
{
    Q_OBJECT
public:
    // Check valid first: on failure value is 0.0 and errorText gives the reason, on success
    // errorText is empty.
    struct Answer {
        double value = 0.0;
        bool valid = false;
        QString errorText;
    };

    explicit CCalculator(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CCalculator() override;

    void initWindow() override;

    Answer extractAnswerFromText(const QString &formula);
    static QString getErrorText(int code);
    void addTextToExcerciseDisplayOnCursorPosition(const QString &text, bool moveCursor);

    // The window keeps ownership, so the pointer is good only as long as the window lives.
    Ui_CCalculator *ui() const { return m_ui.get(); }

public slots:
    void on_btn_equal_clicked();
    void on_btn_digit_0_clicked();
    void on_btn_digit_1_clicked();
    void on_btn_digit_2_clicked();
    void on_btn_digit_3_clicked();
    void on_btn_digit_4_clicked();
    void on_btn_digit_5_clicked();
    void on_btn_digit_6_clicked();
    void on_btn_digit_7_clicked();
    void on_btn_digit_8_clicked();
    void on_btn_digit_9_clicked();
    void on_btn_dot_clicked();
    void on_btn_add_clicked();
    void on_btn_subtract_clicked();
    void on_btn_multiply_clicked();
    void on_btn_divide_clicked();
    void on_btn_power_clicked();
    void on_btn_leftBracket_clicked();
    void on_btn_rightBracket_clicked();
    void on_btn_sqrt_clicked();
    void on_btn_int_clicked();
    void on_btn_ln_clicked();
    void on_btn_log_clicked();
    void on_btn_exp_clicked();
    void on_btn_factorial_clicked();
    void on_btn_inverse_clicked();
    void on_btn_sin_clicked();
    void on_btn_cos_clicked();
    void on_btn_tan_clicked();
    void on_btn_arcsin_clicked();
    void on_btn_arccos_clicked();
    void on_btnarctan_clicked();
    void on_btn_sinh_clicked();
    void on_btn_cosh_clicked();
    void on_btn_tanh_clicked();
    void on_btn_arcsinh_clicked();
    void on_btn_arccosh_clicked();
    void on_btn_arctanh_clicked();
    void on_btn_back_clicked();
    void on_btn_clear_clicked();
    void on_rb_degrees_clicked(bool checked);
    void on_rb_radians_clicked(bool checked);

public:
    // Value of the latest successful evaluation. It survives a later failure, so read it together
    // with m_lastResultValid.
    double m_lastValue = 0.0;
    bool m_lastResultValid = false;
    // Set on failure and not emptied by the next success.
    QString m_lastErrorText;

private:
    std::unique_ptr<Ui_CCalculator> m_ui;
    // Created in initWindow as a child of the window, which deletes it.
    QRegExpValidator *m_validator = nullptr;
};
