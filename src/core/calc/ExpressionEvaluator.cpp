#include "calc/ExpressionEvaluator.h"

#include "LanhengError.h"

#include <QList>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <vector>

namespace {

const QString kEmptyFormulaMessage = QStringLiteral("无效的表达式");
const QString kUnknownValueMessage = QStringLiteral("无法识别的数值!");

[[noreturn]] void throwSyntax(const QString &reason)
{
    throw LanhengError(QStringLiteral("表达式有误：") + reason);
}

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

// A '(' waiting on the operator stack has priority 0, so every operator goes on top of it. A sign
// in front of a value binds tighter than * and / but looser than ^ and g: -2^2 is -(2^2) and
// 10g-3 is the logarithm of -3.
constexpr int kSignPriority = 5;

int OperatorPriority(QChar c)
{
    switch (c.unicode()) {
    case u'+':
    case u'-':
        return 2;
    case u'*':
    case u'/':
        return 4;
    case u'^':
    case u'g':
        return 6;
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
        if (r == 0)
            throwMath(QStringLiteral("除数为0"));
        result = l / r;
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

struct Token
{
    enum Kind { Value, Binary, Negate };
    QStringView text;
    Kind kind;
};

QString quoted(QChar c)
{
    return QStringLiteral("“") + c + QStringLiteral("”");
}

// One pass, left to right, over a text without blanks, checking the grammar on the way: a value
// (or a group, or a sign and a value) must stand before and after every operator of two operands,
// parentheses must pair, and two values need an operator between them.
QList<Token> ToPostfix(QStringView text)
{
    struct Pending
    {
        qsizetype pos;
        bool sign; // a '-' in front of a value rather than a subtraction
    };
    QList<Token> postfix;
    std::vector<Pending> operators;
    qsizetype pendingStart = -1;
    bool expectValue = true;
    qsizetype open = 0; // '(' waiting for their ')'
    QChar lastOperator; // the operator before an expected value; null at the start and after '('
    auto flush = [&](qsizetype end) {
        if (pendingStart >= 0) {
            postfix.append({text.mid(pendingStart, end - pendingStart), Token::Value});
            pendingStart = -1;
            expectValue = false;
        }
    };
    auto missingValue = [&](QChar next) {
        if (!lastOperator.isNull())
            throwSyntax(QStringLiteral("运算符") + quoted(lastOperator) + QStringLiteral("后缺少数值"));
        if (next == u')')
            throwSyntax(QStringLiteral("括号内缺少数值"));
        throwSyntax(QStringLiteral("运算符") + quoted(next) + QStringLiteral("前缺少数值"));
    };
    auto priorityOf = [&](const Pending &p) {
        return p.sign ? kSignPriority : OperatorPriority(text[p.pos]);
    };

    for (qsizetype pos = 0; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (!isOperatorChar(c)) {
            if (pendingStart < 0) {
                if (!expectValue)
                    throwSyntax(QStringLiteral("两个数值之间缺少运算符"));
                pendingStart = pos;
            }
            continue;
        }
        flush(pos);
        if (c == u'(') {
            if (!expectValue)
                throwSyntax(QStringLiteral("两个数值之间缺少运算符"));
            operators.push_back({pos, false});
            ++open;
            lastOperator = QChar();
        } else if (c == u')') {
            if (open == 0)
                throwSyntax(QStringLiteral("括号不匹配，多了") + quoted(c));
            if (expectValue)
                missingValue(c);
            --open;
            // Pops down to the matching '(', which is dropped.
            for (;;) {
                const Pending top = operators.back();
                operators.pop_back();
                if (!top.sign && text[top.pos] == u'(')
                    break;
                postfix.append({text.mid(top.pos, 1), top.sign ? Token::Negate : Token::Binary});
            }
        } else if (expectValue) {
            // Only a sign may stand where a value is expected; '+' changes nothing.
            if (c != u'+' && c != u'-')
                missingValue(c);
            if (c == u'-')
                operators.push_back({pos, true});
            lastOperator = c;
        } else {
            // Equal priority pops: every operator of two operands is left-associative.
            const int priority = OperatorPriority(c);
            while (!operators.empty() && priority <= priorityOf(operators.back())) {
                const Pending top = operators.back();
                postfix.append({text.mid(top.pos, 1), top.sign ? Token::Negate : Token::Binary});
                operators.pop_back();
            }
            operators.push_back({pos, false});
            expectValue = true;
            lastOperator = c;
        }
    }
    flush(text.size());
    if (expectValue) {
        if (lastOperator.isNull())
            throwSyntax(QStringLiteral("括号内缺少数值"));
        throwSyntax(QStringLiteral("运算符") + quoted(lastOperator) + QStringLiteral("后缺少数值"));
    }
    while (!operators.empty()) {
        const Pending top = operators.back();
        operators.pop_back();
        if (!top.sign && text[top.pos] == u'(')
            throwSyntax(QStringLiteral("括号不匹配，缺少“)”"));
        postfix.append({text.mid(top.pos, 1), top.sign ? Token::Negate : Token::Binary});
    }
    return postfix;
}

// The grammar was checked on the way to the postfix list, so every operator finds its operands.
double EvaluatePostfix(const QList<Token> &postfix, const QHash<QString, double> &constants)
{
    std::vector<double> values;
    values.reserve(size_t(postfix.size()));
    for (const Token &token : postfix) {
        switch (token.kind) {
        case Token::Value:
            values.push_back(TokenValue(token.text, constants));
            break;
        case Token::Negate:
            values.back() = -values.back();
            break;
        case Token::Binary: {
            const double r = values.back();
            values.pop_back();
            values.back() = ApplyOperator(token.text[0], values.back(), r);
            break;
        }
        }
    }
    return values.back();
}

} // namespace

ExpressionEvaluator::ExpressionEvaluator()
{
    ConstValue.insert(QStringLiteral("\u220F"), 3.1415926);
    ConstValue.insert(QStringLiteral("e"), 2.71828);
}

double ExpressionEvaluator::Calc(const QString &AFormulaStr) const
{
    QString text;
    text.reserve(AFormulaStr.size());
    for (const QChar c : AFormulaStr) {
        if (c != u' ')
            text.append(c);
    }
    if (text.isEmpty())
        throw LanhengError(kEmptyFormulaMessage);
    return EvaluatePostfix(ToPostfix(text), ConstValue);
}
