#include "network/DesignChecks.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "base/SharedTexts.h"
#include "calc/DitchKind.h"
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using T = SegmentTable;

// Bounds of GB 50014-2021, each with its clause.
constexpr double kMinPipeVelocity_ms = 0.75;    // 5.2.7, full flow
constexpr double kMinDitchVelocity_ms = 0.4;    // 5.2.7
constexpr double kMaxMetalVelocity_ms = 10.0;   // 5.2.5
constexpr double kMaxOtherVelocity_ms = 5.0;    // 5.2.5
constexpr double kMinDiameter_mm = 300;         // 5.2.10
constexpr double kMinPlasticSlope_permille = 2; // 5.2.10, at the minimum diameter
constexpr double kMinOtherSlope_permille = 3;   // 5.2.10, at the minimum diameter
constexpr double kMinDitchWidth_m = 0.3;        // 5.13.2
constexpr int kMaxSizesSmaller = 2;             // 5.2.11
constexpr double kDropAdvised_m = 1.0;          // 5.5.1: a drop manhole is advisable above this
constexpr double kDropRequired_m = 2.0;         // 5.5.1: and required above this

QString clause(const char *number)
{
    return DesignStandardName() + QStringLiteral(" 第%1条").arg(QLatin1String(number));
}

std::optional<double> parsedNumber(const SegmentTable &table, int row, int column)
{
    double value = 0;
    if (!ParseDecimal(table.cell(row, column), &value))
        return std::nullopt;
    return value;
}

bool isDitch(const QString &material)
{
    return material.contains(DitchEntryName(DitchKind::Rectangular)) ||
           material.contains(DitchEntryName(DitchKind::Trapezoidal));
}

class Checker
{
public:
    Checker(const SegmentTable &table, const PipeSource &pipes, std::optional<NetworkTopology> net,
            const CellNumbers &numbers)
        : t(table), m_net(std::move(net)), m_pipes(pipes), m_numbers(numbers)
    {
    }

    // Every row's pipe size, in one pass over the table before the rows are checked.
    void findSizes();
    void row(int r);
    QList<DesignFinding> findings;

private:
    std::optional<double> number(int row, int column) const
    {
        return m_numbers ? m_numbers(row, column) : parsedNumber(t, row, column);
    }
    const PipeMaterial *material(const QString &name);
    std::optional<double> nominal(int r, const PipeMaterial &pipe) const;
    void add(DesignFinding::Level level, int r, const QString &text, const char *number);
    void pipeRules(int r, const PipeMaterial &pipe, double velocity);
    void sizeStep(int r, const PipeMaterial &pipe);
    void drop(int r);
    int sizesSmaller(int r, int upper, const PipeMaterial &pipe);
    // The segments that flow into the row: the network's, or the row above when the table is no
    // network the run would take.
    std::span<const int> incoming(int r);

    const SegmentTable &t;
    std::optional<NetworkTopology> m_net;
    const PipeSource &m_pipes;
    const CellNumbers &m_numbers;
    QHash<QString, std::optional<PipeMaterial>> m_materials;
    // A sized pipe's nominal diameter, in mm, per row; none for a ditch or a row without a size.
    // The segment below reads it from here: in a network of many thousand rows its row lies
    // anywhere in the table.
    std::vector<std::optional<double>> m_nominal;
    int m_rowAbove = -1; // what incoming() gives when there is no network
    SharedTexts m_texts;
};

const PipeMaterial *Checker::material(const QString &name)
{
    auto it = m_materials.find(name);
    if (it == m_materials.end()) {
        std::optional<PipeMaterial> read;
        try {
            read = ReadPipeMaterial(m_pipes, name);
        } catch (const LanhengError &) {
        }
        // A name in neither the catalogue nor the custom file reads as a material without sizes.
        if (read && read->nominalDiameters.isEmpty())
            read.reset();
        it = m_materials.insert(name, read);
    }
    return it->has_value() ? &**it : nullptr;
}

void Checker::findSizes()
{
    m_nominal.assign(std::size_t(t.rowCount()), std::nullopt);
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString materialText = t.cell(r, T::Material).trimmed();
        if (isDitch(materialText) || !number(r, T::Velocity) || !number(r, T::Capacity))
            continue;
        if (const PipeMaterial *pipe = material(materialText))
            m_nominal[std::size_t(r)] = nominal(r, *pipe);
    }
}

std::optional<double> Checker::nominal(int r, const PipeMaterial &pipe) const
{
    double value = 0;
    if (!ReadDiameterText(t.cell(r, T::Diameter).trimmed(), pipe.prefix, &value))
        return std::nullopt;
    return value;
}

