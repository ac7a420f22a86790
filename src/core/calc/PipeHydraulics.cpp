/*
 * Sizes circular pipes with Manning's formula at part-full flow, and looks up roof risers in the
 * catalogue. Each search walks a material's entries in list order. For each entry, takeEntry sets
 * the two diameters in the shared PipeSizing, and flowAtCalculationDiameter fills in velocity and
 * capacity through PartialPipeFlow. Once a search returns, the PipeSizing holds the last entry and
 * slope tried, whatever the result. FindRiser first reads the material's pipe type, then picks the
 * smallest sufficient row of Table_G for that type.
 */
#include "PipeHydraulics.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/CatalogueDatabase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Highest velocity a pipe type may run at: metal (铸铁管, 钢管) 10 m/s, every other 5 m/s.
double velocityLimit_ms(const QString &type)
{
    return IsMetalPipeType(type) ? 10.0 : 5.0;
}

// The pipe's velocity and capacity at its calculation diameter; false when the hydraulics give no
// finite number, which is never a diameter that carries the flow.
bool flowAtCalculationDiameter(const PipeMaterial &material, double fullness, double slope_permille,
                               PipeSizing *out)
{
    PartialFlow hydraulics;
    if (!PartialPipeFlow(out->calculationDiameter_mm, fullness, slope_permille, material.roughness,
                         &hydraulics))
        return false;
    out->velocity_ms = hydraulics.velocity_ms;
    out->capacity_m3s = hydraulics.flow_m3s;
    return true;
}

void takeEntry(const PipeMaterial::Entry &entry, bool byInner, PipeSizing *out)
{
    out->nominalDiameter_mm = entry.nominal_mm;
    // Only the calculation diameter feeds the hydraulics; the nominal diameter is what gets
    // reported as the size.
    out->calculationDiameter_mm = byInner ? entry.inner_mm : entry.nominal_mm;
}

} // namespace

bool PartialPipeFlow(double diameter_mm, double fullness, double slope_permille, double roughness,
                     PartialFlow *out)
{
    const double d = diameter_mm / 1000.0; // m
    double area = 0;
    double perimeter = 0;
    // An exact comparison, so a fullness such as 0.9999 goes through the segment formulas instead.
    if (fullness == 1.0) {
        area = std::numbers::pi * (d / 2) * (d / 2);
        perimeter = std::numbers::pi * d;
    } else {
        // alpha is half the central angle of the wetted arc.
        const double g = 1 - 2 * fullness;
        // A fullness outside 0…1 puts g outside −1…1, so acos returns NaN and the isfinite check
        // below returns false.
        const double alpha = std::acos(g);
        // Circular-segment area. Worked example: fullness 0.5 gives g = 0 and alpha = π/2, so area
        // = πd²/8 and perimeter = πd/2, which is exactly half of the full pipe.
        area = d * d * (2 * alpha - 2 * g * std::sqrt(1 - g * g)) / 8;
        perimeter = d * alpha;
    }
    if (!std::isfinite(area))
        return false;
    out->area_m2 = area;
    if (!std::isfinite(perimeter))
        return false;
    out->wettedPerimeter_m = perimeter;
    // At fullness 0 both the area and the perimeter are 0, so the radius is 0/0 (NaN) and the call
    // fails.
    const double radius = area / perimeter;
    if (!std::isfinite(radius))
        return false;
    out->hydraulicRadius_m = radius;
    // Manning: v = R^(2/3)·S^(1/2)/n, with the slope converted from ‰ to a plain ratio. A negative
    // slope makes the square root NaN.
    const double velocity = std::pow(radius, 2.0 / 3.0) * std::sqrt(slope_permille / 1000.0) / roughness;
    if (!std::isfinite(velocity))
        return false;
    out->velocity_ms = velocity;
    const double flow = area * velocity;
    if (!std::isfinite(flow))
        return false;
    out->flow_m3s = flow;
    return true;
}

bool FindMinDiameter(const PipeSource &source, const QString &material, bool byInner, double flow_m3s,
                     double fullness, double slope_permille, PipeSizing *out)
{
    return FindMinDiameter(ReadPipeMaterial(source, material), byInner, flow_m3s, fullness, slope_permille,
                           out);
}

