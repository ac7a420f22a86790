#include "network/CalcNetwork.h"

#include "LanhengError.h"
#include "base/ManningRoughness.h"
#include "base/NumberText.h"
#include "base/NumericHelpers.h"
#include "base/SharedTexts.h"
#include "calc/DitchHydraulics.h"
#include "calc/DitchKind.h"
#include "calc/PipeHydraulics.h"
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"

#include <QHash>

#include <algorithm>
#include <optional>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using T = SegmentTable;

const QString kCrLf = QStringLiteral("\r\n");
const QChar kQuote = QLatin1Char('"');

// The segment's name in messages: its number cell, or the number its names give it.
QString segmentName(const SegmentTable &table, int row)
{
    const QString number = table.cell(row, T::Number).trimmed();
    return number.isEmpty() ? table.startNode(row) + QLatin1Char('-') + table.endNode(row) : number;
}

// A cell the run needs as a number, read from the text it holds or is about to hold. A blank or
// other text stops the run naming the cell.
double cellNumber(const SegmentTable &table, int row, int column, const QString &text)
{
    double value = 0;
    if (ParseDecimal(text, &value))
        return value;
    const QString header = SegmentTable::headers().at(column);
    if (text.trimmed().isEmpty())
        throw LanhengError(QStringLiteral("管段“%1”的%2为空").arg(segmentName(table, row), header));
    throw LanhengError(
        QStringLiteral("管段“%1”的%2“%3”不是有效的数值").arg(segmentName(table, row), header, text));
}

double cellNumber(const SegmentTable &table, int row, int column)
{
    return cellNumber(table, row, column, table.cell(row, column));
}

// The table under a run. Every reader takes a cell's number back from its text as written, so
// the number of a cell is the same until the run writes the cell again: each cell is parsed once
// after each write, when it is first read, and kept here. This also keeps the reads of a table of
// many thousand rows in one compact array instead of walking its strings.
class RunCells
{
public:
    explicit RunCells(SegmentTable &table)
        : m_table(table), m_numbers(std::size_t(table.rowCount()) * T::kColumns),
          m_parsed(std::size_t(table.rowCount()), 0)
    {
        static_assert(T::kColumns <= 32, "one bit per column");
    }

    const SegmentTable &table() const { return m_table; }
    int rowCount() const { return m_table.rowCount(); }
    const QString &cell(int row, int column) const { return m_table.cell(row, column); }
    void setCell(int row, int column, const QString &text)
    {
        m_table.setCell(row, column, shared(column, text));
        m_parsed[std::size_t(row)] &= ~(1u << column);
    }
    // The cell and its number, which the caller read from this text.
    void setCell(int row, int column, const QString &text, double number)
    {
        m_table.setCell(row, column, shared(column, text));
        keepNumber(row, column, number);
    }
    // The number the run takes for the cell from now on, which its text gives by another rule
    // than number() (the extra flow, 0 when blank).
    void keepNumber(int row, int column, double number)
    {
        slot(row, column) = number;
        m_parsed[std::size_t(row)] |= 1u << column;
    }
    // The cell's text as it is, from now on sharing one string with the equal texts of other rows.
    void shareText(int row, int column) { m_table.setCell(row, column, shared(column, cell(row, column))); }
    // The run holds the cell's number: it has read it or written it.
    bool hasNumber(int row, int column) const { return m_parsed[std::size_t(row)] & (1u << column); }
    void setTotalLength(const QString &text) { m_table.totalLength = text; }
    void setTotalArea(const QString &text) { m_table.totalArea = text; }
    // As cellNumber: a blank or other text stops the run naming the cell.
    double number(int row, int column)
    {
        if (!hasNumber(row, column))
            keepNumber(row, column, cellNumber(m_table, row, column));
        return slot(row, column);
    }

    // The cell's number, or none when its text is no number: the design checks' way of reading.
    std::optional<double> numberIfAny(int row, int column)
    {
        if (!hasNumber(row, column)) {
            double value = 0;
            if (!ParseDecimal(m_table.cell(row, column), &value))
                return std::nullopt;
            keepNumber(row, column, value);
        }
        return slot(row, column);
    }

private:
    double &slot(int row, int column)
    {
        return m_numbers[std::size_t(row) * T::kColumns + std::size_t(column)];
    }

