#pragma once

#include <QString>

// What switching to a calculation mode writes into the inputs and which captions it gives.
// A null text means the mode leaves that input as it is.
// Modes: 1 屋面单斗重力流, 2 屋面多斗重力流, 3 室外估算, 4 室外详算.
struct ModeDefaults
{
    QString repeatYear;       // P, years
    QString stormTime;        // t (t1 in mode 4), minutes
    QString runoffCoefficient;
    QString outletSlope;      // ‰
    QString suspendedSlope;   // ‰
    QString pipeCount;
    QString flowK;
    QString ditchWidth;       // m
    QString ditchRoughness;
    int preselectedMaterial;  // index into the material list
    bool ditchEntries;        // the list ends with "矩形明沟", "梯形明沟"
    QString slopeCaption;
    QString stormTimeCaption;
    QString materialCaption;

    // The mode's defaults; a mode outside 1–4 is taken as 1.
    static ModeDefaults of(int mode);
};

// The material entries that make a pipe an open ditch.
inline const QString kRectangularDitch = QStringLiteral("矩形明沟");
inline const QString kTrapezoidalDitch = QStringLiteral("梯形明沟");
