// The initial run of bench_network through the main window, offscreen: the panel reads the input
// panel's state, the session runs the line, the model tells the view once and the formula panel
// and selectors follow; the _repaint case also lets the window paint the table. Target: ≤ 2 × the
// core figure of bench_network.

#include "NetworkLine.h"

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "network/SegmentPanel.h"
#include "widgets/MessageHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Set by main only around RunSpecifiedBenchmarks and cleared before the window goes; the benchmark
// functions use it unchecked.
MainWindow *g_window = nullptr;

bool pick(const char *name, const QString &text)
{
    auto *box = g_window->findChild<QComboBox *>(QLatin1String(name));
    const int index = box ? box->findText(text) : -1;
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted by hand for the window to react as it would to a click.
    Q_EMIT box->activated(index);
    return true;
}

void BM_WindowNetworkRun(benchmark::State &state, bool repaint)
{
    g_window->inputPanel()->selectMode(CalcMode::OutdoorDetailed);
    if (!pick("cbb_Province", QStringLiteral("上海")) || !pick("cbb_City", QStringLiteral("上海"))) {
        state.SkipWithError("city not found in the window's lists");
        return;
    }
    SegmentPanel *panel = g_window->segmentPanel();
    const SegmentTable line = NetworkLine(int(state.range(0)));
    // Any message box shown during a run raises this count, and the run is then treated as failed.
    const int boxes = MessageHelpers::shownCount();
    for (auto _ : state) {
        // Restoring the blank line and letting the view catch up stay outside the clock, so each
        // timed run starts from the same uncomputed table.
        state.PauseTiming();
        panel->table() = line;
        panel->refresh();
        QApplication::processEvents();
        state.ResumeTiming();
        panel->CalcNetwork(false);
        // Only the _repaint case lets pending paint events run inside the timing.
        if (repaint)
            QApplication::processEvents();
        if (MessageHelpers::shownCount() != boxes ||
            panel->table().cell(panel->table().rowCount() - 1, SegmentTable::Capacity).isEmpty()) {
            state.SkipWithError("the run did not complete");
            break;
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_WindowNetworkRun, Shanghai, false)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WindowNetworkRun, Shanghai_repaint, true)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // Initialize takes the benchmark's own flags out of argc and argv before QApplication sees
    // them; anything left over ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The platform is chosen when QApplication is constructed, so it must be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    QTemporaryDir programFolder;
    if (!config.isValid() || !programFolder.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    QApplication app(argc, argv);
    MessageHelpers::setHeadless(true);
    int status = 0;
    {
        // The window lives in its own block, so it is destroyed before the QApplication it needs.
        MainWindow window({QStringLiteral(LANHENG_SITE_INI), programFolder.path(), QString()});
        window.show();
        window.DeferredStart();
        QApplication::processEvents();
        if (!window.isStarted() || MessageHelpers::shownCount() > 0) {
            fprintf(stderr, "the window did not start\n");
            status = 1;
        } else {
            g_window = &window;
            benchmark::RunSpecifiedBenchmarks();
            g_window = nullptr;
        }
    }
    benchmark::Shutdown();
    return status;
}
