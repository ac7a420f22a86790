// The program's start-up, wall time from launch to exit: `lanheng --quit-after-start` runs the whole
// start-up offscreen (catalogue written out and opened, lists filled, settings read, the first
// calculation), closes the window the normal way and exits.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One run with its user settings in `configFolder`; an empty text when it exited with status 0,
// else what went wrong.
std::string runProgram(const QString &configFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LANHENG_APP), {QStringLiteral("--quit-after-start")});
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return "the program did not end within 60 s";
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return "exit status " + std::to_string(program.exitCode()) + ": " +
               program.readAllStandardError().toStdString();
    return {};
}

// A first start: no settings yet. Each run gets a new settings folder, made outside the timing.
void BM_FirstStart(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir config;
        state.ResumeTiming();
        const std::string failure = runProgram(config.path());
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}

// A later start: the settings the previous run saved on closing are read back.
void BM_LaterStart(benchmark::State &state)
{
    QTemporaryDir config;
    std::string failure = runProgram(config.path());
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        failure = runProgram(config.path());
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_FirstStart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LaterStart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