bool FindMinDiameter(const PipeMaterial &pipe, bool byInner, double flow_m3s, double fullness,
                     double slope_permille, PipeSizing *out)
{
    const QList<PipeMaterial::Entry> entries = pipe.entries();
    out->prefix = pipe.prefix;
    for (const PipeMaterial::Entry &entry : entries) {
        takeEntry(entry, byInner, out);
        // A hydraulics failure ends the whole search; the entry is not skipped in favour of the
        // next one.
        if (!flowAtCalculationDiameter(pipe, fullness, slope_permille, out))
            return false;
        // The first entry that carries the flow wins, so the result depends on the order of the
        // list.
        if (out->capacity_m3s >= flow_m3s)
            return true;
    }
    return false;
}

bool FindMinSlope(const PipeSource &source, const QString &material, bool byInner, double nominal_mm,
                  double flow_m3s, double fullness, PipeSizing *out)
{
    const PipeMaterial pipe = ReadPipeMaterial(source, material);
    const QList<PipeMaterial::Entry> entries = pipe.entries();
    out->prefix = pipe.prefix;
    if (entries.isEmpty())
        return false;
    auto chosen = std::find_if(entries.cbegin(), entries.cend(), [nominal_mm](const PipeMaterial::Entry &e) {
        // An exact double comparison; a diameter that differs only by rounding does not match.
        return e.nominal_mm == nominal_mm;
    });
    // When no entry has the requested diameter, the search silently falls back to the last entry.
    takeEntry(chosen == entries.cend() ? entries.last() : *chosen, byInner, out);
    const double limit = velocityLimit_ms(pipe.type);
    constexpr int kMaxSlopes = 10000;
    for (int i = 0; i < kMaxSlopes; ++i) {
        // Tries whole slopes only, from 2‰ up to 10 001‰.
        out->slope_permille = 2 + i;
        if (!flowAtCalculationDiameter(pipe, fullness, out->slope_permille, out))
            return false;
        // The velocity test comes first: a slope that carries the flow only too fast fails.
        if (out->velocity_ms > limit)
            return false;
        if (out->capacity_m3s >= flow_m3s)
            return true;
    }
    return false;
}

bool PipeFlowAtDiameter(const PipeSource &source, const QString &material, bool byInner, double nominal_mm,
                        double fullness, double slope_permille, PipeSizing *out)
{
    return PipeFlowAtDiameter(ReadPipeMaterial(source, material), byInner, nominal_mm, fullness,
                              slope_permille, out);
}

bool PipeFlowAtDiameter(const PipeMaterial &pipe, bool byInner, double nominal_mm, double fullness,
                        double slope_permille, PipeSizing *out)
{
    const QList<PipeMaterial::Entry> entries = pipe.entries();
    out->prefix = pipe.prefix;
    for (const PipeMaterial::Entry &entry : entries) {
        // Only the first entry with this nominal diameter is used; later duplicates are ignored.
        if (entry.nominal_mm != nominal_mm)
            continue;
        takeEntry(entry, byInner, out);
        return flowAtCalculationDiameter(pipe, fullness, slope_permille, out);
    }
    return false;
}

RiserSize FindRiser(const CatalogueDatabase &catalogue, const QString &material, double flow_ls)
{
    const CatalogueRows pipe =
        catalogue.query(QStringLiteral("SELECT PipeType FROM pipe WHERE PipeName = ?"), {material});
    // The riser rows are kept per pipe type, not per material.
    const QString type = pipe.hasRows() ? pipe.text(0, QStringLiteral("PipeType")) : QString();
    // A material missing from the pipe table leaves the type empty. It skips this check and is
    // queried with an empty type name.
    if (!type.isEmpty() && !IsRiserPipeType(type)) {
        RiserSize none;
        none.notARiserType = type;
        return none;
    }
    const CatalogueRows risers = catalogue.query(
        QStringLiteral(
            "SELECT flow, diameter, pre FROM Table_G WHERE pipename = ? AND flow >= ? ORDER BY flow"),
        {type.isNull() ? QStringLiteral("") : type, RoundHalfUp(flow_ls, 2)});
    RiserSize riser;
    if (!risers.hasRows())
        return riser;
    const QVariant diameter = risers.value(0, QStringLiteral("diameter"));
    bool isNumber = false;
    // A numeric diameter is printed in its shortest form; any other value is copied as text.
    const double diameter_mm = diameter.toDouble(&isNumber);
    riser.size =
        risers.text(0, QStringLiteral("pre")) + (isNumber ? FormatG(diameter_mm) : diameter.toString());
    riser.capacity_ls = risers.real(0, QStringLiteral("flow"));
    return riser;
}

QString PipeDiameterText(const QString &prefix, double nominal_mm)
{
    return prefix + FormatG(nominal_mm);
}
