#include "network/CalcNetwork.h"

#include "LanhengError.h"
#include "base/NumberText.h"
#include "base/NumericHelpers.h"
#include "calc/DitchHydraulics.h"
#include "calc/DitchKind.h"
#include "calc/PipeHydraulics.h"
#include "network/SegmentTable.h"

#include <QHash>

#include <cmath>
#include <cstdlib>

namespace {

using T = SegmentTable;

const QString kCrLf = QStringLiteral("\r\n");
const QChar kQuote = QLatin1Char('"');

// The segment's name in messages: its number cell, or the number it would have.
QString segmentName(const SegmentTable &table, int row)
{
    const QString number = table.cell(row, T::Number).trimmed();
    return number.isEmpty() ? QStringLiteral("%1-%2").arg(row + 1).arg(row + 2) : number;
}

// A cell the run needs as a number. A blank or other text stops the run naming the cell.
double cellNumber(const SegmentTable &table, int row, int column)
{
    const QString &text = table.cell(row, column);
    double value = 0;
    if (ParseDecimal(text, &value))
        return value;
    const QString header = SegmentTable::headers().at(column);
    if (text.trimmed().isEmpty())
        throw LanhengError(QStringLiteral("管段“%1”的%2为空").arg(segmentName(table, row), header));
    throw LanhengError(
        QStringLiteral("管段“%1”的%2“%3”不是有效的数值").arg(segmentName(table, row), header, text));
}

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

QString rangeText(const InputRange &range)
{
    if (range.minIncluded && range.min > 0)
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
double inputCell(const SegmentTable &table, int row, int column, const InputRange &range)
{
    cellNumber(table, row, column);
    return bounded(table, row, table.cell(row, column), range, SegmentTable::headers().at(column));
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

// Every input cell of every row, read before anything is written: a number out of its range
// stops the run naming the segment and the column.
void checkInputCells(const SegmentTable &t)
{
    for (int r = 0; r < t.rowCount(); ++r) {
        for (const int column : {T::Length, T::Area, T::ReturnPeriod, T::RunoffCoefficient, T::ExtraFlow,
                                 T::Slope, T::Diameter}) {
            // The diameter cell of a pipe holds a text such as "DN400"; only a ditch's is a number.
            bool rectangular = false;
            if (column != T::Diameter || isDitch(t.cell(r, T::Material), &rectangular))
                checkNumberLength(t, r, SegmentTable::headers().at(column), t.cell(r, column));
        }
        inputCell(t, r, T::Length, kPositive);
        inputCell(t, r, T::Area, kNotNegative);
        inputCell(t, r, T::ReturnPeriod, kReturnPeriods);
        const double psi = cellNumber(t, r, T::RunoffCoefficient);
        if (!IsRunoffCoefficient(psi))
            throw LanhengError(QStringLiteral("管段“%1”的径流系数“%2”应大于0且不大于1")
                                   .arg(segmentName(t, r), t.cell(r, T::RunoffCoefficient)));
        extraFlow(t, r);
        // A flat segment is read; it carries nothing, which the run then says.
        if (!t.cell(r, T::Slope).trimmed().isEmpty())
            inputCell(t, r, T::Slope, kNotNegative);
        bool rectangular = false;
        if (isDitch(t.cell(r, T::Material), &rectangular)) {
            ditchParameter(t, r, QStringLiteral("n="), QStringLiteral("粗糙系数"), kPositive);
            inputCell(t, r, T::Diameter, kPositive);
            if (!rectangular)
                ditchParameter(t, r, QStringLiteral("m="), QStringLiteral("边坡系数"), kNotNegative);
        }
    }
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

// Steps before the segments, on every row: total length, carried-in areas, total area, default
// slopes, falls, mean runoff coefficients and the first concentration time. Throws LanhengError.
void prepareRows(SegmentTable &t, const NetworkSettings &settings)
{
    checkInputCells(t);
    const int n = t.rowCount();
    double length = 0;
    for (int r = 0; r < n; ++r)
        length += cellNumber(t, r, T::Length);
    t.totalLength = FormatRounded(length, 2);

    t.setCell(0, T::CarriedArea, FormatRounded(0, 4));
    for (int r = 1; r < n; ++r)
        t.setCell(r, T::CarriedArea,
                  FormatRounded(cellNumber(t, r - 1, T::CarriedArea) + cellNumber(t, r - 1, T::Area), 4));
    t.totalArea = FormatRounded(cellNumber(t, n - 1, T::CarriedArea) + cellNumber(t, n - 1, T::Area), 4);

    const QString defaultSlope = FormatRounded(settings.defaultSlope_permille, 1);
    for (int r = 0; r < n; ++r) {
        if (t.cell(r, T::Slope).trimmed().isEmpty())
            t.setCell(r, T::Slope, defaultSlope);
    }
    for (int r = 0; r < n; ++r)
        t.setCell(r, T::Fall,
                  FormatRounded(cellNumber(t, r, T::Slope) * cellNumber(t, r, T::Length) / 1000, 3));

    for (int r = 0; r < n; ++r) {
        const double A = cellNumber(t, r, T::Area);
        const double carried = cellNumber(t, r, T::CarriedArea);
        const double psi = cellNumber(t, r, T::RunoffCoefficient);
        // The mean coefficient and the rain flow divide by the area that drains through the segment.
        if (!(A + carried > 0))
            throw LanhengError(QStringLiteral("管段“%1”没有汇水面积（本段面积与转输面积之和不大于0）")
                                   .arg(segmentName(t, r)));
        if (r == 0) {
            t.setCell(r, T::MeanRunoff, FormatRounded(psi, 3));
            continue;
        }
        const double upstream = cellNumber(t, r - 1, T::MeanRunoff);
        t.setCell(r, T::MeanRunoff,
                  FormatRounded(psi * A / (A + carried) + upstream * carried / (A + carried), 3));
    }
    t.setCell(0, T::ConcentrationTime, FormatRounded(settings.t1_min, 3));
}

class NetworkRun
{
public:
    NetworkRun(SegmentTable &table, const NetworkSettings &settings, SegmentRainSource &rain)
        : formulas(table.rowCount()), t(table), settings(settings), source(rain)
    {
    }

    // One segment; throws Stop or LanhengError.
    void segment(int r);

    QList<FormulaUse> formulas; // per row, as far as the run got

private:
    const PipeMaterial &material(const QString &name);
    // Column 6, the next row's column 5 and the velocity and capacity columns.
    void writeFlowTime(int r, double velocity_ms);

    SegmentTable &t;
    const NetworkSettings &settings;
    SegmentRainSource &source;
    QHash<QString, PipeMaterial> m_materials; // each material is read once per run
};

const PipeMaterial &NetworkRun::material(const QString &name)
{
    auto it = m_materials.find(name);
    if (it == m_materials.end())
        it = m_materials.insert(name, ReadPipeMaterial(settings.pipes, name));
    return *it;
}

void NetworkRun::writeFlowTime(int r, double velocity_ms)
{
    const double flowTime = cellNumber(t, r, T::Length) / velocity_ms / 60;
    if (!(velocity_ms > 0) || !std::isfinite(flowTime))
        throw LanhengError(QStringLiteral("管段“%1”的流速为0，无法计算管内时间").arg(segmentName(t, r)));
    t.setCell(r, T::FlowTime, FormatRounded(flowTime, 3));
    if (r + 1 < t.rowCount())
        t.setCell(r + 1, T::ConcentrationTime,
                  FormatRounded(cellNumber(t, r, T::ConcentrationTime) + cellNumber(t, r, T::FlowTime), 3));
}

void NetworkRun::segment(int r)
{
    const QString name = segmentName(t, r);
    const QString materialText = t.cell(r, T::Material).trimmed();
    bool rectangular = false;
    const bool ditch = isDitch(materialText, &rectangular);

    // The segment's values as the main calculation takes them.
    const double P = cellNumber(t, r, T::ReturnPeriod);
    const double time = cellNumber(t, r, T::ConcentrationTime);
    const double F_m2 = (cellNumber(t, r, T::Area) + cellNumber(t, r, T::CarriedArea)) * 10000;
    const double psi = cellNumber(t, r, T::MeanRunoff);
    const double slope = cellNumber(t, r, T::Slope);
    double width = 0, roughness = 0, sideSlope = 0, depth = 0;
    if (ditch) {
        roughness = ditchParameter(t, r, QStringLiteral("n="), QStringLiteral("粗糙系数"), kPositive);
        width = cellNumber(t, r, T::Diameter);
        if (!rectangular)
            sideSlope = ditchParameter(t, r, QStringLiteral("m="), QStringLiteral("边坡系数"), kNotNegative);
    } else if (materialText.isEmpty()) {
        throw LanhengError(QStringLiteral("管段“%1”的管(沟)材质为空").arg(name));
    }

    const SegmentRain rain = source.rain(P, time, F_m2, psi);
    if (rain.kind == SegmentRain::NoFormula)
        throw LanhengError(QStringLiteral("管段“%1”没有对应的公式").arg(name));
    if (rain.kind != SegmentRain::Computed)
        throw LanhengError(rain.errorMessage);
    if (!std::isfinite(rain.intensity_LSha) || !std::isfinite(rain.flow_ls) || !std::isfinite(rain.flow_m3s))
        throw LanhengError(QStringLiteral("管段“%1”的暴雨强度不是有效的数值").arg(name));

    formulas[r] = rain.formula;
    t.setCell(r, T::Intensity, FormatRounded(rain.intensity_LSha, 2));
    t.setCell(r, T::UnitFlow, FormatRounded(psi * rain.intensity_LSha, 2));
    const double extra_ls = extraFlow(t, r); // the only input that falls back to 0
    t.setCell(r, T::DesignFlow, FormatRounded(rain.flow_ls + extra_ls, 2));

    if (!ditch) {
        const PipeMaterial &pipe = material(materialText);
        if (pipe.nominalDiameters.isEmpty())
            throw LanhengError(QStringLiteral("管段“%1”的管材“%2”没有管径数据").arg(name, materialText));
        PipeSizing sizing;
        bool carried = false;
        if (!settings.recheck) {
            carried =
                FindMinDiameter(pipe, settings.byInner, rain.flow_m3s + extra_ls / 1000, 1.0, slope, &sizing);
        } else {
            const QString kept = t.cell(r, T::Diameter).trimmed();
            double nominal_mm = 0;
            if (kept.isEmpty() || !ReadDiameterText(kept, pipe.prefix, &nominal_mm))
                throw Stop{noDiameter(name)};
            carried = PipeFlowAtDiameter(pipe, settings.byInner, nominal_mm, 1.0, slope, &sizing);
        }
        if (!carried)
            throw Stop{pipeTooSmall(name)};
        double capacity_ls = 0, capacity_m3h = 0;
        double capacity_m3s = sizing.capacity_m3s;
        ConvertFlow(capacity_ls, capacity_m3s, capacity_m3h);
        writeFlowTime(r, sizing.velocity_ms);
        t.setCell(r, T::Diameter, PipeDiameterText(sizing.prefix, sizing.nominalDiameter_mm));
        t.setCell(r, T::InnerDiameter, FormatG(sizing.calculationDiameter_mm));
        t.setCell(r, T::Velocity, FormatRounded(sizing.velocity_ms, 2));
        t.setCell(r, T::Capacity, FormatRounded(capacity_ls, 3));
        return;
    }

    double velocity_ms = 0, capacity_ls = 0;
    if (!settings.recheck) {
        if (!SolveDitchDepth(rain.flow_ls + extra_ls, width, roughness, slope / 1000, sideSlope, depth,
                             velocity_ms, capacity_ls))
            throw Stop{ditchTooShallow(name)};
        // The solved depth is a whole number of millimetres up to the rounding of its summed steps;
        // the row goes on with the depth as written, so that a re-check finds the same section.
        depth = RoundHalfUp(depth, 3);
    } else {
        const QString kept = t.cell(r, T::InnerDiameter);
        if (!kept.trimmed().isEmpty() &&
            !ParseDecimal(TextBetween(kept, QStringLiteral("×"), QStringLiteral(" ")), &depth))
            depth = 0;
        if (depth == 0)
            throw Stop{noDepth(name)};
    }
    double area = 0, perimeter = 0, radius = 0, capacity_m3s = 0, capacity_m3h = 0;
    if (!DitchFlow(width, depth, roughness, slope / 1000, sideSlope, area, perimeter, radius, velocity_ms,
                   capacity_m3s))
        throw LanhengError(QStringLiteral("管段“%1”的明沟参数无法计算流量").arg(name));
    capacity_ls = 0;
    ConvertFlow(capacity_ls, capacity_m3s, capacity_m3h);
    writeFlowTime(r, velocity_ms);
    t.setCell(r, T::InnerDiameter, DitchSectionText(width, depth));
    t.setCell(r, T::Velocity, FormatRounded(velocity_ms, 2));
    t.setCell(r, T::Capacity, FormatRounded(capacity_ls, 3));
}

} // namespace

NetworkOutcome CalcNetwork(SegmentTable &table, const NetworkSettings &settings, SegmentRainSource &rain)
{
    NetworkOutcome outcome;
    if (table.isEmpty())
        return outcome;
    // The steps over all rows run on a copy: a bad cell there leaves the table as it was.
    SegmentTable prepared = table;
    try {
        prepareRows(prepared, settings);
    } catch (const LanhengError &e) {
        outcome.kind = NetworkOutcome::Stopped;
        outcome.message = QStringLiteral("出错：") + e.message();
        return outcome;
    }
    table = std::move(prepared);

    NetworkRun run(table, settings, rain);
    for (int r = 0; r < table.rowCount(); ++r) {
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
            outcome.findings = CheckNetworkDesign(table, settings.pipes, r);
            return outcome;
        }
    }
    outcome.kind = NetworkOutcome::Done;
    outcome.formulas = run.formulas;
    outcome.findings = CheckNetworkDesign(table, settings.pipes);
    return outcome;
}

CalcBookData CalcBookDataOf(const SegmentTable &table, const CalcBookHeader &header)
{
    CalcBookData data;
    data.header = header;
    data.rows = table.rows();
    return data;
}
