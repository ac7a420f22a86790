#pragma once

#include "catalogue/FormulaDraft.h"

#include <optional>

// Why a formula entered by the user cannot be stored: the first field at fault, the balloon text
// "出错：[label]数值有误，请检查！" (or a sentence that says more, such as "出错：[b]的数字过长（…）" for a
// number's text past kMaxNumberTextLength), and the same text without "出错：".
struct DraftFault
{
    DraftField field = DraftField::Province;
    QString message;
    QString problem;
};

// The plausible intensity of any formula at P = 1 over the durations of CheckFormulaDraft, in
// L/(s·ha). Beyond it a formula is a typing error (a1 = 10^300), not a climate.
inline constexpr double kMinPlausibleIntensity = 1;
inline constexpr double kMaxPlausibleIntensity = 10000;

// Checks a draft (its texts trimmed) in the order the formula dialog shows its fields: province and
// city not empty and free of control characters; a1, the second parameter (c or a1c), b and n plain
// decimal numbers the evaluator reads; the second parameter (c or a1c) not negative, as an intensity
// never falls when the return period grows; then the formula must give, at P = 1 and every duration
// from 5 to 1440 min, a finite intensity within kMinPlausibleIntensity … kMaxPlausibleIntensity
// L/(s·ha) (mm/min and mm/h converted as they are shown), so that a formula that cannot calculate or
// gives absurd values is never stored. Nothing when it is fine.
std::optional<DraftFault> CheckFormulaDraft(const FormulaDraft &draft);