    // Most results recur all over a network: a few diameters, and the velocities, capacities, falls
    // and flow times that go with them; so do the materials. Such cells share one string, so that a
    // table of many thousand segments keeps a few thousand of them rather than one per cell. What
    // is summed down the network (carried area, time at the head, design flow, levels) rarely
    // repeats and is not looked up.
    const QString &shared(int column, const QString &text)
    {
        switch (column) {
        case T::Material:
        case T::FlowTime:
        case T::Intensity:
        case T::MeanRunoff:
        case T::UnitFlow:
        case T::Diameter:
        case T::InnerDiameter:
        case T::Slope:
        case T::Velocity:
        case T::Capacity:
        case T::Fall:
            break;
        default:
            return text;
        }
        return m_texts.share(text);
    }

    SegmentTable &m_table;
    SharedTexts m_texts;
    std::vector<double> m_numbers; // row by row, kColumns each; valid where the bit is set
    std::vector<quint32> m_parsed; // per row, one bit per column whose number is kept
};

// The range an input cell must keep, as the input boxes hold it: beyond kMaxInputMagnitude the
// results overflow or fill their texts with hundreds of digits.
struct InputRange
{
    double min = 0;
    bool minIncluded = false; // false: the value must exceed min
    double max = kMaxInputMagnitude;
};

const InputRange kPositive{};
const InputRange kNotNegative{0, true};
const InputRange kReturnPeriods{kMinReturnPeriod, true, kMaxReturnPeriod};
const InputRange kManningRoughness{kMinManningRoughness, true, kMaxManningRoughness};
// Ground levels in m: beyond any site on land, and a typo like 45000 for 45.000 is caught.
constexpr double kMaxLevel_m = 9000;
// A node's ground level read from two segments agrees within the rounding of the cells.
constexpr double kLevelTolerance_m = 0.0005;
// Freeboard above the water in an open channel (GB 50014-2021 §5.2.4), m.
constexpr double kDitchFreeboard_m = 0.2;
constexpr double kMaxCover_m = 10;

QString rangeText(const InputRange &range)
{
    if (range.minIncluded && range.min != 0)
        return QStringLiteral("应在%1到%2之间").arg(FormatG(range.min), FormatPlain(range.max));
    return QStringLiteral("%1%2且不大于%3")
        .arg(range.minIncluded ? QStringLiteral("应不小于") : QStringLiteral("应大于"), FormatG(range.min),
             FormatPlain(range.max));
}

// A number read through the input boxes' reader and checked against its range; name and text go
// into the message. The caller has found the text to be a number.
double bounded(const SegmentTable &table, int row, const QString &text, const InputRange &range,
               const QString &name)
{
    double value = 0;
    const bool read = ParseInputNumber(text, &value);
    const bool aboveMin = range.minIncluded ? value >= range.min : value > range.min;
    if (!read || !aboveMin || value > range.max)
        throw LanhengError(QStringLiteral("管段“%1”的%2“%3”%4")
                               .arg(segmentName(table, row), name, text.trimmed(), rangeText(range)));
    return value;
}

// A number's text longer than any typed stops the run before it is read or quoted.
void checkNumberLength(const SegmentTable &t, int row, const QString &name, const QString &text)
{
    if (IsNumberTextTooLong(text))
        throw LanhengError(QStringLiteral("管段“%1”的").arg(segmentName(t, row)) +
                           NumberTextTooLongProblem(name, text));
}

// An input cell: a number within its range, or the run stops naming the segment and the column.
double inputCell(RunCells &cells, int row, int column, const InputRange &range)
{
    cells.number(row, column);
    return bounded(cells.table(), row, cells.cell(row, column), range, SegmentTable::headers().at(column));
}

// The extra flow: 0 when blank or a word, as the file has always meant; a number, finite or not,
// must be one the input boxes take.
double extraFlow(const SegmentTable &table, int row)
{
    const QString &text = table.cell(row, T::ExtraFlow);
    const QString trimmed = text.trimmed();
    const QString header = SegmentTable::headers().at(T::ExtraFlow);
    double value = 0;
    if (ParseDecimal(text, &value))
        return bounded(table, row, text, kNotNegative, header);
    // "nan", "inf", "1e999" and the like read as numbers by C: they are damage, not words.
    const QByteArray latin = trimmed.toLatin1();
    char *end = nullptr;
    if (!trimmed.isEmpty() && QString::fromLatin1(latin) == trimmed) {
        std::strtod(latin.constData(), &end);
        if (end == latin.constData() + latin.size())
            throw LanhengError(QStringLiteral("管段“%1”的%2“%3”不是有效的数值")
                                   .arg(segmentName(table, row), header, trimmed));
    }
    return 0;
}

