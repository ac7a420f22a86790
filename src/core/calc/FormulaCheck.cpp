#include "FormulaCheck.h"

#include "LanhengError.h"
#include "UnitFormula.h"
#include "base/NumberText.h"
#include "base/NumericHelpers.h"
#include "catalogue/FormulaText.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace {

bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Digits with at most one point and an optional sign: what the formula text inserts as it is.
bool isPlainDecimal(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    double value = 0;
    if (!plain.match(text).hasMatch() || !ParseDecimal(text, &value))
        return false;
    try {
        return std::isfinite(TFormula().Calc(text));
    } catch (const LanhengError &) {
        return false;
    }
}

// The intensity at P = 1 and t = 5, put into the computation string as the calculation does.
double intensityAtOneYear(const FormulaDraft &draft)
{
    TFormulaObject formula = FormulaOfDraft(QString(), draft);
    BuildFormulaText(formula);
    QString s = formula.A_计算公式;
    s.replace(QStringLiteral("T"), QStringLiteral("5"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("P"), QStringLiteral("1"), Qt::CaseInsensitive);
    return TFormula().Calc(s);
}

} // namespace

std::optional<DraftFault> CheckFormulaDraft(const FormulaDraft &input)
{
    const FormulaDraft draft = input.trimmed();
    const FormulaSkeleton skeleton = SkeletonOf(draft.unit, draft.style, draft.log);
    auto fault = [&skeleton](DraftField field) {
        return std::optional<DraftFault>(
            DraftFault{field, DraftFieldMessage(field, skeleton), DraftFieldProblem(field, skeleton)});
    };

    if (draft.province.isEmpty() || hasControlCharacters(draft.province))
        return fault(DraftField::Province);
    if (draft.city.isEmpty() || hasControlCharacters(draft.city))
        return fault(DraftField::City);
    const std::pair<DraftField, QString> parameters[] = {{DraftField::A1, draft.a1},
                                                         {DraftField::Second, draft.secondParameter()},
                                                         {DraftField::B, draft.b},
                                                         {DraftField::N, draft.n}};
    for (const auto &[field, text] : parameters) {
        // Checked before the text is read, matched or quoted anywhere.
        if (IsNumberTextTooLong(text)) {
            const QString problem = NumberTextTooLongProblem(DraftFieldLabel(field, skeleton), text);
            return DraftFault{field, QStringLiteral("出错：") + problem, problem};
        }
        if (!isPlainDecimal(text))
            return fault(field);
    }

    double q = 0;
    try {
        q = intensityAtOneYear(draft);
    } catch (const LanhengError &) {
        q = std::nan("");
    }
    if (std::isfinite(q) && q > 0)
        return std::nullopt;
    // At P = 1 the logarithm vanishes, so the numerator is a1 and the base t + b.
    double a1 = 0, b = 0;
    ParseDecimal(draft.a1, &a1);
    ParseDecimal(draft.b, &b);
    if (!(a1 > 0))
        return fault(DraftField::A1);
    if (!(5 + b > 0))
        return fault(DraftField::B);
    return fault(DraftField::N);
}
