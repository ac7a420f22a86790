// eval, ditch: the expression evaluator and the ditch tool's two questions.

#include "CliCommands.h"
#include "CliContext.h"

#include "calc/ExpressionEvaluator.h"
#include "tools/DitchTool.h"

#include <charconv>

namespace {

// printf's "%.<digits>g" in the C locale, whatever the user's locale.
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
    const double value = ExpressionEvaluator().Calc(args.join(QLatin1Char(' ')));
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

    DitchToolInputs inputs;
    inputs.flowUnit = FlowUnitSlot(cli.value(QStringLiteral("--unit"), QStringLiteral("L/s")));
    inputs.width = cli.value(QStringLiteral("--width"));
    inputs.roughness = cli.value(QStringLiteral("--roughness"));
    inputs.gradient = cli.value(QStringLiteral("--gradient"));
    // Without a side slope the ditch is rectangular.
    inputs.shape = cli.has(QStringLiteral("--side-slope")) ? DitchKind::Trapezoidal : DitchKind::Rectangular;
    inputs.sideSlope = cli.value(QStringLiteral("--side-slope"));
    inputs.question = byDepth ? DitchQuestion::ByDepth : DitchQuestion::ByFlow;
    inputs.depth = cli.value(QStringLiteral("--depth"));
    inputs.flow = cli.value(QStringLiteral("--flow"));

    const DitchToolAnswer answer = AnswerDitchQuestion(inputs);
    if (answer.kind == DitchToolAnswer::InvalidInput) {
        PrintError(answer.balloonText);
        return 1;
    }
    // No depth carries the flow: a failure, as the pipe tool's for a flow no diameter carries.
    if (!answer.solved) {
        PrintError(answer.resultLine);
        return 1;
    }
    PrintLine(answer.resultLine);
    return 0;
}
