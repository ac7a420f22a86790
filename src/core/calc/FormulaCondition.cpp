/*
 * Reads and tests formula conditions. A condition is split on "|", and singleHolds tests each
 * single condition against one letter, with ConditionNumber reading the number after the letter
 * and sign. ConditionHolds needs every single condition to hold for P or t;
 * ConditionAllowsDuration looks only at those beginning with T.
 */
#include "FormulaCondition.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"

#include <QStringList>

namespace {

QStringList singleConditions(const QString &condition)
{
    // An empty condition yields no single conditions, so ConditionHolds gives true and
    // ConditionAllowsDuration false.
    return condition.isEmpty() ? QStringList() : condition.split(QLatin1Char('|'));
}

// Whether the single condition compares `letter` and holds for x. A condition on the other
// letter does not hold.
bool singleHolds(const QString &single, QChar letter, double x)
{
    const QString u = single.toUpper();
    // The number is read before the sign is looked at, so an unreadable number throws even when
    // the condition names neither letter.
    const double v = ConditionNumber(single);
    // The letter must stand directly before the sign, so "T ≤ 5" with a blank matches no sign.
    auto has = [&u, letter](char16_t op) { return u.contains(QString(letter) + QChar(op)); };
    if (has(u'='))
        return x == v;
    if (has(u'>'))
        return x > v;
    if (has(u'≥'))
        return x >= v;
    if (has(u'<'))
        return x < v;
    if (has(u'≤'))
        return x <= v;
    return false;
}

bool namesDuration(const QString &single)
{
    return single.trimmed().startsWith(QLatin1Char('T'), Qt::CaseInsensitive);
}

} // namespace

double ConditionNumber(const QString &single)
{
    double value = 0;
    // mid(2) skips a one-character letter and a one-character sign: "T≤180" gives 180.
    if (!ParseDecimal(single.mid(2), &value))
        throw LanhengError(QStringLiteral("公式适用条件“%1”中的数值有误").arg(single));
    return value;
}

bool ConditionHolds(const QString &condition, double P, double t)
{
    for (const QString &single : singleConditions(condition)) {
        // A single condition on the other letter fails that letter's test, so each one is decided
        // by the letter it names.
        if (!singleHolds(single, QLatin1Char('P'), P) && !singleHolds(single, QLatin1Char('T'), t))
            return false;
    }
    return true;
}

bool ConditionAllowsDuration(const QString &condition, double t)
{
    bool named = false;
    for (const QString &single : singleConditions(condition)) {
        if (!namesDuration(single))
            continue;
        named = true;
        if (!singleHolds(single, QLatin1Char('T'), t))
            return false;
    }
    return named;
}
