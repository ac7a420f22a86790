#include "calc/IntensityTable.h"

#include "base/NumericHelpers.h"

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
    IntensityTable table{periods, durations, {}};
    for (double t : durations) {
        QList<IntensityCell> row;
        for (double P : periods) {
            IntensityCell cell = at(P, t);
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
    return QStringLiteral("q（L/(s·ha)）");
}

double IntensityIn(double q_LSha, IntensityUnit unit)
{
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
    return FormatRounded(IntensityIn(cell.q_LSha, unit), unit == IntensityUnit::MmMin ? 3 : 2);
}

bool ParseNumberList(const QString &text, QList<double> *numbers)
{
    numbers->clear();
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
