// ExpressionEvaluator: the operator language of the computation strings, its errors and its limits.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/ExpressionEvaluator.h"

#include <QLocale>
#include <QTest>

#include <cmath>

// Each private slot is a test function; QTest runs a slot once per row of the table that the slot
// of the same name with _data appended fills.
class TestFormula : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calc_data();
    void calc();
    void mathDomainIsAnError_data();
    void mathDomainIsAnError();
    void evaluatorIsReusableAfterAnError();
    void constantsAreTheShortDecimals();
    void deepNestingNeedsNoRecursion();
    void pointIsTheSeparatorInEveryLocale();
};

void TestFormula::calc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error"); // empty when a value is expected

    // This message comes back for any text that cannot be read as a number or one of the two
    // constants, and many rows below share it.
    const QString unknown = QStringLiteral("无法识别的数值!");
    // An empty text and a text of blanks only fail alike. In rows that expect an error, the value
    // column is never read.
    QTest::newRow("empty") << QString() << 0.0 << QStringLiteral("无效的表达式");
    QTest::newRow("three blanks") << QStringLiteral("   ") << 0.0 << QStringLiteral("无效的表达式");
    QTest::newRow("number") << QStringLiteral("5") << 5.0 << QString();
    // The pi constant is the character U+220F and its value is the short decimal 3.1415926, just
    // as e is 2.71828; constantsAreTheShortDecimals checks the same values.
    QTest::newRow("pi constant") << QStringLiteral("\u220F") << 3.1415926 << QString();
    QTest::newRow("e constant") << QStringLiteral("e") << 2.71828 << QString();
    QTest::newRow("leading minus") << QStringLiteral("-3+5") << 2.0 << QString();
    QTest::newRow("leading plus") << QStringLiteral("+4*2") << 8.0 << QString();
    // A sign may stand wherever a value may; it binds tighter than * and looser than ^.
    QTest::newRow("sign after operator") << QStringLiteral("2*-3") << -6.0 << QString();
    QTest::newRow("sign after parenthesis") << QStringLiteral("(-3)") << -3.0 << QString();
    QTest::newRow("sign after leading blank") << QStringLiteral(" -3") << -3.0 << QString();
    // "-2^2" is -(2^2) = -4, not (-2)^2 = 4, because the sign binds looser than ^. The next row
    // shows that a sign may also open an exponent.
    QTest::newRow("sign before power") << QStringLiteral("-2^2") << -4.0 << QString();
    QTest::newRow("negative exponent") << QStringLiteral("2^-1") << 0.5 << QString();
    // "2--3" reads as 2 - (-3) = 5: the second minus stands where a value may, so it is a sign.
    QTest::newRow("two signs") << QStringLiteral("2--3") << 5.0 << QString();
    QTest::newRow("sign before group") << QStringLiteral("-(2+3)*2") << -10.0 << QString();
    // Syntax errors say what is missing; none of them is a value.
    const QString syntax = QStringLiteral("表达式有误：");
    // Each syntax message is the shared prefix plus the missing piece. It names the operator whose
    // operand is absent, and says whether the operand is missing after it or before it.
    QTest::newRow("trailing operator")
        << QStringLiteral("2+") << 0.0 << syntax + QStringLiteral("运算符“+”后缺少数值");
    QTest::newRow("trailing operator 1+")
        << QStringLiteral("1+") << 0.0 << syntax + QStringLiteral("运算符“+”后缺少数值");
    QTest::newRow("doubled power") << QStringLiteral("2^^2") << 0.0
                                   << syntax + QStringLiteral("运算符“^”后缺少数值");
    QTest::newRow("sign alone") << QStringLiteral("-") << 0.0
                                << syntax + QStringLiteral("运算符“-”后缺少数值");
    QTest::newRow("leading star") << QStringLiteral("*3") << 0.0
                                  << syntax + QStringLiteral("运算符“*”前缺少数值");
    QTest::newRow("star after parenthesis")
        << QStringLiteral("(*3)") << 0.0 << syntax + QStringLiteral("运算符“*”前缺少数值");
    QTest::newRow("empty parentheses")
        << QStringLiteral("()") << 0.0 << syntax + QStringLiteral("括号内缺少数值");
    // A lone "(" gets the empty-group message, not the unclosed-group message that "(2+3" gets
    // further down.
    QTest::newRow("lone opening parenthesis")
        << QStringLiteral("(") << 0.0 << syntax + QStringLiteral("括号内缺少数值");
    QTest::newRow("lone closing parenthesis")
        << QStringLiteral(")") << 0.0 << syntax + QStringLiteral("括号不匹配，多了“)”");
    QTest::newRow("stray closing parenthesis")
        << QStringLiteral("2)+3") << 0.0 << syntax + QStringLiteral("括号不匹配，多了“)”");
    QTest::newRow("unclosed parenthesis")
        << QStringLiteral("(2+3") << 0.0 << syntax + QStringLiteral("括号不匹配，缺少“)”");
    // There is no implicit multiplication: a value next to a group, in either order, is a syntax
    // error, while "2∏" further down fails as an unknown number.
    QTest::newRow("two values no operator")
        << QStringLiteral("(2)(3)") << 0.0 << syntax + QStringLiteral("两个数值之间缺少运算符");
    QTest::newRow("value after group")
        << QStringLiteral("(2)3") << 0.0 << syntax + QStringLiteral("两个数值之间缺少运算符");
    QTest::newRow("group after value")
        << QStringLiteral("2(3)") << 0.0 << syntax + QStringLiteral("两个数值之间缺少运算符");
    // Power groups from the left: 2^3^2 = (2^3)^2 = 8^2 = 64, where grouping from the right would
    // give 2^9 = 512.
    QTest::newRow("power is left-associative") << QStringLiteral("2^3^2") << 64.0 << QString();
    QTest::newRow("minus is left-associative") << QStringLiteral("8-3-2") << 3.0 << QString();
    QTest::newRow("division is left-associative") << QStringLiteral("8/4/2") << 1.0 << QString();
    // 2+3*4^2 = 2+3*16 = 50, so ^ is applied before * and * before +.
    QTest::newRow("priorities") << QStringLiteral("2+3*4^2") << 50.0 << QString();
    QTest::newRow("parentheses") << QStringLiteral("(2+3)*4") << 20.0 << QString();
    // g is the logarithm operator, with the base on its left and the argument on its right: 10g100
    // = 2 and eg2.71828 = 1.
    QTest::newRow("log base 10") << QStringLiteral("10g100") << 2.0 << QString();
    QTest::newRow("natural log by e") << QStringLiteral("eg2.71828") << 1.0 << QString();
    // 2*10g1000 = 2*3 = 6, so g is applied before the multiplication.
    QTest::newRow("log binds tighter than times") << QStringLiteral("2*10g1000") << 6.0 << QString();
    // Spaces are ignored anywhere, even inside numbers, so "1 0 g 1 0 0" is 10g100 = 2. A tab, two
    // rows down, is not ignored.
    QTest::newRow("blanks inside numbers") << QStringLiteral("1 0 g 1 0 0") << 2.0 << QString();
    QTest::newRow("number glued to constant") << QStringLiteral("2\u220F") << 0.0 << unknown;
    QTest::newRow("letter not replaced") << QStringLiteral("P") << 0.0 << unknown;
    QTest::newRow("constants are case-sensitive") << QStringLiteral("E") << 0.0 << unknown;
    QTest::newRow("tab is not a blank") << QStringLiteral("1\t2") << 0.0 << unknown;
    // A number may carry an unsigned exponent, as in 1e3+1 = 1001. With a signed exponent, "1e+1"
    // is an unknown number.
    QTest::newRow("exponent form") << QStringLiteral("1e3+1") << 1001.0 << QString();
    QTest::newRow("exponent without digits") << QStringLiteral("1e+1") << 0.0 << unknown;
    // A 1 followed by 80 zeros, divided by 1e80, gives 1, so a long run of digits is read as one
    // number.
    QTest::newRow("long number") << QStringLiteral("1") + QString(80, QLatin1Char('0')) +
                                        QStringLiteral("/1e80")
                                 << 1.0 << QString();
    QTest::newRow("leading point") << QStringLiteral(".5*4") << 2.0 << QString();
    // Only the point separates decimals; the comma fails, as the full-width digit does.
    QTest::newRow("comma is no separator") << QStringLiteral("1,5") << 0.0 << unknown;
    QTest::newRow("full-width digit") << QStringLiteral("\uFF11+1") << 0.0 << unknown;
    // A storm formula as the catalogue writes it, P = 5 and T = 10 put in.
    QTest::newRow("storm formula") << QStringLiteral("2011*(1+0.811*(10g5))/(10+8)^(0.711)")
                                   << 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711)
                                   << QString();
}

