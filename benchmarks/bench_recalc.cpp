// One recalculation after one input change in mode 1 (屋面单斗重力流) on the built-in catalogue,
// core only: the inputs' texts in, the intensity, the flows and the sizing report out as text.
// Target: median ≤ 200 µs.

#include "app/ModeDefaults.h"
#include "calc/FlowReport.h"
#include "calc/PipeCatalogue.h"
#include "calc/StormCalc.h"
#include "catalogue/BuiltInCatalogue.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/RegionSelection.h"
#include "platform/AppPaths.h"
#include "platform/SiteSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>

namespace {

// The catalogue as the window has it: the built-in bytes in a temporary file, and an empty program
// folder, so every sizing also looks for the user's pipe file as the window does. The file is
// removed when the program ends.
class ShippedCatalogue
{
public:
    ShippedCatalogue() : m_file(AppPaths::writeTemporaryFile(BuiltInCatalogueBytes()))
    {
        OpenCatalogueFile(m_db, m_file,
                          SiteSettings::load(QStringLiteral(LANHENG_SITE_INI)).cataloguePassword);
    }
    ~ShippedCatalogue()
    {
        m_db.close();
        QFile::remove(m_file);
    }

    CatalogueDatabase &database() { return m_db; }
    PipeSource pipes() const { return {&m_db, m_programFolder.filePath(CustomPipeFileName())}; }

private:
    QString m_file;
    CatalogueDatabase m_db;
    QTemporaryDir m_programFolder;
};

ShippedCatalogue &shippedCatalogue()
{
    static ShippedCatalogue catalogue;
    return catalogue;
}

// The mode-1 inputs a first start shows, with a roof area of 500 m² and sizing by inner diameter.
CalcInputs modeOneInputs()
{
    const ModeDefaults defaults = ModeDefaults::of(1);
    CalcInputs in;
    in.mode = 1;
    in.EditRepeatYear = defaults.repeatYear;
    in.EditStormTime = defaults.stormTime;
    in.EditFlowArea = QStringLiteral("500");
    in.EditRunoffCoefficient = defaults.runoffCoefficient;
    in.EditHengGuanPoDu = defaults.outletSlope;
    in.EditPipeNum = defaults.pipeCount;
    in.EditFlowK = defaults.flowK;
    in.pipeMaterial = QStringLiteral("PVC-U排水管");
    in.chk_CalcByInner = true;
    in.btn_StormTime = defaults.stormTimeCaption;
    in.btn_HengGuanPoDu = defaults.slopeCaption;
    return in;
}

enum class ChangedInput { RepeatYear, FlowArea };

// Each iteration edits one text, as a key press in that box would, and recalculates.
void BM_Recalculation(benchmark::State &state, const QString &province, const QString &city,
                      ChangedInput changed)
{
    ShippedCatalogue &catalogue = shippedCatalogue();
    RegionSelection selection(catalogue.database());
    selection.fillProvinces();
    const int provinceIndex = int(selection.provinceItems().indexOf(province));
    if (provinceIndex < 0) {
        state.SkipWithError("province not in the catalogue");
        return;
    }
    selection.selectProvince(provinceIndex);
    const int cityIndex = int(selection.cityItems().indexOf(city));
    if (cityIndex < 0) {
        state.SkipWithError("city not in the catalogue");
        return;
    }
    selection.selectCity(cityIndex);

    StormCalc calc(selection);
    const PipeSource pipes = catalogue.pipes();
    calc.flowReport = [&calc, &pipes](TAllData &data, QString &calcText, int mode) {
        WriteFlowReport(data, calcText, mode, pipes, calc.measure);
    };
    calc.measure = ReportMeasure::characterCells();

    CalcInputs in = modeOneInputs();
    QString &edited = changed == ChangedInput::RepeatYear ? in.EditRepeatYear : in.EditFlowArea;
    const std::array<QString, 2> values = changed == ChangedInput::RepeatYear
                                              ? std::array{QStringLiteral("5"), QStringLiteral("10")}
                                              : std::array{QStringLiteral("500"), QStringLiteral("800")};
    // The sizing report must be part of what is timed.
    const CalcOutcome first = calc.MyCalcFuncMain(in);
    if (first.kind != CalcOutcome::Done ||
        !first.resultText.contains(QStringLiteral("[排出管计算(充满度1.0)]"))) {
        state.SkipWithError("the first calculation did not end with the sizing report");
        return;
    }
    edited = values[1];
    if (calc.MyCalcFuncMain(in).resultText == first.resultText) {
        state.SkipWithError("the changed input did not change the result");
        return;
    }

    int turn = 0;
    for (auto _ : state) {
        edited = values[turn];
        turn ^= 1;
        const CalcOutcome out = calc.MyCalcFuncMain(in);
        if (out.kind != CalcOutcome::Done) {
            state.SkipWithError("calculation did not end in Done");
            break;
        }
        benchmark::DoNotOptimize(out.resultText.constData());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Recalculation, Shanghai_P, QStringLiteral("上海"), QStringLiteral("上海"),
                  ChangedInput::RepeatYear)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Recalculation, Shanghai_F, QStringLiteral("上海"), QStringLiteral("上海"),
                  ChangedInput::FlowArea)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// An automatic city: the formula is the first whose conditions hold for the new inputs.
BENCHMARK_CAPTURE(BM_Recalculation, ShenzhenWest_P, QStringLiteral("广东"),
                  QStringLiteral("深圳（西部流域）"), ChangedInput::RepeatYear)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
