#pragma once

#include "calc/CalcState.h"
#include "catalogue/PipeMaterials.h"
#include "session/ModeTable.h"

#include <QString>
#include <QStringList>

// The rain-pipe tool "雨水管优化计算": for one pipe material and one rainwater flow, the smallest
// diameter that carries the flow at a known slope, or the smallest whole-‰ slope at which a known
// diameter carries it within the material's velocity limit; pipes flow full. The window and
// `lanheng-cli pipe` ask their questions here, so both give the same lines and messages.

// The entries of the tools' flow unit lists, by slot: 0 "L/s", 1 "m3/s", 2 "m3/h".
QStringList FlowUnitNames();

// A material list with its selection.
struct MaterialChoice
{
    QStringList materials;
    int index = -1; // -1: none selected
};

// The material list of the rain-pipe tool and of the pipe editor: the main window's list without the
// two ditch entries that modes 3 and 4 append. The main window's selection stays; with a ditch
// selected there (or nothing), the first material is selected.
MaterialChoice PipeMaterialChoice(const QStringList &materials, int index);

enum class PipeQuestion {
    BySlope,    // "已知管道坡度": the smallest diameter
    ByDiameter, // "已知雨水管径": the smallest slope
};

// What the tool's controls hold. The defaults are the window's design state.
struct PipeToolInputs
{
    QString material; // cbb_Pipe
    QString flow = QStringLiteral("10");
    int flowUnit = 0;    // slot of FlowUnitNames()
    bool byInner = true; // "按内径计算": the hydraulics use the inner diameter
    PipeQuestion question = PipeQuestion::BySlope;
    QString slope = QStringLiteral("10"); // ‰
    // The chosen entry of the diameter list ("DN200"), or a diameter typed on the command line
    // ("200"); empty when none is chosen.
    QString diameter;
};

// The tool as it opens from the main window.
struct PipeToolStart
{
    MaterialChoice materials;
    PipeToolInputs inputs; // the design state with the material, the slope text and the flow
};

// The main window's material list without ditch entries, its slope text unchanged and the flow of
// one pipe of its last calculation (A_雨水流量_ls) rounded half up to 2 decimals, written "%g"; a flow
// that is not a finite number (no calculation yet gives 0) is written 0.
PipeToolStart PipeToolOpening(const PanelState &panel, const CalcState &data);

// The entries of the diameter list: the material's prefix immediately followed by each nominal
// diameter, in list order (a diameter in its shortest form, "DN200" for a stored "200.0"). Throws
// LanhengError "管道参数有误：…" when the material's section is damaged.
QStringList PipeDiameterEntries(const PipeSource &source, const QString &material);

struct PipeToolAnswer
{
    enum Kind {
        Done,         // resultLine for lbl_RealFlow; by slope `diameter`, by diameter `slope`
        InvalidInput, // balloonText at the control named by `input`; nothing else changes
        Failed,       // the box `failure` with the caption "出错"; the result line keeps its text
    };
    Kind kind = Done;
    QString input; // "edt_Flow", "edt_PoDu" or "cbb_Diameter"
    QString balloonText;
    QString failure;
    QString resultLine;
    QString diameter; // by slope: the entry of the diameter list to select
    QString slope;    // by diameter: the slope found, two decimals, for the slope box
};

// The caption of the tool's failure boxes.
QString PipeToolFailureCaption();

// One calculation. Bad inputs (a flow or slope that is not a positive number within
// kMaxInputMagnitude) come back as InvalidInput in the order flow, then slope or diameter.
// Throws LanhengError "管道参数有误：…" when the material's data cannot be used.
PipeToolAnswer AnswerPipeQuestion(const PipeSource &source, const PipeToolInputs &inputs);
