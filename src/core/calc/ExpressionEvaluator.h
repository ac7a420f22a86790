#pragma once

#include <QHash>
#include <QString>

// Evaluates the computation string of a storm intensity formula: numbers, the constants of
// ConstValue and the operators + - * / ^ g with parentheses. g is the logarithm written between
// its base and its argument (10g100 = 2). All operators are left-associative (2^3^2 = 64). A sign
// may stand wherever a value may ((-1)^0.5 is the root of -1, 10g-3 the logarithm of -3).
// Errors are thrown as LanhengError with the user-facing message: a syntax error, a division by
// zero and a result outside the real numbers each say what is wrong; nothing is taken as 0.
class ExpressionEvaluator
{
public:
    ExpressionEvaluator();

    // "∏" → 3.1415926, "e" → 2.71828; keys compare exactly.
    QHash<QString, double> ConstValue;

    // The value of the text. Blanks are ignored everywhere.
    double Calc(const QString &AFormulaStr) const;
};
