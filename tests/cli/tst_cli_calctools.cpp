// lanheng-cli eval and ditch: result lines, exit codes and the texts of refused inputs.

#include "TestSupport.h"

#include <QTest>

// Data-driven checks of lanheng-cli run through RunCli. commands covers computed results and
// refused values, which end with status 1. usageErrors covers argument mistakes, which end with
// status 2.
class TestCliCalcTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void usageErrors_data();
    void usageErrors();
};

void TestCliCalcTools::commands_data()
{
    // Each row holds the argument list, the expected status and the whole expected stdout and
    // stderr. commands compares the texts with QCOMPARE, so an empty QString means that stream
    // must stay empty.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // words splits on spaces and drops empty pieces, so a row's arguments come from one literal.
    // It can never yield an empty argument, which is why the empty-text row spells its list out by
    // hand.
    const auto words = [](const char *text) {
        return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    QTest::newRow("eval storm formula") << words("eval 2011*(1+0.811*(10g5))/(20+8)^(0.711)") << 0
                                        << QStringLiteral("294.79098578338159\n") << QString();
    // -3+5 printing 2 shows that a leading minus is read as the sign of the first number, not as a
    // missing left operand.
    QTest::newRow("eval leading minus") << words("eval -3+5") << 0 << QStringLiteral("2\n") << QString();
    // The expression arrives as five separate arguments after eval and is read as one expression.
    // 64 is (2^3)^2 = 8^2, so ^ is grouped left to right here; 2^(3^2) would give 512.
    QTest::newRow("eval words joined") << words("eval 2 ^ 3 ^ 2") << 0 << QStringLiteral("64\n") << QString();
    // 0.1+0.2 as a double is 0.30000000000000004. The row pins that results are printed with 17
    // significant digits rather than rounded, as the storm-formula row also shows.
    QTest::newRow("eval seventeen digits")
        << words("eval 0.1+0.2") << 0 << QStringLiteral("0.30000000000000004\n") << QString();
    QTest::newRow("eval unknown value")
        << words("eval 2*P") << 1 << QString() << QStringLiteral("出错：无法识别的数值!\n");
    // The expression argument is present but empty. This is refused as an invalid expression with
    // status 1, unlike eval with no argument at all, which usageErrors expects to end with status
    // 2.
    QTest::newRow("eval empty text") << QStringList{QStringLiteral("eval"), QString()} << 1 << QString()
                                     << QStringLiteral("出错：无效的表达式\n");
    QTest::newRow("eval division by zero")
        << words("eval 1/0") << 1 << QString() << QStringLiteral("出错：数学运算出错：除数为0\n");
    // The divisor 2-2 is only zero once computed, yet the message matches the literal 1/0 row, so
    // the test is on the value and not on the text.
    QTest::newRow("eval zero divisor")
        << words("eval 5/(2-2)") << 1 << QString() << QStringLiteral("出错：数学运算出错：除数为0\n");
    QTest::newRow("eval lone parenthesis")
        << words("eval )") << 1 << QString() << QStringLiteral("出错：表达式有误：括号不匹配，多了“)”\n");
    QTest::newRow("eval trailing operator")
        << words("eval 1+") << 1 << QString() << QStringLiteral("出错：表达式有误：运算符“+”后缺少数值\n");
    QTest::newRow("eval doubled operator")
        << words("eval 2^^2") << 1 << QString() << QStringLiteral("出错：表达式有误：运算符“^”后缺少数值\n");
    // A negative base with a non-integer power is refused whether the minus is written as a sign,
    // here, or computed as 0-8 in the next row.
    QTest::newRow("eval signed negative base")
        << words("eval (-1)^0.5") << 1 << QString()
        << QStringLiteral("出错：数学运算出错：负数不能开非整数次方\n");
    QTest::newRow("eval domain error") << words("eval (0-8)^0.5") << 1 << QString()
                                       << QStringLiteral("出错：数学运算出错：负数不能开非整数次方\n");

    // The common prefix ends with a space and gives width 0.40, roughness 0.013 and gradient
    // 0.005. Each row appends either --depth or --flow.
    const char *ditch = "ditch --width 0.40 --roughness 0.013 --gradient 0.005 ";
    // The m3/h figure is the L/s figure times 3.6: 93.75 × 3.6 = 337.50.
    QTest::newRow("ditch by depth") << words(ditch) + words("--depth 0.20") << 0
                                    << QStringLiteral("流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s\n")
                                    << QString();
    QTest::newRow("ditch trapezoid by depth")
        << words(ditch) + words("--side-slope 2 --depth 0.20") << 0
        << QStringLiteral("流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s\n") << QString();
    // 360 m³/h is 100 L/s: reached first at 0.210 m.
    QTest::newRow("ditch by flow in m3/h")
        << words(ditch) + words("--flow 360 --unit m3/h") << 0
        << QStringLiteral("有效水深：0.210 m  流速：1.19 m/s\n") << QString();
    // 93.6 L/s is just under the 93.75 L/s that depth 0.20 carries, and the depth prints as 0.200
    // to three decimals. 0.0936 m3/s in the next row is the same flow and gives the same line.
    QTest::newRow("ditch by flow in L/s")
        << words(ditch) + words("--flow 93.6") << 0 << QStringLiteral("有效水深：0.200 m  流速：1.17 m/s\n")
        << QString();
    QTest::newRow("ditch by flow in m3/s")
        << words(ditch) + words("--flow 0.0936 --unit m3/s") << 0
        << QStringLiteral("有效水深：0.200 m  流速：1.17 m/s\n") << QString();
    // A flow of 1e9 L/s would need more than 1000 m of water, so the run stops with status 1. This
    // message has no "出错：" prefix.
    QTest::newRow("ditch deeper than 1000 m") << words(ditch) + words("--flow 1e9") << 1 << QString()
                                              << QStringLiteral("有效水深大于1000m，取消计算\n");
    // Width and roughness are both unreadable, but only [沟宽] is named: the run reports the first
    // bad field it meets and stops.
    QTest::newRow("ditch width not a number")
        << words("ditch --width abc --roughness x --gradient 0.005 --depth 0.2") << 1 << QString()
        << QStringLiteral("出错：[沟宽]数值有误，请检查！\n");
    QTest::newRow("ditch zero roughness")
        << words("ditch --width 0.4 --roughness 0 --gradient 0.005 --depth 0.2") << 1 << QString()
        << QStringLiteral("出错：[粗糙系数]数值有误，请检查！\n");
    QTest::newRow("ditch negative gradient")
        << words("ditch --width 0.4 --roughness 0.013 --gradient -0.005 --depth 0.2") << 1 << QString()
        << QStringLiteral("出错：[水力坡降]数值有误，请检查！\n");
    QTest::newRow("ditch zero side slope")
        << words(ditch) + words("--side-slope 0 --depth 0.2") << 1 << QString()
        << QStringLiteral("出错：[边坡系数]数值有误，请检查！\n");
    // A comma as the decimal mark is refused, so depth must be written with a dot.
    QTest::newRow("ditch bad depth") << words(ditch) + words("--depth 0,2") << 1 << QString()
                                     << QStringLiteral("出错：[沟深]数值有误，请检查！\n");
    QTest::newRow("ditch bad flow") << words(ditch) + words("--flow 0") << 1 << QString()
                                    << QStringLiteral("出错：[流量]数值有误，请检查！\n");
}

void TestCliCalcTools::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QString actualOut, actualErr;
    // The status is compared before the texts, so a wrong status is reported even when the streams
    // also differ.
    QCOMPARE(RunCli(args, &actualOut, &actualErr), exitCode);
    QCOMPARE(actualOut, out);
    QCOMPARE(actualErr, err);
}

