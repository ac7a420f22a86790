#pragma once

#include "catalogue/PipeMaterials.h"

#include <QString>

class CatalogueDatabase;

// Manning's formula for a circular pipe flowing full or partly full.
struct PartialFlow
{
    double area_m2 = 0; // wetted cross-section
    double wettedPerimeter_m = 0;
    double hydraulicRadius_m = 0; // area ÷ wetted perimeter
    double velocity_ms = 0;
    double flow_m3s = 0;
};

// D in mm, fullness = water depth ÷ D (exactly 1 takes the full-pipe formulas), slope in ‰,
// roughness = Manning's n. False when a step gives no finite number (D = 0, n = 0, a fullness
// outside 0…1, a negative slope); the outputs of the steps before it keep their values.
bool PartialPipeFlow(double diameter_mm, double fullness, double slope_permille, double roughness,
                     PartialFlow *out);

// What the three searches report. The calculation diameter is the inner diameter of the entry
// when "按内径计算" is set, otherwise the nominal one; the nominal one is the pipe's size.
struct PipeSizing
{
    QString prefix; // the material's diameter prefix
    double nominalDiameter_mm = 0;
    double calculationDiameter_mm = 0;
    double slope_permille = 0; // FindMinSlope only: the last slope tried
    double velocity_ms = 0;
    double capacity_m3s = 0;
};

// The three searches read the material with ReadPipeMaterial and PipeMaterial::entries(): a material
// whose data cannot be read or used throws LanhengError "管道参数有误：…", so that bad data is never
// reported as a pipe too small. A material that neither source knows has no entries.

// The first diameter in list order whose capacity at the fullness and slope (‰) is at least the
// flow (m³/s). False when none carries it (the outputs then hold the last entry), the list is
// empty, or the hydraulics give no finite number (a negative slope).
bool FindMinDiameter(const PipeSource &source, const QString &material, bool byInner, double flow_m3s,
                     double fullness, double slope_permille, PipeSizing *out);

// The smallest whole slope of 2, 3, 4 … ‰ at which the entry of that nominal diameter (mm; the last
// entry when none has it) carries the flow (m³/s) at the fullness. False as soon as the velocity
// exceeds 10 m/s for a metal type (铸铁管, 钢管) or 5 m/s for any other type, when 10 000 slopes (up to
// 10 001 ‰) do not carry it, for an empty list, or when the hydraulics fail.
bool FindMinSlope(const PipeSource &source, const QString &material, bool byInner, double nominal_mm,
                  double flow_m3s, double fullness, PipeSizing *out);

// Capacity and velocity of the first entry of that nominal diameter (mm) at the fullness and slope
// (‰). False when the list has no such entry or the hydraulics fail.
bool PipeFlowAtDiameter(const PipeSource &source, const QString &material, bool byInner, double nominal_mm,
                        double fullness, double slope_permille, PipeSizing *out);

// The same two searches on a material already read (a run over many segments reads each once).
// Throw LanhengError "管道参数有误：…" as above.
bool FindMinDiameter(const PipeMaterial &pipe, bool byInner, double flow_m3s, double fullness,
                     double slope_permille, PipeSizing *out);
bool PipeFlowAtDiameter(const PipeMaterial &pipe, bool byInner, double nominal_mm, double fullness,
                        double slope_permille, PipeSizing *out);

// A roof riser from `Table_G`.
struct RiserSize
{
    QString size; // `pre` followed by the diameter ("dn110", "DN100", "D108"); empty when none
    double capacity_ls = 0;
    QString notARiserType; // the material's type when risers are never of it (混凝土管)
};

// The smallest riser of the material's catalogue pipe type whose capacity (L/s) is at least the
// flow (L/s, rounded half up to 2 decimals). A material that only the custom file knows has no
// type and gets no riser; a material of a type without riser rows (concrete) gets none either and
// says so. Database errors propagate as LanhengError.
RiserSize FindRiser(const CatalogueDatabase &catalogue, const QString &material, double flow_ls);

// Prefix immediately followed by the nominal diameter in its shortest form ("DN200", "dn110").
QString PipeDiameterText(const QString &prefix, double nominal_mm);
