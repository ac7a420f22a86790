#pragma once

#include <QString>

class StormFormula;

// The captions of the five labels of the printed formula: symbol, numerator, denominator base,
// exponent (drawn smaller and raised) and unit.
struct FormulaCaptions
{
    QString left;    // LabelFormulaLeft: "q=" or "i="
    QString top;     // LabelFormulaTop: the numerator
    QString bottom1; // LabelFormulaBottom1: the base of the denominator, right-aligned
    QString bottom2; // LabelFormulaBottom2: the exponent
    QString right;   // LabelFormulaRight: the unit

    bool operator==(const FormulaCaptions &) const = default;
};

// Writes A_显示公式 and A_计算公式 of the formula from its parameters and type number and returns
// the captions of the printed form. Every run rewrites both texts, so a computation string whose P
// and T were replaced by an evaluation is restored. The computation string is in the evaluator's
// notation: a logarithm is "(10gP)" or "(egP)" and a product before a bracket is explicit.
FormulaCaptions BuildFormulaText(StormFormula &formula);

// Width of LabelFormulaBottom1 that centres the denominator under the numerator: the base and
// exponent widths (w1, w2, each in its own label's font) are centred in the numerator's width;
// the base label is right-aligned, so its width is half the spare width, cut toward zero, plus w1.
// All widths in the same unit (pixels in the window).
int FormulaBottom1Width(int topWidth, int baseWidth, int exponentWidth);