void TestCliCalcTools::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    // The text has no trailing space, so splitting without SkipEmptyParts leaves no empty
    // argument.
    const QStringList ditch =
        QString::fromUtf8("ditch --width 0.40 --roughness 0.013 --gradient 0.005").split(QLatin1Char(' '));
    // eval with no expression argument at all is a usage error, unlike the empty-string row in
    // commands, which ends with status 1.
    QTest::newRow("eval without expression") << QStringList{QStringLiteral("eval")};
    QTest::newRow("ditch depth and flow")
        << ditch + QStringList{QStringLiteral("--depth"), QStringLiteral("0.2"), QStringLiteral("--flow"),
                               QStringLiteral("10")};
    QTest::newRow("ditch neither depth nor flow") << ditch;
    // An unknown --unit is also a status-2 error, but its message starts with 未知的流量单位 instead of
    // the usage text, hence the two prefixes accepted below.
    QTest::newRow("ditch unknown unit")
        << ditch + QStringList{QStringLiteral("--flow"), QStringLiteral("10"), QStringLiteral("--unit"),
                               QStringLiteral("gal")};
    QTest::newRow("ditch without width")
        << QStringList{QStringLiteral("ditch"),      QStringLiteral("--roughness"), QStringLiteral("0.013"),
                       QStringLiteral("--gradient"), QStringLiteral("0.005"),       QStringLiteral("--depth"),
                       QStringLiteral("0.2")};
}

void TestCliCalcTools::usageErrors()
{
    QFETCH(QStringList, args);
    QString out, err;
    // Every row must end with status 2 and an empty stdout. Stderr is checked only by its start,
    // since the full usage text is not pinned here.
    QCOMPARE(RunCli(args, &out, &err), 2);
    QVERIFY(out.isEmpty());
    QVERIFY(err.startsWith(QStringLiteral("用法：")) || err.startsWith(QStringLiteral("未知的流量单位")));
}

QTEST_APPLESS_MAIN(TestCliCalcTools)
#include "tst_cli_calctools.moc"
