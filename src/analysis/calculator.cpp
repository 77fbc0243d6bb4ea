/*
 * Turns key presses and typed text into one formula line, has the shared CFormulaParser evaluate
 * it, and shows the number or the error text. The keypad slots differ only in the text they insert
 * at the cursor; the equals button and the Return key both lead to on_btn_equal_clicked, which
 * goes through extractAnswerFromText and keeps the outcome in the m_last fields. initWindow has to
 * run once after construction and before use, since it makes the connections and prepares the
 * parser. The angle unit lives in the parser, not in the window, so it is shared with every user
 * of that instance.
 */
#include "analysis/calculator.h"

#include "analysis/formulaparser.h"

#include "ui_calculator.h"

#include <QRegExpValidator>

namespace
{
// The longest formula the line takes, typed or from the keypad: the parser's work grows with it.
constexpr int kMaxFormulaLength = 255;
} // namespace

CCalculator::CCalculator(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , m_ui(std::make_unique<Ui_CCalculator>())
{
    // The form is laid out on a plain widget, so the name-based connections made by setupUi look
    // for slots on that widget and not on the window. The slots below are therefore connected by
    // hand in initWindow.
    auto *root = new QWidget;
    m_ui->setupUi(root);
    setWidget(root);
}

// Defined here, where ui_calculator.h makes Ui_CCalculator a complete type, which the unique_ptr
// needs in order to delete it.
CCalculator::~CCalculator() = default;

// Call it once per window: a second call would connect each button again, and one press would then
// insert its text twice. Closing deletes the window, so a pointer to it must not be used past that
// point.
void CCalculator::initWindow()
{
    // The base's set-up is left out on purpose: the calculator keeps its system menu.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/transperentIcon.png")));
    setWindowTitle(tr("Calculator"));

    m_ui->display_excercise->clear();
    m_ui->display_excercise->setAlignment(Qt::AlignRight);
    // Letters, digits, brackets, the dot and the five operators pass, from none up to 255
    // characters. The underscore, which the parser uses as its own mark for a negative number, is
    // not among them and cannot be typed.
    m_validator = new QRegExpValidator(
        QRegExp(QStringLiteral("[a-zA-Z0-9()+*/^.-]{0,%1}").arg(kMaxFormulaLength), Qt::CaseSensitive), this);
    m_ui->display_excercise->setValidator(m_validator);
    m_ui->display_answer->setAlignment(Qt::AlignRight);
    m_ui->display_answer->setReadOnly(true);

    m_ui->btn_equal->setText(tr("="));
    connect(m_ui->btn_equal, &QPushButton::clicked, this, &CCalculator::on_btn_equal_clicked);
    // Return is reported only while the validator accepts the line. An empty line is accepted too,
    // and its evaluation ends in the parser's code -6.
    connect(m_ui->display_excercise, &QLineEdit::returnPressed, this,
            &CCalculator::on_btn_equal_clicked);

    // Must come before the first evaluation: until the operator and function tables are filled,
    // any operator or function name in a formula is rejected as unknown. It also sets the shared
    // parser back to degrees.
    CFormulaParser::instance()->init();

    m_ui->btn_back->setText(QStringLiteral("\u2190"));
    m_ui->btn_sqrt->setText(QStringLiteral("\u221A"));
    m_ui->rb_degrees->setText(tr("Degrees"));
    m_ui->rb_radians->setText(tr("Radians"));
    // Matches the unit that init has just set. setChecked does not emit clicked, so
    // on_rb_degrees_clicked does not run here.
    m_ui->rb_degrees->setChecked(true);
    m_ui->display_excercise->setFocus();

    const std::pair<QPushButton *, void (CCalculator::*)()> keys[] = {
        { m_ui->btn_digit_0, &CCalculator::on_btn_digit_0_clicked },
        { m_ui->btn_digit_1, &CCalculator::on_btn_digit_1_clicked },
        { m_ui->btn_digit_2, &CCalculator::on_btn_digit_2_clicked },
        { m_ui->btn_digit_3, &CCalculator::on_btn_digit_3_clicked },
        { m_ui->btn_digit_4, &CCalculator::on_btn_digit_4_clicked },
        { m_ui->btn_digit_5, &CCalculator::on_btn_digit_5_clicked },
        { m_ui->btn_digit_6, &CCalculator::on_btn_digit_6_clicked },
        { m_ui->btn_digit_7, &CCalculator::on_btn_digit_7_clicked },
        { m_ui->btn_digit_8, &CCalculator::on_btn_digit_8_clicked },
        { m_ui->btn_digit_9, &CCalculator::on_btn_digit_9_clicked },
        { m_ui->btn_dot, &CCalculator::on_btn_dot_clicked },
        { m_ui->btn_add, &CCalculator::on_btn_add_clicked },
        { m_ui->btn_subtract, &CCalculator::on_btn_subtract_clicked },
        { m_ui->btn_multiply, &CCalculator::on_btn_multiply_clicked },
        { m_ui->btn_divide, &CCalculator::on_btn_divide_clicked },
        { m_ui->btn_power, &CCalculator::on_btn_power_clicked },
        { m_ui->btn_leftBracket, &CCalculator::on_btn_leftBracket_clicked },
        { m_ui->btn_rightBracket, &CCalculator::on_btn_rightBracket_clicked },
        { m_ui->btn_sqrt, &CCalculator::on_btn_sqrt_clicked },
        { m_ui->btn_int, &CCalculator::on_btn_int_clicked },
        { m_ui->btn_ln, &CCalculator::on_btn_ln_clicked },
        { m_ui->btn_log, &CCalculator::on_btn_log_clicked },
        { m_ui->btn_exp, &CCalculator::on_btn_exp_clicked },
        { m_ui->btn_factorial, &CCalculator::on_btn_factorial_clicked },
        { m_ui->btn_inverse, &CCalculator::on_btn_inverse_clicked },
        { m_ui->btn_sin, &CCalculator::on_btn_sin_clicked },
        { m_ui->btn_cos, &CCalculator::on_btn_cos_clicked },
        { m_ui->btn_tan, &CCalculator::on_btn_tan_clicked },
        { m_ui->btn_arcsin, &CCalculator::on_btn_arcsin_clicked },
        { m_ui->btn_arccos, &CCalculator::on_btn_arccos_clicked },
        { m_ui->btnarctan, &CCalculator::on_btnarctan_clicked },
        { m_ui->btn_sinh, &CCalculator::on_btn_sinh_clicked },
        { m_ui->btn_cosh, &CCalculator::on_btn_cosh_clicked },
        { m_ui->btn_tanh, &CCalculator::on_btn_tanh_clicked },
        { m_ui->btn_arcsinh, &CCalculator::on_btn_arcsinh_clicked },
        { m_ui->btn_arccosh, &CCalculator::on_btn_arccosh_clicked },
        { m_ui->btn_arctanh, &CCalculator::on_btn_arctanh_clicked },
        { m_ui->btn_back, &CCalculator::on_btn_back_clicked },
        { m_ui->btn_clear, &CCalculator::on_btn_clear_clicked },
    };
    // clicked carries a bool that these slots do not take; Qt drops the surplus argument.
    for (const auto &key : keys)
        connect(key.first, &QPushButton::clicked, this, key.second);
    connect(m_ui->rb_degrees, &QRadioButton::clicked, this, &CCalculator::on_rb_degrees_clicked);
    connect(m_ui->rb_radians, &QRadioButton::clicked, this, &CCalculator::on_rb_radians_clicked);

    setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(0,124,194); color: white; border: none; }"
        "QPushButton:hover { background-color: rgb(0,144,214); color: white; }"
        "QPushButton:pressed { background-color: rgb(0,97,150); color: white; }"
        "QPushButton:disabled { background-color: rgb(170,170,170); color: white; }"));
    QPalette background = widget()->palette();
    background.setColor(QPalette::Window, Qt::white);
    widget()->setPalette(background);
    // Without this the widget would not paint its palette's window colour itself.
    widget()->setAutoFillBackground(true);
}

