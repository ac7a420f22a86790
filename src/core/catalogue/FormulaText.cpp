#include "FormulaText.h"

#include "StormFormula.h"

namespace {

bool startsWithSign(const QString &text)
{
    return text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
}

// A digit directly before "(" is a product the evaluator cannot see: make it explicit.
QString insertProductBeforeBrackets(const QString &text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('(') && !result.isEmpty()) {
            const QChar prev = result.back();
            if (prev >= QLatin1Char('0') && prev <= QLatin1Char('9'))
                result += QLatin1Char('*');
        }
        result += ch;
    }
    return result;
}

// Rewrites a computation string into the evaluator's notation: P becomes a factor, lg and ln
// become the logarithm operator g with base 10 or e.
QString toEvaluatorNotation(QString text)
{
    text = insertProductBeforeBrackets(text);
    text.replace(QStringLiteral("p"), QStringLiteral("*p"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("lg*P"), QStringLiteral("(10gP)"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("lg(*P"), QStringLiteral("10g(P"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("ln*P"), QStringLiteral("(egP)"), Qt::CaseInsensitive);
    // A parameter written as 0.01lgP has become 0.01(10gP) only now; without the product the
    // evaluator would silently drop the coefficient.
    return insertProductBeforeBrackets(text);
}

} // namespace

FormulaCaptions BuildFormulaText(StormFormula &f)
{
    using namespace FormulaTypeBits;
    const qint32 type = f.Formula_Type;

    FormulaCaptions captions;
    captions.left = (type & SymbolI)   ? QStringLiteral("i=")
                    : (type & SymbolQ) ? QStringLiteral("q=")
                                       : QString();
    const QString log = (type & LogLg)   ? QStringLiteral("lg")
                        : (type & LogLn) ? QStringLiteral("ln")
                                         : QString();

    QString display = captions.left;
    QString calc;

    if (f.a1.trimmed() != QLatin1String("@")) {
        // b supplies its own sign when it has one.
        const QString sb = startsWithSign(f.b) ? f.b : QLatin1Char('+') + f.b;
        if (type & StyleTwo) {
            const bool withP = f.a1c.trimmed() != QLatin1String("0");
            captions.top = withP ? QStringLiteral("%1+%2%3P").arg(f.a1, f.a1c, log) : f.a1;
            captions.bottom1 = QStringLiteral("(t%1)").arg(sb);
            captions.bottom2 = f.n;
            if (withP) {
                display += QStringLiteral("(%1+%2%3P)/(t%4)^%5").arg(f.a1, f.a1c, log, sb, f.n);
                calc += QStringLiteral("(%1+%2*%3P)/(t%4)^(%5)").arg(f.a1, f.a1c, log, sb, f.n);
            } else {
                display += QStringLiteral("(%1)/(t%2)^%3").arg(f.a1, sb, f.n);
                calc += QStringLiteral("(%1)/(t%2)^(%3)").arg(f.a1, sb, f.n);
            }
        } else if (type & StyleOne) {
            const bool withP = f.c.trimmed() != QLatin1String("0");
            captions.top = withP ? QStringLiteral("%1(1+%2%3P)").arg(f.a1, f.c, log) : f.a1;
            captions.bottom1 = QStringLiteral("(t%1)").arg(sb);
            captions.bottom2 = f.n;
            if (withP) {
                display += QStringLiteral("%1(1+%2%3P)/(t%4)^%5").arg(f.a1, f.c, log, sb, f.n);
                calc = QStringLiteral("%1*(1+%2*%3P)/(t%4)^(%5)").arg(f.a1, f.c, log, sb, f.n);
            } else {
                display += QStringLiteral("%1/(t%2)^%3").arg(f.a1, sb, f.n);
                calc = QStringLiteral("%1/(t%2)^(%3)").arg(f.a1, sb, f.n);
            }
        }
    } else {
        // The free shape: numerator and denominator are whole texts.
        captions.top = f.c;
        captions.bottom1 = f.a1c;
        if (f.a1c.trimmed() == QLatin1String("1")) {
            display += f.c;
            calc = QStringLiteral("(%1)").arg(f.c);
        } else {
            display += QStringLiteral("%1/%2").arg(f.c, f.a1c);
            calc = QStringLiteral("(%1)/(%2)").arg(f.c, f.a1c);
        }
    }

    const qint32 unit = type & UnitMask;
    captions.right = unit == UnitMmH           ? QStringLiteral("(mm/h)")
                     : (type & UnitMmMin) != 0 ? QStringLiteral("(mm/min)")
                     : (type & UnitLsHa) != 0  ? QStringLiteral("(L/s.ha)")
                                               : QString();
    f.A_显示公式 = display + QLatin1Char(' ') + captions.right;
    f.A_计算公式 = toEvaluatorNotation(calc);
    return captions;
}

int FormulaBottom1Width(int topWidth, int baseWidth, int exponentWidth)
{
    // Integer division in C++ truncates toward zero, as the layout rule asks.
    return (topWidth - baseWidth - exponentWidth) / 2 + baseWidth;
}
