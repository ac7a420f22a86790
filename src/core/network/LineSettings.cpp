/*
 * Names the first setting that differs between the settings a run used and the current ones,
 * checking them in a fixed order and returning an empty string when all match.
 */
#include "network/LineSettings.h"

#include "base/NumericHelpers.h"

namespace {

// When both texts parse as numbers they are compared by value, so "10" and "10.0" match; otherwise
// their trimmed texts must be equal, so " 5" matches "5".
bool sameNumber(const QString &a, const QString &b)
{
    double x = 0, y = 0;
    if (ParseDecimal(a, &x) && ParseDecimal(b, &y))
        return x == y;
    return a.trimmed() == b.trimmed();
}

} // namespace

QString automaticFormula()
{
    return QStringLiteral("按P-t自动选择");
}

QString LineSettingsChange(const LineSettings &used, const LineSettings &now)
{
    // Region and formula come before the window's inputs, so a change of city is reported even
    // when t1 changed too.
    if (used.province != now.province)
        return QStringLiteral("已选择其他省/直辖市");
    if (used.city != now.city)
        return QStringLiteral("已选择其他城市");
    if (used.mainFormulaOnly != now.mainFormulaOnly)
        return QStringLiteral("总公式优先已更改");
    if (used.formula != now.formula)
        return QStringLiteral("暴雨强度公式已更改");
    if (!sameNumber(used.t1, now.t1))
        return QStringLiteral("地面集水时间t1已更改");
    if (!sameNumber(used.defaultSlope, now.defaultSlope))
        return QStringLiteral("默认坡度已更改");
    if (used.byInner != now.byInner)
        return QStringLiteral("按内径计算已更改");
    if (!sameNumber(used.minCover, now.minCover))
        return QStringLiteral("最小覆土已更改");
    if (used.keepUpstreamFlow != now.keepUpstreamFlow)
        return QStringLiteral("流量规则已更改");
    return QString();
}