// The code decides, not the value: calc returns 0.0 on failure, which is also the proper result of
// 1-1.
CCalculator::Answer CCalculator::extractAnswerFromText(const QString &formula)
{
    Answer answer;
    int code = 0;
    answer.value = CFormulaParser::instance()->calc(formula, &code);
    answer.valid = code == 0;
    if (!answer.valid)
        answer.errorText = getErrorText(code);
    return answer;
}

// Gives a null string for a code outside -18 to -1, 0 included.
QString CCalculator::getErrorText(int code)
{
    return CFormulaParser::instance()->errorText(code);
}

// m_lastResultValid tells which of the other two fields is current: a success leaves the old error
// text in place, and a failure leaves the old value.
void CCalculator::on_btn_equal_clicked()
{
    const Answer answer = extractAnswerFromText(m_ui->display_excercise->text());
    m_lastResultValid = answer.valid;
    if (answer.valid) {
        m_lastValue = answer.value;
        // At most ten significant digits without trailing zeros, so 1/3 shows as 0.3333333333 and
        // 2*3 as 6.
        m_ui->display_answer->setText(QString::number(answer.value, 'g', 10));
    } else {
        m_lastErrorText = answer.errorText;
        m_ui->display_answer->setText(tr(qPrintable(answer.errorText)));
    }
}

// With moveCursor false the rewritten line leaves the cursor at its end and the focus where it
// was.
void CCalculator::addTextToExcerciseDisplayOnCursorPosition(const QString &text, bool moveCursor)
{
    QLineEdit *line = m_ui->display_excercise;
    // Read before setText, which moves the cursor to the end of the line.
    const int at = line->cursorPosition();
    QString formula = line->text();
    // A key that would pass the typing limit adds nothing, not a cut-off function name.
    if (formula.size() + text.size() > kMaxFormulaLength)
        return;
    formula.insert(at, text);
    line->setText(formula);
    if (!moveCursor)
        return;
    line->setFocus();
    // Function keys end with a bracket pair, and the cursor goes between the two: SIN() inserted
    // at position 2 of "2+" puts it at 2 + 5 - 1 = 6, ready for the operand.
    line->setCursorPosition(at + text.size() - (text.endsWith(QLatin1Char(')')) ? 1 : 0));
}

