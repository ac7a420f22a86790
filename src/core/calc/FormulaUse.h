#pragma once

#include <QList>
#include <QString>

class StormFormula;

// The formula that gave one intensity, as the report, the book and the segment table name it.
struct FormulaUse
{
    QString title;                // A_title, the conditions in words: "t≤5min"
    QString text;                 // the printed one-line form A_显示公式, or "直接查表"
    QString source;               // 公式出处; empty when the formula names none
    QString condition;            // A_condition: "T≤5"
    double P = 0;                 // years
    double t = 0;                 // minutes
    bool withinConditions = true; // false when the formula states conditions that P or t break

    bool isValid() const { return !text.isEmpty(); }
    // Two uses of the same formula (whatever P and t).
    bool sameFormula(const FormulaUse &other) const
    {
        return text == other.text && title == other.title && source == other.source;
    }
};

// The use of a formula at P and t. A formula without conditions, or with a condition that does
// not read, is within them.
FormulaUse FormulaUseOf(const StormFormula &formula, double P, double t);

// "注意：P=5年、t=10min 超出该公式的适用条件（t≤5min）", or empty when the use is within its conditions.
QString OutOfConditionNote(const FormulaUse &use);

// The formulas of the rows, each once in order of first use, with the rows that used it; rows
// without a use (not computed) are left out.
struct FormulaRows
{
    FormulaUse formula;
    QList<int> rows;
    QList<int> rowsOutside; // the rows whose P or t lie outside the formula's conditions
};
QList<FormulaRows> GroupFormulaUses(const QList<FormulaUse> &uses);
