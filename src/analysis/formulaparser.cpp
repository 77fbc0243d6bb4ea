/*
 * Evaluates a formula by rewriting its text. calc checks the whole formula, then replaces the
 * innermost bracket pair, with the function name before it, by the number it works out to, until
 * no brackets are left. calcSimpleOperatorsExpression reduces each bracket-free piece the same
 * way, one operator at a time in order of precedence. Every rewrite moves the text, so
 * parseFormulaObjectsIntoLists rebuilds the position lists after it. Codes are 0 for success and
 * -1 to -18 for errors. init must run first, as it fills the tables the scanner looks names up in.
 */
#include "analysis/formulaparser.h"

#include <QCoreApplication>
#include <QMap>

#include <cmath>

CFormulaParser *CFormulaParser::m_Instance = nullptr;

namespace
{

constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double DegreesPerRadian = 57.29577951308232;

// The order must match m_functionNames in init: isKnownFunction returns a position in that list,
// and calcFunctionByType switches on it as one of these values.
enum Function {
    Abs, Sqrt, Fact, Ln, Log, Exp, Sin, Cos, Tan, ArcSin, ArcCos, ArcTan, Rad, Deg,
    Sinh, Cosh, Tanh, ArcSinh, ArcCosh, ArcTanh, Int, Inverse
};

// Same order as m_operatorSymbols in init. The values also index OperatorTypeCounter::counts.
enum Operator { Add, Subtract, Multiply, Divide, Power };

// Digits are no part of a name, so LOG2 scans as the function LOG followed by the number 2, and
// the check then refuses it with -11.
bool isNameChar(QChar c)
{
    return c.isLetter();
}

// Where a number's own text ends, with its negative marker if it has one.
int markedEnd(const CFormulaParser::Opperand &number)
{
    // end is the last digit's position, not one past it. For "2.5_" end is 2 and the marked end 3.
    return number.end + (number.negative ? 1 : 0);
}

double signedValue(const CFormulaParser::Opperand &number)
{
    return number.negative ? -number.value : number.value;
}

// A negative result is written as its magnitude followed by the "_" marker, so that it never
// sits as a bare minus sign right after another operator.
QString writeSigned(double value)
{
    // -2.5 becomes "2.5000000000_". A value that rounds to zero at ten decimals gets no marker, so
    // -1e-12 is written as plain zero.
    const QString magnitude = CFormulaParser::formatNumber(std::fabs(value));
    if (value < 0 && magnitude != CFormulaParser::formatNumber(0.0))
        return magnitude + QLatin1Char('_');
    return magnitude;
}

} // namespace

// One parser for the whole program, created on first use. m_radians is therefore a common setting:
// a change by one caller holds for all of them.
CFormulaParser *CFormulaParser::instance()
{
    if (!m_Instance)
        m_Instance = new CFormulaParser;
    return m_Instance;
}

CFormulaParser::CFormulaParser() = default;

