#include "calc/UnitFormula.h"

#include "LanhengError.h"

#include <QList>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <vector>

namespace {

const QString kEmptyFormulaMessage = QStringLiteral("无效的表达式");
const QString kUnknownValueMessage = QStringLiteral("无法识别的数值!");
// The text of the collection error that an operator without two operands has always shown.
const QString kUnbalancedMessage = QStringLiteral("Unbalanced stack or queue operation");

bool isOperatorChar(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'^':
    case u'g':
        return true;
    default:
        return false;
    }
}

// The operators that take two values; '(' and ')' never reach the evaluation as operators.
bool isArithmeticOperator(QChar c)
{
    return c != u'(' && c != u')' && isOperatorChar(c);
}

// A '(' waiting on the operator stack has priority 0, so every operator goes on top of it.
int OperatorPriority(QChar c)
{
    switch (c.unicode()) {
    case u'+':
    case u'-':
        return 1;
    case u'*':
    case u'/':
        return 2;
    case u'^':
    case u'g':
        return 3;
    default:
        return 0;
    }
}

[[noreturn]] void throwMath(const QString &reason)
{
    throw LanhengError(QStringLiteral("数学运算出错：") + reason);
}

double ApplyOperator(QChar op, double l, double r)
{
    double result = 0;
    switch (op.unicode()) {
    case u'+':
        result = l + r;
        break;
    case u'-':
        result = l - r;
        break;
    case u'*':
        result = l * r;
        break;
    case u'/':
        // A zero divisor gives 0 rather than an error: the formulas rely on it.
        result = r == 0 ? 0 : l / r;
        break;
    case u'^':
        if (l < 0 && r != std::trunc(r))
            throwMath(QStringLiteral("负数不能开非整数次方"));
        if (l == 0 && r < 0)
            throwMath(QStringLiteral("0不能取负数次方"));
        result = std::pow(l, r);
        break;
    case u'g':
        if (r <= 0)
            throwMath(QStringLiteral("对数的真数必须大于0"));
        if (l <= 0 || l == 1)
            throwMath(QStringLiteral("对数的底数必须大于0且不等于1"));
        result = std::log(r) / std::log(l);
        break;
    default:
        break;
    }
    // Overflow (or anything else that left the real numbers) must never pass on as a result.
    if (!std::isfinite(result))
        throwMath(QStringLiteral("计算结果无效"));
    return result;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Digits with an optional point, then an optional exponent letter with digits; no sign (signs
// are operators). The point is the separator whatever the locale.
bool readNumber(QStringView token, double *value)
{
    qsizetype i = 0;
    int mantissaDigits = 0;
    for (; i < token.size() && isAsciiDigit(token[i]); ++i)
        ++mantissaDigits;
    if (i < token.size() && token[i] == u'.') {
        ++i;
        for (; i < token.size() && isAsciiDigit(token[i]); ++i)
            ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < token.size() && (token[i] == u'e' || token[i] == u'E')) {
        ++i;
        const qsizetype exponentStart = i;
        while (i < token.size() && isAsciiDigit(token[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    if (i != token.size())
        return false;
    QVarLengthArray<char, 64> buffer(token.size());
    for (qsizetype k = 0; k < token.size(); ++k)
        buffer[k] = char(token[k].unicode());
    const auto [end, ec] = std::from_chars(buffer.cbegin(), buffer.cend(), *value);
    // Without a sign in the exponent only an overflow can be out of range.
    if (ec == std::errc::result_out_of_range)
        throwMath(QStringLiteral("数值超出范围"));
    return ec == std::errc() && end == buffer.cend();
}

double TokenValue(QStringView token, const QHash<QString, double> &constants)
{
    double value = 0;
    if (readNumber(token, &value))
        return value;
    const auto it = constants.constFind(token.toString());
    if (it != constants.constEnd())
        return it.value();
    throw LanhengError(kUnknownValueMessage);
}

// One pass, left to right, over a text without blanks. Tokens are views into the text: value
// tokens, and single operator characters. An unmatched '(' ends up in the list and fails later
// as a value.
QList<QStringView> ToPostfix(QStringView text)
{
    QList<QStringView> postfix;
    std::vector<qsizetype> operators; // positions of the operator characters in text
    qsizetype pendingStart = -1;
    auto flush = [&](qsizetype end) {
        if (pendingStart >= 0) {
            postfix.append(text.mid(pendingStart, end - pendingStart));
            pendingStart = -1;
        }
    };
    for (qsizetype pos = 0; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (!isOperatorChar(c)) {
            if (pendingStart < 0)
                pendingStart = pos;
            continue;
        }
        flush(pos);
        if (c == u'(') {
            operators.push_back(pos);
        } else if (c == u')') {
            // Pops down to the matching '(' (dropped); without one the stack is emptied.
            while (!operators.empty()) {
                const qsizetype top = operators.back();
                operators.pop_back();
                if (text[top] == u'(')
                    break;
                postfix.append(text.mid(top, 1));
            }
        } else {
            // Equal priority pops: every operator is left-associative.
            const int priority = OperatorPriority(c);
            while (!operators.empty() && priority <= OperatorPriority(text[operators.back()])) {
                postfix.append(text.mid(operators.back(), 1));
                operators.pop_back();
            }
            operators.push_back(pos);
        }
    }
    flush(text.size());
    while (!operators.empty()) {
        postfix.append(text.mid(operators.back(), 1));
        operators.pop_back();
    }
    return postfix;
}

double EvaluatePostfix(const QList<QStringView> &postfix, const QHash<QString, double> &constants)
{
    if (postfix.size() == 1)
        return TokenValue(postfix.first(), constants);
    std::vector<double> values;
    values.reserve(size_t(postfix.size()));
    // Without any operator (no tokens, or values side by side) the result is 0.
    double result = 0;
    for (const QStringView token : postfix) {
        if (token.size() == 1 && isArithmeticOperator(token[0])) {
            if (values.size() < 2)
                throw LanhengError(kUnbalancedMessage);
            const double r = values.back();
            values.pop_back();
            const double l = values.back();
            values.pop_back();
            result = ApplyOperator(token[0], l, r);
            values.push_back(result);
        } else {
            values.push_back(TokenValue(token, constants));
        }
    }
    return result;
}

} // namespace

TFormula::TFormula()
{
    ConstValue.insert(QStringLiteral("\u220F"), 3.1415926);
    ConstValue.insert(QStringLiteral("e"), 2.71828);
}

double TFormula::Calc(const QString &AFormulaStr) const
{
    if (AFormulaStr.isEmpty())
        throw LanhengError(kEmptyFormulaMessage);
    // A sign is accepted only in front of the whole text, as 0 + … or 0 - ….
    QString text;
    text.reserve(AFormulaStr.size() + 1);
    if (AFormulaStr.front() == u'+' || AFormulaStr.front() == u'-')
        text.append(u'0');
    for (const QChar c : AFormulaStr) {
        if (c != u' ')
            text.append(c);
    }
    return EvaluatePostfix(ToPostfix(text), ConstValue);
}
