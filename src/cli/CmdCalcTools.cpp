// eval, ditch: the expression evaluator and the ditch tool's two questions.

#include "CliCommands.h"
#include "CliContext.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/DitchHydraulics.h"
#include "calc/UnitFormula.h"

#include <charconv>
#include <cmath>

namespace {

// printf's "%.<decimals>f" / "%.<digits>g" in the C locale, whatever the user's locale.
QString formatFixed(double x, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatGeneral(double x, int digits)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, digits);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

const QString kDitchUsage = QStringLiteral("ditch --width B --roughness N --gradient I [--side-slope M] "
                                           "(--depth H | --flow Q [--unit L/s|m3/s|m3/h])");

} // namespace

int RunEval(CliContext &, const QStringList &args)
{
    // Every word is part of the expression, so "eval -3+5" is not taken for an option.
    if (args.isEmpty())
        throw UsageError{QStringLiteral("用法：lanheng-cli eval 表达式")};
    const double value = TFormula().Calc(args.join(QLatin1Char(' ')));
    PrintLine(formatGeneral(value, 17));
    return 0;
}

int RunDitch(CliContext &, const QStringList &args)
{
    const CliArgs cli(args,
                      {QStringLiteral("--width"), QStringLiteral("--roughness"), QStringLiteral("--gradient"),
                       QStringLiteral("--side-slope"), QStringLiteral("--depth"), QStringLiteral("--flow"),
                       QStringLiteral("--unit")},
                      {});
    cli.expectPositional(0, kDitchUsage);
    const bool byDepth = cli.has(QStringLiteral("--depth"));
    if (byDepth == cli.has(QStringLiteral("--flow")) || !cli.has(QStringLiteral("--width")) ||
        !cli.has(QStringLiteral("--roughness")) || !cli.has(QStringLiteral("--gradient")))
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + kDitchUsage};
    const int unitIndex = FlowUnitSlot(cli.value(QStringLiteral("--unit"), QStringLiteral("L/s")));

    // Read in the tool's order; the first value that is not a positive number stops it.
    QString invalidLabel;
    auto read = [&](const QString &option, const QString &label) {
        double value = 0;
        if (invalidLabel.isEmpty() && !(ParseDecimal(cli.value(option), &value) && value > 0))
            invalidLabel = label;
        return value;
    };
    const double B = read(QStringLiteral("--width"), QStringLiteral("[沟宽]"));
    const double n = read(QStringLiteral("--roughness"), QStringLiteral("[粗糙系数]"));
    const double i = read(QStringLiteral("--gradient"), QStringLiteral("[水力坡降]"));
    // Without a side slope the ditch is rectangular.
    const double m = cli.has(QStringLiteral("--side-slope"))
                         ? read(QStringLiteral("--side-slope"), QStringLiteral("[边坡系数]"))
                         : 0;
    const double given = byDepth ? read(QStringLiteral("--depth"), QStringLiteral("[沟深]"))
                                 : read(QStringLiteral("--flow"), QStringLiteral("[流量]"));
    if (!invalidLabel.isEmpty()) {
        PrintError(QStringLiteral("出错：") + invalidLabel + QStringLiteral("数值有误，请检查！"));
        return 1;
    }

    if (byDepth) {
        double area = 0, perimeter = 0, radius = 0, velocity = 0, flowM3s = 0;
        // Only absurd magnitudes (beyond the doubles) fail here; never print them as a flow.
        if (!DitchFlow(B, given, n, i, m, area, perimeter, radius, velocity, flowM3s))
            throw LanhengError(QStringLiteral("数学运算出错：计算结果无效"));
        double flowLs = 0, flowM3h = 0;
        ConvertFlow(flowLs, flowM3s, flowM3h);
        PrintLine(QStringLiteral("流量：%1 L/s (%2 m3/h) 流速：%3 m/s")
                      .arg(formatFixed(flowLs, 2), formatFixed(flowM3h, 2), formatFixed(velocity, 2)));
        return 0;
    }

    double flow[3] = {0, 0, 0};
    flow[unitIndex] = given;
    ConvertFlow(flow[0], flow[1], flow[2]);
    double depth = 0, velocity = 0, carriedLs = 0;
    if (SolveDitchDepth(flow[0], B, n, i, m, depth, velocity, carriedLs))
        PrintLine(QStringLiteral("有效水深：%1 m  流速：%2 m/s")
                      .arg(formatFixed(depth, 3), formatFixed(velocity, 2)));
    else
        PrintLine(QStringLiteral("有效水深大于1000m，取消计算"));
    return 0;
}