// A ditch parameter written into the material cell ("n=0.013", "m=2").
double ditchParameter(const SegmentTable &table, int row, const QString &marker, const QString &name,
                      const InputRange &range)
{
    const QString &cell = table.cell(row, T::Material);
    const QString text = TextBetween(cell, marker, QStringLiteral(" "));
    checkNumberLength(table, row, name, text);
    double value = 0;
    if (!cell.contains(marker) || !ParseDecimal(text, &value))
        throw LanhengError(
            QStringLiteral("管段“%1”的%2“%3”不是有效的数值").arg(segmentName(table, row), name, cell));
    return bounded(table, row, text, range, name);
}

bool isDitch(const QString &material, bool *rectangular)
{
    *rectangular = material.contains(DitchEntryName(DitchKind::Rectangular));
    return *rectangular || material.contains(DitchEntryName(DitchKind::Trapezoidal));
}

// The ground levels: none at all, or both ends of every segment, each a level within ±9000 m,
// and a node's level the same wherever the node appears.
void checkGroundLevels(RunCells &cells, const NetworkTopology &net, bool levels)
{
    if (!levels)
        return;
    const SegmentTable &t = cells.table();
    const InputRange range{-kMaxLevel_m, true, kMaxLevel_m};
    struct Seen
    {
        int row;
        int column;
        double level;
    };
    QHash<QString, Seen> nodes;
    for (int r = 0; r < t.rowCount(); ++r) {
        for (const int column : {int(T::GroundStart), int(T::GroundEnd)}) {
            const QString header = SegmentTable::headers().at(column);
            if (t.cell(r, column).trimmed().isEmpty())
                throw LanhengError(QStringLiteral("管段“%1”的%2为空：表中已有地面标高，每个管段两端都应填写")
                                       .arg(segmentName(t, r), header));
            const double level = inputCell(cells, r, column, range);
            const QString &node = column == T::GroundStart ? net.startName(r) : net.endName(r);
            const auto seen = nodes.constFind(node);
            if (seen == nodes.cend()) {
                nodes.insert(node, {r, column, level});
                continue;
            }
            if (std::abs(seen->level - level) > kLevelTolerance_m)
                throw LanhengError(
                    QStringLiteral("节点“%1”的地面标高不一致：管段“%2”的%3为%4，管段“%5”的%6为%7")
                        .arg(node, segmentName(t, seen->row), SegmentTable::headers().at(seen->column),
                             t.cell(seen->row, seen->column).trimmed(), segmentName(t, r), header,
                             t.cell(r, column).trimmed()));
        }
    }
}

// Every input cell of every row, read before anything is written: a number out of its range
// stops the run naming the segment and the column. True when the table has ground levels.
bool checkInputCells(RunCells &cells)
{
    const SegmentTable &t = cells.table();
    bool levels = false;
    for (int r = 0; r < t.rowCount(); ++r) {
        // Each segment and the design check read the material again: in a large table a string
        // shared by the rows is at hand where one per row is not. The text stays as it is.
        cells.shareText(r, T::Material);
        levels = levels || !t.cell(r, T::GroundStart).trimmed().isEmpty() ||
                 !t.cell(r, T::GroundEnd).trimmed().isEmpty();
        for (const int column : {T::Length, T::Area, T::ReturnPeriod, T::RunoffCoefficient, T::ExtraFlow,
                                 T::Slope, T::Diameter}) {
            // The diameter cell of a pipe holds a text such as "DN400"; only a ditch's is a number.
            bool rectangular = false;
            if (column != T::Diameter || isDitch(t.cell(r, T::Material), &rectangular))
                checkNumberLength(t, r, SegmentTable::headers().at(column), t.cell(r, column));
        }
        inputCell(cells, r, T::Length, kPositive);
        inputCell(cells, r, T::Area, kNotNegative);
        inputCell(cells, r, T::ReturnPeriod, kReturnPeriods);
        const double psi = cells.number(r, T::RunoffCoefficient);
        if (!IsRunoffCoefficient(psi))
            throw LanhengError(QStringLiteral("管段“%1”的径流系数“%2”应大于0且不大于1")
                                   .arg(segmentName(t, r), t.cell(r, T::RunoffCoefficient)));
        cells.keepNumber(r, T::ExtraFlow, extraFlow(t, r));
        // A flat segment is read; it carries nothing, which the run then says.
        if (!t.cell(r, T::Slope).trimmed().isEmpty())
            inputCell(cells, r, T::Slope, kNotNegative);
        bool rectangular = false;
        if (isDitch(t.cell(r, T::Material), &rectangular)) {
            ditchParameter(t, r, QStringLiteral("n="), QStringLiteral("粗糙系数"), kManningRoughness);
            inputCell(cells, r, T::Diameter, kPositive);
            if (!rectangular)
                ditchParameter(t, r, QStringLiteral("m="), QStringLiteral("边坡系数"), kNotNegative);
        }
    }
    return levels;
}

