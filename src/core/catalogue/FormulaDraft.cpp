/*
 * Converts between the formula dialog's selectors and parameter boxes and a stored StormFormula
 * with its type number, and builds the dialog's texts. DraftOfFormula reads a stored formula into
 * a draft through SelectorsOfType. FormulaOfDraft and FormulaLine go the other way through
 * FormulaTypeNumber and produce a custom formula file line. SkeletonOf feeds DraftFieldLabel and
 * the two message builders, so balloon texts follow the placeholders of the chosen unit and style.
 * setSecondParameter and FormulaOfDraft clear whichever of c and a1c the style does not use.
 */
#include "FormulaDraft.h"

#include "CustomFormulaFile.h"

// Set the style before calling this. The box the style does not use is cleared, so a draft
// switched from style one to style two carries no stale c.
void FormulaDraft::setSecondParameter(const QString &text)
{
    c = style == StyleTwo ? QString() : text;
    a1c = style == StyleTwo ? text : QString();
}

FormulaDraft FormulaDraft::trimmed() const
{
    FormulaDraft t = *this;
    // Only the seven texts are trimmed; the three selector integers are copied unchanged.
    for (QString *text : {&t.province, &t.city, &t.a1, &t.c, &t.a1c, &t.b, &t.n})
        *text = text->trimmed();
    return t;
}

QStringList FormulaUnitEntries()
{
    return {QStringLiteral("暴雨强度 q (L/s·ha)"), QStringLiteral("暴雨强度 i (mm/min)"),
            QStringLiteral("暴雨强度 i (mm/h)")};
}

QStringList FormulaStyleEntries()
{
    return {QStringLiteral("样式一"), QStringLiteral("样式二")};
}

QStringList FormulaLogEntries()
{
    return {QStringLiteral("   lg"), QStringLiteral("   ln")};
}

// The position in the word list is the selector's entry number, so "i-min" gives 1 (UnitIMmMin).
// Matching is exact and case-sensitive after trimming, so "Q" gives -1.
int FormulaUnitOfWord(const QString &word)
{
    return int(QStringList{QStringLiteral("q"), QStringLiteral("i-min"), QStringLiteral("i-h")}.indexOf(
        word.trimmed()));
}

int FormulaStyleOfWord(const QString &word)
{
    return int(QStringList{QStringLiteral("1"), QStringLiteral("2")}.indexOf(word.trimmed()));
}

int FormulaLogOfWord(const QString &word)
{
    return int(QStringList{QStringLiteral("lg"), QStringLiteral("ln")}.indexOf(word.trimmed()));
}

// Example: unit i (mm/min), style two and ln give 34 + 512 + 8192 = 8738.
qint32 FormulaTypeNumber(const FormulaDraft &draft)
{
    static const qint32 units[] = {17, 34, 50};
    // qBound keeps an out-of-range unit inside the table, so -1 is written as q (17) and 5 as mm/h
    // (50). Any style other than StyleTwo counts as style one, and any log other than LogLn counts
    // as lg.
    const qint32 unit = units[qBound(0, draft.unit, 2)];
    const qint32 style = draft.style == FormulaDraft::StyleTwo ? 512 : 256;
    const qint32 log = draft.log == FormulaDraft::LogLn ? 8192 : 4096;
    return unit + style + log;
}

FormulaSelectors SelectorsOfType(qint32 type, FormulaSelectors current)
{
    using namespace FormulaTypeBits;
    FormulaSelectors s = current;
    // Style two wins when both style bits are set.
    if (type & StyleTwo)
        s.style = FormulaDraft::StyleTwo;
    else if (type & StyleOne)
        s.style = FormulaDraft::StyleOne;
    // mm/h is tested first and needs the bits under UnitMask to equal UnitMmH exactly. The other
    // two units need only their own bit alongside the matching symbol bit.
    if ((type & SymbolI) && (type & UnitMask) == UnitMmH)
        s.unit = FormulaDraft::UnitIMmH;
    else if ((type & SymbolI) && (type & UnitMmMin))
        s.unit = FormulaDraft::UnitIMmMin;
    else if ((type & SymbolQ) && (type & UnitLsHa))
        s.unit = FormulaDraft::UnitQ;
    // lg is tested before ln, so a type carrying both bits reads as lg.
    if (type & LogLg)
        s.log = FormulaDraft::LogLg;
    else if (type & LogLn)
        s.log = FormulaDraft::LogLn;
    return s;
}

