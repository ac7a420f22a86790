#pragma once

#include <QString>
#include <QtGlobal>

class CatalogueRows;

// One storm intensity formula: the catalogue's parameter texts and type number, plus the two texts
// BuildFormulaText derives from them. The parameters are kept exactly as stored; they are usually
// numbers but may be expressions of P and T, evaluated only by the calculation.
class StormFormula
{
public:
    QString id;              // decimal text of the catalogue id or of the custom line's id
    QString a1;              // A1 (167A1 for a q formula); "@" marks the free shape
    QString c;               // C of style one; the numerator of the free shape
    QString a1c;             // A1C of style two; the denominator of the free shape
    QString b;               // the shift of t in the denominator
    QString n;               // the exponent
    qint32 Formula_Type = 0; // FormulaTypeBits
    QString A_Area;
    QString A_source;
    QString A_title;
    QString A_condition; // single conditions on P and T joined by "|"
    QString A_显示公式;  // one-line display text
    QString A_计算公式;  // computation string for ExpressionEvaluator, consumed by each evaluation

    // A record from row `row` of a query over `storm` (columns id, type, a1, c, a1c, b, n, area,
    // source, title, condition). The parameter texts are taken untrimmed.
    static StormFormula fromStormRow(const CatalogueRows &rows, qsizetype row);

    // A record from a formula line of the custom formula file: id|province|city|type|a1|c|a1c|b|n,
    // each field trimmed, titled "自定义". Throws LanhengError for a line with fewer than nine
    // fields or a type field that is not an integer.
    static StormFormula fromCustomLine(const QString &line);
};

// Bits of Formula_Type.
namespace FormulaTypeBits {
inline constexpr qint32 SymbolQ = 0x1;
inline constexpr qint32 SymbolI = 0x2;    // tested before SymbolQ
inline constexpr qint32 UnitMask = 0x30;  // two-bit field: the unit of the result
inline constexpr qint32 UnitLsHa = 0x10;  // L/s·ha
inline constexpr qint32 UnitMmMin = 0x20; // mm/min
inline constexpr qint32 UnitMmH = 0x30;   // mm/h
inline constexpr qint32 StyleOne = 0x100;
inline constexpr qint32 StyleTwo = 0x200; // tested before StyleOne
inline constexpr qint32 LogLg = 0x1000;
inline constexpr qint32 LogLn = 0x2000; // used only without LogLg
} // namespace FormulaTypeBits
