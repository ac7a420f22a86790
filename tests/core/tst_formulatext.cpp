// The formula record from a catalogue row and from a custom line, and its printed form, display
// text and computation string.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/ExpressionEvaluator.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/FormulaText.h"
#include "catalogue/StormFormula.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

// QtTest runs each private slot as a test, and every slot ending in _data supplies the table of
// rows that the slot of the same name without the suffix reads through QFETCH, once per row.
class TestFormulaText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildFormulaText_data();
    void buildFormulaText();
    void rebuildRestoresASpentComputationString();
    void computationStringEvaluates_data();
    void computationStringEvaluates();
    void denominatorWidth_data();
    void denominatorWidth();
    void recordFromStormRow();
    void recordFromCustomLine();
    void badCustomLines_data();
    void badCustomLines();
};

// Each row gives the type code and the five coefficient fields, then the captions, display string
// and computation string that BuildFormulaText must produce from them, so every row is a worked
// case of the text rules.
void TestFormulaText::buildFormulaText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("a1c");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("n");
    QTest::addColumn<QStringList>("captions"); // left, top, bottom1, bottom2, right
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("calc");

    const QString q = QStringLiteral("q=");
    const QString lsha = QStringLiteral("(L/s.ha)");
    // Types 4369 and 4625 give the two shapes seen here: 4369 multiplies a1 by (1+c lgP), while
    // 4625 puts a1+a1c lgP in brackets in the display. In the computation string lg is written as
    // 10g and each implied product gets an explicit *.
    QTest::newRow("style one lg") << 4369 << u"2011"_s << u"0.811"_s << u""_s << u"8"_s << u"0.711"_s
                                  << QStringList{q, u"2011(1+0.811lgP)"_s, u"(t+8)"_s, u"0.711"_s, lsha}
                                  << u"q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"_s
                                  << u"2011*(1+0.811*(10gP))/(t+8)^(0.711)"_s;
    QTest::newRow("style two lg") << 4625 << u"2011"_s << u""_s << u"163"_s << u"8"_s << u"0.711"_s
                                  << QStringList{q, u"2011+163lgP"_s, u"(t+8)"_s, u"0.711"_s, lsha}
                                  << u"q=(2011+163lgP)/(t+8)^0.711 (L/s.ha)"_s
                                  << u"(2011+163*(10gP))/(t+8)^(0.711)"_s;
    // A c of " 0 ", padding included, still drops the (1+c lgP) factor, so the field is trimmed
    // before it is compared with zero.
    QTest::newRow("style one c 0 trimmed")
        << 4369 << u"12140.566"_s << u" 0 "_s << u""_s << u"33.494"_s << u"1.016"_s
        << QStringList{q, u"12140.566"_s, u"(t+33.494)"_s, u"1.016"_s, lsha}
        << u"q=12140.566/(t+33.494)^1.016 (L/s.ha)"_s << u"12140.566/(t+33.494)^(1.016)"_s;
    // An a1c of 0 drops the log term but keeps the brackets around a1 in style two, unlike the c
    // of 0 case in style one.
    QTest::newRow("style two a1c 0") << 4625 << u"2011"_s << u""_s << u"0"_s << u"8"_s << u"0.711"_s
                                     << QStringList{q, u"2011"_s, u"(t+8)"_s, u"0.711"_s, lsha}
                                     << u"q=(2011)/(t+8)^0.711 (L/s.ha)"_s << u"(2011)/(t+8)^(0.711)"_s;
    // A signed b replaces the plus in (t+b), giving (t-1.2). The next row shows that an explicit
    // +3 is not doubled either.
    QTest::newRow("style one negative b")
        << 4369 << u"2011"_s << u"0.811"_s << u""_s << u"-1.2"_s << u"0.711"_s
        << QStringList{q, u"2011(1+0.811lgP)"_s, u"(t-1.2)"_s, u"0.711"_s, lsha}
        << u"q=2011(1+0.811lgP)/(t-1.2)^0.711 (L/s.ha)"_s << u"2011*(1+0.811*(10gP))/(t-1.2)^(0.711)"_s;
    QTest::newRow("style two negative b")
        << 4625 << u"2011"_s << u""_s << u"163"_s << u"-1.2"_s << u"0.711"_s
        << QStringList{q, u"2011+163lgP"_s, u"(t-1.2)"_s, u"0.711"_s, lsha}
        << u"q=(2011+163lgP)/(t-1.2)^0.711 (L/s.ha)"_s << u"(2011+163*(10gP))/(t-1.2)^(0.711)"_s;
    QTest::newRow("b with its own plus") << 4369 << u"2011"_s << u"0"_s << u""_s << u"+3"_s << u"0.711"_s
                                         << QStringList{q, u"2011"_s, u"(t+3)"_s, u"0.711"_s, lsha}
                                         << u"q=2011/(t+3)^0.711 (L/s.ha)"_s << u"2011/(t+3)^(0.711)"_s;
    // The ln variant writes lnP in the display and egP in the computation string.
    QTest::newRow("style one ln") << 17 + 256 + 8192 << u"2011"_s << u"0.811"_s << u""_s << u"8"_s
                                  << u"0.711"_s
                                  << QStringList{q, u"2011(1+0.811lnP)"_s, u"(t+8)"_s, u"0.711"_s, lsha}
                                  << u"q=2011(1+0.811lnP)/(t+8)^0.711 (L/s.ha)"_s
                                  << u"2011*(1+0.811*(egP))/(t+8)^(0.711)"_s;
    // These rows change the left symbol to i= and the right caption to a rainfall unit, while the
    // numerator and denominator text follow the same lg rules.
    QTest::newRow("i in mm/min") << 4386 << u"11.5"_s << u"0.7"_s << u""_s << u"10"_s << u"0.75"_s
                                 << QStringList{u"i="_s, u"11.5(1+0.7lgP)"_s, u"(t+10)"_s, u"0.75"_s,
                                                u"(mm/min)"_s}
                                 << u"i=11.5(1+0.7lgP)/(t+10)^0.75 (mm/min)"_s
                                 << u"11.5*(1+0.7*(10gP))/(t+10)^(0.75)"_s;
    QTest::newRow("i in mm/h") << 50 + 256 + 4096 << u"690"_s << u"0.7"_s << u""_s << u"10"_s << u"0.75"_s
                               << QStringList{u"i="_s, u"690(1+0.7lgP)"_s, u"(t+10)"_s, u"0.75"_s,
                                              u"(mm/h)"_s}
                               << u"i=690(1+0.7lgP)/(t+10)^0.75 (mm/h)"_s
                               << u"690*(1+0.7*(10gP))/(t+10)^(0.75)"_s;
    // An a1 of "@", which the next row shows is also trimmed, switches to free shape. Here c is
    // the numerator text and a1c the denominator text. The display joins them with "/", and the
    // computation string brackets each side and rewrites lg as 10g.
    QTest::newRow("free shape") << 4369 << u"@"_s << u"1800*(1+0.8*lgP)"_s << u"(t+10)^0.7"_s << u""_s
                                << u""_s
                                << QStringList{q, u"1800*(1+0.8*lgP)"_s, u"(t+10)^0.7"_s, u""_s, lsha}
                                << u"q=1800*(1+0.8*lgP)/(t+10)^0.7 (L/s.ha)"_s
                                << u"(1800*(1+0.8*(10gP)))/((t+10)^0.7)"_s;
    // A denominator of " 1" drops the divisor from both strings, yet bottom1 keeps the raw " 1"
    // text.
    QTest::newRow("free shape over 1") << 4369 << u" @ "_s << u"1800*(1+0.8*lgP)"_s << u" 1"_s << u""_s
                                       << u""_s << QStringList{q, u"1800*(1+0.8*lgP)"_s, u" 1"_s, u""_s, lsha}
                                       << u"q=1800*(1+0.8*lgP) (L/s.ha)"_s << u"(1800*(1+0.8*(10gP)))"_s;
    // When lg is followed by a bracket it becomes 10g( with no extra product sign, whereas lgP
    // after a coefficient gains "*(10gP)".
    QTest::newRow("free shape lg of a bracket")
        << 4369 << u"@"_s << u"1000*lg(P+1)"_s << u"1"_s << u""_s << u""_s
        << QStringList{q, u"1000*lg(P+1)"_s, u"1"_s, u""_s, lsha} << u"q=1000*lg(P+1) (L/s.ha)"_s
        << u"(1000*10g(P+1))"_s;
    QTest::newRow("digit before bracket gets a product")
        << 4369 << u"@"_s << u"1800(1+0.8lgP)"_s << u"(t+10)^0.7"_s << u""_s << u""_s
        << QStringList{q, u"1800(1+0.8lgP)"_s, u"(t+10)^0.7"_s, u""_s, lsha}
        << u"q=1800(1+0.8lgP)/(t+10)^0.7 (L/s.ha)"_s << u"(1800*(1+0.8*(10gP)))/((t+10)^0.7)"_s;
    // The display shows the exponent without brackets, but the computation string brackets the
    // whole exponent, so 0.01lgP stays inside the power.
    QTest::newRow("exponent with lg keeps its coefficient")
        << 4369 << u"2011"_s << u"0"_s << u""_s << u"8"_s << u"0.711+0.01lgP"_s
        << QStringList{q, u"2011"_s, u"(t+8)"_s, u"0.711+0.01lgP"_s, lsha}
        << u"q=2011/(t+8)^0.711+0.01lgP (L/s.ha)"_s << u"2011/(t+8)^(0.711+0.01*(10gP))"_s;
    // With this type, every caption except the symbol and unit comes out empty, the display keeps
    // only "q= (L/s.ha)", and no computation string is produced.
    QTest::newRow("no style bit") << 17 + 4096 << u"2011"_s << u"0.811"_s << u""_s << u"8"_s << u"0.711"_s
                                  << QStringList{q, u""_s, u""_s, u""_s, lsha} << u"q= (L/s.ha)"_s << u""_s;
    // With type 256 alone, the symbol and unit captions are empty and no log name is written, yet
    // the display still ends with the space that comes before the unit.
    QTest::newRow("no symbol, log or unit")
        << 256 << u"2011"_s << u"0.811"_s << u""_s << u"8"_s << u"0.711"_s
        << QStringList{u""_s, u"2011(1+0.811P)"_s, u"(t+8)"_s, u"0.711"_s, u""_s}
        << u"2011(1+0.811P)/(t+8)^0.711 "_s << u"2011*(1+0.811**p)/(t+8)^(0.711)"_s;
}

