/*
 * Records which formula gave an intensity and groups these records for the reports. FormulaUseOf
 * snapshots the formula's texts together with P, t and whether its conditions hold.
 * OutOfConditionNote turns a broken condition into a warning, and GroupFormulaUses merges the rows
 * that used the same formula.
 */
#include "FormulaUse.h"

#include "FormulaCondition.h"
#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/StormFormula.h"

#include <algorithm>

FormulaUse FormulaUseOf(const StormFormula &formula, double P, double t)
{
    FormulaUse use;
    use.title = formula.A_title.trimmed();
    use.text = formula.A_显示公式;
    use.source = formula.A_source.trimmed();
    use.condition = formula.A_condition.trimmed();
    use.P = P;
    use.t = t;
    try {
        use.withinConditions = ConditionHolds(formula.A_condition, P, t);
    } catch (const LanhengError &) {
        // A condition that does not read states nothing to hold the numbers against.
        use.withinConditions = true;
    }
    return use;
}

QString OutOfConditionNote(const FormulaUse &use)
{
    if (use.withinConditions)
        return {};
    // The title says the conditions in words; a formula without one shows its condition text.
    const QString conditions = use.title.isEmpty() ? use.condition : use.title;
    return QStringLiteral("注意：P=%1年、t=%2min 超出该公式的适用条件（%3）")
        .arg(FormatG(use.P), FormatG(use.t), conditions);
}

QList<FormulaRows> GroupFormulaUses(const QList<FormulaUse> &uses)
{
    QList<FormulaRows> groups;
    for (int r = 0; r < uses.size(); ++r) {
        const FormulaUse &use = uses.at(r);
        if (!use.isValid())
            continue;
        // A linear search keeps the groups in order of first use; n rows and g formulas take up to
        // n·g comparisons.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&use](const FormulaRows &g) { return g.formula.sameFormula(use); });
        if (it == groups.end())
            it = groups.insert(groups.end(), FormulaRows{use, {}, {}});
        // Indices are positions in `uses`, counting the skipped rows, so they match the caller's
        // rows.
        it->rows << r;
        if (!use.withinConditions)
            it->rowsOutside << r;
    }
    return groups;
}