QString stopMessage(const QString &before, const QString &name, const QString &after)
{
    return before + kQuote + name + kQuote + after;
}

QString pipeTooSmall(const QString &name) // M1
{
    return stopMessage(QStringLiteral("管段"), name, QStringLiteral("流量超出了所选管材的管径上限，")) +
           kCrLf + QStringLiteral("请增加坡度或者更换管材！");
}

// A kept diameter that the material's list does not hold (typed by hand, or the material changed):
// no flow was compared, so the message must not speak of the largest pipe.
QString diameterNotListed(const QString &name, const QString &diameter, const QString &material)
{
    return stopMessage(QStringLiteral("管段"), name,
                       QStringLiteral("的管径%1不在管材%2%3%2的管径表中，请改用表中的管径或者先初算")
                           .arg(diameter, kQuote, material));
}

QString ditchTooShallow(const QString &name) // M2
{
    // The depth search runs to 1000 m.
    return stopMessage(QStringLiteral("管段"), name, QStringLiteral("有效水深大于1000m，")) + kCrLf +
           QStringLiteral("请增加沟宽或者更换管材！");
}

QString noDiameter(const QString &name) // M3
{
    return stopMessage(QStringLiteral("在管段"), name, QStringLiteral("发现错误管径数据，请检查或先初算"));
}

QString noDepth(const QString &name) // M4
{
    return stopMessage(QStringLiteral("在管段"), name, QStringLiteral("发现错误有效水深，请检查或先初算"));
}

// A stop with its message box text.
struct Stop
{
    QString message;
};

// The minimum cover under a pipe's crown, m, as typed: from 0 to 10 m.
double minCover(const NetworkSettings &settings)
{
    const QString name = QStringLiteral("最小覆土m");
    double value = 0;
    if (!ParseInputNumber(settings.minCover, &value) || value < 0 || value > kMaxCover_m)
        throw LanhengError(QStringLiteral("%1“%2”应在0到%3之间")
                               .arg(name, settings.minCover.trimmed(), FormatG(kMaxCover_m)));
    return value;
}