void TestFormulaText::buildFormulaText()
{
    QFETCH(int, type);
    QFETCH(QString, a1);
    QFETCH(QString, c);
    QFETCH(QString, a1c);
    QFETCH(QString, b);
    QFETCH(QString, n);
    QFETCH(QStringList, captions);
    QFETCH(QString, display);
    QFETCH(QString, calc);

    StormFormula f;
    f.Formula_Type = type;
    f.a1 = a1;
    f.c = c;
    f.a1c = a1c;
    f.b = b;
    f.n = n;
    // BuildFormulaText returns the five captions and also writes the display and computation
    // strings back into f, which is why both are read from f afterwards.
    const FormulaCaptions got = BuildFormulaText(f);
    QCOMPARE((QStringList{got.left, got.top, got.bottom1, got.bottom2, got.right}), captions);
    QCOMPARE(f.A_显示公式, display);
    QCOMPARE(f.A_计算公式, calc);
}

// A computation string with t and P already substituted is replaced on rebuild, which shows that
// the string is always derived from the coefficient fields and never from its previous content.
void TestFormulaText::rebuildRestoresASpentComputationString()
{
    StormFormula f;
    f.Formula_Type = 4369;
    f.a1 = QStringLiteral("2011");
    f.c = QStringLiteral("0.811");
    f.b = QStringLiteral("8");
    f.n = QStringLiteral("0.711");
    BuildFormulaText(f);
    const QString fresh = f.A_计算公式;
    f.A_计算公式 = QStringLiteral("2011*(1+0.811*(10g5))/(20+8)^(0.711)");
    BuildFormulaText(f);
    QCOMPARE(f.A_计算公式, fresh);
}

