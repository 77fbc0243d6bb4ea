#pragma once
// Reads the equation a fit writes ("f(x) = +0.00312X^5-0.0224X^3+101.3 ,  RI = 1", also in the
// CSV header's form with the commas blanked) as a function of X, from the text alone, so that a
// test can hold it against the curve drawn. Knows the forms of the regressions: a polynomial (a
// line or a constant too), AX^(B) and Ae^(BX).

#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace quvarin::test
{

class FitEquation
{
public:
    // False when the text holds no equation of those forms.
    bool read(const QString &description)
    {
        const QRegularExpressionMatch equation
            = QRegularExpression(QStringLiteral("f\\(x\\) = (\\S+)")).match(description);
        if (!equation.hasMatch())
            return false;
        m_text = equation.captured(1);
        const QString number = QStringLiteral("(\\d+(?:\\.\\d+)?(?:E[+-]\\d+)?)");
        const QString signedNumber = QStringLiteral("([+-]?\\d+(?:\\.\\d+)?(?:E[+-]\\d+)?)");
        const QRegularExpressionMatch power
            = QRegularExpression(QStringLiteral("^%1X\\^\\(%2\\)$").arg(signedNumber, signedNumber)).match(m_text);
        if (power.hasMatch()) {
            m_form = Power;
            m_a = power.captured(1).toDouble();
            m_b = power.captured(2).toDouble();
            return true;
        }
        const QRegularExpressionMatch exponential
            = QRegularExpression(QStringLiteral("^%1e\\^\\(%2X\\)$").arg(signedNumber, signedNumber)).match(m_text);
        if (exponential.hasMatch()) {
            m_form = Exponential;
            m_a = exponential.captured(1).toDouble();
            m_b = exponential.captured(2).toDouble();
            return true;
        }
        // Terms one after another, each after the first with its sign.
        m_form = Polynomial;
        m_terms.clear();
        const QRegularExpression term(QStringLiteral("\\G([+-]?)%1(X(?:\\^(\\d+))?)?").arg(number));
        int at = 0;
        while (at < m_text.size()) {
            const QRegularExpressionMatch match = term.match(m_text, at);
            if (!match.hasMatch() || match.capturedLength() == 0 || (at > 0 && match.captured(1).isEmpty()))
                return false;
            const double value = match.captured(2).toDouble() * (match.captured(1) == QLatin1String("-") ? -1 : 1);
            const int power = match.captured(3).isEmpty() ? 0 : match.captured(4).isEmpty() ? 1 : match.captured(4).toInt();
            if (m_terms.contains(power))
                return false;
            m_terms.insert(power, value);
            at += match.capturedLength();
        }
        return !m_terms.isEmpty();
    }

    double at(double x) const
    {
        switch (m_form) {
        case Power:
            return m_a * std::pow(x, m_b);
        case Exponential:
            return m_a * std::exp(m_b * x);
        case Polynomial:
            break;
        }
        double sum = 0.0;
        for (auto t = m_terms.cbegin(); t != m_terms.cend(); ++t)
            sum += t.value() * std::pow(x, t.key());
        return sum;
    }

    const QString &text() const { return m_text; }

private:
    enum Form { Polynomial, Power, Exponential };
    Form m_form = Polynomial;
    QMap<int, double> m_terms; // power to coefficient
    double m_a = 0.0;
    double m_b = 0.0;
    QString m_text;
};

} // namespace quvarin::test
