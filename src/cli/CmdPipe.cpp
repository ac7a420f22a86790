// pipe: the rain-pipe tool's two questions — the smallest diameter at a known slope, or the
// smallest whole-‰ slope of a known diameter — for one material and one flow, at fullness 1.0.

#include "CliCommands.h"
#include "CliContext.h"

#include "tools/PipeTool.h"

namespace {

const QString kPipeUsage = QStringLiteral(
    "pipe --material NAME --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) [--by-nominal]");

} // namespace

int RunPipe(CliContext &context, const QStringList &args)
{
    const CliArgs cli(args,
                      {QStringLiteral("--material"), QStringLiteral("--flow"), QStringLiteral("--unit"),
                       QStringLiteral("--slope"), QStringLiteral("--diameter")},
                      {QStringLiteral("--by-nominal")});
    cli.expectPositional(0, kPipeUsage);
    const bool bySlope = cli.has(QStringLiteral("--slope"));
    if (bySlope == cli.has(QStringLiteral("--diameter")) || !cli.has(QStringLiteral("--material")) ||
        !cli.has(QStringLiteral("--flow")))
        throw UsageError{QStringLiteral("用法：lanheng-cli ") + kPipeUsage};

    PipeToolInputs inputs;
    inputs.flowUnit = FlowUnitSlot(cli.value(QStringLiteral("--unit"), QStringLiteral("L/s")));
    inputs.flow = cli.value(QStringLiteral("--flow"));
    inputs.byInner = !cli.has(QStringLiteral("--by-nominal"));
    inputs.question = bySlope ? PipeQuestion::BySlope : PipeQuestion::ByDiameter;
    inputs.slope = cli.value(QStringLiteral("--slope"));
    inputs.diameter = cli.value(QStringLiteral("--diameter"));

    // The name as the material list spells it, so that the catalogue row is found whatever the case.
    const QString wanted = cli.value(QStringLiteral("--material"));
    for (const QString &name : context.session().pipeMaterials()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            inputs.material = name;
            break;
        }
    }
    if (inputs.material.isEmpty()) {
        PrintError(QStringLiteral("出错：没有名为“%1”的管道材质").arg(wanted));
        return 1;
    }

    const PipeToolAnswer answer = AnswerPipeQuestion(context.session().pipes(), inputs);
    switch (answer.kind) {
    case PipeToolAnswer::Done:
        PrintLine(answer.resultLine);
        return 0;
    case PipeToolAnswer::InvalidInput:
        PrintError(answer.balloonText);
        return 1;
    case PipeToolAnswer::Failed:
        PrintError(answer.failure);
        return 1;
    }
    return 1;
}
