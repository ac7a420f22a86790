#pragma once

#include "StormFormula.h"

#include <QString>
#include <QStringList>

// A formula as the formula dialog and `lanheng-cli formula` enter it: the three type selectors, the
// region and the parameter texts. Turns into a line of the custom formula file and back.
struct FormulaDraft
{
    // Entries of ComboBoxType_DanWei, ComboBoxType_YangShi and ComboBoxType_DuiShu.
    enum Unit { UnitQ = 0, UnitIMmMin = 1, UnitIMmH = 2 };
    enum Style { StyleOne = 0, StyleTwo = 1 };
    enum Log { LogLg = 0, LogLn = 1 };

    QString province;
    QString city;
    int unit = UnitQ;
    int style = StyleOne;
    int log = LogLg;
    QString a1;
    QString c;   // style one
    QString a1c; // style two
    QString b;
    QString n;

    // The text of the dialog's second parameter box: c for style one, a1c for style two.
    QString secondParameter() const { return style == StyleTwo ? a1c : c; }
    void setSecondParameter(const QString &text);
    // Every text trimmed, as the dialog reads its boxes.
    FormulaDraft trimmed() const;
};

// The texts of the three selectors, in entry order.
QStringList FormulaUnitEntries(); // "暴雨强度 q (L/s·ha)", "暴雨强度 i (mm/min)", "暴雨强度 i (mm/h)"
QStringList FormulaStyleEntries(); // "样式一", "样式二"
QStringList FormulaLogEntries();   // "   lg", "   ln"

// The words of `lanheng-cli formula` and its CSV import for the three selectors: unit "q", "i-min",
// "i-h"; style "1", "2"; logarithm "lg", "ln". -1 for another text.
int FormulaUnitOfWord(const QString &word);
int FormulaStyleOfWord(const QString &word);
int FormulaLogOfWord(const QString &word);

// The type number written for the draft: 17, 34 or 50 for the unit, plus 256 or 512 for the style,
// plus 4096 or 8192 for the logarithm.
qint32 FormulaTypeNumber(const FormulaDraft &draft);

// The selectors of a stored formula's type number, for modifying it. A selector whose bits are not
// in the type keeps the entry it has in `current`. Style two is tested first, as the formula text
// is built.
struct FormulaSelectors
{
    int unit = FormulaDraft::UnitQ;
    int style = FormulaDraft::StyleOne;
    int log = FormulaDraft::LogLg;
    bool operator==(const FormulaSelectors &) const = default;
};
FormulaSelectors SelectorsOfType(qint32 type, FormulaSelectors current);

// A draft for modifying a formula: the region given, the selectors of its type, its parameters with
// the second box holding c (style one) or a1c (style two).
FormulaDraft DraftOfFormula(const QString &province, const QString &city, const StormFormula &formula,
                            FormulaSelectors current = {});

// The formula skeleton of the dialog for a unit and style: symbol, the brackets around the second
// parameter and the placeholders of the first two boxes. The q placeholders are also the boxes'
// tooltips.
struct FormulaSkeleton
{
    QString symbol;       // Label_qi_1: "q=" or "i="
    QString leftBracket;  // Label_LeftBracket_1: "(1+" or " + "
    QString rightBracket; // Label_RightBracket_1: ")" or empty
    QString logLabel;     // Label_LGLN_1: "lgP" or "lnP"
    QString a1Placeholder;
    QString secondPlaceholder;
    bool placeholdersAsTips = false; // only for the symbol q
};
FormulaSkeleton SkeletonOf(int unit, int style, int log);

// The fields of the draft in the order the dialog checks them.
enum class DraftField { Province, City, A1, Second, B, N };
// The name of a field in a balloon: "[省/直辖市]", "[市/地]", or the box's placeholder in square
// brackets ("[167A1]", "[C]", "[b]", "[n]").
QString DraftFieldLabel(DraftField field, const FormulaSkeleton &skeleton);
// label + "数值有误，请检查！"
QString DraftFieldProblem(DraftField field, const FormulaSkeleton &skeleton);
// "出错：" + label + "数值有误，请检查！", the balloon's text
QString DraftFieldMessage(DraftField field, const FormulaSkeleton &skeleton);

// The record the draft stands for (titled "自定义", as a custom line reads).
StormFormula FormulaOfDraft(const QString &id, const FormulaDraft &draft);
// The line id|province|city|type|a1|c|a1c|b|n of the custom formula file; a name holding "|" or
// beginning with a quote is written quoted.
QString FormulaLine(const QString &id, const FormulaDraft &draft);

// The question before a formula is deleted: 即将删除“province-city item”, the display text and
// 是否确定？ on lines of their own (CR LF).
QString FormulaDeleteQuestion(const QString &province, const QString &city, const QString &itemText,
                              const QString &displayText);
