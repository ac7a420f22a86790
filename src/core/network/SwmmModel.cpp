/*
 * Writes a SWMM input file for a computed drainage line and checks beforehand that the table can
 * be exported. SwmmModelRefusal rejects empty, uncomputed, stale or level-less tables and rows
 * lacking results. SwmmModelText then builds the network, rejects node names SWMM cannot read,
 * fixes node elevations from the invert levels, and emits the sections in file order: title,
 * options, rain, subcatchments with their subareas and infiltration, junctions, outfalls,
 * conduits, cross sections, report, map and coordinates. Link names, node elevations and the
 * catchment list are computed once and shared by several sections. ExportSwmmModel saves the
 * finished text, so any error thrown while building leaves no file behind.
 */
#include "network/SwmmModel.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/DitchKind.h"
#include "network/NetworkLayout.h"
#include "network/NetworkTopology.h"
#include "network/SegmentTable.h"
#include "platform/AtomicSave.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using T = SegmentTable;
namespace D = SwmmDefaults;

namespace {

// The gauge and series names tie the rain sections to the subcatchment lines, which name kGauge as
// their rain gauge.
const QString kGauge = QStringLiteral("RG1");
const QString kSeries = QStringLiteral("DesignStorm");
// Any fixed day: the storm's times run from its start.
const QDateTime kStart(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);

bool readNumber(const SegmentTable &table, int row, int column, double *value)
{
    // A text that parses to infinity or NaN is refused as well, so only finite numbers pass.
    return ParseDecimal(table.cell(row, column).trimmed(), value) && std::isfinite(*value);
}

double cellValue(const SegmentTable &table, int row, int column)
{
    // The result of the read is ignored; callers use this on cells SwmmModelRefusal has already
    // checked, or where 0 is acceptable.
    double value = 0;
    readNumber(table, row, column, &value);
    return value;
}

QString num(double x, int decimals = 3)
{
    // -0.000 would read as a negative offset.
    const QString text = FormatRounded(x, decimals);
    // Values that round to zero print as plain zero, e.g. -0.0004 at 3 decimals gives the zero
    // text instead of a negative sign.
    return RoundHalfUp(x, decimals) == 0 ? FormatRounded(0, decimals) : text;
}

QString dateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("MM/dd/yyyy"));
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString clockText(double minutes)
{
    // Rounded to whole seconds first; e.g. 5 min gives 300 s and "00:05:00", 1.5 min gives
    // "00:01:30"; hours are not wrapped at 24.
    const qint64 seconds = qRound64(minutes * 60);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The water depth of a ditch's "W×H" cell.
double ditchDepth(const SegmentTable &table, int row)
{
    double depth = 0;
    // Reads the text after "×" up to the next space; 0 when that text does not parse, which
    // SwmmModelRefusal treats as an incomplete ditch row.
    ParseDecimal(TextBetween(table.cell(row, T::InnerDiameter), QStringLiteral("×"), QStringLiteral(" ")),
                 &depth);
    return depth;
}

double ditchParameter(const QString &material, const QString &marker)
{
    double value = 0;
    // Reads a value such as the one after "n=" in the material cell; 0 when the marker is missing
    // or the text after it does not parse.
    ParseDecimal(TextBetween(material, marker, QStringLiteral(" ")), &value);
    return value;
}

// Names made unique: a repeated one takes "_2", "_3" …
QString unique(QSet<QString> &used, const QString &name)
{
    QString candidate = name;
    // E.g. three segments numbered "A" become "A", "A_2" and "A_3"; a generated "A_2" is also
    // checked against names already taken.
    for (int k = 2; used.contains(candidate); ++k)
        candidate = name + QStringLiteral("_%1").arg(k);
    used.insert(candidate);
    return candidate;
}

} // namespace

QString SwmmSafeName(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Spaces, control characters, everything outside ASCII, semicolons and double quotes
        // become '_'; e.g. "1-2 a" gives "1-2_a".
        const bool bad = u <= 0x20 || u >= 0x7f || c == QLatin1Char(';') || c == QLatin1Char('"');
        safe += bad ? QLatin1Char('_') : c;
    }
    // A name starting with '[' would read as a section header in the file.
    if (safe.startsWith(QLatin1Char('[')))
        safe[0] = QLatin1Char('_');
    // An empty name gives "_" so every node and link has a name.
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

