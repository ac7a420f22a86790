// lanheng-cli calc: modes 1 to 3 on the built-in catalogue, each value read as an edit box's text.

#include "TestSupport.h"

#include <QTest>

// `QTEST_APPLESS_MAIN` at the end runs these tests without creating an application object.
class TestCliCalc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calculations_data();
    void calculations();
    void sizesByInnerDiameterAsTheWindowStarts();
};

// Each row gives the arguments after "calc", the expected exit code, texts that must appear in
// standard output in the listed order, and a text that standard error must contain (empty to skip
// that check).
void TestCliCalc::calculations_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("inOut"); // texts the calculation text holds, in order
    QTest::addColumn<QString>("inErr");
    const QString sh = QStringLiteral("上海");
    // Only the mode and two place names are given. The output must show the formula, the default P
    // = 5 and t = 5, the material, the flow line, then the stand-pipe section before the outlet
    // section.
    QTest::newRow("mode 1 defaults")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("1"), sh, sh} << 0
        << QStringList{QStringLiteral(
                           "计算过程：\n暴雨强度公式：\n      q=1600(1+0.846lgP)/(t+7.0)^0.656 (L/s.ha)\n"),
                       QStringLiteral("        重现期 P = 5年            降雨历时 t = 5分钟\n"),
                       QStringLiteral("        管道材质 = PVC-U排水管\n"),
                       QStringLiteral("      = 1*1*498.812*500/10000 = 24.94(L/s)\n"),
                       QStringLiteral("[立管计算]\n"),
                       QStringLiteral("[排出管计算(充满度1.0)]\n")}
        << QString();
    // With `--count 2` the flow per pipe is halved: 24.94 / 2 = 12.47 L/s.
    QTest::newRow("mode 2 with suspended pipe and inner diameters")
        << QStringList{QStringLiteral("--mode"),
                       QStringLiteral("2"),
                       sh,
                       sh,
                       QStringLiteral("--hang-slope"),
                       QStringLiteral("5"),
                       QStringLiteral("--by-inner"),
                       QStringLiteral("--count"),
                       QStringLiteral("2")}
        << 0
        << QStringList{QStringLiteral("        按内径计算 = 是\n"), QStringLiteral("      悬吊管坡度 = 5‰\n"),
                       QStringLiteral("单雨水管(沟)流量 = Q/n = 24.94/2 = 12.47(L/s)\n"),
                       QStringLiteral("[悬吊管计算(充满度0.8)]\n")}
        << QString();
    QTest::newRow("mode 3 trapezoidal ditch")
        << QStringList{QStringLiteral("--mode"),     QStringLiteral("3"),
                       QStringLiteral("广东"),       QStringLiteral("深圳（西部流域）"),
                       QStringLiteral("--material"), QStringLiteral("梯形明沟"),
                       QStringLiteral("-t"),         QStringLiteral("10")}
        << 0
        << QStringList{QStringLiteral("      适用条件：P=3年 t≤180min\n"),
                       QStringLiteral("        粗糙系数 = 0.013              边坡系数 = 2\n"),
                       QStringLiteral("[明沟计算]\n"), QStringLiteral("    流速 = 0.59(m/s)\n")}
        << QString();
    // Invalid values end with exit code 1 and a message naming the field's caption.
    QTest::newRow("invalid return period")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("1"), sh, sh,
                       QStringLiteral("-P"),     QStringLiteral("0")}
        << 1 << QStringList{} << QStringLiteral("出错：[重现期P]数值有误，请检查！");
    QTest::newRow("pipe count not whole")
        << QStringList{QStringLiteral("--mode"),  QStringLiteral("3"),  sh, sh,
                       QStringLiteral("--count"), QStringLiteral("1.5")}
        << 1 << QStringList{} << QStringLiteral("出错：[管道数量]数值有误，请检查！");
    // This message also names the option that carried the value.
    QTest::newRow("runoff coefficient above 1")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("3"),  sh, sh,
                       QStringLiteral("--psi"),  QStringLiteral("1.5")}
        << 1 << QStringList{} << QStringLiteral("出错：[综合径流系数ψ]数值有误，请检查！（选项 --psi）");
    // A lone "." is not a number; the message names the ditch slope by its caption.
    QTest::newRow("invalid ditch slope named by its caption")
        << QStringList{QStringLiteral("--mode"),
                       QStringLiteral("3"),
                       sh,
                       sh,
                       QStringLiteral("--material"),
                       QStringLiteral("矩形明沟"),
                       QStringLiteral("--slope"),
                       QStringLiteral(".")}
        << 1 << QStringList{} << QStringLiteral("出错：[明沟坡度(‰)]数值有误，请检查！");
    // Only checks that the rejected material's name appears in the error.
    QTest::newRow("ditch in a roof mode")
        << QStringList{QStringLiteral("--mode"),     QStringLiteral("1"),       sh, sh,
                       QStringLiteral("--material"), QStringLiteral("矩形明沟")}
        << 1 << QStringList{} << QStringLiteral("矩形明沟");
    // An unknown mode exits with 2 and prints the usage text.
    QTest::newRow("mode 4 is not a command-line mode")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("4"), sh, sh} << 2 << QStringList{}
        << QStringLiteral("用法");
}