// Can be called again, for instance to fetch the error texts in another language, but each call
// also puts the angle unit back to degrees.
void CFormulaParser::init()
{
    m_operatorSymbols = QStringList{ QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                          QStringLiteral("/"), QStringLiteral("^") };
    m_functionNames = QStringList{ QStringLiteral("ABS"),     QStringLiteral("SQRT"),
                        QStringLiteral("FACT"),    QStringLiteral("LN"),
                        QStringLiteral("LOG"),     QStringLiteral("EXP"),
                        QStringLiteral("SIN"),     QStringLiteral("COS"),
                        QStringLiteral("TAN"),     QStringLiteral("ARCSIN"),
                        QStringLiteral("ARCCOS"),  QStringLiteral("ARCTAN"),
                        QStringLiteral("RAD"),     QStringLiteral("DEG"),
                        QStringLiteral("SINH"),    QStringLiteral("COSH"),
                        QStringLiteral("TANH"),    QStringLiteral("ARCSINH"),
                        QStringLiteral("ARCCOSH"), QStringLiteral("ARCTANH"),
                        QStringLiteral("INT"),     QStringLiteral("INVERSE") };
    // The position is the negated error code, so the entry at 17, "Overflow", belongs to code -17.
    // Inserting or moving a row shifts the messages of the codes after it. The macro only marks
    // the texts for translation; the loop below does the look-up.
    static const struct {
        const char *source;
        const char *comment;
    } texts[19] = {
        QT_TRANSLATE_NOOP3("QObject", "Unknown Error", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Invalid opperand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Unknown Operator", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Unknown Function", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Missing Bracket", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Unclosed Bracket", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Missing Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Missing Opperand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Missing Operation", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Missing Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Function Missing Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Function Missing Bracket", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Factorial Invalid Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "SQRT Invalid Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "LN Invalid Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "LOG Invalid Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "INVERSE Invalid Operand", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "Overflow", "Calculator Message"),
        QT_TRANSLATE_NOOP3("QObject", "NaN", "Calculator Message"),
    };
    for (int i = 0; i < 19; ++i)
        m_errorTexts[i] = QCoreApplication::translate("QObject", texts[i].source, texts[i].comment);
    m_radians = false;
}

QString CFormulaParser::errorText(int code) const
{
    // Code 0 and unknown codes give a null string. The check also keeps the index inside the
    // array.
    if (code < -18 || code > -1)
        return QString();
    return m_errorTexts[-code];
}

QString CFormulaParser::formatNumber(double value)
{
    // Anything that would round to zero becomes an exact 0, which also avoids "-0.0000000000".
    // COS(90) in degrees computes to about 6e-17 and is written as zero.
    if (std::fabs(value) < 5e-11)
        value = 0.0;
    // Fixed notation, never an exponent: the scanner would take the "e" of 1e+20 for a function
    // name. Intermediate results pass through this text, so they are rounded to ten decimals:
    // 1/3*3 gives 0.9999999999.
    return QString::number(value, 'f', 10);
}

int CFormulaParser::isKnownOperation(const QString &text) const
{
    return m_operatorSymbols.indexOf(text);
}

// Compares whole names without regard to case, so "sin" is found and SINH is not mistaken for SIN.
// The result is the Function value, or -1.
int CFormulaParser::isKnownFunction(const QString &text) const
{
    for (int i = 0; i < m_functionNames.size(); ++i)
        if (m_functionNames.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CFormulaParser::findEndOfOpperand(const QString &text, int start)
{
    int i = start;
    while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.')))
        ++i;
    return i;
}

int CFormulaParser::findEndOfOperation(const QString &text, int start)
{
    int i = start;
    while (i < text.size() && isNameChar(text.at(i)))
        ++i;
    return i;
}

// Splits the text into brackets, numbers, functions and operators in one pass from left to right,
// so each list comes out in text order. Any list or the counter may be null when the caller does
// not need it. The text itself can get shorter, as runs of signs are folded, and the positions
// hold only until the text changes again. After an error the lists are filled only up to the
// faulty character.
int CFormulaParser::parseFormulaObjectsIntoLists(QString *text, QList<int> *opens,
                                                 QList<int> *closes, QList<Opperand> *numbers,
                                                 QList<Operation> *operations,
                                                 OperatorTypeCounter *counter) const
{
    if (opens)
        opens->clear();
    if (closes)
        closes->clear();
    if (numbers)
        numbers->clear();
    if (operations)
        operations->clear();
    if (counter) {
        std::fill(std::begin(counter->counts), std::end(counter->counts), 0);
        counter->symbols = m_operatorSymbols;
    }
    auto count = [counter](int kind, int by) {
        if (counter)
            counter->counts[kind] += by;
    };

    // True while the last object was a plus or minus, so that the next sign can be folded into it.
    // Multiply, divide and power do not set it.
    bool previousIsSign = false;
    // True only right after a number's last digit, the one place where the marker may stand; a
    // second marker in a row is refused.
    bool previousIsPlainNumber = false;
    int i = 0;
    while (i < text->size()) {
        const QChar c = text->at(i);
        if (c == QLatin1Char('_')) {
            // The marker only ever follows a number; anywhere else it is a stray character.
            if (!previousIsPlainNumber || !numbers || numbers->isEmpty())
                return -2;
            numbers->last().negative = true;
            previousIsPlainNumber = false;
            previousIsSign = false;
            ++i;
            continue;
        }
        previousIsPlainNumber = false;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            QList<int> *list = c == QLatin1Char('(') ? opens : closes;
            if (list)
                list->append(i);
            previousIsSign = false;
            ++i;
            continue;
        }
        // A number has to start with a digit: ".5" is refused with -2, while "0.5" is read.
        if (c.isDigit()) {
            const int end = findEndOfOpperand(*text, i);
            Opperand number;
            number.start = i;
            // Ends are inclusive throughout, while the find functions return one past the end.
            number.end = end - 1;
            number.text = text->mid(i, end - i);
            bool ok = false;
            number.value = number.text.toDouble(&ok);
            if (!ok || !std::isfinite(number.value))
                return -1;
            if (numbers)
                numbers->append(number);
            previousIsPlainNumber = true;
            previousIsSign = false;
            i = end;
            continue;
        }
        if (isNameChar(c)) {
            const int end = findEndOfOperation(*text, i);
            Operation function;
            function.start = i;
            function.end = end - 1;
            function.text = text->mid(i, end - i);
            function.isFunction = true;
            if (isKnownFunction(function.text) < 0)
                return -3;
            if (operations)
                operations->append(function);
            previousIsSign = false;
            i = end;
            continue;
        }
        const int kind = isKnownOperation(QString(c));
        if (kind < 0)
            return -2;
        const bool sign = kind == Add || kind == Subtract;
        if (sign && previousIsSign && operations && !operations->isEmpty()) {
            // Fold a run of signs pair by pair; the scan resumes on the deleted position.
            Operation &previous = operations->last();
            // A plus after another sign changes nothing and is dropped: "3-+2" becomes "3-2". i
            // stays put because the next character has moved into its place.
            if (kind == Add) {
                text->remove(i, 1);
                continue;
            }
            if (previous.text == QLatin1String("-")) {
                if (previous.start == 0) {
                    // Two leading minus signs cancel; a sign after them starts afresh.
                    operations->removeLast();
                    count(Subtract, -1);
                    text->remove(0, 2);
                    i = 0;
                    previousIsSign = false;
                    continue;
                }
                // Two minus signs make a plus, so "3--2" becomes "3+2". List, text and counter are
                // changed together, since the calculation relies on all three agreeing.
                previous.text = QStringLiteral("+");
                (*text)[previous.start] = QLatin1Char('+');
                count(Subtract, -1);
                count(Add, 1);
            } else {
                // A minus after a plus wins: "3+-2" becomes "3-2".
                previous.text = QStringLiteral("-");
                (*text)[previous.start] = QLatin1Char('-');
                count(Add, -1);
                count(Subtract, 1);
            }
            text->remove(i, 1);
            continue;
        }
        Operation op;
        op.start = op.end = i;
        op.text = QString(c);
        if (operations)
            operations->append(op);
        count(kind, 1);
        previousIsSign = sign;
        ++i;
    }
    return 0;
}

// Both lists are in ascending order, so with equal counts the brackets nest properly exactly when
// each closing bracket lies after the opening one of the same index. For ")(" the opening one is
// at 1 and the closing one at 0, which gives -5; "(2" fails on the counts with -4.
int CFormulaParser::checkForBracketError(const QList<int> &opens, const QList<int> &closes)
{
    if (opens.size() != closes.size())
        return -4;
    for (int i = opens.size() - 1; i >= 0; --i)
        if (closes.at(i) < opens.at(i))
            return -5;
    return 0;
}

// Checks the order of the objects, not their values, and leaves the lists filled for calc to start
// from. The formula may come back with its sign runs folded.
int CFormulaParser::checkFormulaForErrors(QString *formula, QList<int> *opens, QList<int> *closes,
                                          QList<Opperand> *numbers,
                                          QList<Operation> *operations) const
{
    int code = parseFormulaObjectsIntoLists(formula, opens, closes, numbers, operations, nullptr);
    if (code)
        return code;
    // A formula may open with a minus but with no other operator: "*5" gives -7. The walk below
    // has no rule for the first object, so it is checked here.
    if (!operations->isEmpty()) {
        const Operation &first = operations->first();
        if (first.start == 0 && !first.isFunction && first.text != QLatin1String("-"))
            return -7;
    }
    code = checkForBracketError(*opens, *closes);
    if (code)
        return code;

    struct Object {
        int kind;
        int end;
        bool minus;
    };
    // Keyed by start position. The scanner accounts for every character, so the object after one
    // that ends at e starts at e + 1, and finding none there means the end of the text.
    QMap<int, Object> objects;
    for (int p : *opens)
        objects.insert(p, { OpenObject, p, false });
    for (int p : *closes)
        objects.insert(p, { CloseObject, p, false });
    for (const Opperand &n : *numbers)
        objects.insert(n.start, { NumberObject, markedEnd(n), false });
    for (const Operation &o : *operations)
        objects.insert(o.start, { o.isFunction ? FunctionObject : OperatorObject, o.end,
                                  o.text == QLatin1String("-") });

    const int none = -1;
    int current = none;
    int end = -1;
    for (;;) {
        const auto next = objects.constFind(end + 1);
        const int kind = next == objects.constEnd() ? none : next->kind;
        switch (current) {
        // A number cannot run into a bracket or a function name: "2(3)" gives -8, as
        // multiplication is not implied.
        case NumberObject:
            if (kind != none && kind != OperatorObject && kind != CloseObject)
                return -8;
            break;
        // Two operators in a row give -7, which includes "2*-3"; written as "2*(-3)" it is
        // accepted. An operator before a closing bracket passes here, and "(2+)" gets its -7 from
        // calcSimpleOperatorsExpression.
        case OperatorObject:
            if (kind == none || kind == OperatorObject)
                return -7;
            break;
        case FunctionObject:
            if (kind != none && kind != OpenObject)
                return -11;
            break;
        // "()" and "(*2)" are refused, while "(-2)" is fine.
        case OpenObject:
            if (kind == none)
                return -4;
            if (kind == CloseObject || (kind == OperatorObject && !next->minus))
                return -7;
            break;
        case CloseObject:
            if (kind == NumberObject || kind == FunctionObject)
                return -8;
            break;
        default:
            break;
        }
        if (kind == none)
            return 0;
        current = kind;
        end = next->end;
    }
}

// Moves a leading minus out of the text and into the first number's value, leaving "-2+5" as "2+5"
// with the values -2 and 5. From then on the sign exists only in the number list, and scanning the
// text again would lose it. That does no harm, because the leftmost operation uses the first
// number before the next scan.
void CFormulaParser::applyLeadingMinus(Work *work)
{
    if (!work->text.startsWith(QLatin1Char('-')) || work->operations.isEmpty()
        || work->numbers.isEmpty())
        return;
    work->numbers.first().value = -work->numbers.first().value;
    work->operations.removeFirst();
    // The removed minus is no operation any more, so the loop in calcBinaryTypeOperation must not
    // count it.
    work->counter.counts[Subtract] -= 1;
    work->text.remove(0, 1);
    // Every remaining object has moved one place to the left with the text.
    for (Operation &o : work->operations) {
        --o.start;
        --o.end;
    }
    for (Opperand &n : work->numbers) {
        --n.start;
        --n.end;
    }
}

// Works off all operators of one precedence level from left to right, so 8/4*2 is 4 and 2^3^2 is
// 8^2 = 64. A level with a single operator passes it as both kinds.
int CFormulaParser::calcBinaryTypeOperation(int kindA, int kindB, Work *work) const
{
    int code = parseFormulaObjectsIntoLists(&work->text, nullptr, nullptr, &work->numbers,
                                            &work->operations, &work->counter);
    if (code)
        return code;
    // Only sums take in a leading minus. Powers and products leave it in the text, so -2^2 first
    // becomes "-4.0000000000" and ends as -4, not 4.
    const bool sums = kindA == Add;
    if (sums)
        applyLeadingMinus(work);
    const QString &symbolA = m_operatorSymbols.at(kindA);
    const QString &symbolB = m_operatorSymbols.at(kindB);
    while (work->counter.counts[kindA] > 0 || work->counter.counts[kindB] > 0) {
        // The first operation of this level, left to right.
        int index = -1;
        for (int k = 0; k < work->operations.size(); ++k) {
            const Operation &o = work->operations.at(k);
            if (!o.isFunction && (o.text == symbolA || o.text == symbolB)) {
                index = k;
                break;
            }
        }
        if (index < 0)
            break;
        const QList<Opperand> &numbers = work->numbers;
        if (numbers.size() < 2)
            return -7;
        const int q = work->operations.at(index).start;
        int left = -1;
        // The left operand is the number that ends, marker included, just before the operator; the
        // right one must start just after it. Anything else means an operand is missing.
        for (int k = 0; k + 1 < numbers.size(); ++k) {
            if (markedEnd(numbers.at(k)) == q - 1) {
                left = k;
                break;
            }
        }
        if (left < 0 || numbers.at(left + 1).start != q + 1)
            return -7;
        const Opperand &l = numbers.at(left);
        const Opperand &r = numbers.at(left + 1);
        const double a = signedValue(l);
        const double b = signedValue(r);
        double x = 0.0;
        switch (isKnownOperation(work->operations.at(index).text)) {
        case Add: x = a + b; break;
        case Subtract: x = a - b; break;
        case Multiply: x = a * b; break;
        case Divide: x = a / b; break;
        default: x = std::pow(a, b); break;
        }
        // 5/0 gives infinity and so -17, 0/0 gives -18. Either would otherwise be written into the
        // text as letters and be read as a function name.
        if (std::isinf(x))
            return -17;
        if (std::isnan(x))
            return -18;
        // The span covers both operands, the operator and a marker on the right one: in "2*3_" all
        // four characters are replaced by "6.0000000000_".
        work->text.replace(l.start, markedEnd(r) - l.start + 1, writeSigned(x));
        code = parseFormulaObjectsIntoLists(&work->text, nullptr, nullptr, &work->numbers,
                                            &work->operations, &work->counter);
        if (code)
            return code;
        if (sums)
            applyLeadingMinus(work);
    }
    return 0;
}

// Expects text without brackets or functions, as calc has already replaced those. On an error it
// returns 0.0, so only the code tells a failure from a result of zero.
double CFormulaParser::calcSimpleOperatorsExpression(QString text, int *error)
{
    Work work;
    work.text = text;
    *error = parseFormulaObjectsIntoLists(&work.text, nullptr, nullptr, &work.numbers,
                                          &work.operations, &work.counter);
    if (*error)
        return 0.0;
    if (work.numbers.isEmpty()) {
        *error = -6;
        return 0.0;
    }
    if (work.operations.isEmpty())
        return signedValue(work.numbers.first());
    // A lone negated number such as "-5" has no second operand and would be refused by the check
    // below.
    if (work.numbers.size() == 1 && work.operations.size() == 1
        && work.text.startsWith(QLatin1Char('-')))
        return -signedValue(work.numbers.first());
    if (work.numbers.size() < 2) {
        *error = -7;
        return 0.0;
    }
    // Highest precedence first; each level leaves its result in the text for the next.
    const int levels[3][2] = { { Power, Power }, { Multiply, Divide }, { Add, Subtract } };
    for (const auto &level : levels) {
        *error = calcBinaryTypeOperation(level[0], level[1], &work);
        if (*error)
            return 0.0;
    }
    if (!work.operations.isEmpty() || work.numbers.isEmpty()) {
        // Every operator is used up by the three levels; anything left is not a result.
        *error = -18;
        return 0.0;
    }
    // Taken from the list and not from the text, because applyLeadingMinus may have left the sign
    // only there.
    return signedValue(work.numbers.first());
}

double CFormulaParser::calcFunctionByType(int type, double x, int *error) const
{
    *error = 0;
    double y = 0.0;
    // The C++ functions work in radians: in degrees, SIN(30) multiplies 30 by 0.01745... and gives
    // 0.5. The hyperbolic functions take no angle and ignore the setting.
    const double angleIn = m_radians ? 1.0 : RadiansPerDegree;
    const double angleOut = m_radians ? 1.0 : DegreesPerRadian;
    switch (type) {
    case Abs: y = std::fabs(x); break;
    case Sqrt:
        if (x < 0)
            *error = -13;
        else
            y = std::sqrt(x);
        break;
    case Fact:
        if (x < 0 || x != std::trunc(x)) {
            *error = -12;
        } else if (x > 12) {
            // The result is held in 32 bits: 12! is the largest that fits.
            *error = -17;
        } else {
            // 0 and 1 skip the loop and give 1. The limit above keeps the product inside an int.
            int product = 1;
            for (int n = 2; n <= int(x); ++n)
                product *= n;
            y = product;
        }
        break;
    case Ln:
        if (x < 0)
            *error = -14;
        else
            y = std::log(x);
        break;
    case Log:
        if (x < 0)
            *error = -15;
        else
            y = std::log10(x);
        break;
    case Exp: y = std::exp(x); break;
    case Sin: y = std::sin(x * angleIn); break;
    case Cos: y = std::cos(x * angleIn); break;
    case Tan: y = std::tan(x * angleIn); break;
    case ArcSin: y = std::asin(x) * angleOut; break;
    case ArcCos: y = std::acos(x) * angleOut; break;
    case ArcTan: y = std::atan(x) * angleOut; break;
    case Rad: y = x * DegreesPerRadian; break;
    case Deg: y = x * RadiansPerDegree; break;
    case Sinh: y = std::sinh(x); break;
    case Cosh: y = std::cosh(x); break;
    case Tanh: y = std::tanh(x); break;
    case ArcSinh: y = std::asinh(x); break;
    case ArcCosh: y = std::acosh(x); break;
    case ArcTanh: y = std::atanh(x); break;
    // Cuts toward zero, so INT(-2.7) gives -2.
    case Int:
        // Only an operand within 32 bits may be converted to int.
        if (x >= -2147483648.0 && x <= 2147483647.0)
            y = int(x);
        else
            y = std::trunc(x);
        break;
    case Inverse:
        if (x == 0)
            *error = -16;
        else
            y = 1.0 / x;
        break;
    default:
        *error = -3;
        break;
    }
    // Catches what the cases let through: LN(0) is minus infinity and becomes -17, ARCSIN(2) is
    // not a number and becomes -18.
    if (*error == 0 && std::isinf(y))
        *error = -17;
    else if (*error == 0 && std::isnan(y))
        *error = -18;
    return *error ? 0.0 : y;
}

// Works on its own copy of the formula, as each step rewrites it. In degrees "2*(3+SIN(30))" turns
// into "2*(3+0.5000000000)", then "2*3.5000000000", and the result is 7. Each pass removes one
// bracket pair, so the loop ends.
double CFormulaParser::calc(QString formula, int *error)
{
    QList<int> opens;
    QList<int> closes;
    QList<Opperand> numbers;
    QList<Operation> operations;
    *error = checkFormulaForErrors(&formula, &opens, &closes, &numbers, &operations);
    if (*error)
        return 0.0;
    while (!opens.isEmpty() && !closes.isEmpty()) {
        // The innermost pair that closes first.
        const int close = closes.first();
        int open = -1;
        // The list is ascending, so the last match is the opening bracket nearest before the
        // closing one, and nothing between the two is a bracket.
        for (int p : qAsConst(opens))
            if (p < close)
                open = p;
        if (open < 0) {
            *error = -5;
            return 0.0;
        }
        double value = calcSimpleOperatorsExpression(formula.mid(open + 1, close - open - 1), error);
        if (*error)
            return 0.0;
        int from = open;
        // A function belongs to this pair if its name ends right before the opening bracket. Its
        // name is then replaced along with the brackets.
        for (const Operation &o : qAsConst(operations)) {
            if (o.isFunction && o.end == open - 1) {
                value = calcFunctionByType(isKnownFunction(o.text), value, error);
                if (*error)
                    return 0.0;
                from = o.start;
                break;
            }
        }
        // The marker keeps a negative result in one piece: "(0-2)^2" becomes "2.0000000000_^2" and
        // gives 4, where a bare minus would make it -2^2 = -4.
        formula.replace(from, close - from + 1, writeSigned(value));
        *error = parseFormulaObjectsIntoLists(&formula, &opens, &closes, &numbers, &operations,
                                              nullptr);
        if (*error)
            return 0.0;
    }
    // No brackets are left, so the rest is one simple expression. An empty formula also gets here
    // and ends with -6.
    const double value = calcSimpleOperatorsExpression(formula, error);
    return *error ? 0.0 : value;
}