bool IsSwmmName(const QString &name)
{
    // A name is usable as it stands only when sanitising leaves it unchanged; node names are
    // checked this way rather than rewritten, because renaming could merge two nodes.
    return !name.isEmpty() && SwmmSafeName(name) == name;
}

double SwmmDefaultReturnPeriod(const SegmentTable &table)
{
    // Rows whose return period does not parse are skipped; 0 when no row has a positive number.
    double largest = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        double P = 0;
        if (readNumber(table, r, T::ReturnPeriod, &P))
            largest = std::max(largest, P);
    }
    return largest;
}

QString SwmmModelRefusal(const SegmentTable &table, const QList<FormulaUse> &formulas)
{
    // The common tail appended to each refusal that the user can act on.
    const QString after = QStringLiteral("，再导出SWMM模型");
    if (table.isEmpty())
        return QStringLiteral("表中没有管段，无法导出SWMM模型");
    if (table.results() == T::Results::None)
        return QStringLiteral("管网尚未计算：请先初算整个管网") + after;
    if (table.results() == T::Results::Stale)
        return QStringLiteral("计算结果已过期（%1）：请重新计算").arg(table.staleReason()) + after;
    if (!table.hasLevels())
        return QStringLiteral(
                   "表中没有地面标高，节点和管底无从定高：请为每个管段填写起点和终点的地面标高并重新计算") +
               after;
    for (int r = 0; r < table.rowCount(); ++r) {
        // When the formula list does not match the rows one to one, every row counts as reached
        // and only its cells are checked.
        const bool reached = formulas.size() != table.rowCount() || formulas.at(r).isValid();
        double value = 0;
        bool complete = reached;
        for (const int column :
             {int(T::Length), int(T::Area), int(T::RunoffCoefficient), int(T::GroundStart), int(T::GroundEnd),
              int(T::InvertStart), int(T::InvertEnd), int(T::DepthStart), int(T::DepthEnd)})
            complete = complete && readNumber(table, r, column, &value);
        // The material's first word decides ditch or pipe, the same way the conduit loop reads it
        // with DitchKindOf.
        const bool ditch = IsDitch(table.cell(r, T::Material).trimmed().section(QLatin1Char(' '), 0, 0));
        complete =
            complete && (ditch ? ditchDepth(table, r) > 0 : readNumber(table, r, T::InnerDiameter, &value));
        if (!complete)
            return QStringLiteral("管段“%1”没有完整的计算结果，上次计算未算到它：请修正后重新计算整个管网")
                       .arg(table.cell(r, T::Number).trimmed()) +
                   after;
    }
    return QString();
}

