// The recalculation of bench_recalc through the main window, offscreen: the inputs read from the
// edit boxes, the core calculation, the outcome shown in the result area and the formula panel.
// Target: median ≤ 2 ms. The _repaint cases also let the window paint the change.

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "widgets/MessageHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

namespace {

MainWindow *g_window = nullptr;

// Picks an item as the user would, so that the window's own handler runs.
bool pick(const char *name, const QString &text)
{
    auto *box = g_window->findChild<QComboBox *>(QLatin1String(name));
    const int index = box ? box->findText(text) : -1;
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
    return true;
}

// Mode 1 with a roof area of 500 m², PVC-U排水管 sized by inner diameter, on the given city.
bool prepare(const QString &province, const QString &city)
{
    InputPanel *panel = g_window->inputPanel();
    panel->selectMode(CalcMode::RoofSingleOutlet);
    if (!pick("cbb_Province", province) || !pick("cbb_City", city))
        return false;
    PanelState state = panel->state();
    const int material = int(state.materials.indexOf(QStringLiteral("PVC-U排水管")));
    if (material < 0)
        return false;
    state.selectMaterial(material);
    state.inputs.chk_CalcByInner = true;
    state.inputs.EditRepeatYear = QStringLiteral("5");
    state.inputs.EditFlowArea = QStringLiteral("500");
    panel->apply(state);
    panel->cbb_PipeChange();
    return true;
}

// A calculation that ended in Done fills the result area and shows no box.
bool shownAsDone(const InputPanel *panel, int boxesBefore)
{
    return !panel->resultText().isEmpty() && MessageHelpers::shownCount() == boxesBefore;
}

void BM_WindowRecalculation(benchmark::State &state, const QString &province, const QString &city,
                            bool repaint)
{
    if (!prepare(province, city)) {
        state.SkipWithError("city or material not found in the window's lists");
        return;
    }
    InputPanel *panel = g_window->inputPanel();
    const int boxes = MessageHelpers::shownCount();
    if (!shownAsDone(panel, boxes)) {
        state.SkipWithError("the first calculation did not show a result");
        return;
    }
    QApplication::processEvents();

    // The text is typed into the box as a user would; the window reads it back from the panel.
    auto *repeatYear = panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"));
    const std::array<QString, 2> values{QStringLiteral("10"), QStringLiteral("5")};
    int turn = 0;
    for (auto _ : state) {
        repeatYear->setText(values[turn]);
        turn ^= 1;
        g_window->calculate();
        if (repaint)
            QApplication::processEvents();
        if (!shownAsDone(panel, boxes)) {
            state.SkipWithError("calculation did not show a result");
            break;
        }
    }
    QApplication::processEvents();
}

} // namespace

BENCHMARK_CAPTURE(BM_WindowRecalculation, Shanghai, QStringLiteral("上海"), QStringLiteral("上海"), false)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WindowRecalculation, ShenzhenWest, QStringLiteral("广东"),
                  QStringLiteral("深圳（西部流域）"), false)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WindowRecalculation, Shanghai_repaint, QStringLiteral("上海"), QStringLiteral("上海"),
                  true)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and, when it closes, writes the user's settings: keep them in a folder
    // of our own.
    QTemporaryDir config;
    QTemporaryDir programFolder;
    if (!config.isValid() || !programFolder.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    QApplication app(argc, argv);
    // A box would wait for a click; this way it is written to stderr and counted.
    MessageHelpers::setHeadless(true);
    int status = 0;
    {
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
