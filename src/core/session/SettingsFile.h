#pragma once

#include <QString>

class IniProfile;

// The user's last inputs, kept in options.ini between runs (sections "OPTIONS" and "LASTDATA",
// Chinese keys, GBK). Texts are the edit boxes' texts as they stood; indexes count from 0.
struct StoredSettings
{
    bool showAreaDefine = true;                       // OPTIONS/显示适用范围图示
    int calcType = 1;                                 // 计算类型序号: the mode 1–4; 0 writes no key
    bool mainFormulaOnly = false;                     // 只显示总公式
    bool calcByInner = true;                          // 按内径计算
    QString repeatYear;                               // 重现期
    QString stormTime;                                // 降雨历时
    QString flowK;                                    // 流量校正系数
    QString flowArea;                                 // 汇水面积
    QString runoffCoefficient;                        // 综合径流系数
    QString outletSlope;                              // 横管坡度
    QString suspendedSlope;                           // 悬吊管坡度
    QString pipeCount;                                // 管道数量
    int pipeIndex = -1;                               // 管材序号
    QString ditchWidth = QStringLiteral("0.40");      // 明沟宽
    QString ditchRoughness = QStringLiteral("0.013"); // 明沟粗糙系数
    QString minCover = QStringLiteral("0.7");         // 最小覆土: the detailed line's cover, m
    bool keepUpstreamFlow = false;                    // 下游设计流量不小于上游
    QString province;                                 // 省
    QString city;                                     // 市
    int formulaIndex = 0;                             // 公式编号
};

// Reads every key, with the defaults above for a missing one.
StoredSettings ReadSettings(const IniProfile &profile);
// Writes every key in the program's order, leaving other sections and keys untouched.
void WriteSettings(IniProfile &profile, const StoredSettings &settings);
