/*
 * Checks calculator windows from the outside: tests press keys or set a formula, then compare the
 * formula line, the answer line and the last result the window keeps. Qt Test runs init before and
 * cleanup after every test function and every data row, so no window or angle choice carries over
 * between them. Most tests get their window from open, press keys through click and read results
 * through evaluate or the two display lines. The data functions feed the keypad and number format
 * tests one row at a time, while mainFlow runs a single window through one long session whose
 * steps build on each other.
 */
#include "testmain.h"

#include "analysis/calculator.h"
#include "analysis/formulaparser.h"
#include "app/settings.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "ui_calculator.h"

#include <QRadioButton>

#include <memory>

// Calculator windows in a workspace of their own, opened as the Calculator command opens them,
// and driven through their buttons and formula line.
class TestCalculator : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    // Built last in init and destroyed first in cleanup, so its destructor still runs while the
    // settings and the data manager exist.
    std::unique_ptr<CWindowsManager> m_manager;

    // Resolved from the executable's folder rather than the working directory, so the picture
    // lands in the same place wherever the test is started from.
    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

    // Returns the window the manager's pointer names after the command, which is the newest one
    // when several are open. The result can be null, so callers verify it before use. The caller
    // doesn't own it: the window deletes itself on close.
    CCalculator *open()
    {
        m_manager->ShowCalcWindow();
        CCalculator *calculator = m_manager->m_pCalculator;
        if (calculator)
            calculator->resize(700, 380);
        return calculator;
    }
    // Finds the button by its object name, and as QAbstractButton, so the radio buttons work as
    // well as the keys. QVERIFY2 returns only from this helper: with a wrong name the failure is
    // recorded, but the calling test runs on.
    static void click(CCalculator *calculator, const QString &button)
    {
        auto *b = calculator->findChild<QAbstractButton *>(button);
        QVERIFY2(b, qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Replaces the whole formula with setText, which bypasses the line's validator, so a formula
    // reaches the evaluation even if it could not be typed.
    static QString evaluate(CCalculator *calculator, const QString &formula)
    {
        calculator->ui()->display_excercise->setText(formula);
        QTest::mouseClick(calculator->ui()->btn_equal, Qt::LeftButton);
        return calculator->ui()->display_answer->text();
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1000, 700);
        m_manager->show();
    }
    void cleanup()
    {
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
    }

    // One row per key: the button's object name, which also names the row, and the text it must
    // insert. The names have to match the form exactly, including btnarctan without an underscore.
    void keypadInserts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        const char *const keys[][2] = {
            { "btn_digit_0", "0" }, { "btn_digit_1", "1" }, { "btn_digit_2", "2" },
            { "btn_digit_3", "3" }, { "btn_digit_4", "4" }, { "btn_digit_5", "5" },
            { "btn_digit_6", "6" }, { "btn_digit_7", "7" }, { "btn_digit_8", "8" },
            { "btn_digit_9", "9" }, { "btn_dot", "." }, { "btn_add", "+" },
            { "btn_subtract", "-" }, { "btn_multiply", "*" }, { "btn_divide", "/" },
            { "btn_power", "^" }, { "btn_leftBracket", "(" }, { "btn_rightBracket", ")" },
            { "btn_sqrt", "SQRT()" }, { "btn_int", "INT()" }, { "btn_ln", "LN()" },
            { "btn_log", "LOG()" }, { "btn_exp", "EXP()" }, { "btn_factorial", "FACT()" },
            { "btn_inverse", "INVERSE()" }, { "btn_sin", "SIN()" }, { "btn_cos", "COS()" },
            { "btn_tan", "TAN()" }, { "btn_arcsin", "ARCSIN()" }, { "btn_arccos", "ARCCOS()" },
            { "btnarctan", "ARCTAN()" }, { "btn_sinh", "SINH()" }, { "btn_cosh", "COSH()" },
            { "btn_tanh", "TANH()" }, { "btn_arcsinh", "ARCSINH()" },
            { "btn_arccosh", "ARCCOSH()" }, { "btn_arctanh", "ARCTANH()" },
        };
        for (const auto &key : keys)
            QTest::newRow(key[0]) << QString::fromLatin1(key[0]) << QString::fromLatin1(key[1]);
    }
    // Each key goes in at the cursor; a function's key leaves the cursor between its brackets.
    void keypadInserts()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        CCalculator *calculator = open();
        QVERIFY(calculator);
        QLineEdit *line = calculator->ui()->display_excercise;
        // The cursor stands between two digits, so a key that appended or replaced the text would
        // fail the comparison.
        line->setText(QStringLiteral("12"));
        line->setCursorPosition(1);
        click(calculator, button);
        QCOMPARE(line->text(), QStringLiteral("1") + text + QStringLiteral("2"));
        // For btn_sin the line becomes 1SIN()2 and the cursor is 1 + 5 - 1 = 5, just before the
        // closing bracket; for btn_digit_7 it is 1 + 1 = 2. The lone closing bracket key follows
        // the same rule: 1 + 1 - 1 = 1, so the cursor stays in front of it.
        const int cursor = 1 + text.size() - (text.endsWith(QLatin1Char(')')) ? 1 : 0);
        QCOMPARE(line->cursorPosition(), cursor);
    }

    void mainFlow()
    {
        CCalculator *calculator = open();
        QVERIFY(calculator);
        QVERIFY(QTest::qWaitForWindowExposed(calculator));
        Ui_CCalculator *ui = calculator->ui();
        QCOMPARE(calculator->windowTitle(), QStringLiteral("Calculator"));
        QVERIFY(!calculator->windowIcon().isNull());
        QVERIFY(calculator->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(ui->btn_back->text(), QStringLiteral("\u2190"));
        QCOMPARE(ui->btn_sqrt->text(), QStringLiteral("\u221A"));
        QVERIFY(ui->rb_degrees->isChecked());
        QVERIFY(ui->display_answer->isReadOnly());

        // sin, 3, 0, = in degrees.
        click(calculator, QStringLiteral("btn_sin"));
        QCOMPARE(ui->display_excercise->text(), QStringLiteral("SIN()"));
        // Four characters, SIN and the opening bracket, lie before the cursor, so the digits that
        // follow become the argument.
        QCOMPARE(ui->display_excercise->cursorPosition(), 4);
        click(calculator, QStringLiteral("btn_digit_3"));
        click(calculator, QStringLiteral("btn_digit_0"));
        click(calculator, QStringLiteral("btn_equal"));
        QCOMPARE(ui->display_excercise->text(), QStringLiteral("SIN(30)"));
        QCOMPARE(ui->display_answer->text(), QStringLiteral("0.5"));
        QVERIFY(calculator->m_lastResultValid);
        QCOMPARE(calculator->m_lastValue, 0.5);

        // Radians, then degrees again.
        click(calculator, QStringLiteral("rb_radians"));
        // Equals is pressed again after the mode change, so the check covers a fresh evaluation of
        // SIN(30), now with 30 taken as radians.
        click(calculator, QStringLiteral("btn_equal"));
        QCOMPARE(ui->display_answer->text(), QStringLiteral("-0.9880316241"));
        click(calculator, QStringLiteral("rb_degrees"));
        click(calculator, QStringLiteral("btn_equal"));
        QCOMPARE(ui->display_answer->text(), QStringLiteral("0.5"));

        // Enter evaluates too; an error keeps the last value.
        ui->display_excercise->setText(QStringLiteral("1/0"));
        ui->display_excercise->setFocus();
        QTest::keyClick(ui->display_excercise, Qt::Key_Return);
        QCOMPARE(ui->display_answer->text(), QStringLiteral("Overflow"));
        QVERIFY(!calculator->m_lastResultValid);
        QCOMPARE(calculator->m_lastErrorText, QStringLiteral("Overflow"));
        // Still the result of SIN(30): a failed evaluation clears the valid flag and sets the
        // error text but leaves the value alone.
        QCOMPARE(calculator->m_lastValue, 0.5);

        // Back deletes the last character wherever the cursor is; C empties both lines.
        ui->display_excercise->setCursorPosition(0);
        click(calculator, QStringLiteral("btn_back"));
        QCOMPARE(ui->display_excercise->text(), QStringLiteral("1/"));
        QCOMPARE(ui->display_answer->text(), QStringLiteral("Overflow"));
        // Two presses empty the remaining 1/ and the third meets an empty line, which must stay
        // empty.
        click(calculator, QStringLiteral("btn_back"));
        click(calculator, QStringLiteral("btn_back"));
        click(calculator, QStringLiteral("btn_back"));
        QCOMPARE(ui->display_excercise->text(), QString());
        click(calculator, QStringLiteral("btn_leftBracket"));
        click(calculator, QStringLiteral("btn_rightBracket"));
        QCOMPARE(ui->display_excercise->text(), QStringLiteral("()"));
        // The opening bracket moves the cursor to 1, and the closing one goes in there without
        // moving it, so typing would continue inside the pair.
        QCOMPARE(ui->display_excercise->cursorPosition(), 1);
        click(calculator, QStringLiteral("btn_clear"));
        QCOMPARE(ui->display_excercise->text(), QString());
        QCOMPARE(ui->display_answer->text(), QString());

        // The picture for review, and the keypad's colour on it.
        ui->display_excercise->setText(QStringLiteral("SQRT(2)*(1+3)"));
        click(calculator, QStringLiteral("btn_equal"));
        const QImage image = calculator->grab().toImage();
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/calculator.png")));
        // A point near the button's corner, meant to hit its background rather than the digit. It
        // is mapped to the window's coordinates because the image shows the whole window, and it
        // is used directly as a pixel position, which assumes a device pixel ratio of 1.
        const QPoint seven = ui->btn_digit_7->mapTo(calculator, QPoint(3, 3));
        QCOMPARE(image.pixelColor(seven), QColor(0, 124, 194));
        const QPoint white = calculator->widget()->mapTo(calculator, QPoint(2, ui->btn_back->y() + 2));
        QCOMPARE(image.pixelColor(white), QColor(Qt::white));

        calculator->close();
        // Closing only schedules the deletion, and no event loop runs here to carry it out, so the
        // deferred delete is delivered by hand. After this line calculator and ui point to freed
        // objects; only the manager's pointer may be looked at, and it must have been cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_manager->m_pCalculator);
    }

    // The numeric rows fix the format at ten significant digits without trailing zeros: 2^40 is
    // 1099511627776, thirteen digits, so it is rounded and shown with an exponent. The last four
    // rows expect an error text in the answer line instead of a number; an empty formula counts as
    // an error too.
    void displays_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1/3") << "1/3" << "0.3333333333";
        QTest::newRow("SQRT(2)") << "SQRT(2)" << "1.414213562";
        QTest::newRow("2^40") << "2^40" << "1.099511628e+12";
        QTest::newRow("10^20") << "10^20" << "1e+20";
        QTest::newRow("5") << "5" << "5";
        QTest::newRow("tiny") << "0.00000000001" << "1e-11";
        QTest::newRow("1/0") << "1/0" << "Overflow";
        QTest::newRow("empty") << "" << "Missing Operand";
        QTest::newRow("SQR(4)") << "SQR(4)" << "Unknown Function";
        QTest::newRow("FACT(2.5)") << "FACT(2.5)" << "Factorial Invalid Operand";
    }
    void displays()
    {
        QFETCH(QString, formula);
        QFETCH(QString, shown);
        CCalculator *calculator = open();
        QVERIFY(calculator);
        QCOMPARE(evaluate(calculator, formula), shown);
    }

    // Needs no window, as the lookup is static. Zero, a positive code and -19 must give an empty
    // text.
    void errorTexts()
    {
        QCOMPARE(CCalculator::getErrorText(-17), QStringLiteral("Overflow"));
        QCOMPARE(CCalculator::getErrorText(-1), QStringLiteral("Invalid opperand"));
        QCOMPARE(CCalculator::getErrorText(0), QString());
        QCOMPARE(CCalculator::getErrorText(-19), QString());
        QCOMPARE(CCalculator::getErrorText(3), QString());
    }

    // Typing and the keypad stop at the same length.
    void validator()
    {
        CCalculator *calculator = open();
        QVERIFY(calculator);
        QLineEdit *line = calculator->ui()->display_excercise;
        line->setFocus();
        // The space and the underscore are rejected one key at a time, while the characters around
        // them still go in.
        QTest::keyClicks(line, QStringLiteral("1 +_2"));
        QCOMPARE(line->text(), QStringLiteral("1+2"));
        line->setText(QString(255, QLatin1Char('1')));
        line->setCursorPosition(255);
        QTest::keyClick(line, Qt::Key_1);
        QCOMPARE(line->text().size(), 255);
        // At 255 characters the line is full, so neither the five characters of SIN() nor a single
        // digit may change it.
        click(calculator, QStringLiteral("btn_sin"));
        click(calculator, QStringLiteral("btn_digit_2"));
        QCOMPARE(line->text(), QString(255, QLatin1Char('1')));

        // A key that fits goes in whole; one that would pass the limit adds nothing.
        line->setText(QString(250, QLatin1Char('1')));
        // 250 + 5 is exactly 255, so SIN() just fits and the following COS() must be dropped
        // whole, not cut short.
        line->setCursorPosition(250);
        click(calculator, QStringLiteral("btn_sin"));
        QCOMPARE(line->text(), QString(250, QLatin1Char('1')) + QStringLiteral("SIN()"));
        click(calculator, QStringLiteral("btn_cos"));
        QCOMPARE(line->text().size(), 255);
        QTest::mouseClick(calculator->ui()->btn_equal, Qt::LeftButton);
        // The digits run straight into SIN with no operator between them, and that is the error
        // reported.
        QCOMPARE(calculator->ui()->display_answer->text(), QStringLiteral("Missing Operation"));

        // A long run of key presses stays at the limit and the window keeps answering.
        line->clear();
        // Calls the slot directly instead of simulating 2000 mouse clicks. The first 255 calls
        // fill the line and the other 1745 must add nothing.
        for (int i = 0; i < 2000; ++i)
            calculator->on_btn_add_clicked();
        QCOMPARE(line->text(), QString(255, QLatin1Char('+')));
    }

    // The angle mode belongs to every calculator; a new window puts it back to degrees.
    void sharedAngleMode()
    {
        CCalculator *first = open();
        QVERIFY(first);
        click(first, QStringLiteral("rb_radians"));
        QCOMPARE(evaluate(first, QStringLiteral("SIN(30)")), QStringLiteral("-0.9880316241"));
        CCalculator *second = open();
        QVERIFY(second && second != first);
        QVERIFY(second->ui()->rb_degrees->isChecked());
        QCOMPARE(evaluate(second, QStringLiteral("SIN(30)")), QStringLiteral("0.5"));
        // The first window was set to radians and its own buttons were not touched since, yet it
        // now evaluates in degrees: opening the second window changed the mode for both.
        QCOMPARE(evaluate(first, QStringLiteral("SIN(30)")), QStringLiteral("0.5"));
    }
};

// The class with Q_OBJECT is defined in a source file, so moc's output for it has to be included
// after the definition.
QUVARIN_TEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