FormulaDraft DraftOfFormula(const QString &province, const QString &city, const StormFormula &formula,
                            FormulaSelectors current)
{
    const FormulaSelectors s = SelectorsOfType(formula.Formula_Type, current);
    FormulaDraft draft;
    draft.province = province;
    draft.city = city;
    draft.unit = s.unit;
    draft.style = s.style;
    draft.log = s.log;
    draft.a1 = formula.a1;
    // The box is chosen from the stored type's StyleTwo bit, while setSecondParameter files it by
    // draft.style. The two agree whenever the type has a style bit. When it has none, the style
    // kept from `current` decides where c goes.
    draft.setSecondParameter((formula.Formula_Type & FormulaTypeBits::StyleTwo) ? formula.a1c : formula.c);
    draft.b = formula.b;
    draft.n = formula.n;
    return draft;
}

FormulaSkeleton SkeletonOf(int unit, int style, int log)
{
    FormulaSkeleton s;
    const bool q = unit == FormulaDraft::UnitQ;
    // Any unit other than UnitQ takes the i symbol, and any style other than StyleTwo takes the
    // bracketed style-one shape.
    const bool one = style != FormulaDraft::StyleTwo;
    s.symbol = q ? QStringLiteral("q=") : QStringLiteral("i=");
    s.leftBracket = one ? QStringLiteral("(1+") : QStringLiteral(" + ");
    s.rightBracket = one ? QStringLiteral(")") : QString();
    s.logLabel = log == FormulaDraft::LogLn ? QStringLiteral("lnP") : QStringLiteral("lgP");
    s.a1Placeholder = q ? QStringLiteral("167A1") : QStringLiteral("A1");
    // Only q with style two shows 167A1C. Example: q, style two and ln give "q=", " + ", no right
    // bracket, "lnP", "167A1" and "167A1C".
    s.secondPlaceholder = q && !one ? QStringLiteral("167A1C") : QStringLiteral("C");
    s.placeholdersAsTips = q;
    return s;
}

QString DraftFieldLabel(DraftField field, const FormulaSkeleton &skeleton)
{
    switch (field) {
    case DraftField::Province:
        return QStringLiteral("[省/直辖市]");
    case DraftField::City:
        return QStringLiteral("[市/地]");
    case DraftField::A1:
        return QLatin1Char('[') + skeleton.a1Placeholder + QLatin1Char(']');
    case DraftField::Second:
        return QLatin1Char('[') + skeleton.secondPlaceholder + QLatin1Char(']');
    case DraftField::B:
        return QStringLiteral("[b]");
    case DraftField::N:
        return QStringLiteral("[n]");
    }
    // Reached only for a value outside the enumerators; the label is then empty, and the messages
    // start directly with the problem text.
    return {};
}

QString DraftFieldProblem(DraftField field, const FormulaSkeleton &skeleton)
{
    return DraftFieldLabel(field, skeleton) + QStringLiteral("数值有误，请检查！");
}

QString DraftFieldMessage(DraftField field, const FormulaSkeleton &skeleton)
{
    return QStringLiteral("出错：") + DraftFieldProblem(field, skeleton);
}

StormFormula FormulaOfDraft(const QString &id, const FormulaDraft &draft)
{
    StormFormula f;
    f.id = id;
    f.Formula_Type = FormulaTypeNumber(draft);
    f.a1 = draft.a1;
    // Only the box of the draft's style is stored and the other is written empty, so a record
    // never carries both c and a1c.
    f.c = draft.style == FormulaDraft::StyleTwo ? QString() : draft.c;
    f.a1c = draft.style == FormulaDraft::StyleTwo ? draft.a1c : QString();
    f.b = draft.b;
    f.n = draft.n;
    f.A_title = QStringLiteral("自定义");
    return f;
}

QString FormulaLine(const QString &id, const FormulaDraft &draft)
{
    // Building the record first makes the line's type number and its empty second parameter match
    // what FormulaOfDraft gives. The province and city are written as the draft holds them.
    const StormFormula f = FormulaOfDraft(id, draft);
    return CustomFormulaFile::joinFields(
        {id, draft.province, draft.city, QString::number(f.Formula_Type), f.a1, f.c, f.a1c, f.b, f.n});
}

QString FormulaDeleteQuestion(const QString &province, const QString &city, const QString &itemText,
                              const QString &displayText)
{
    // The four texts are filled in one arg call, so a %1 inside a province or item text is not
    // substituted again.
    return QStringLiteral("即将删除“%1-%2 %3”\r\n%4\r\n是否确定？")
        .arg(province, city, itemText, displayText);
}
