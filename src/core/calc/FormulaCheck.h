#pragma once

#include "catalogue/FormulaDraft.h"

#include <optional>

// Why a formula entered by the user cannot be stored: the first field at fault and the balloon text
// "出错：[label]数值有误，请检查！" (or, for a number's text past kMaxNumberTextLength,
// "出错：[b]的数字过长（…）"); problem is the same text without "出错：".
struct DraftFault
{
    DraftField field = DraftField::Province;
    QString message;
    QString problem;
};

// Checks a draft (its texts trimmed) in the order the formula dialog shows its fields: province and
// city not empty and free of control characters; a1, the second parameter (c or a1c), b and n plain
// decimal numbers the evaluator reads; then the formula must give a finite, positive intensity at
// P = 1 and t = 5, so that a formula that cannot calculate is never stored. Nothing when it is fine.
std::optional<DraftFault> CheckFormulaDraft(const FormulaDraft &draft);
