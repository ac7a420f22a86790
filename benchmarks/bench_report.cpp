// The PDF calculation report of a 1 000-segment network: cover, basis, the segment table, the
// findings, the sketch and the profile of the main path, from the computed table to the PDF bytes.
// Target: ≤ 2 s.

#include "CalcReport.h"
#include "network/SegmentTable.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// A random tree: node k drains into a random earlier node, node 0 is the outfall. Every segment is
// a computed pipe with levels; every twentieth has a finding.
CalcReportData network(int segments)
{
    QRandomGenerator random(1000);
    CalcReportData data;
    data.date = QStringLiteral("2026-12-16");
    data.headers = SegmentTable::headers();
    for (int k = 1; k <= segments; ++k) {
        QStringList row(SegmentTable::kColumns);
        const QString start = QStringLiteral("J%1").arg(k),
                      end = QStringLiteral("J%1").arg(random.bounded(k));
        row[SegmentTable::Number] = start + QLatin1Char('-') + end;
        row[SegmentTable::Length] = QStringLiteral("%1.00").arg(20 + random.bounded(60));
        row[SegmentTable::Area] = QStringLiteral("0.2500");
        row[SegmentTable::FlowTime] = QStringLiteral("0.%1").arg(500 + random.bounded(400));
        row[SegmentTable::DesignFlow] = QStringLiteral("%1.25").arg(100 + random.bounded(900));
        row[SegmentTable::Material] = QStringLiteral("钢筋混凝土管");
        row[SegmentTable::Diameter] = QStringLiteral("DN600");
        row[SegmentTable::InnerDiameter] = QStringLiteral("600");
        row[SegmentTable::Slope] = QStringLiteral("2.0");
        row[SegmentTable::Velocity] = QStringLiteral("1.05");
        row[SegmentTable::StartNode] = start;
        row[SegmentTable::EndNode] = end;
        row[SegmentTable::GroundStart] = QStringLiteral("25.300");
        row[SegmentTable::GroundEnd] = QStringLiteral("25.200");
        row[SegmentTable::InvertStart] = QStringLiteral("23.%1").arg(100 + random.bounded(800));
        row[SegmentTable::InvertEnd] = QStringLiteral("22.%1").arg(100 + random.bounded(800));
        row[SegmentTable::DepthStart] = QStringLiteral("2.100");
        row[SegmentTable::DepthEnd] = QStringLiteral("2.900");
        data.rows.append(row);
        if (k % 20 == 0) {
            DesignFinding f;
            f.row = k - 1;
            f.segment = row.at(0);
            f.text = QStringLiteral("流速0.70 m/s，低于满流最小流速0.75 m/s");
            f.clause = QStringLiteral("GB 50014-2021 第5.2.7条");
            data.basis.findings.append(f);
        }
    }
    data.basis.region = QStringLiteral("广东省-广州市");
    data.basis.formulaSource = QStringLiteral("广州市暴雨强度公式编制技术报告");
    data.drawing = NetworkDrawingDataOf(data.rows, data.basis.findings);
    return data;
}

void reportOf1000Segments(benchmark::State &state)
{
    const CalcReportData data = network(1000);
    int pages = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildCalcReport(data, &pages));
    state.counters["pages"] = pages;
}
BENCHMARK(reportOf1000Segments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