// Defines one slot per key. The text must be a string literal, as QStringLiteral builds it at
// compile time, and a function name must be in the parser's table or the formula is refused with
// code -3.
#define QUVARIN_CALCULATOR_KEY(slot, text)                                                         \
    void CCalculator::slot() { addTextToExcerciseDisplayOnCursorPosition(QStringLiteral(text), true); }

QUVARIN_CALCULATOR_KEY(on_btn_digit_0_clicked, "0")
QUVARIN_CALCULATOR_KEY(on_btn_digit_1_clicked, "1")
QUVARIN_CALCULATOR_KEY(on_btn_digit_2_clicked, "2")
QUVARIN_CALCULATOR_KEY(on_btn_digit_3_clicked, "3")
QUVARIN_CALCULATOR_KEY(on_btn_digit_4_clicked, "4")
QUVARIN_CALCULATOR_KEY(on_btn_digit_5_clicked, "5")
QUVARIN_CALCULATOR_KEY(on_btn_digit_6_clicked, "6")
QUVARIN_CALCULATOR_KEY(on_btn_digit_7_clicked, "7")
QUVARIN_CALCULATOR_KEY(on_btn_digit_8_clicked, "8")
QUVARIN_CALCULATOR_KEY(on_btn_digit_9_clicked, "9")
QUVARIN_CALCULATOR_KEY(on_btn_dot_clicked, ".")
QUVARIN_CALCULATOR_KEY(on_btn_add_clicked, "+")
QUVARIN_CALCULATOR_KEY(on_btn_subtract_clicked, "-")
QUVARIN_CALCULATOR_KEY(on_btn_multiply_clicked, "*")
QUVARIN_CALCULATOR_KEY(on_btn_divide_clicked, "/")
QUVARIN_CALCULATOR_KEY(on_btn_power_clicked, "^")
QUVARIN_CALCULATOR_KEY(on_btn_leftBracket_clicked, "(")
QUVARIN_CALCULATOR_KEY(on_btn_rightBracket_clicked, ")")
QUVARIN_CALCULATOR_KEY(on_btn_sqrt_clicked, "SQRT()")
QUVARIN_CALCULATOR_KEY(on_btn_int_clicked, "INT()")
QUVARIN_CALCULATOR_KEY(on_btn_ln_clicked, "LN()")
QUVARIN_CALCULATOR_KEY(on_btn_log_clicked, "LOG()")
QUVARIN_CALCULATOR_KEY(on_btn_exp_clicked, "EXP()")
QUVARIN_CALCULATOR_KEY(on_btn_factorial_clicked, "FACT()")
QUVARIN_CALCULATOR_KEY(on_btn_inverse_clicked, "INVERSE()")
QUVARIN_CALCULATOR_KEY(on_btn_sin_clicked, "SIN()")
QUVARIN_CALCULATOR_KEY(on_btn_cos_clicked, "COS()")
QUVARIN_CALCULATOR_KEY(on_btn_tan_clicked, "TAN()")
QUVARIN_CALCULATOR_KEY(on_btn_arcsin_clicked, "ARCSIN()")
QUVARIN_CALCULATOR_KEY(on_btn_arccos_clicked, "ARCCOS()")
QUVARIN_CALCULATOR_KEY(on_btnarctan_clicked, "ARCTAN()")
QUVARIN_CALCULATOR_KEY(on_btn_sinh_clicked, "SINH()")
QUVARIN_CALCULATOR_KEY(on_btn_cosh_clicked, "COSH()")
QUVARIN_CALCULATOR_KEY(on_btn_tanh_clicked, "TANH()")
QUVARIN_CALCULATOR_KEY(on_btn_arcsinh_clicked, "ARCSINH()")
QUVARIN_CALCULATOR_KEY(on_btn_arccosh_clicked, "ARCCOSH()")
QUVARIN_CALCULATOR_KEY(on_btn_arctanh_clicked, "ARCTANH()")

#undef QUVARIN_CALCULATOR_KEY

void CCalculator::on_btn_back_clicked()
{
    // Works on the end of the line whatever the cursor position, one character at a time: right
    // after the SIN key it removes only the closing bracket. An empty line stays empty.
    QString formula = m_ui->display_excercise->text();
    formula.chop(1);
    m_ui->display_excercise->setText(formula);
}

void CCalculator::on_btn_clear_clicked()
{
    // Only the two displays are emptied; the m_last fields still hold the latest evaluation.
    m_ui->display_excercise->clear();
    m_ui->display_answer->clear();
}

// Sets the unit for the next evaluation; an answer already on display is not worked out again.
void CCalculator::on_rb_degrees_clicked(bool checked)
{
    CFormulaParser::instance()->m_radians = !checked;
}

void CCalculator::on_rb_radians_clicked(bool checked)
{
    CFormulaParser::instance()->m_radians = checked;
}