// Steps before the segments, on every row, upstream first: total length, carried-in areas, total
// area, default slopes, falls, mean runoff coefficients and the concentration time of every head
// segment. Throws LanhengError, and then before it has written any cell: the run works on the
// table itself, which a copy for the failing case would have to duplicate row by row. The rows
// are gone through as few times as possible, which counts in a table of many thousand rows.
// True when the table has ground levels.
bool prepareRows(RunCells &t, const NetworkSettings &settings, const NetworkTopology &net)
{
    const bool levels = checkInputCells(t);
    checkGroundLevels(t, net, levels);
    minCover(settings);
    const int n = t.rowCount();
    const QString defaultSlope = FormatRounded(settings.defaultSlope_permille, 1);
    std::optional<double> defaultSlopeValue; // read from the first blank slope cell on
    // A slope cell was read as a number unless it is blank.
    for (int r = 0; r < n && !defaultSlopeValue; ++r) {
        if (!t.hasNumber(r, T::Slope))
            defaultSlopeValue = cellNumber(t.table(), r, T::Slope, defaultSlope);
    }

    // The own areas, which the rows below read, in one compact array; the total length in row
    // order.
    std::vector<double> area(std::size_t(n), 0.0);
    double length = 0;
    for (int r = 0; r < n; ++r) {
        area[std::size_t(r)] = t.number(r, T::Area);
        length += t.number(r, T::Length);
    }

    // What flows in is the own and carried area of every incoming segment, as written: the texts
    // first, to find a segment without area before anything is written.
    QList<QString> carriedText(n);
    std::vector<double> carried(std::size_t(n), 0.0);
    for (const int r : net.order()) {
        double sum = 0;
        for (const int in : net.incoming(r))
            sum += carried[std::size_t(in)] + area[std::size_t(in)];
        carriedText[r] = FormatRounded(sum, 4);
        carried[std::size_t(r)] = cellNumber(t.table(), r, T::CarriedArea, carriedText.at(r));
        // The mean coefficient and the rain flow divide by the area that drains through the segment.
        if (!(area[std::size_t(r)] + carried[std::size_t(r)] > 0))
            throw LanhengError(QStringLiteral("管段“%1”没有汇水面积（本段面积与转输面积之和不大于0）")
                                   .arg(segmentName(t.table(), r)));
    }

    // Then each row is written in one visit, in computing order: a large table is gone through
    // once more, not twice.
    const QString t1 = FormatRounded(settings.t1_min, 3);
    std::vector<double> mean(std::size_t(n), 0.0); // the mean coefficient as written
    for (const int r : net.order()) {
        if (!t.hasNumber(r, T::Slope))
            t.setCell(r, T::Slope, defaultSlope, *defaultSlopeValue);
        t.setCell(r, T::Fall, FormatRounded(t.number(r, T::Slope) * t.number(r, T::Length) / 1000, 3));
        // Levels are results of the sized segments; without ground levels there are none.
        if (!levels) {
            for (const int column : {T::InvertStart, T::InvertEnd, T::DepthStart, T::DepthEnd}) {
                if (!t.cell(r, column).isNull())
                    t.setCell(r, column, QString());
            }
        }

        const double A = area[std::size_t(r)];
        const double carriedIn = carried[std::size_t(r)];
        t.setCell(r, T::CarriedArea, carriedText.at(r), carriedIn);
        const double psi = t.number(r, T::RunoffCoefficient);
        const std::span<const int> incoming = net.incoming(r);
        double value = psi;
        if (!incoming.empty()) {
            const double F = A + carriedIn;
            value = psi * A / F;
            if (incoming.size() == 1) {
                // One segment above: its whole area is the carried cell.
                value += mean[std::size_t(incoming.front())] * carriedIn / F;
            } else {
                for (const int in : incoming)
                    value += mean[std::size_t(in)] * (area[std::size_t(in)] + carried[std::size_t(in)]) / F;
            }
        }
        t.setCell(r, T::MeanRunoff, FormatRounded(value, 3));
        mean[std::size_t(r)] = t.number(r, T::MeanRunoff);
        if (incoming.empty())
            t.setCell(r, T::ConcentrationTime, t1);
    }
    t.setTotalLength(FormatRounded(length, 2));
    double total = 0;
    for (const int r : net.outfalls())
        total += carried[std::size_t(r)] + area[std::size_t(r)];
    t.setTotalArea(FormatRounded(total, 4));
    return levels;
}

class NetworkRun
{
public:
    NetworkRun(RunCells &cells, const NetworkSettings &settings, SegmentRainSource &rain,
               const NetworkTopology &net, bool levels)
        : formulas(cells.rowCount()), t(cells), settings(settings), source(rain), net(net),
          m_out(std::size_t(cells.rowCount())), m_levels(levels), m_cover_m(minCover(settings))
    {
    }

    // One segment, after all of its incoming ones; throws Stop or LanhengError.
    void segment(int r);

    QList<FormulaUse> formulas; // per row, as far as the run got

private:
    const PipeMaterial &material(const QString &name);
    // Column 6 from the velocity.
    void writeFlowTime(int r, double velocity_ms);
    // Column 5 of a segment below others: the longest path to its head.
    void writeConcentrationTime(int r);
    // The invert levels and burial depths of a sized segment of height h (m).
    void writeLevels(int r, double height_m, double cover_m);
    // The formula the row used; the segments of a network mostly use one or two formulas, whose
    // texts they share.
    void keepFormula(int r, const FormulaUse &use);

