// The formula text builder on any catalogue row: the type number and the five parameter texts
// separated by "|". It must print every row, and the computation string it writes must evaluate to
// a value or the evaluator's message once P and T are put in, as the calculation does it.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "calc/ExpressionEvaluator.h"
#include "catalogue/FormulaText.h"
#include "catalogue/StormFormula.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList fields = QString::fromUtf8(FuzzInput(data, size)).split(QLatin1Char('|'));
    StormFormula formula;
    formula.Formula_Type = fields.value(0).toInt();
    formula.a1 = fields.value(1);
    formula.c = fields.value(2);
    formula.a1c = fields.value(3);
    formula.b = fields.value(4);
    formula.n = fields.value(5);
    const FormulaCaptions captions = BuildFormulaText(formula);
    // Built twice, the texts are the same: the builder depends on the parameters only.
    const QString printed = formula.A_显示公式, computed = formula.A_计算公式;
    if (!(BuildFormulaText(formula) == captions) || formula.A_显示公式 != printed ||
        formula.A_计算公式 != computed)
        FuzzFail("the builder gave another text the second time", printed);
    QString evaluated = computed;
    evaluated.replace(QStringLiteral("P"), QStringLiteral("2"), Qt::CaseInsensitive);
    evaluated.replace(QStringLiteral("T"), QStringLiteral("10"), Qt::CaseInsensitive);
    static const ExpressionEvaluator evaluator;
    try {
        evaluator.Calc(evaluated);
    } catch (const LanhengError &) {
    }
    return 0;
}
