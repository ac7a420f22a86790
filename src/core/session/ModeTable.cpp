/*
 * Holds the mode tables for the calculation panel: the default texts of each CalcMode, the grid
 * place of each input field, captions and cues, and the panel's starting state. switchMode applies
 * a mode's defaults to the inputs, preselects a pipe material, and adds or removes the two ditch
 * entries at the end of the materials list. applyCaptions recomputes the captions that depend on
 * the mode and on the chosen material.
 */
#include "ModeTable.h"

#include <algorithm>

namespace {

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

bool hasDitchEntries(const QStringList &materials)
{
    // Ditch entries are recognised by the last entry being the trapezoidal one, which matches the
    // order in which switchMode appends them (rectangular, then trapezoidal).
    return !materials.isEmpty() && DitchKindOf(materials.last()) == DitchKind::Trapezoidal;
}

} // namespace

const VisibleInput *InputLayout::find(InputField field) const
{
    const auto it = std::find_if(inputs.cbegin(), inputs.cend(),
                                 [field](const VisibleInput &input) { return input.field == field; });
    // The pointer is into inputs and stays valid only while that list is unchanged; it is nullptr
    // when the field is not shown in this layout.
    return it == inputs.cend() ? nullptr : &*it;
}

void PanelState::selectMaterial(int index)
{
    // Any index out of range, including -1, clears the selection, and pipeMaterial becomes empty
    // with it.
    materialIndex = index >= 0 && index < materials.size() ? index : -1;
    inputs.pipeMaterial = materialIndex >= 0 ? materials.at(materialIndex) : QString();
}