void TestCliCalc::calculations()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, inOut);
    QFETCH(QString, inErr);
    QString out, err;
    QCOMPARE(RunCli(QStringList{QStringLiteral("calc")} + args, &out, &err), exitCode);
    // Each search starts after the previous match, so the pieces must appear in order and must not
    // overlap.
    qsizetype from = 0;
    for (const QString &piece : inOut) {
        const qsizetype at = out.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing “%1” in:\n%2").arg(piece, out)));
        from = at + piece.size();
    }
    // The output must end its lines with "\n" alone.
    QVERIFY(!out.contains(QLatin1Char('\r')));
    // An empty expected error skips the check, so the successful rows never test standard error.
    if (!inErr.isEmpty())
        QVERIFY2(err.contains(inErr), qPrintable(err));
}

// The window first starts with 按内径计算 ticked; the command line starts from the same inputs, so
// without an option it sizes by inner diameter, and --by-nominal turns that off.
void TestCliCalc::sizesByInnerDiameterAsTheWindowStarts()
{
    const QStringList mode2{QStringLiteral("calc"),    QStringLiteral("--mode"), QStringLiteral("2"),
                            QStringLiteral("上海"),    QStringLiteral("上海"),   QStringLiteral("--material"),
                            QStringLiteral("焊接钢管")};
    QString byDefault, byInner, byNominal, err;
    QCOMPARE(RunCli(mode2, &byDefault, &err), 0);
    QCOMPARE(RunCli(mode2 + QStringList{QStringLiteral("--by-inner")}, &byInner, &err), 0);
    QCOMPARE(RunCli(mode2 + QStringList{QStringLiteral("--by-nominal")}, &byNominal, &err), 0);
    QVERIFY2(byDefault.contains(QStringLiteral("        按内径计算 = 是\n")), qPrintable(byDefault));
    // Output with `--by-inner` must match the default output exactly.
    QCOMPARE(byInner, byDefault);
    QVERIFY2(byNominal.contains(QStringLiteral("        按内径计算 = 否\n")), qPrintable(byNominal));
    // Sizing by nominal diameter must change more than nothing, so the option has an effect.
    QVERIFY(byNominal != byDefault);

    // The two sizing options together are refused with exit code 2.
    QCOMPARE(RunCli(mode2 + QStringList{QStringLiteral("--by-inner"), QStringLiteral("--by-nominal")},
                    nullptr, &err),
             2);
    // The usage lines of calc and network show the option.
    QString usage;
    QCOMPARE(RunCli({QStringLiteral("--help")}, &usage), 0);
    // Finds each command's usage line by its two-space indent and checks that this line alone
    // lists `[--by-nominal]`.
    for (const char *command : {"  calc ", "  network "}) {
        const qsizetype at = usage.indexOf(QLatin1String(command));
        QVERIFY2(at >= 0, command);
        QVERIFY2(usage.mid(at, usage.indexOf(QLatin1Char('\n'), at) - at)
                     .contains(QStringLiteral("[--by-nominal]")),
                 command);
    }
}

QTEST_APPLESS_MAIN(TestCliCalc)
#include "tst_cli_calc.moc"