// The computation strings are what the evaluator reads: q of the worked example at P = 5, t = 20.
void TestFormulaText::computationStringEvaluates_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("a1c");
    QTest::addColumn<double>("expected");
    // With b = 8 and t = 20 the denominator is 28^0.711, the same in all three rows. Only the
    // numerator factor differs.
    const double base = 2011 / std::pow(28.0, 0.711);
    QTest::newRow("lg") << 4369 << u"0.811"_s << u""_s << base * (1 + 0.811 * std::log10(5.0));
    // The expected value divides by log(2.71828), so within 1e-12 the evaluator's eg must match a
    // logarithm taken to that rounded base rather than the exact e.
    QTest::newRow("ln") << 17 + 256 + 8192 << u"0.811"_s << u""_s
                        << base * (1 + 0.811 * std::log(5.0) / std::log(2.71828));
    QTest::newRow("style two") << 4625 << u""_s << u"163"_s
                               << (2011 + 163 * std::log10(5.0)) / std::pow(28.0, 0.711);
}

void TestFormulaText::computationStringEvaluates()
{
    QFETCH(int, type);
    QFETCH(QString, c);
    QFETCH(QString, a1c);
    QFETCH(double, expected);
    StormFormula f;
    f.Formula_Type = type;
    f.a1 = QStringLiteral("2011");
    f.c = c;
    f.a1c = a1c;
    f.b = QStringLiteral("8");
    f.n = QStringLiteral("0.711");
    BuildFormulaText(f);
    QString s = f.A_计算公式;
    // Plain character replacement works because, in these strings, t and P occur only as the
    // variables: lg is already written as 10g and ln as eg.
    s.replace(QLatin1Char('t'), QStringLiteral("20")).replace(QLatin1Char('P'), QStringLiteral("5"));
    EXPECT_NEAR(ExpressionEvaluator().Calc(s), expected, 1e-12, 0);
}