    RunCells &t;
    const NetworkSettings &settings;
    SegmentRainSource &source;
    const NetworkTopology &net;
    QHash<QString, PipeMaterial> m_materials; // each material is read once per run
    FormulaUse m_lastFormula;                 // the texts the last row's formula use shares
    // What the segment below reads of a computed segment, as its cells give it. Kept per row in one
    // compact array: in a network of many thousand rows the row above may lie anywhere in the table.
    struct Outflow
    {
        double time_min = 0; // time at the head plus the flow time
        double flow_ls = 0;  // design flow
        double extra_ls = 0; // extra flow of the segment and all upstream
        double height_m = 0; // pipe diameter used, or ditch water depth + freeboard
        double invertEnd_m = 0;
    };
    std::vector<Outflow> m_out;
    bool m_levels;
    double m_cover_m;
};

const PipeMaterial &NetworkRun::material(const QString &name)
{
    auto it = m_materials.find(name);
    if (it == m_materials.end())
        it = m_materials.insert(name, ReadPipeMaterial(settings.pipes, name));
    return *it;
}

void NetworkRun::keepFormula(int r, const FormulaUse &use)
{
    FormulaUse &kept = formulas[r];
    kept = use;
    if (use.sameFormula(m_lastFormula) && use.condition == m_lastFormula.condition) {
        kept.title = m_lastFormula.title;
        kept.text = m_lastFormula.text;
        kept.source = m_lastFormula.source;
        kept.condition = m_lastFormula.condition;
    } else {
        m_lastFormula = use;
    }
}

void NetworkRun::writeFlowTime(int r, double velocity_ms)
{
    const double flowTime = t.number(r, T::Length) / velocity_ms / 60;
    if (!(velocity_ms > 0) || !std::isfinite(flowTime))
        throw LanhengError(
            QStringLiteral("管段“%1”的流速为0，无法计算管内时间").arg(segmentName(t.table(), r)));
    t.setCell(r, T::FlowTime, FormatRounded(flowTime, 3));
    m_out[std::size_t(r)].time_min = t.number(r, T::ConcentrationTime) + t.number(r, T::FlowTime);
}

void NetworkRun::writeConcentrationTime(int r)
{
    const std::span<const int> incoming = net.incoming(r);
    if (incoming.empty())
        return;
    double longest = 0;
    for (const int in : incoming)
        longest = std::max(longest, m_out[std::size_t(in)].time_min);
    t.setCell(r, T::ConcentrationTime, FormatRounded(longest, 3));
}

void NetworkRun::writeLevels(int r, double height_m, double cover_m)
{
    m_out[std::size_t(r)].height_m = height_m;
    if (!m_levels)
        return;
    const double groundStart = t.number(r, T::GroundStart);
    const double groundEnd = t.number(r, T::GroundEnd);
    const double fall = t.number(r, T::Fall);
    // Deep enough for the cover at both ends, and crowns matched with every incoming segment
    // without ever rising above an incoming invert.
    double invert = std::min(groundStart - cover_m - height_m, groundEnd - cover_m - height_m + fall);
    for (const int in : net.incoming(r)) {
        const double inEnd = m_out[std::size_t(in)].invertEnd_m;
        invert = std::min(invert, std::min(inEnd + m_out[std::size_t(in)].height_m - height_m, inEnd));
    }
    t.setCell(r, T::InvertStart, FormatRounded(invert, 3));
    const double start = t.number(r, T::InvertStart);
    t.setCell(r, T::InvertEnd, FormatRounded(start - fall, 3));
    t.setCell(r, T::DepthStart, FormatRounded(groundStart - start, 3));
    m_out[std::size_t(r)].invertEnd_m = t.number(r, T::InvertEnd);
    t.setCell(r, T::DepthEnd, FormatRounded(groundEnd - m_out[std::size_t(r)].invertEnd_m, 3));
}