void Checker::add(DesignFinding::Level level, int r, const QString &text, const char *number)
{
    // A network of many segments finds the same few things again and again: equal texts share one
    // string.
    findings.append(
        {level, r, t.cell(r, T::Number).trimmed(), m_texts.share(text), m_texts.share(clause(number))});
}

void Checker::row(int r)
{
    const std::optional<double> velocity = number(r, T::Velocity);
    const std::optional<double> capacity = number(r, T::Capacity);
    if (!velocity || !capacity)
        return;
    const QString materialText = t.cell(r, T::Material).trimmed();
    if (isDitch(materialText)) {
        if (*velocity < kMinDitchVelocity_ms)
            add(DesignFinding::Notice, r,
                QStringLiteral("明沟流速%1 m/s，低于最小设计流速%2 m/s")
                    .arg(t.cell(r, T::Velocity).trimmed(), FormatG(kMinDitchVelocity_ms)),
                "5.2.7");
        const std::optional<double> width = number(r, T::Diameter);
        if (width && *width < kMinDitchWidth_m)
            add(DesignFinding::Notice, r,
                QStringLiteral("明沟底宽%1 m，小于最小底宽%2 m")
                    .arg(t.cell(r, T::Diameter).trimmed(), FormatG(kMinDitchWidth_m)),
                "5.13.2");
    } else if (const PipeMaterial *pipe = material(materialText)) {
        pipeRules(r, *pipe, *velocity);
    }

    const std::optional<double> flow = number(r, T::DesignFlow);
    if (flow && *flow > *capacity)
        add(DesignFinding::Error, r,
            QStringLiteral("设计流量%1 L/s大于排水能力%2 L/s")
                .arg(t.cell(r, T::DesignFlow).trimmed(), t.cell(r, T::Capacity).trimmed()),
            "5.2.4");
    drop(r);
}

// The largest fall from an incoming invert to this segment's start invert, at the node they share.
void Checker::drop(int r)
{
    const std::optional<double> start = number(r, T::InvertStart);
    if (!start || !m_net)
        return;
    double largest = 0;
    for (const int in : m_net->incoming(r)) {
        if (const std::optional<double> end = number(in, T::InvertEnd))
            largest = std::max(largest, RoundHalfUp(*end - *start, 3));
    }
    if (largest > kDropRequired_m)
        add(DesignFinding::Notice, r, QStringLiteral("跌水%1 m，应设跌水井").arg(FormatRounded(largest, 3)),
            "5.5.1");
    else if (largest > kDropAdvised_m)
        add(DesignFinding::Notice, r, QStringLiteral("跌水%1 m，宜设跌水井").arg(FormatRounded(largest, 3)),
            "5.5.1");
}

void Checker::pipeRules(int r, const PipeMaterial &pipe, double velocity)
{
    const auto v = [this, r] { return t.cell(r, T::Velocity).trimmed(); };
    if (velocity < kMinPipeVelocity_ms)
        add(DesignFinding::Notice, r,
            QStringLiteral("满流流速%1 m/s，低于最小设计流速%2 m/s").arg(v(), FormatG(kMinPipeVelocity_ms)),
            "5.2.7");
    const bool metal = IsMetalPipeType(pipe.type);
    const double maxVelocity = metal ? kMaxMetalVelocity_ms : kMaxOtherVelocity_ms;
    if (velocity > maxVelocity)
        add(DesignFinding::Notice, r,
            QStringLiteral("流速%1 m/s，超过%2的最大设计流速%3 m/s")
                .arg(v(), metal ? QStringLiteral("金属管") : QStringLiteral("非金属管"),
                     FormatG(maxVelocity)),
            "5.2.5");

    const std::optional<double> nominal_mm = m_nominal.at(std::size_t(r));
    if (!nominal_mm)
        return;
    const QString diameter = t.cell(r, T::Diameter).trimmed();
    if (*nominal_mm < kMinDiameter_mm)
        add(DesignFinding::Notice, r,
            QStringLiteral("管径%1小于雨水管最小管径%2 mm").arg(diameter, FormatG(kMinDiameter_mm)),
            "5.2.10");

    // The minimum slope belongs to the minimum diameter; a plastic pipe of 300 mm nominal may have
    // a calculation diameter just below it, and one of 315 mm outside diameter one just below 300.
    const std::optional<double> inner_mm = number(r, T::InnerDiameter);
    const std::optional<double> slope = number(r, T::Slope);
    if (slope && (*nominal_mm <= kMinDiameter_mm || (inner_mm && *inner_mm <= kMinDiameter_mm))) {
        const bool plastic = IsPlasticPipeType(pipe.type);
        const double minSlope = plastic ? kMinPlasticSlope_permille : kMinOtherSlope_permille;
        if (*slope < minSlope)
            add(DesignFinding::Notice, r,
                QStringLiteral("管径%1时坡度%2‰，小于%3的最小设计坡度%4‰")
                    .arg(diameter, t.cell(r, T::Slope).trimmed(),
                         plastic ? QStringLiteral("塑料管") : QStringLiteral("非塑料管"), FormatG(minSlope)),
                "5.2.10");
    }
    sizeStep(r, pipe);
}

