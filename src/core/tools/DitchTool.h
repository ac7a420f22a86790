#pragma once

#include "calc/DitchKind.h"

#include <QString>
#include <QStringList>

// The ditch tool "矩形(梯形)明沟计算": for one rectangular or trapezoidal open ditch, the flow it
// carries at a known water depth, or the first whole millimetre of depth at which it carries a known
// flow. The window and `lanheng-cli ditch` ask their questions here.

enum class DitchQuestion {
    ByDepth, // "已知水深"
    ByFlow,  // "已知流量"
};

// What the tool's controls hold. The defaults are the window's design values.
struct DitchToolInputs
{
    DitchKind shape = DitchKind::Rectangular;    // Trapezoidal reads the side slope
    QString width = QStringLiteral("0.40");      // bottom width B, m
    QString roughness = QStringLiteral("0.013"); // Manning's n
    QString gradient = QStringLiteral("0.005");  // hydraulic gradient i, a ratio (not ‰)
    QString sideSlope = QStringLiteral("2.00");  // m = horizontal run per unit of height
    DitchQuestion question = DitchQuestion::ByDepth;
    QString depth = QStringLiteral("0.20"); // water depth h, m
    QString flow = QStringLiteral("10");
    int flowUnit = 0; // slot of FlowUnitNames(): 0 L/s, 1 m³/s, 2 m³/h
};

// The entries of the shape list, by index: the rectangular, then the trapezoidal ditch.
QStringList DitchShapeNames();
// The shape of a list index: the second entry is the trapezoid, any other index the rectangle.
DitchKind DitchShapeAt(int index);

struct DitchToolAnswer
{
    enum Kind {
        Done,         // resultLine for lbl_Result
        InvalidInput, // balloonText at the edit box named by `input`; the result line stays
    };
    Kind kind = Done;
    QString input; // "edt_GouKuan", "edt_CuCaoXiShu", "edt_ShuiLiPoJiang", "edt_BianPoXiShu", …
    QString balloonText;
    QString resultLine;
    bool solved = true; // false when resultLine says that no depth carries the flow
};

// One calculation. The inputs are read in the order width, roughness, gradient, side slope (a
// trapezoid only; a rectangle takes m = 0 whatever the box holds), then depth or flow; the first
// that is not a positive number within kMaxInputMagnitude is the InvalidInput. A result too large to
// be a number throws LanhengError "数学运算出错：计算结果无效".
DitchToolAnswer AnswerDitchQuestion(const DitchToolInputs &inputs);