void NetworkRun::segment(int r)
{
    // Named in messages only: the number cell of a large table is not read for every segment.
    const auto name = [this, r] { return segmentName(t.table(), r); };
    const QString materialText = t.cell(r, T::Material).trimmed();
    bool rectangular = false;
    const bool ditch = isDitch(materialText, &rectangular);

    writeConcentrationTime(r);
    // The segment's values as the main calculation takes them.
    const double P = t.number(r, T::ReturnPeriod);
    const double time = t.number(r, T::ConcentrationTime);
    const double F_m2 = (t.number(r, T::Area) + t.number(r, T::CarriedArea)) * 10000;
    const double psi = t.number(r, T::MeanRunoff);
    const double slope = t.number(r, T::Slope);
    double width = 0, roughness = 0, sideSlope = 0, depth = 0;
    if (ditch) {
        roughness =
            ditchParameter(t.table(), r, QStringLiteral("n="), QStringLiteral("粗糙系数"), kManningRoughness);
        width = t.number(r, T::Diameter);
        if (!rectangular)
            sideSlope =
                ditchParameter(t.table(), r, QStringLiteral("m="), QStringLiteral("边坡系数"), kNotNegative);
    } else if (materialText.isEmpty()) {
        throw LanhengError(QStringLiteral("管段“%1”的管(沟)材质为空").arg(name()));
    }

    const SegmentRain rain = source.rain(P, time, F_m2, psi);
    if (rain.kind == SegmentRain::NoFormula)
        throw LanhengError(QStringLiteral("管段“%1”没有对应的公式").arg(name()));
    if (rain.kind != SegmentRain::Computed)
        throw LanhengError(rain.errorMessage);
    if (!std::isfinite(rain.intensity_LSha) || !std::isfinite(rain.flow_ls) || !std::isfinite(rain.flow_m3s))
        throw LanhengError(QStringLiteral("管段“%1”的暴雨强度不是有效的数值").arg(name()));

    keepFormula(r, rain.formula);
    t.setCell(r, T::Intensity, FormatRounded(rain.intensity_LSha, 2));
    t.setCell(r, T::UnitFlow, FormatRounded(psi * rain.intensity_LSha, 2));
    // Extra flow entering anywhere upstream stays in the sewer down to the outfall.
    double carriedExtra_ls = 0;
    double upstreamFlow_ls = 0;
    for (const int in : net.incoming(r)) {
        carriedExtra_ls += m_out[std::size_t(in)].extra_ls;
        upstreamFlow_ls = std::max(upstreamFlow_ls, m_out[std::size_t(in)].flow_ls);
    }
    const double extra_ls = t.number(r, T::ExtraFlow) + carriedExtra_ls; // blank reads as 0
    m_out[std::size_t(r)].extra_ls = extra_ls;
    double flow_ls = rain.flow_ls + extra_ls;
    double flow_m3s = rain.flow_m3s + extra_ls / 1000;
    // Optionally a long pipe with little new area keeps the largest flow it receives.
    if (settings.keepUpstreamFlow && flow_ls < upstreamFlow_ls) {
        flow_ls = upstreamFlow_ls;
        flow_m3s = upstreamFlow_ls / 1000;
    }
    t.setCell(r, T::DesignFlow, FormatRounded(flow_ls, 2));
    m_out[std::size_t(r)].flow_ls = t.number(r, T::DesignFlow);

    if (!ditch) {
        const PipeMaterial &pipe = material(materialText);
        if (pipe.nominalDiameters.isEmpty())
            throw LanhengError(QStringLiteral("管段“%1”的管材“%2”没有管径数据").arg(name(), materialText));
        PipeSizing sizing;
        bool carried = false;
        if (!settings.recheck) {
            carried = FindMinDiameter(pipe, settings.byInner, flow_m3s, 1.0, slope, &sizing);
        } else {
            const QString kept = t.cell(r, T::Diameter).trimmed();
            double nominal_mm = 0;
            if (kept.isEmpty() || !ReadDiameterText(kept, pipe.prefix, &nominal_mm))
                throw Stop{noDiameter(name())};
            carried = PipeFlowAtDiameter(pipe, settings.byInner, nominal_mm, 1.0, slope, &sizing);
            const QList<PipeMaterial::Entry> entries = pipe.entries();
            const bool listed =
                std::any_of(entries.cbegin(), entries.cend(),
                            [nominal_mm](const auto &entry) { return entry.nominal_mm == nominal_mm; });
            if (!listed)
                throw Stop{diameterNotListed(name(), kept, materialText)};
        }
        if (!carried)
            throw Stop{pipeTooSmall(name())};
        double capacity_ls = 0, capacity_m3h = 0;
        double capacity_m3s = sizing.capacity_m3s;
        ConvertFlow(capacity_ls, capacity_m3s, capacity_m3h);
        writeFlowTime(r, sizing.velocity_ms);
        t.setCell(r, T::Diameter, PipeDiameterText(sizing.prefix, sizing.nominalDiameter_mm));
        t.setCell(r, T::InnerDiameter, FormatG(sizing.calculationDiameter_mm));
        t.setCell(r, T::Velocity, FormatRounded(sizing.velocity_ms, 2));
        t.setCell(r, T::Capacity, FormatRounded(capacity_ls, 3));
        writeLevels(r, t.number(r, T::InnerDiameter) / 1000, m_cover_m);
        return;
    }

    double velocity_ms = 0, capacity_ls = 0;
    if (!settings.recheck) {
        if (!SolveDitchDepth(flow_ls, width, roughness, slope / 1000, sideSlope, depth, velocity_ms,
                             capacity_ls))
            throw Stop{ditchTooShallow(name())};
        // The solved depth is a whole number of millimetres up to the rounding of its summed steps;
        // the row goes on with the depth as written, so that a re-check finds the same section.
        depth = RoundHalfUp(depth, 3);
    } else {
        const QString kept = t.cell(r, T::InnerDiameter);
        if (!kept.trimmed().isEmpty() &&
            !ParseDecimal(TextBetween(kept, QStringLiteral("×"), QStringLiteral(" ")), &depth))
            depth = 0;
        if (depth == 0)
            throw Stop{noDepth(name())};
    }
    double area = 0, perimeter = 0, radius = 0, capacity_m3s = 0, capacity_m3h = 0;
    if (!DitchFlow(width, depth, roughness, slope / 1000, sideSlope, area, perimeter, radius, velocity_ms,
                   capacity_m3s))
        throw LanhengError(QStringLiteral("管段“%1”的明沟参数无法计算流量").arg(name()));
    capacity_ls = 0;
    ConvertFlow(capacity_ls, capacity_m3s, capacity_m3h);
    writeFlowTime(r, velocity_ms);
    t.setCell(r, T::InnerDiameter, DitchSectionText(width, depth));
    t.setCell(r, T::Velocity, FormatRounded(velocity_ms, 2));
    t.setCell(r, T::Capacity, FormatRounded(capacity_ls, 3));
    // An open channel has no cover; its top is the water depth and the freeboard.
    writeLevels(r, depth + kDitchFreeboard_m, 0);
}

} // namespace

