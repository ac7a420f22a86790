#pragma once

#include <QHash>
#include <QString>

// Evaluates the computation string of a storm intensity formula: numbers, the constants of
// ConstValue and the operators + - * / ^ g with parentheses. g is the logarithm written between
// its base and its argument (10g100 = 2). All operators are left-associative (2^3^2 = 64).
// Errors are thrown as LanhengError with the user-facing message.
class TFormula
{
public:
    TFormula();

    // "∏" → 3.1415926, "e" → 2.71828; keys compare exactly.
    QHash<QString, double> ConstValue;

    // The value of the text. Blanks are ignored everywhere; a leading + or - is read as 0 ± ….
    double Calc(const QString &AFormulaStr) const;
};