QString SwmmModelText(const SegmentTable &table, const SwmmModelInput &input)
{
    // The refusal is checked again here so that calling SwmmModelText directly cannot export an
    // uncomputed table.
    if (const QString refusal = SwmmModelRefusal(table, input.formulas); !refusal.isEmpty())
        throw LanhengError(refusal);
    QString shapeError;
    const std::optional<NetworkTopology> net = NetworkTopology::build(table, &shapeError);
    if (!net)
        throw LanhengError(shapeError);
    const int n = table.rowCount();
    // Names are checked, not sanitised, because renaming could make two distinct nodes collide.
    for (int r = 0; r < n; ++r)
        for (const QString &node : {net->startName(r), net->endName(r)})
            if (!IsSwmmName(node))
                throw LanhengError(
                    QStringLiteral("节点名“%1”不能用于SWMM模型：SWMM的名称只能由英文字母、数字和符号组成，"
                                   "不能含有空格、中文、分号“;”或引号，也不能以“[”开头。请改名后重新计算，"
                                   "再导出SWMM模型")
                        .arg(node));

    // Node elevations: a junction at the start invert of the one segment leaving it, an outfall
    // at the lowest end invert reaching it.
    QHash<QString, double> elevation;
    QStringList outfalls;
    // If two rows share a start name the later row's start invert wins.
    for (int r = 0; r < n; ++r)
        elevation.insert(net->startName(r), cellValue(table, r, T::InvertStart));
    for (const int r : net->outfalls()) {
        const QString &node = net->endName(r);
        const double invert = cellValue(table, r, T::InvertEnd);
        // The first outfall row reaching a node adds it as an outfall; later ones lower it, e.g.
        // end inverts 10.2 and 10.0 give 10.0, and the 10.2 conduit gets an outlet offset of 0.2.
        if (!elevation.contains(node)) {
            outfalls.append(node);
            elevation.insert(node, invert);
        } else {
            elevation[node] = std::min(elevation.value(node), invert);
        }
    }

    QStringList linkNames(n);
    QSet<QString> used;
    // Conduit names come from the segment numbers, sanitised and then made unique, since two
    // numbers may sanitise to the same text.
    for (int r = 0; r < n; ++r)
        linkNames[r] = unique(used, SwmmSafeName(table.cell(r, T::Number).trimmed()));

    const DesignStorm &storm = input.storm;
    const StormParameters &p = storm.parameters;
    // The run lasts the storm plus the extra minutes, in whole seconds from the fixed start day.
    const QDateTime end = kStart.addSecs(qRound64((p.duration_min + D::kRunAfterStorm_min) * 60));
    QString s;
    s += QStringLiteral("[TITLE]\n");
    s += QStringLiteral(";;Project Title/Notes\n");
    s += QStringLiteral("%1 雨水管网（%2个管段），由澜衡室外详算导出\n").arg(input.region).arg(n);
    s += QStringLiteral("暴雨强度公式：%1\n").arg(storm.formulaText);
    if (!storm.source.isEmpty())
        s += QStringLiteral("公式出处：%1\n").arg(storm.source);
    s += QStringLiteral("设计暴雨：芝加哥雨型 P=%1年 D=%2min Δt=%3min r=%4 %5\n\n")
             .arg(FormatG(p.P), FormatG(p.duration_min), FormatG(p.step_min), FormatG(p.peakRatio),
                  StormMethodCaption(p.method));

    s += QStringLiteral("[OPTIONS]\n");
    s += QStringLiteral(
             ";;Defaults of this export: a fixed start day; the run ends %1 min after the storm;\n"
             ";;the report and wet steps equal the storm step; offsets are depths above the node invert.\n")
             .arg(FormatG(D::kRunAfterStorm_min));
    s += QStringLiteral(";;Option             Value\n");
    // Report and wet steps share the storm step so each rain interval is reported.
    const QString step = clockText(p.step_min);
    const QList<std::pair<QString, QString>> options = {
        {QStringLiteral("FLOW_UNITS"), QStringLiteral("LPS")},
        {QStringLiteral("INFILTRATION"), QStringLiteral("HORTON")},
        {QStringLiteral("FLOW_ROUTING"), QStringLiteral("DYNWAVE")},
        {QStringLiteral("LINK_OFFSETS"), QStringLiteral("DEPTH")},
        {QStringLiteral("ALLOW_PONDING"), QStringLiteral("NO")},
        {QStringLiteral("START_DATE"), dateText(kStart)},
        {QStringLiteral("START_TIME"), timeText(kStart)},
        {QStringLiteral("REPORT_START_DATE"), dateText(kStart)},
        {QStringLiteral("REPORT_START_TIME"), timeText(kStart)},
        {QStringLiteral("END_DATE"), dateText(end)},
        {QStringLiteral("END_TIME"), timeText(end)},
        {QStringLiteral("REPORT_STEP"), step},
        {QStringLiteral("WET_STEP"), step},
        {QStringLiteral("DRY_STEP"), QStringLiteral("01:00:00")},
        {QStringLiteral("ROUTING_STEP"), QStringLiteral("5")},
    };
    for (const auto &[key, value] : options)
        s += key.leftJustified(20) + QLatin1Char(' ') + value + QLatin1Char('\n');
    s += QLatin1Char('\n');

    s += QStringLiteral(
             ";;Storm defaults of this export: P = the largest of the table, D = %1 min, step %2 min, "
             "r = %3\n")
             .arg(FormatG(D::kStormDuration_min), FormatG(D::kStormStep_min), FormatG(D::kPeakRatio));
    s += SwmmRainSections(storm, kGauge, kSeries) + QLatin1Char('\n');

    s += QStringLiteral("[SUBCATCHMENTS]\n");
    s += QStringLiteral(
             ";;One per segment with its own area (ha); %Imperv = (psi - %1) / (%2 - %1) x 100, clipped to "
             "0-100;\n;;Width = sqrt(area in m2); %Slope = %3. Segments without own area have none.\n")
             .arg(FormatG(D::kPsiPervious), FormatG(D::kPsiImpervious), FormatG(D::kSlopePercent));
    s += QStringLiteral(
        ";;Name           Rain Gage  Outlet     Area     %Imperv  Width    %Slope   CurbLen\n");
    QStringList catchments;
    for (int r = 0; r < n; ++r) {
        const double area_ha = cellValue(table, r, T::Area);
        // A row without own area gets an empty entry so the list stays aligned with the rows, and
        // no subcatchment.
        if (area_ha <= 0) {
            catchments.append(QString());
            continue;
        }
        const double psi = cellValue(table, r, T::RunoffCoefficient);
        // Maps ψ linearly between the pervious and impervious defaults; a ψ at their midpoint
        // gives 50, values outside them clip to 0 or 100.
        const double imperv =
            std::clamp((psi - D::kPsiPervious) / (D::kPsiImpervious - D::kPsiPervious) * 100, 0.0, 100.0);
        // Prefixed with 'S' so it cannot clash with the conduit of the same segment.
        catchments.append(QLatin1Char('S') + linkNames.at(r));
        s += QStringList{catchments.last(),
                         kGauge,
                         net->startName(r),
                         num(area_ha, 4),
                         num(imperv, 2),
                         num(std::sqrt(area_ha * 10000), 2),
                         FormatG(D::kSlopePercent),
                         QStringLiteral("0")}
                 .join(QLatin1Char(' ')) +
             QLatin1Char('\n');
    }
    s += QLatin1Char('\n');

    s += QStringLiteral("[SUBAREAS]\n");
    s += QStringLiteral(";;Defaults: N-Imperv %1, N-Perv %2, S-Imperv %3 mm, S-Perv %4 mm, %Zero %5\n")
             .arg(FormatG(D::kNImperv), FormatG(D::kNPerv), FormatG(D::kStorageImperv_mm),
                  FormatG(D::kStoragePerv_mm), FormatG(D::kPercentZero));
    s += QStringLiteral(";;Subcatchment   N-Imperv   N-Perv     S-Imperv   S-Perv     PctZero    RouteTo\n");
    // Skips the empty entries, so subareas and infiltration list exactly the subcatchments written
    // above.
    for (const QString &c : catchments)
        if (!c.isEmpty())
            s += QStringList{c,
                             FormatG(D::kNImperv),
                             FormatG(D::kNPerv),
                             FormatG(D::kStorageImperv_mm),
                             FormatG(D::kStoragePerv_mm),
                             FormatG(D::kPercentZero),
                             QStringLiteral("OUTLET")}
                     .join(QLatin1Char(' ')) +
                 QLatin1Char('\n');
    s += QLatin1Char('\n');

    s += QStringLiteral("[INFILTRATION]\n");
    s += QStringLiteral(";;Horton defaults: max rate %1 mm/h, min rate %2 mm/h, decay %3 1/h, dry time %4 d, "
                        "no volume limit\n")
             .arg(FormatG(D::kHortonMax_mmh), FormatG(D::kHortonMin_mmh), FormatG(D::kHortonDecay_1h),
                  FormatG(D::kHortonDryTime_d));
    s += QStringLiteral(";;Subcatchment   MaxRate    MinRate    Decay      DryTime    MaxInfil\n");
    for (const QString &c : catchments)
        if (!c.isEmpty())
            s += QStringList{c,
                             FormatG(D::kHortonMax_mmh),
                             FormatG(D::kHortonMin_mmh),
                             FormatG(D::kHortonDecay_1h),
                             FormatG(D::kHortonDryTime_d),
                             QStringLiteral("0")}
                     .join(QLatin1Char(' ')) +
                 QLatin1Char('\n');
    s += QLatin1Char('\n');

    s += QStringLiteral("[JUNCTIONS]\n");
    s += QStringLiteral(
        ";;Every node that starts a segment, at that segment's start invert (m); MaxDepth = ground - "
        "invert\n");
    s += QStringLiteral(";;Name           Elevation  MaxDepth   InitDepth  SurDepth   Aponded\n");
    for (int r = 0; r < n; ++r) {
        // One line per row; MaxDepth is the start ground level minus the node's elevation.
        const double invert = elevation.value(net->startName(r));
        s +=
            QStringList{
                net->startName(r),   num(invert),         num(cellValue(table, r, T::GroundStart) - invert),
                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}
                .join(QLatin1Char(' ')) +
            QLatin1Char('\n');
    }
    s += QLatin1Char('\n');

    s += QStringLiteral("[OUTFALLS]\n");
    s += QStringLiteral(";;Every outfall at its lowest incoming end invert (m), free discharge\n");
    s += QStringLiteral(";;Name           Elevation  Type       Stage Data       Gated    Route To\n");
    // Only nodes reached by an outfall row and starting no segment appear here, in the order their
    // rows came.
    for (const QString &node : outfalls)
        s += QStringList{node, num(elevation.value(node)), QStringLiteral("FREE"), QStringLiteral("NO")}.join(
                 QLatin1Char(' ')) +
             QLatin1Char('\n');
    s += QLatin1Char('\n');

    s += QStringLiteral("[CONDUITS]\n");
    s += QStringLiteral(
        ";;Names are the segment numbers; blanks, tabs, ';', '\"', control and non-ASCII characters "
        "and a leading '['\n;;become '_'. Roughness is Manning's n of the pipe material or the ditch. "
        "Offsets (m) are the\n;;segment's inverts above its nodes' inverts.\n");
    s += QStringLiteral(
        ";;Name           From Node  To Node    Length     Roughness  InOffset   OutOffset  InitFlow   "
        "MaxFlow\n");
    // Cross sections are collected in the same pass as the conduits and written after them, so
    // each row's material is read once.
    QString sections;
    for (int r = 0; r < n; ++r) {
        const QString material = table.cell(r, T::Material).trimmed();
        const DitchKind ditch = DitchKindOf(material.section(QLatin1Char(' '), 0, 0));
        double roughness = 0;
        if (ditch != DitchKind::None) {
            roughness = ditchParameter(material, QStringLiteral("n="));
        } else {
            roughness = ReadPipeMaterial(input.pipes, material).roughness;
        }
        // Also catches NaN; a throw here discards everything built so far, so no partial file is
        // written.
        if (!(roughness > 0))
            throw LanhengError(QStringLiteral("管段“%1”的材质“%2”没有粗糙系数，无法导出SWMM模型")
                                   .arg(table.cell(r, T::Number).trimmed(), material));
        const QString &from = net->startName(r);
        const QString &to = net->endName(r);
        s += QStringList{linkNames.at(r),
                         from,
                         to,
                         num(cellValue(table, r, T::Length), 2),
                         FormatG(roughness),
                         num(cellValue(table, r, T::InvertStart) - elevation.value(from)),
                         num(cellValue(table, r, T::InvertEnd) - elevation.value(to)),
                         QStringLiteral("0"),
                         QStringLiteral("0")}
                 .join(QLatin1Char(' ')) +
             QLatin1Char('\n');
        QStringList geometry;
        if (ditch == DitchKind::None) {
            // The diameter used is in mm and SWMM wants metres: 300 gives 0.300.
            geometry = {QStringLiteral("CIRCULAR"), num(cellValue(table, r, T::InnerDiameter) / 1000),
                        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
        } else {
            // The section depth adds the freeboard to the water depth; the bottom width comes from
            // the diameter column, which holds it for ditches.
            const QString depth = num(ditchDepth(table, r) + D::kDitchFreeboard_m);
            const QString width = num(cellValue(table, r, T::Diameter));
            if (ditch == DitchKind::Rectangular) {
                geometry = {QStringLiteral("RECT_OPEN"), depth, width, QStringLiteral("0"),
                            QStringLiteral("0")};
            } else {
                const QString m = FormatG(ditchParameter(material, QStringLiteral("m=")));
                // The same side slope m is written for both sides.
                geometry = {QStringLiteral("TRAPEZOIDAL"), depth, width, m, m};
            }
        }
        sections += (QStringList{linkNames.at(r)} + geometry + QStringList{QStringLiteral("1")})
                        .join(QLatin1Char(' ')) +
                    QLatin1Char('\n');
    }
    s += QLatin1Char('\n');
    s += QStringLiteral("[XSECTIONS]\n");
    s += QStringLiteral(
             ";;Pipes: CIRCULAR with the calculation diameter (m). Ditches: RECT_OPEN (depth, width) or "
             "TRAPEZOIDAL\n;;(depth, bottom width, side slopes), depth = water depth + %1 m freeboard.\n")
             .arg(FormatG(D::kDitchFreeboard_m));
    s += QStringLiteral(
        ";;Link           Shape        Geom1            Geom2      Geom3      Geom4      Barrels\n");
    s += sections + QLatin1Char('\n');

    s += QStringLiteral("[REPORT]\n");
    s += QStringLiteral("INPUT NO\nCONTROLS NO\nSUBCATCHMENTS ALL\nNODES ALL\nLINKS ALL\n\n");

    const NetworkLayout layout = LayOutNetwork(table, *net);
    // The bounds start at 0, so the origin is always inside the map area.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (const QPointF &point : layout.nodes) {
        x1 = std::min(x1, point.x());
        x2 = std::max(x2, point.x());
        y1 = std::min(y1, point.y());
        y2 = std::max(y2, point.y());
    }
    // One lane spacing of margin keeps the outermost nodes off the map's edge.
    const double margin = layout.laneSpacing_m;
    s += QStringLiteral("[MAP]\n");
    s += QStringLiteral("DIMENSIONS %1 %2 %3 %4\nUnits Meters\n\n")
             .arg(num(x1 - margin, 2), num(y1 - margin, 2), num(x2 + margin, 2), num(y2 + margin, 2));
    s += QStringLiteral("[COORDINATES]\n");
    s += QStringLiteral(
        ";;A tree drawn by this export: flow runs left to right, lengths to scale, one lane per "
        "branch.\n");
    s += QStringLiteral(";;Node           X-Coord            Y-Coord\n");
    // Every junction and then every outfall gets coordinates, in the order they were written.
    QStringList drawn;
    for (int r = 0; r < n; ++r)
        drawn.append(net->startName(r));
    drawn += outfalls;
    for (const QString &node : drawn) {
        const QPointF point = layout.nodes.value(node);
        s += QStringList{node, num(point.x(), 2), num(point.y(), 2)}.join(QLatin1Char(' ')) +
             QLatin1Char('\n');
    }
    s += QLatin1Char('\n');
    s += QStringLiteral("[VERTICES]\n");
    s += QStringLiteral(";;Link           X-Coord            Y-Coord\n");
    // Each conduit's bend points as the layout drew them, under the conduit's exported name.
    for (int r = 0; r < n; ++r)
        for (const QPointF &point : layout.vertices.at(r))
            s += QStringList{linkNames.at(r), num(point.x(), 2), num(point.y(), 2)}.join(QLatin1Char(' ')) +
                 QLatin1Char('\n');
    return s;
}

void ExportSwmmModel(const SegmentTable &table, const SwmmModelInput &input, const QString &path)
{
    // The whole text is built before saving starts, so any error thrown while building it leaves
    // the file untouched.
    SaveFileAtomically(path, SwmmModelText(table, input).toUtf8());
}
