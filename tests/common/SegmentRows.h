#pragma once

// Lines of segments for the tests of the calculation, the session, the panel and the command line,
// as the row editor writes them.

#include "network/SegmentTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// One input row: P = 3 a, ψ = 0.650, no extra flow; width for a ditch, the slope blank unless given.
inline QStringList InputRow(const QString &area, const QString &material, const QString &width = QString(),
                            const QString &slope = QString(), const QString &length = QStringLiteral("50.00"))
{
    QStringList row(SegmentTable::kColumns, QString());
    row[SegmentTable::Length] = length;
    row[SegmentTable::Area] = area;
    row[SegmentTable::ReturnPeriod] = QStringLiteral("3.0");
    row[SegmentTable::RunoffCoefficient] = QStringLiteral("0.650");
    row[SegmentTable::ExtraFlow] = QStringLiteral("0.00");
    row[SegmentTable::Material] = material;
    row[SegmentTable::Diameter] = width;
    row[SegmentTable::Slope] = slope;
    return row;
}

// The rows as one line, numbered 1-2, 2-3 ….
inline SegmentTable Line(const QList<QStringList> &rows)
{
    SegmentTable table;
    table.setRows(rows);
    table.renumber();
    return table;
}

// A pipe, a trapezoidal and a rectangular ditch of 0.5, 0.3 and 0.2 ha, each 50 m at slope 3.0.
inline QList<QStringList> ThreeSegmentRows()
{
    return {
        InputRow(QStringLiteral("0.5000"), QStringLiteral("钢筋混凝土管"), QString(), QStringLiteral("3.0")),
        InputRow(QStringLiteral("0.3000"), QStringLiteral("梯形明沟 n=0.013 m=2"), QStringLiteral("0.4"),
                 QStringLiteral("3.0")),
        InputRow(QStringLiteral("0.2000"), QStringLiteral("矩形明沟 n=0.013"), QStringLiteral("0.6"),
                 QStringLiteral("3.0"))};
}