NetworkOutcome CalcNetwork(SegmentTable &table, const NetworkSettings &settings, SegmentRainSource &rain)
{
    NetworkOutcome outcome;
    if (table.isEmpty())
        return outcome;
    QString shapeError;
    const std::optional<NetworkTopology> net = NetworkTopology::build(table, &shapeError);
    if (!net) {
        outcome.kind = NetworkOutcome::Stopped;
        outcome.message = QStringLiteral("出错：") + shapeError;
        return outcome;
    }
    // A bad cell found before the segments leaves the table as it was (prepareRows).
    RunCells cells(table);
    bool levels = false;
    try {
        levels = prepareRows(cells, settings, *net);
    } catch (const LanhengError &e) {
        outcome.kind = NetworkOutcome::Stopped;
        outcome.message = QStringLiteral("出错：") + e.message();
        return outcome;
    }

    NetworkRun run(cells, settings, rain, *net, levels);
    const CellNumbers numbers = [&cells](int row, int column) { return cells.numberIfAny(row, column); };
    const QList<int> &order = net->order();
    for (qsizetype k = 0; k < order.size(); ++k) {
        const int r = order.at(k);
        try {
            run.segment(r);
        } catch (const Stop &stop) {
            outcome.message = stop.message;
        } catch (const LanhengError &e) {
            outcome.message = QStringLiteral("出错：") + e.message();
        }
        if (!outcome.message.isNull()) {
            outcome.formulas = run.formulas;
            outcome.kind = NetworkOutcome::Stopped;
            outcome.stopRow = r;
            outcome.findings = CheckNetworkDesign(table, settings.pipes, *net, order.mid(0, k), numbers);
            return outcome;
        }
    }
    outcome.kind = NetworkOutcome::Done;
    outcome.formulas = run.formulas;
    outcome.findings = CheckNetworkDesign(table, settings.pipes, *net, order, numbers);
    return outcome;
}

CalcBookData CalcBookDataOf(const SegmentTable &table, const CalcBookHeader &header)
{
    CalcBookData data;
    data.header = header;
    data.rows = table.rows();
    return data;
}