std::span<const int> Checker::incoming(int r)
{
    if (m_net)
        return m_net->incoming(r);
    m_rowAbove = r - 1;
    return r > 0 ? std::span<const int>(&m_rowAbove, 1) : std::span<const int>();
}

// Sizes between a pipe above and this one: the diameters of this pipe's material that are larger
// than this pipe and not larger than the one above; 0 when the one above is no sized pipe.
int Checker::sizesSmaller(int r, int upperRow, const PipeMaterial &pipe)
{
    const std::optional<double> up = m_nominal.at(std::size_t(upperRow));
    const std::optional<double> down = m_nominal.at(std::size_t(r));
    if (!up || !down || !(*down < *up))
        return 0;
    int steps = 0;
    for (const QString &text : pipe.nominalDiameters) {
        double size = 0;
        if (ParseDecimal(text, &size) && size > *down && size <= *up)
            ++steps;
    }
    return steps;
}

// At a junction the largest step down counts, once.
void Checker::sizeStep(int r, const PipeMaterial &pipe)
{
    int steps = 0, upper = -1;
    for (const int in : incoming(r)) {
        const int s = sizesSmaller(r, in, pipe);
        if (s > steps) {
            steps = s;
            upper = in;
        }
    }
    if (steps > kMaxSizesSmaller)
        add(DesignFinding::Notice, r,
            QStringLiteral("管径%1比上游管段“%2”的%3小%4级，超过%5级")
                .arg(t.cell(r, T::Diameter).trimmed(), t.cell(upper, T::Number).trimmed(),
                     t.cell(upper, T::Diameter).trimmed())
                .arg(steps)
                .arg(kMaxSizesSmaller),
            "5.2.11");
}

} // namespace

QString DesignFinding::levelText() const
{
    return level == Error ? QStringLiteral("错误") : QStringLiteral("注意");
}

QString DesignStandardName()
{
    return QStringLiteral("GB 50014-2021");
}

QList<DesignFinding> CheckNetworkDesign(const SegmentTable &table, const PipeSource &pipes, int rows)
{
    const int n = rows < 0 ? table.rowCount() : std::min(rows, table.rowCount());
    QList<int> all(n);
    for (int r = 0; r < n; ++r)
        all[r] = r;
    return CheckNetworkDesign(table, pipes, all);
}

namespace {

QList<DesignFinding> checkRows(const SegmentTable &table, const PipeSource &pipes,
                               std::optional<NetworkTopology> net, const QList<int> &rows,
                               const CellNumbers &numbers = {})
{
    // The findings in row order, whatever order the rows come in.
    std::vector<bool> checked(std::size_t(table.rowCount()), false);
    for (const int r : rows) {
        if (table.isDataRow(r))
            checked[std::size_t(r)] = true;
    }
    Checker checker(table, pipes, std::move(net), numbers);
    checker.findSizes();
    for (int r = 0; r < table.rowCount(); ++r) {
        if (checked[std::size_t(r)])
            checker.row(r);
    }
    return checker.findings;
}

} // namespace

QList<DesignFinding> CheckNetworkDesign(const SegmentTable &table, const PipeSource &pipes,
                                        const QList<int> &rows)
{
    return checkRows(table, pipes, NetworkTopology::build(table, nullptr), rows);
}

QList<DesignFinding> CheckNetworkDesign(const SegmentTable &table, const PipeSource &pipes,
                                        const NetworkTopology &net, const QList<int> &rows,
                                        const CellNumbers &numbers)
{
    return checkRows(table, pipes, net, rows, numbers);
}

bool HasDesignErrors(const QList<DesignFinding> &findings)
{
    for (const DesignFinding &finding : findings)
        if (finding.level == DesignFinding::Error)
            return true;
    return false;
}

QString DesignCheckSummary(const QList<DesignFinding> &findings)
{
    if (findings.isEmpty())
        return QStringLiteral("设计校核：未发现不符合%1条文的管段").arg(DesignStandardName());
    const qsizetype errors = std::count_if(findings.begin(), findings.end(), [](const DesignFinding &f) {
        return f.level == DesignFinding::Error;
    });
    return QStringLiteral("设计校核（%1）：注意 %2 项，错误 %3 项")
        .arg(DesignStandardName())
        .arg(findings.size() - errors)
        .arg(errors);
}
