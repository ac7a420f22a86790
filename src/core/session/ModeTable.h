#pragma once

#include "calc/CalcMode.h"
#include "calc/DitchKind.h"
#include "calc/StormCalc.h"

#include <QList>
#include <QString>
#include <QStringList>

// What each calculation mode shows, calls its inputs and writes into them: the one place for the
// mode rules of the input panel. The window lays its controls out by it, the command line fills
// its inputs by it, and the calculation names a bad t or slope by its captions.

// The inputs of the panel. Each has a label button and an input control (the material list and
// the "按内径计算" check box have no edit box).
enum class InputField {
    RepeatYear,        // EditRepeatYear, P in years
    StormTime,         // EditStormTime, t (t1 in mode 4) in minutes
    FlowArea,          // EditFlowArea, F in m²
    RunoffCoefficient, // EditRunoffCoefficient, ψ
    Slope,             // EditHengGuanPoDu, outlet pipe, pipe or ditch slope in ‰
    PipeCount,         // EditPipeNum, pipes or ditches n
    Material,          // cbb_Pipe
    SideSlope,         // EditBianPoXiShu, side slope m of a trapezoidal ditch
    CalcByInner,       // chk_CalcByInner
    FlowK,             // EditFlowK, flow correction factor k
    SuspendedSlope,    // EditXuanDiaoGuanPoDu, ‰
    DitchWidth,        // EditGouKuan, bottom width in m
    DitchRoughness,    // EditGouCuCaoXiShu, Manning's n of the ditch
};

// A place in the panel's grid of five rows and two column pairs (label button, input). Row k has
// its top at the grid's top + k × (row height + 6).
struct GridPlace
{
    int row = 0;
    bool rightPair = false;
    // The check box "按内径计算" stands in the input column of its pair, or in mode 4 in the label
    // column of the right pair.
    bool inLabelColumn = false;
};

struct VisibleInput
{
    InputField field;
    GridPlace place;
};

// The arrangement of the inputs for a mode and material kind.
struct InputLayout
{
    QList<VisibleInput> inputs; // the shown inputs; every other one is hidden
    // The material list spans from the left input column to the end of the right label column,
    // or is narrowed to an edit box's width (a trapezoidal ditch in mode 3).
    bool materialNarrow = false;
    // The result area stands below the label of this row: Memo_Result with a gap of 18 pixels in
    // modes 1 to 3, the segment panel with a gap of 8 in mode 4.
    int resultBelowRow = 4;
    int resultGap = 18;
    bool segmentPanel = false; // mode 4: Panel_CalcDetail instead of Memo_Result

    const VisibleInput *find(InputField field) const;
};

// The texts a mode switch writes into the inputs. A null text leaves that input as it is.
struct ModeDefaults
{
    QString repeatYear;        // P, years
    QString stormTime;         // t (t1 in mode 4), minutes
    QString runoffCoefficient; // ψ
    QString slope;             // ‰
    QString suspendedSlope;    // ‰
    QString pipeCount;
    QString flowK;
    QString ditchWidth;          // m
    QString ditchRoughness;      // Manning's n
    int preselectedMaterial = 0; // index into the material list, counted before ditch entries
    bool ditchEntries = false;   // the list ends with the two ditch entries
};

// Everything the input panel holds: the calculation inputs and the material list.
struct PanelState
{
    CalcInputs inputs; // mode, the eleven texts, the flag; pipeMaterial is the selected entry
    QStringList materials;
    int materialIndex = -1; // -1: none selected

    // Selects the entry (an index outside the list selects none) and keeps pipeMaterial in step.
    void selectMaterial(int index);
    DitchKind ditchKind() const { return DitchKindOf(inputs.pipeMaterial); }
};

namespace ModeTable {

ModeDefaults defaults(CalcMode mode);
InputLayout layout(CalcMode mode, DitchKind ditch);
// The caption of an input's label button ("坡度(‰)：", "地面集水t1(分钟)：" …); its text less the
// last character is the title of the hint picture and, for t and the slope, the name of the input
// in the calculation's balloon.
QString caption(InputField field, CalcMode mode, DitchKind ditch);
// The cue text an empty edit box shows.
QString cue(InputField field);
// The inputs before any mode switch: the texts of the design, mode 1, no material list.
PanelState designState();

// The mode switch on the panel's state: the mode's defaults go into their inputs (F and the side
// slope keep theirs), the material is preselected, then the ditch entries are added or removed.
// The list holds them exactly when its last entry is the trapezoidal ditch; a list shorter than the
// preselected index gets its last pipe material.
void switchMode(PanelState &state, CalcMode mode);
// The inputs with the captions of t and the slope that their mode and material give.
void applyCaptions(CalcInputs &inputs);

} // namespace ModeTable