void TestFormula::calc()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, error);
    // Calc is called on a const evaluator, so one object serves each row.
    const ExpressionEvaluator formula;
    // A value returned for a row that names an error fails the QVERIFY2. A throw for a row that
    // expects a value fails the QCOMPARE, since no message equals the empty error column.
    try {
        const double result = formula.Calc(text);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("expected error ") + error));
        // Logarithms within 1e-12; everything else exact to the last bits.
        EXPECT_NEAR(result, value, 1e-12, 1e-12);
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), error);
    }
}

// Each text here parses, then hits an arithmetic fault; all of these messages carry the math
// prefix rather than the syntax prefix.
void TestFormula::mathDomainIsAnError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // 0/0 gets the same message as 7/0, and so does a divisor that only becomes zero when
    // evaluated, as 2-2 does.
    QTest::newRow("division by zero") << QStringLiteral("7/0") << QStringLiteral("数学运算出错：除数为0");
    QTest::newRow("zero by zero") << QStringLiteral("0/0") << QStringLiteral("数学运算出错：除数为0");
    QTest::newRow("divisor that is zero")
        << QStringLiteral("5/(2-2)") << QStringLiteral("数学运算出错：除数为0");
    // A negative base with a fractional exponent is refused, whether the negative comes from a
    // sign or from 0-8.
    QTest::newRow("signed negative base")
        << QStringLiteral("(-1)^0.5") << QStringLiteral("数学运算出错：负数不能开非整数次方");
    QTest::newRow("log of a signed negative")
        << QStringLiteral("10g-3") << QStringLiteral("数学运算出错：对数的真数必须大于0");
    QTest::newRow("root of a negative")
        << QStringLiteral("(0-8)^0.5") << QStringLiteral("数学运算出错：负数不能开非整数次方");
    QTest::newRow("log of zero") << QStringLiteral("10g0")
                                 << QStringLiteral("数学运算出错：对数的真数必须大于0");
    QTest::newRow("log of a negative")
        << QStringLiteral("10g(0-5)") << QStringLiteral("数学运算出错：对数的真数必须大于0");
    // The base must be positive and not 1; with base 1, the logarithm would divide by ln 1 = 0.
    QTest::newRow("log to base one") << QStringLiteral("1g5")
                                     << QStringLiteral("数学运算出错：对数的底数必须大于0且不等于1");
    QTest::newRow("log to base zero")
        << QStringLiteral("0g5") << QStringLiteral("数学运算出错：对数的底数必须大于0且不等于1");
    QTest::newRow("zero to a negative power")
        << QStringLiteral("0^(0-1)") << QStringLiteral("数学运算出错：0不能取负数次方");
    // 10^400 and 1e200*1e200 = 1e400 both exceed the double range of about 1.8e308 and get the
    // invalid-result message. The literal 1e999 is refused while being read, with its own
    // out-of-range message.
    QTest::newRow("overflow") << QStringLiteral("10^400") << QStringLiteral("数学运算出错：计算结果无效");
    QTest::newRow("product overflow")
        << QStringLiteral("1e200*1e200") << QStringLiteral("数学运算出错：计算结果无效");
    QTest::newRow("number beyond double")
        << QStringLiteral("1e999") << QStringLiteral("数学运算出错：数值超出范围");
}

