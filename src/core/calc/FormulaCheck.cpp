#include "FormulaCheck.h"

#include "ExpressionEvaluator.h"
#include "LanhengError.h"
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
        return std::isfinite(ExpressionEvaluator().Calc(text));
    } catch (const LanhengError &) {
        return false;
    }
}

// Durations in minutes at which a formula must give a plausible intensity: both ends of the range a
// design uses and enough between them to catch a formula that turns inside it.
constexpr double kCheckedDurations[] = {5,   10,  15,  20,  30,  45,  60,   90,
                                        120, 150, 180, 240, 360, 720, 1080, 1440};

// The intensity at P = 1 and duration t, put into the computation string as the calculation does,
// in L/(s·ha) whatever unit the formula gives.
double intensityAtOneYear(const FormulaDraft &draft, double t)
{
    StormFormula formula = FormulaOfDraft(QString(), draft);
    BuildFormulaText(formula);
    QString s = formula.A_计算公式;
    s.replace(QStringLiteral("T"), FormatG(t), Qt::CaseInsensitive);
    s.replace(QStringLiteral("P"), QStringLiteral("1"), Qt::CaseInsensitive);
    const double value = ExpressionEvaluator().Calc(s);
    double lsPerHa = draft.unit == FormulaDraft::UnitQ ? value : 0;
    double mmPerMin = draft.unit == FormulaDraft::UnitIMmMin ? value : 0;
    double mmPerHour = draft.unit == FormulaDraft::UnitIMmH ? value : 0;
    ConvertIntensity(lsPerHa, mmPerMin, mmPerHour);
    return lsPerHa;
}

// Sensible digits for a plausible value, and a power of ten for an absurd one.
QString shownIntensity(double q)
{
    return q < 1e6 ? FormatRounded(q, 2) : QString::number(q, 'g', 3);
}

} // namespace

std::optional<DraftFault> CheckFormulaDraft(const FormulaDraft &input)
{
    const FormulaDraft draft = input.trimmed();
    const FormulaSkeleton skeleton = SkeletonOf(draft.unit, draft.style, draft.log);
    auto faultSaying = [](DraftField field, const QString &problem) {
        return std::optional<DraftFault>(DraftFault{field, QStringLiteral("出错：") + problem, problem});
    };
    auto fault = [&](DraftField field) { return faultSaying(field, DraftFieldProblem(field, skeleton)); };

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

    double second = 0;
    ParseDecimal(draft.secondParameter(), &second);
    if (second < 0)
        return faultSaying(DraftField::Second,
                           DraftFieldLabel(DraftField::Second, skeleton) +
                               QStringLiteral("不能为负数：暴雨强度不会随重现期增大而减小，请检查！"));

    double a1 = 0, b = 0;
    ParseDecimal(draft.a1, &a1);
    ParseDecimal(draft.b, &b);
    for (const double t : kCheckedDurations) {
        double q = 0;
        try {
            q = intensityAtOneYear(draft, t);
        } catch (const LanhengError &) {
            q = std::nan("");
        }
        if (!std::isfinite(q) || q <= 0) {
            // At P = 1 the logarithm vanishes, so the numerator is a1 and the base t + b.
            if (!(a1 > 0))
                return fault(DraftField::A1);
            if (!(t + b > 0))
                return fault(DraftField::B);
            return fault(DraftField::N);
        }
        if (q < kMinPlausibleIntensity || q > kMaxPlausibleIntensity)
            return faultSaying(
                DraftField::A1,
                QStringLiteral("公式在P=1年、t=%1min时的暴雨强度为%2 L/(s·ha)，不在%3～%4 "
                               "L/(s·ha)的合理范围内，请检查%5、%6与%7！")
                    .arg(FormatG(t), shownIntensity(q), FormatG(kMinPlausibleIntensity),
                         FormatG(kMaxPlausibleIntensity), DraftFieldLabel(DraftField::A1, skeleton),
                         DraftFieldLabel(DraftField::B, skeleton), DraftFieldLabel(DraftField::N, skeleton)));
    }
    return std::nullopt;
}
