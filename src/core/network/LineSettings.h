#pragma once

#include <QString>

// What a run of the detailed line takes besides the table: the region, the formula entry and the
// window's inputs of mode 4. The data file stores them beside the table, and a result is current
// only while they stay as the run found them.
struct LineSettings
{
    QString province;
    QString city;
    // The formula entry as the selector shows it; automaticFormula() when the city chooses by P and t.
    QString formula;
    bool mainFormulaOnly = false;             // 总公式优先
    QString t1;                               // 地面集水时间t1, min, as typed
    QString defaultSlope;                     // 默认坡度, ‰, as typed
    bool byInner = true;                      // 按内径计算
    QString minCover = QStringLiteral("0.7"); // 最小覆土m under a pipe's crown, as typed
    bool keepUpstreamFlow = false;            // 下游设计流量不小于上游

    bool operator==(const LineSettings &) const = default;
};

// The formula entry of a city whose formula the calculation chooses by P and t.
QString automaticFormula();

// Why results computed under `used` do not hold under `now`: "已选择其他城市", "t1已更改" …, the first
// change in the order of the fields; empty when none. Numbers are compared by value, so "10" and
// "10.0" are the same t1.
QString LineSettingsChange(const LineSettings &used, const LineSettings &now);

// The project's own fields, printed in the book's header.
struct ProjectInfo
{
    QString name;         // 工程名称
    QString organisation; // 编制单位
    QString designer;     // 设计
    QString checker;      // 校核

    bool isEmpty() const
    {
        return name.isEmpty() && organisation.isEmpty() && designer.isEmpty() && checker.isEmpty();
    }
    bool operator==(const ProjectInfo &) const = default;
};