void TestFormula::mathDomainIsAnError()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    try {
        const double result = ExpressionEvaluator().Calc(text);
        // If Calc returns, QFAIL ends the test and reports the value reached.
        QFAIL(qPrintable(QStringLiteral("no error, result %1").arg(result)));
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), error);
    }
}

// One failed text leaves a group open and the other an operator chain. Later calls on the same
// const evaluator must still give plain results.
void TestFormula::evaluatorIsReusableAfterAnError()
{
    const ExpressionEvaluator formula;
    QVERIFY_THROWS_EXCEPTION(LanhengError, formula.Calc(QStringLiteral("(2+3")));
    QVERIFY_THROWS_EXCEPTION(LanhengError, formula.Calc(QStringLiteral("2*+*3")));
    // Nothing of the failed runs is left on the stacks.
    QCOMPARE(formula.Calc(QStringLiteral("2+3")), 5.0);
    QCOMPARE(formula.Calc(QStringLiteral("4")), 4.0);
}

void TestFormula::constantsAreTheShortDecimals()
{
    const ExpressionEvaluator formula;
    // The two entries match the two constants, ∏ and e, that the calc rows accept.
    QCOMPARE(formula.ConstValue.size(), 2);
    QCOMPARE(formula.Calc(QStringLiteral("\u220F*2")), 3.1415926 * 2);
    // Natural logarithm of 10 by the short e, not by the true one.
    EXPECT_NEAR(formula.Calc(QStringLiteral("eg10")), std::log(10.0) / std::log(2.71828), 1e-14, 0);
    // With e taken as 2.71828, ln(2.71828) ≈ 1 - 6.7e-7, so eg10 ≈ 2.302585 × (1 + 6.7e-7). That
    // is about 1.5e-6 above ln 10, beyond the 1e-6 bound.
    QVERIFY(std::fabs(formula.Calc(QStringLiteral("eg10")) - std::log(10.0)) > 1e-6);
}

