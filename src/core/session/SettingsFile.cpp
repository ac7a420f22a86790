/*
 * Maps StoredSettings to and from an IniProfile field by field, under the sections OPTIONS and
 * LASTDATA. ReadSettings passes each field's default to the profile reader, and the numeric,
 * boolean and ditch defaults there are the same as the struct's own initialisers. WriteSettings
 * writes all twenty fields back under the same keys, except that calcType is skipped when it is
 * not positive. The section names are shared constants, so reading and writing use the same
 * sections.
 */
#include "SettingsFile.h"

#include "platform/IniProfile.h"

namespace {
// Only the area-picture switch lives in OPTIONS; every other key is in LASTDATA.
const QString kOptions = QStringLiteral("OPTIONS");
const QString kLastData = QStringLiteral("LASTDATA");
} // namespace

StoredSettings ReadSettings(const IniProfile &ini)
{
    StoredSettings s;
    s.showAreaDefine = ini.readBool(kOptions, QStringLiteral("显示适用范围图示"), true);
    // A missing key reads as mode 1, the same as a default-constructed StoredSettings.
    s.calcType = ini.readInteger(kLastData, QStringLiteral("计算类型序号"), 1);
    s.mainFormulaOnly = ini.readBool(kLastData, QStringLiteral("只显示总公式"), false);
    s.calcByInner = ini.readBool(kLastData, QStringLiteral("按内径计算"), true);
    s.repeatYear = ini.readString(kLastData, QStringLiteral("重现期"));
    s.stormTime = ini.readString(kLastData, QStringLiteral("降雨历时"));
    s.flowK = ini.readString(kLastData, QStringLiteral("流量校正系数"));
    s.flowArea = ini.readString(kLastData, QStringLiteral("汇水面积"));
    s.runoffCoefficient = ini.readString(kLastData, QStringLiteral("综合径流系数"));
    s.outletSlope = ini.readString(kLastData, QStringLiteral("横管坡度"));
    s.suspendedSlope = ini.readString(kLastData, QStringLiteral("悬吊管坡度"));
    s.pipeCount = ini.readString(kLastData, QStringLiteral("管道数量"));
    // -1 stands for no stored material; RestoreSettings then leaves the material selection alone.
    s.pipeIndex = ini.readInteger(kLastData, QStringLiteral("管材序号"), -1);
    // Ditch width, roughness and cover have text defaults, so a missing key still gives a usable
    // edit-box text rather than an empty one.
    s.ditchWidth = ini.readString(kLastData, QStringLiteral("明沟宽"), QStringLiteral("0.40"));
    s.ditchRoughness = ini.readString(kLastData, QStringLiteral("明沟粗糙系数"), QStringLiteral("0.013"));
    s.minCover = ini.readString(kLastData, QStringLiteral("最小覆土"), QStringLiteral("0.7"));
    s.keepUpstreamFlow = ini.readBool(kLastData, QStringLiteral("下游设计流量不小于上游"), false);
    s.province = ini.readString(kLastData, QStringLiteral("省"));
    s.city = ini.readString(kLastData, QStringLiteral("市"));
    // A missing formula index reads as 0, the first item. RestoreSettings turns an index past the
    // item count into -1.
    s.formulaIndex = ini.readInteger(kLastData, QStringLiteral("公式编号"), 0);
    return s;
}

void WriteSettings(IniProfile &ini, const StoredSettings &s)
{
    // Keys are written in a fixed sequence, and the OPTIONS key falls in the middle of it. Keys
    // that already exist keep their place in the profile.
    ini.writeBool(kLastData, QStringLiteral("只显示总公式"), s.mainFormulaOnly);
    ini.writeBool(kLastData, QStringLiteral("按内径计算"), s.calcByInner);
    ini.writeString(kLastData, QStringLiteral("省"), s.province);
    ini.writeString(kLastData, QStringLiteral("市"), s.city);
    ini.writeInteger(kLastData, QStringLiteral("公式编号"), s.formulaIndex);
    ini.writeString(kLastData, QStringLiteral("重现期"), s.repeatYear);
    ini.writeString(kLastData, QStringLiteral("降雨历时"), s.stormTime);
    ini.writeString(kLastData, QStringLiteral("流量校正系数"), s.flowK);
    ini.writeString(kLastData, QStringLiteral("汇水面积"), s.flowArea);
    ini.writeString(kLastData, QStringLiteral("综合径流系数"), s.runoffCoefficient);
    ini.writeBool(kOptions, QStringLiteral("显示适用范围图示"), s.showAreaDefine);
    ini.writeString(kLastData, QStringLiteral("横管坡度"), s.outletSlope);
    ini.writeString(kLastData, QStringLiteral("悬吊管坡度"), s.suspendedSlope);
    ini.writeString(kLastData, QStringLiteral("管道数量"), s.pipeCount);
    ini.writeInteger(kLastData, QStringLiteral("管材序号"), s.pipeIndex);
    ini.writeString(kLastData, QStringLiteral("明沟宽"), s.ditchWidth);
    ini.writeString(kLastData, QStringLiteral("明沟粗糙系数"), s.ditchRoughness);
    ini.writeString(kLastData, QStringLiteral("最小覆土"), s.minCover);
    ini.writeBool(kLastData, QStringLiteral("下游设计流量不小于上游"), s.keepUpstreamFlow);
    // With calcType 0 or below, the stored key keeps its earlier value, so reading it back gives
    // that value, or 1 when the file never had one.
    if (s.calcType > 0)
        ini.writeInteger(kLastData, QStringLiteral("计算类型序号"), s.calcType);
}
