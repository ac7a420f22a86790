/*
 * Builds, filters and prints intensity tables. BuildIntensityTable asks `at` for each cell, one
 * row per duration and one column per period, and marks unusable values. WithCoveredPeriodsOnly
 * drops whole columns that hold no value. IntensityTableLines and IntensityPointText print values
 * through IntensityCellText, which converts from L/(s·ha) with IntensityIn.
 */
#include "calc/IntensityTable.h"

#include "base/NumericHelpers.h"

#include <algorithm>
#include <cmath>

QList<double> DefaultIntensityPeriods()
{
    return {1, 2, 3, 5, 10, 20, 30, 50, 100};
}

QList<double> DefaultIntensityDurations()
{
    return {5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180};
}

IntensityTable BuildIntensityTable(const QList<double> &periods, const QList<double> &durations,
                                   const std::function<IntensityCell(double P, double t)> &at)
{
    // cells starts empty and gets one row per duration, so cells[d][p] matches durations[d] and
    // periods[p].
    IntensityTable table{periods, durations, {}};
    for (double t : durations) {
        QList<IntensityCell> row;
        for (double P : periods) {
            IntensityCell cell = at(P, t);
            // Only Value cells are checked, and other kinds from `at` pass through unchanged. NaN,
            // infinity, zero or a negative value becomes "×".
            if (cell.kind == IntensityCell::Value && !(std::isfinite(cell.q_LSha) && cell.q_LSha > 0))
                cell.kind = IntensityCell::Unusable;
            row << cell;
        }
        table.cells << row;
    }
    return table;
}

bool ParseIntensityUnit(const QString &text, IntensityUnit *unit)
{
    // The match is exact and case-sensitive ("Q" is rejected), and *unit is left untouched on
    // false.
    if (text == QLatin1String("q"))
        *unit = IntensityUnit::LsHa;
    else if (text == QLatin1String("i-min"))
        *unit = IntensityUnit::MmMin;
    else if (text == QLatin1String("i-h"))
        *unit = IntensityUnit::MmH;
    else
        return false;
    return true;
}

QString IntensityUnitCaption(IntensityUnit unit)
{
    switch (unit) {
    case IntensityUnit::MmMin:
        return QStringLiteral("i（mm/min）");
    case IntensityUnit::MmH:
        return QStringLiteral("i（mm/h）");
    case IntensityUnit::LsHa:
        break;
    }
    // LsHa, and any value outside the enum, falls through to the L/(s·ha) caption.
    return QStringLiteral("q（L/(s·ha)）");
}

double IntensityIn(double q_LSha, IntensityUnit unit)
{
    // q is the only non-zero input, and the two other units are read back after ConvertIntensity.
    double q = q_LSha, perMin = 0, perHour = 0;
    ConvertIntensity(q, perMin, perHour);
    return unit == IntensityUnit::MmMin ? perMin : unit == IntensityUnit::MmH ? perHour : q;
}

QString IntensityCellText(const IntensityCell &cell, IntensityUnit unit)
{
    switch (cell.kind) {
    case IntensityCell::NoFormula:
        return QStringLiteral("—");
    case IntensityCell::Unusable:
        return QStringLiteral("×");
    case IntensityCell::Value:
        break;
    }
    // mm/min gets 3 decimals because its values are 60 times smaller than those in mm/h.
    return FormatRounded(IntensityIn(cell.q_LSha, unit), unit == IntensityUnit::MmMin ? 3 : 2);
}

IntensityTable WithCoveredPeriodsOnly(const IntensityTable &table)
{
    // One empty row per duration is made up front so that each kept period's column can be
    // appended to every row.
    IntensityTable covered{{}, table.durations, QList<QList<IntensityCell>>(table.durations.size())};
    for (qsizetype p = 0; p < table.periods.size(); ++p) {
        // Every row is assumed to have as many cells as there are periods. A column of only "—"
        // and "×" is dropped.
        const bool hasValue = std::any_of(table.cells.cbegin(), table.cells.cend(), [p](const auto &row) {
            return row.at(p).kind == IntensityCell::Value;
        });
        if (!hasValue)
            continue;
        covered.periods << table.periods.at(p);
        for (qsizetype d = 0; d < table.cells.size(); ++d)
            covered.cells[d] << table.cells.at(d).at(p);
    }
    return covered;
}

QString IntensityPointText(double P, double t, double q_LSha, IntensityUnit unit)
{
    const QString symbol = unit == IntensityUnit::LsHa ? QStringLiteral("q") : QStringLiteral("i");
    const QString unitText = unit == IntensityUnit::MmMin ? QStringLiteral("mm/min")
                             : unit == IntensityUnit::MmH ? QStringLiteral("mm/h")
                                                          : QStringLiteral("L/(s·ha)");
    return QStringLiteral("P=%1年  t=%2min  %3=%4 %5")
        .arg(FormatG(P), FormatG(t), symbol,
             IntensityCellText(IntensityCell{IntensityCell::Value, q_LSha}, unit), unitText);
}

bool ParseNumberList(const QString &text, QList<double> *numbers)
{
    numbers->clear();
    // An empty text splits into one empty part that does not read, so "" returns false, as do
    // "1,,2" and any entry that is zero or negative. On false, the list keeps the numbers read
    // before the failing entry.
    for (const QString &part : text.split(QLatin1Char(','))) {
        double value = 0;
        if (!ParseDecimal(part, &value) || !(value > 0))
            return false;
        numbers->append(value);
    }
    return !numbers->isEmpty();
}

QStringList IntensityTableLines(const IntensityTable &table, IntensityUnit unit)
{
    QStringList lines{QStringLiteral("暴雨强度 ") + IntensityUnitCaption(unit)};
    QStringList header{QStringLiteral("t（min）\\P（年）")};
    for (double P : table.periods)
        header << FormatG(P);
    lines << header.join(QLatin1Char('\t'));
    for (qsizetype d = 0; d < table.durations.size(); ++d) {
        QStringList row{FormatG(table.durations.at(d))};
        for (const IntensityCell &cell : table.cells.at(d))
            row << IntensityCellText(cell, unit);
        lines << row.join(QLatin1Char('\t'));
    }
    return lines;
}