void TestFormula::deepNestingNeedsNoRecursion()
{
    // The text has 200000 levels of parentheses, and then 200000 chained additions; an evaluator
    // that recursed once per level or per operator could exhaust its stack on either.
    const int depth = 200000;
    const QString text =
        QString(depth, QLatin1Char('(')) + QStringLiteral("1+1") + QString(depth, QLatin1Char(')'));
    QCOMPARE(ExpressionEvaluator().Calc(text), 2.0);
    QString chain = QStringLiteral("1");
    for (int k = 0; k < depth; ++k)
        chain += QStringLiteral("+1");
    // The 200001 ones sum exactly, since integers this small are exact in a double.
    QCOMPARE(ExpressionEvaluator().Calc(chain), double(depth + 1));
}

void TestFormula::pointIsTheSeparatorInEveryLocale()
{
    // The current default is kept so it can be set back. The result is compared only after that,
    // so a failing compare does not leave German as the default for later tests.
    const QLocale previous;
    // German uses the comma as its decimal separator, so a locale-aware reader would accept "1,5"
    // and refuse "1.5".
    QLocale::setDefault(QLocale(QLocale::German));
    const double half = ExpressionEvaluator().Calc(QStringLiteral("1.5*2"));
    QVERIFY_THROWS_EXCEPTION(LanhengError, ExpressionEvaluator().Calc(QStringLiteral("1,5*2")));
    QLocale::setDefault(previous);
    QCOMPARE(half, 3.0);
}

// No application object is created; the evaluator needs none.
QTEST_APPLESS_MAIN(TestFormula)
#include "tst_formula.moc"
