#pragma once

#include "calc/DesignStorm.h"
#include "calc/FormulaUse.h"
#include "catalogue/PipeMaterials.h"

#include <QList>
#include <QString>

class SegmentTable;

// The computed network as a complete EPA SWMM 5 input file: the design storm as rain, one
// subcatchment per segment with area, the nodes at their levels, the conduits with their sections
// and a drawing of the network, so that the model opens drawn and runs as it is. Every value the
// table does not hold is one of the defaults below, each named in a comment of the file.
namespace SwmmDefaults {
// The storm: the largest return period of the table, D = 120 min, Δt = 5 min, r = 0.4.
inline constexpr double kStormDuration_min = 120;
inline constexpr double kStormStep_min = 5;
inline constexpr double kPeakRatio = 0.4;
// The run lasts the storm and two hours after it.
inline constexpr double kRunAfterStorm_min = 120;
// %Imperv by a straight line through ψ = 0.15 (green space, 0 %) and ψ = 0.90 (roofs and
// paving, 100 %): the middle values of GB 50014-2021 table 4.1.8-1.
inline constexpr double kPsiPervious = 0.15;
inline constexpr double kPsiImpervious = 0.90;
inline constexpr double kSlopePercent = 0.5;
// Surface storage and roughness of the subareas.
inline constexpr double kNImperv = 0.013;
inline constexpr double kNPerv = 0.15;
inline constexpr double kStorageImperv_mm = 2;
inline constexpr double kStoragePerv_mm = 5;
inline constexpr double kPercentZero = 25;
// Horton infiltration.
inline constexpr double kHortonMax_mmh = 76.2;
inline constexpr double kHortonMin_mmh = 3.3;
inline constexpr double kHortonDecay_1h = 4.14;
inline constexpr double kHortonDryTime_d = 7;
// A ditch's section reaches the freeboard above its water depth.
inline constexpr double kDitchFreeboard_m = 0.2;
} // namespace SwmmDefaults

struct SwmmModelInput
{
    QString region; // "上海-上海", for the title
    DesignStorm storm;
    PipeSource pipes; // the Manning n of the pipe materials
    // Per data row, the formula the last run used; a row without one was not reached. Empty
    // when unknown (then the cells alone decide whether the run was complete).
    QList<FormulaUse> formulas;
};

// Why the table cannot become a model, in the user's words with what to do; empty when it can:
// a table without segments, results never computed or stale, a table without ground levels, a
// segment the last run did not reach or whose result cells are not numbers.
QString SwmmModelRefusal(const SegmentTable &table, const QList<FormulaUse> &formulas = {});

// The return period the storm takes by default: the largest P of the table (0 when none reads).
double SwmmDefaultReturnPeriod(const SegmentTable &table);

// A name SWMM can read: blanks, tabs, ';', '"', control and non-ASCII characters become '_', and
// so does a leading '['. SWMM splits its lines at blanks, reads from ';' on as a comment and a
// line opening with '[' as a section.
QString SwmmSafeName(const QString &name);
// The user's node name as it stands is one SWMM reads, unchanged by SwmmSafeName.
bool IsSwmmName(const QString &name);

// The whole file. Throws LanhengError with SwmmModelRefusal's message, for a node name SWMM
// cannot read (naming the node), and for a pipe material without a Manning n.
QString SwmmModelText(const SegmentTable &table, const SwmmModelInput &input);

// SwmmModelText written atomically as UTF-8 without a byte-order mark (only the title is not
// ASCII); nothing is written when it throws.
void ExportSwmmModel(const SegmentTable &table, const SwmmModelInput &input, const QString &path);