namespace ModeTable {

ModeDefaults defaults(CalcMode mode)
{
    // Fields a mode does not set stay null strings, which switchMode reads as "keep the current
    // text". OutdoorDetailed, for instance, sets no pipe count, so the panel's count stays as it
    // was.
    ModeDefaults d;
    switch (mode) {
    case CalcMode::RoofSingleOutlet:
    case CalcMode::RoofMultiOutlet:
        d.repeatYear = text(u"5");
        d.stormTime = text(u"5");
        d.runoffCoefficient = text(u"1.00");
        d.slope = text(u"10.0");
        if (mode == CalcMode::RoofMultiOutlet)
            d.suspendedSlope = text(u"10.0");
        d.pipeCount = text(u"1");
        d.flowK = text(u"1.0");
        // This is an index among the pipe entries only; switchMode clamps it to the number of
        // pipes present.
        d.preselectedMaterial = 3;
        d.ditchEntries = false;
        break;
    case CalcMode::OutdoorEstimate:
        d.repeatYear = text(u"3");
        d.stormTime = text(u"20");
        d.runoffCoefficient = text(u"0.65");
        d.slope = text(u"5.0");
        d.pipeCount = text(u"1");
        d.ditchWidth = text(u"0.40");
        d.ditchRoughness = text(u"0.013");
        d.preselectedMaterial = 7;
        d.ditchEntries = true;
        break;
    case CalcMode::OutdoorDetailed:
        d.repeatYear = text(u"3");
        d.stormTime = text(u"10");
        d.runoffCoefficient = text(u"0.65");
        d.slope = text(u"3.0");
        d.ditchWidth = text(u"0.40");
        d.preselectedMaterial = 7;
        d.ditchEntries = true;
        break;
    }
    return d;
}

InputLayout layout(CalcMode mode, DitchKind ditch)
{
    using F = InputField;
    InputLayout l;
    // Inputs are appended in the order shown. right picks the second column of a row, and
    // inLabelColumn puts the input where a label would go.
    auto show = [&l](F field, int row, bool right, bool inLabelColumn = false) {
        l.inputs.append({field, GridPlace{row, right, inLabelColumn}});
    };
    show(F::RepeatYear, 0, false);
    show(F::StormTime, 0, true);

    // The detailed mode has no area, runoff or count rows, so its layout is built apart and
    // returns early.
    if (mode == CalcMode::OutdoorDetailed) {
        // The material takes the place of F; pipes show the default slope below it, ditches their
        // width, slope, roughness and side slope.
        l.segmentPanel = true;
        l.resultGap = 8;
        l.materialNarrow = true;
        show(F::Material, 1, false);
        if (ditch == DitchKind::None) {
            show(F::CalcByInner, 1, true, true);
            show(F::Slope, 2, false);
            l.resultBelowRow = 2;
        } else {
            show(F::DitchWidth, 2, false);
            show(F::Slope, 3, false);
            show(F::DitchRoughness, 2, true);
            if (ditch == DitchKind::Trapezoidal)
                show(F::SideSlope, 3, true);
            // resultBelowRow is the last grid row used by the mode, so the results start below it.
            l.resultBelowRow = 3;
        }
        return l;
    }

    // Rows 0 to 3 are shared by the estimate mode and both roof modes; each then fills the rest of
    // row 3 and row 4 its own way.
    show(F::FlowArea, 1, false);
    show(F::RunoffCoefficient, 1, true);
    show(F::Slope, 2, false);
    show(F::PipeCount, 2, true);
    show(F::Material, 3, false);
    if (mode == CalcMode::OutdoorEstimate) {
        if (ditch == DitchKind::None) {
            show(F::CalcByInner, 3, true);
            l.resultBelowRow = 3;
        } else {
            if (ditch == DitchKind::Trapezoidal) {
                show(F::SideSlope, 3, true);
                // The side slope shares row 3 with the material, so the material input is narrowed
                // to leave it room.
                l.materialNarrow = true;
            }
            show(F::DitchWidth, 4, false);
            show(F::DitchRoughness, 4, true);
            l.resultBelowRow = 4;
        }
        return l;
    }
    // Only roof modes reach here; the multi-outlet roof adds the suspended-pipe slope beside the
    // flow correction.
    show(F::CalcByInner, 3, true);
    show(F::FlowK, 4, false);
    if (mode == CalcMode::RoofMultiOutlet)
        show(F::SuspendedSlope, 4, true);
    l.resultBelowRow = 4;
    return l;
}

QString caption(InputField field, CalcMode mode, DitchKind ditch)
{
    const bool detailed = mode == CalcMode::OutdoorDetailed;
    switch (field) {
    case InputField::RepeatYear:
        return text(u"重现期P(年)：");
    case InputField::StormTime:
        return detailed ? text(u"地面集水t1(分钟)：") : text(u"降雨历时t(分钟)：");
    case InputField::FlowArea:
        return text(u"汇水面积F(m²)：");
    case InputField::RunoffCoefficient:
        return text(u"综合径流系数ψ：");
    case InputField::Slope:
        // The order decides the caption. Roof modes come first, then any ditch, then detailed or
        // not; OutdoorEstimate with a rectangular ditch gets the ditch-slope caption.
        if (IsRoofMode(mode))
            return text(u"排出管坡度(‰)：");
        if (ditch != DitchKind::None)
            return text(u"明沟坡度(‰)：");
        return detailed ? text(u"默认坡度(‰)：") : text(u"坡度(‰)：");
    case InputField::PipeCount:
        return mode == CalcMode::OutdoorEstimate && ditch != DitchKind::None ? text(u"明沟数量n：")
                                                                             : text(u"管道数量n：");
    case InputField::Material:
        return detailed ? text(u"默认管道材质：") : text(u"管道材质：");
    case InputField::SideSlope:
        return text(u"边坡系数：");
    case InputField::CalcByInner:
        return text(u"按内径计算");
    case InputField::FlowK:
        return text(u"流量校正系数k：");
    case InputField::SuspendedSlope:
        return text(u"悬吊管坡度(‰)：");
    case InputField::DitchWidth:
        return text(u"明沟底宽(m)：");
    case InputField::DitchRoughness:
        return text(u"明沟粗糙系数：");
    }
    return QString();
}

QString cue(InputField field)
{
    // Material and CalcByInner have no cue and get an empty string.
    switch (field) {
    case InputField::RepeatYear:
        return text(u"重现期P");
    case InputField::StormTime:
        return text(u"输入暴雨历时t");
    case InputField::FlowArea:
        return text(u"汇水面积F");
    case InputField::RunoffCoefficient:
        return text(u"综合径流系数ψ");
    case InputField::Slope:
        return text(u"坡度‰");
    case InputField::PipeCount:
        return text(u"数量n");
    case InputField::SideSlope:
        return text(u"边坡系数");
    case InputField::FlowK:
        return text(u"流量矫正系数k");
    case InputField::SuspendedSlope:
        return text(u"悬吊管坡度‰");
    case InputField::DitchWidth:
        return text(u"明沟底宽");
    case InputField::DitchRoughness:
        return text(u"粗糙系数");
    case InputField::Material:
    case InputField::CalcByInner:
        break;
    }
    return QString();
}

PanelState designState()
{
    // The side-slope text "2.0" and the flow area are set only here; switchMode's table does not
    // name them, so a mode switch never changes them.
    PanelState state;
    CalcInputs &in = state.inputs;
    in.mode = CalcMode::RoofSingleOutlet;
    in.EditRepeatYear = text(u"5");
    in.EditStormTime = text(u"5");
    in.EditFlowArea = text(u"500");
    in.EditRunoffCoefficient = text(u"0.65");
    in.EditHengGuanPoDu = text(u"10");
    in.EditPipeNum = text(u"1");
    in.EditFlowK = text(u"1");
    in.EditXuanDiaoGuanPoDu = text(u"10");
    in.EditGouKuan = text(u"0.40");
    in.EditGouCuCaoXiShu = text(u"0.013");
    in.EditBianPoXiShu = text(u"2.0");
    in.chk_CalcByInner = false;
    return state;
}

void switchMode(PanelState &state, CalcMode mode)
{
    const ModeDefaults d = defaults(mode);
    CalcInputs &in = state.inputs;
    in.mode = mode;
    // The pairs map each default to its input. A null default leaves that input's current text.
    const std::pair<QString *, const QString *> texts[] = {{&in.EditRepeatYear, &d.repeatYear},
                                                           {&in.EditStormTime, &d.stormTime},
                                                           {&in.EditRunoffCoefficient, &d.runoffCoefficient},
                                                           {&in.EditHengGuanPoDu, &d.slope},
                                                           {&in.EditXuanDiaoGuanPoDu, &d.suspendedSlope},
                                                           {&in.EditPipeNum, &d.pipeCount},
                                                           {&in.EditFlowK, &d.flowK},
                                                           {&in.EditGouKuan, &d.ditchWidth},
                                                           {&in.EditGouCuCaoXiShu, &d.ditchRoughness}};
    for (const auto &[input, value] : texts) {
        if (!value->isNull())
            *input = *value;
    }

    // Preselect first, then add or remove the ditch entries.
    const bool ditches = hasDitchEntries(state.materials);
    // The count excludes the two ditch entries. With 10 entries including ditches there are 8
    // pipes, and OutdoorEstimate's preselection 7 stays 7; with 5 pipes it is clamped to 4. No
    // pipes leaves the selection as it was.
    const qsizetype pipes = state.materials.size() - (ditches ? 2 : 0);
    if (pipes > 0)
        state.selectMaterial(int(std::min<qsizetype>(d.preselectedMaterial, pipes - 1)));
    // Preselecting before changing the list means the index counts pipes only. Appended ditch
    // entries come after every pipe, so they never shift it.
    if (d.ditchEntries && !ditches) {
        state.materials << DitchEntryName(DitchKind::Rectangular) << DitchEntryName(DitchKind::Trapezoidal);
    } else if (!d.ditchEntries && ditches) {
        state.materials.removeLast();
        state.materials.removeLast();
        // The selection is applied again after the two removals, so an index past the shorter list
        // becomes -1 and pipeMaterial is refreshed.
        state.selectMaterial(state.materialIndex);
    }
}

void applyCaptions(CalcInputs &inputs)
{
    // The ditch kind comes from the chosen material's name. switchMode and selectMaterial do not
    // update captions themselves, so this is called after them.
    const DitchKind ditch = DitchKindOf(inputs.pipeMaterial);
    inputs.stormTimeCaption = caption(InputField::StormTime, inputs.mode, ditch);
    inputs.slopeCaption = caption(InputField::Slope, inputs.mode, ditch);
}

} // namespace ModeTable
