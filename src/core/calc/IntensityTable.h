#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The intensity table of a city: q for every duration and return period, as official notices
// publish it (durations down, periods across). Each cell comes from the intensity determination
// the calculation itself uses, so a table or a curve shows what a calculation would take.

enum class IntensityUnit {
    LsHa,  // q, L/(s·ha)
    MmMin, // i, mm/min
    MmH,   // i, mm/h
};

struct IntensityCell
{
    enum Kind {
        Value,     // q_LSha holds the intensity
        NoFormula, // no formula of the city holds for this P and t: "—"
        Unusable,  // the determination failed or gave no positive finite number: "×"
    };
    Kind kind = NoFormula;
    double q_LSha = 0;
};

struct IntensityTable
{
    QList<double> periods;             // P, years, across
    QList<double> durations;           // t, min, down
    QList<QList<IntensityCell>> cells; // cells[duration][period]
};

// The return periods and durations a table has unless told otherwise.
QList<double> DefaultIntensityPeriods();   // 1, 2, 3, 5, 10, 20, 30, 50, 100
QList<double> DefaultIntensityDurations(); // 5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180

// The table of every period and duration, each cell from `at`.
IntensityTable BuildIntensityTable(const QList<double> &periods, const QList<double> &durations,
                                   const std::function<IntensityCell(double P, double t)> &at);

// "q", "i-min" or "i-h"; false for anything else.
bool ParseIntensityUnit(const QString &text, IntensityUnit *unit);
// "q（L/(s·ha)）", "i（mm/min）", "i（mm/h）".
QString IntensityUnitCaption(IntensityUnit unit);
// q in L/(s·ha) in the unit.
double IntensityIn(double q_LSha, IntensityUnit unit);
// A cell as printed: 2 decimals for L/(s·ha) and mm/h, 3 for mm/min; "—" or "×".
QString IntensityCellText(const IntensityCell &cell, IntensityUnit unit);

// The same table without the periods that have a value at no duration: those the city's formulas
// do not cover.
IntensityTable WithCoveredPeriodsOnly(const IntensityTable &table);

// What a point of a curve stands for: "P=5年  t=30min  q=123.45 L/(s·ha)" (i for mm/min and mm/h),
// the value as IntensityCellText prints it.
QString IntensityPointText(double P, double t, double q_LSha, IntensityUnit unit);

// A list of positive numbers separated by commas ("1,2,3,5"); false when one is not.
bool ParseNumberList(const QString &text, QList<double> *numbers);

// The printed table: the heading with the unit, the header row "t（min）\P（年）" and the periods,
// then one row per duration; cells separated by a tab.
QStringList IntensityTableLines(const IntensityTable &table, IntensityUnit unit);
