#pragma once

#include <QString>

#include <functional>

// Rounding, unit conversion and number texts shared by every calculation. Units: intensity in
// L/s·ha, mm/min and mm/h (1 mm/min = 10000 ÷ 60 L/s·ha); flow in L/s, m³/s and m³/h.

// x rounded to n decimals, half away from zero for x ≥ 0; a negative x is cut toward zero
// (−1.27 → −1.2). Ties are judged on the double x·10ⁿ, so 1.005 with n = 2 gives 1.
double RoundHalfUp(double x, int decimals);

// RoundHalfUp(x, n) with exactly n decimals, no grouping, the point as separator (2.5, 3 → "2.500").
QString FormatRounded(double x, int decimals);

// Fills the two units that are 0 from the first non-zero one, in the order L/s·ha, mm/min, mm/h.
void ConvertIntensity(double &lsPerHa, double &mmPerMin, double &mmPerHour);

// Fills the two units that are 0 from the first non-zero one, looked for in the order
// L/s, m³/h, m³/s.
void ConvertFlow(double &litresPerSecond, double &cubicMetresPerSecond, double &cubicMetresPerHour);

// The first number written in the text: from its first digit over digits and points
// ("DN100" → 100, "De75.5mm" → 75.5, "ab.5" → 5); 0 when the text holds no digit.
// Throws LanhengError for a piece that is not a number ("1.2.3").
double ExtractNumber(const QString &text);

// Measures a text's width in pixels (the window's font) or in character cells (the CLI).
using TextWidthFunction = std::function<int(const QString &)>;

// The text with pad characters appended until measure(text) is at least width.
QString PadToWidth(const QString &text, int width, QChar pad, const TextWidthFunction &measure);

// Width in character cells: a CJK or full-width character counts two, any other one.
int CharacterCellWidth(const QString &text);

// The text after startMarker (searched from the 1-based position from) up to endMarker or the end.
QString TextBetween(const QString &text, const QString &startMarker, const QString &endMarker, int from = 1);

// "%g": the general format with up to 15 significant digits and no trailing zeros (2 → "2",
// 0.65 → "0.65"); the point is the separator in every locale.
QString FormatG(double x);

// A number as the expression evaluator reads it: "%g" while that has no exponent, otherwise the
// shortest plain decimal that reads back as x (1e-07 → "0.0000001", 1e+20 → "100000000000000000000").
QString FormatPlain(double x);

// printf's "%.nf": the value rounded to n decimals on its exact binary value (not RoundHalfUp), the
// point as separator in every locale. Infinity is "inf", NaN "nan".
QString FormatFixed(double x, int decimals);

// "###0.#####": at least one digit before the point, at most five after it, no trailing zeros.
QString FormatShort(double x);

// Reads an edit box's text as a decimal number with the point as separator; blanks at the ends
// are allowed. False for empty text, anything else that is not a finite number, and a number too
// close to zero to be held with full precision (1e-320).
bool ParseDecimal(const QString &text, double *value);

// The largest magnitude a design value typed into an input box may have. No input comes near it
// (10⁹ m² of catchment, a pipe of 10⁹ mm, 10⁹ L/s); beyond it the results overflow or fill their
// texts with hundreds of digits.
inline constexpr double kMaxInputMagnitude = 1e9;

// ParseDecimal for a typed design value: also false beyond ±kMaxInputMagnitude ("1e308").
bool ParseInputNumber(const QString &text, double *value);

// The return periods the main calculation accepts, in years.
inline constexpr double kMinReturnPeriod = 0.01;
inline constexpr double kMaxReturnPeriod = 10000;

// A runoff coefficient is the fraction of the rain that runs off: 0 < ψ ≤ 1. Every reader of ψ
// (the input boxes, the row editor, the command line and the segment cells) refuses any other.
inline bool IsRunoffCoefficient(double psi)
{
    return psi > 0 && psi <= 1;
}
