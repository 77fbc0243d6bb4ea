#pragma once
// Evaluates the calculator's one-line formulas by rewriting their text: the innermost bracket
// pair first, then "^", "*" "/", "+" "-", each step writing its result back with ten decimals.

#include <QList>
#include <QString>
#include <QStringList>

class CFormulaParser
{
public:
    // One number of the working text; a trailing "_" marks it negative.
    struct Opperand {
        int start = 0;
        int end = 0;
        QString text;
        bool negative = false;
        double value = 0.0;
    };
    // One operator or function name of the working text.
    struct Operation {
        int start = 0;
        int end = 0;
        QString text;
        bool isFunction = false;
    };
    struct OperatorTypeCounter {
        int counts[5] = { 0, 0, 0, 0, 0 };
        QStringList symbols;
    };

    enum ObjectKind { NumberObject, OperatorObject, FunctionObject, OpenObject, CloseObject };

    // Created by its first user, never deleted.
    static CFormulaParser *m_Instance;
    static CFormulaParser *instance();

    CFormulaParser();
    void init();

    double calc(QString formula, int *error);
    double calcSimpleOperatorsExpression(QString text, int *error);
    double calcFunctionByType(int type, double x, int *error) const;
    int checkFormulaForErrors(QString *formula, QList<int> *opens, QList<int> *closes,
                              QList<Opperand> *numbers, QList<Operation> *operations) const;
    int parseFormulaObjectsIntoLists(QString *text, QList<int> *opens, QList<int> *closes,
                                     QList<Opperand> *numbers, QList<Operation> *operations,
                                     OperatorTypeCounter *counter) const;
    static int checkForBracketError(const QList<int> &opens, const QList<int> &closes);
    static int findEndOfOpperand(const QString &text, int start);
    static int findEndOfOperation(const QString &text, int start);
    int isKnownOperation(const QString &text) const;
    int isKnownFunction(const QString &text) const;
    QString errorText(int code) const;

    // Step results and bracket values as they are written back into the text.
    static QString formatNumber(double value);

    bool m_radians = false;

private:
    struct Work {
        QString text;
        QList<Opperand> numbers;
        QList<Operation> operations;
        OperatorTypeCounter counter;
    };
    int calcBinaryTypeOperation(int kindA, int kindB, Work *work) const;
    static void applyLeadingMinus(Work *work);

    QString m_errorTexts[19];
    QStringList m_functionNames;
    QStringList m_operatorSymbols;
};