// The pairs 100/101 and 20/21 check rounding in FormulaBottom1Width. An odd top width of 101 gives
// the same 60 as 100, while a top of 21, narrower than 30, comes back unchanged.
void TestFormulaText::denominatorWidth_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("w1");
    QTest::addColumn<int>("w2");
    QTest::addColumn<int>("width");
    QTest::newRow("even spare") << 100 << 30 << 10 << 60;
    QTest::newRow("odd spare cut") << 101 << 30 << 10 << 60;
    QTest::newRow("numerator narrower, cut toward zero") << 21 << 30 << 10 << 21;
    QTest::newRow("numerator narrower, even") << 20 << 30 << 10 << 20;
}

void TestFormulaText::denominatorWidth()
{
    QFETCH(int, top);
    QFETCH(int, w1);
    QFETCH(int, w2);
    QFETCH(int, width);
    QCOMPARE(FormulaBottom1Width(top, w1, w2), width);
}

// The fixture stores one 15-column storm row, and fromStormRow maps its columns to the record by
// position in the query result.
void TestFormulaText::recordFromStormRow()
{
    FixtureCatalogue fixture;
    fixture.storm({{u"12"_s, u"4625"_s, u" 2011 "_s, u""_s, u"163"_s, u"8"_s, u"0.711"_s, u"全市"_s,
                    u"某通知"_s, u"总公式"_s, u"P≤10"_s, u"北京"_s, u"北京"_s, u""_s, u"1"_s}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    const CatalogueRows rows = db.query(QStringLiteral("SELECT * FROM storm"));
    const StormFormula f = StormFormula::fromStormRow(rows, 0);
    QCOMPARE(f.id, QStringLiteral("12"));
    QCOMPARE(f.Formula_Type, 4625);
    // Unlike custom lines, catalogue fields keep their surrounding spaces, and trimming happens
    // only later, when the text is built.
    QCOMPARE(f.a1, QStringLiteral(" 2011 ")); // as stored
    QCOMPARE(f.a1c, QStringLiteral("163"));
    QCOMPARE(f.A_Area, QStringLiteral("全市"));
    QCOMPARE(f.A_source, QStringLiteral("某通知"));
    QCOMPARE(f.A_title, QStringLiteral("总公式"));
    QCOMPARE(f.A_condition, QStringLiteral("P≤10"));
    // A record read from a row has no display or computation string until BuildFormulaText runs on
    // it.
    QVERIFY(f.A_显示公式.isEmpty() && f.A_计算公式.isEmpty());
}

void TestFormulaText::recordFromCustomLine()
{
    // A custom line has nine pipe-separated fields: id, two place names, type, a1, c, a1c, b and
    // n. Every field is trimmed, and an empty field gives an empty string.
    const StormFormula f =
        StormFormula::fromCustomLine(QStringLiteral(" 50001 |江苏|无锡| 4369 | 2011 | 0.811 ||8 | 0.711 "));
    QCOMPARE(f.id, QStringLiteral("50001"));
    QCOMPARE(f.Formula_Type, 4369);
    QCOMPARE((QStringList{f.a1, f.c, f.a1c, f.b, f.n}),
             (QStringList{u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s}));
    // Custom records get a fixed title and leave area, source and condition empty, since the line
    // has no fields for them.
    QCOMPARE(f.A_title, QStringLiteral("自定义"));
    QVERIFY(f.A_Area.isEmpty() && f.A_source.isEmpty() && f.A_condition.isEmpty());
}

// Each expected message quotes the whole offending line. The type errors also quote the raw type
// text, even when it is empty.
void TestFormulaText::badCustomLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("type not an integer")
        << u"50001|江苏|无锡|43a9|2011|0.811||8|0.711"_s
        << u"自定义公式的类型“43a9”不是整数：50001|江苏|无锡|43a9|2011|0.811||8|0.711"_s;
    QTest::newRow("empty type") << u"50001|江苏|无锡||2011|0.811||8|0.711"_s
                                << u"自定义公式的类型“”不是整数：50001|江苏|无锡||2011|0.811||8|0.711"_s;
    // A line with only eight fields raises the format error instead of reading a missing n.
    QTest::newRow("eight fields") << u"50001|江苏|无锡|4369|2011|0.811||8"_s
                                  << u"自定义公式文件中的行格式有误：50001|江苏|无锡|4369|2011|0.811||8"_s;
}

void TestFormulaText::badCustomLines()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    try {
        StormFormula::fromCustomLine(line);
        // QFAIL is reached only if fromCustomLine returns normally. Any other exception type would
        // escape this catch and fail the test as well.
        QFAIL("no error");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), message);
    }
}

// QTEST_APPLESS_MAIN runs the tests without creating a Qt application object, so none of these
// tests may depend on one.
QTEST_APPLESS_MAIN(TestFormulaText)
#include "tst_formulatext.moc"
