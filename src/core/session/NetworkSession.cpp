/*
 * Runs the detailed line calculation through the session and builds what the calculation book
 * prints from its results. CalculateNetwork fixes the mode to 4 and lets the main calculation read
 * t1 and the default slope first. It then hands the segment table to CalcNetwork with a
 * SessionRain, which writes each segment's P, t, F and ψ into the shared calculation state and
 * calls the session's main calculation for the intensity and flows. The per-row formula uses that
 * the run returns feed the condition notes, and later CalcBookHeaderOf and CalcBookBasisOf, which
 * read the region, formula and state the last calculation left behind. CalculateLineHead uses the
 * same state between runs, with t set to t1.
 */
#include "session/NetworkSession.h"

#include "base/NumericHelpers.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/RegionSelection.h"
#include "catalogue/StormFormula.h"
#include "network/SegmentTable.h"
#include "services/UpdateDescription.h"
#include "session/ModeTable.h"
#include "session/Session.h"

namespace {

// A segment's rain: its values go into the calculation state, and the main calculation determines
// the intensity and the flows as it does for the window.
class SessionRain : public SegmentRainSource
{
public:
    // Holds only references, so the session and inputs must outlive the object; CalculateNetwork
    // keeps both on its stack for the whole CalcNetwork call.
    SessionRain(Session &session, const CalcInputs &inputs) : m_session(session), m_inputs(inputs) {}

    // Each call overwrites the four A_ fields of the shared state before calculating, so after a
    // run the state holds the last segment's values, which CalcBookHeaderOf later reads as the
    // return period.
    SegmentRain rain(double P_years, double t_min, double F_m2, double psi) override
    {
        CalcState &d = m_session.calculation().AllData;
        d.A_重现期 = P_years;
        d.A_降雨历时 = t_min;
        d.A_汇水面积 = F_m2;
        d.A_综合径流系数 = psi;
        // last is overwritten on every call, so after the run it is the outcome of the last
        // segment that asked for rain; it stays as constructed when none did.
        last = m_session.calculate(m_inputs);
        SegmentRain rain;
        // Done and TableLookup both carry values. Idle and NoFormula report a missing formula.
        // Error and InvalidInput leave rain.kind as constructed and pass only a message: the error
        // text, or the balloon text of the input the calculation refused.
        switch (last.kind) {
        case CalcOutcome::Done:
        case CalcOutcome::TableLookup:
            rain.kind = SegmentRain::Computed;
            rain.intensity_LSha = d.A_暴雨强度_LSha;
            rain.flow_ls = d.A_总雨水流量_ls;
            rain.flow_m3s = d.A_总雨水流量_m3s;
            rain.formula = last.formulaUse;
            break;
        case CalcOutcome::Idle:
        case CalcOutcome::NoFormula:
            rain.kind = SegmentRain::NoFormula;
            break;
        case CalcOutcome::Error:
            rain.errorMessage = last.errorMessage;
            break;
        case CalcOutcome::InvalidInput:
            rain.errorMessage = last.balloonText;
            break;
        }
        return rain;
    }

    CalcOutcome last;

private:
    Session &m_session;
    const CalcInputs &m_inputs;
};

// The shape, symbol and unit of a formula from its type number and its P term, as the printed
// formula takes them: "q=A(1+C·lgP)/(t+b)^n，单位L/(s·ha)", or "q=A/(t+b)^n" for one period.
QString formulaTypeText(const StormFormula &f)
{
    using namespace FormulaTypeBits;
    // The type number is a set of bits: one picks the symbol i over q, two pick the logarithm (lg
    // is tested first, so it wins when both are set), two pick the style and a masked field picks
    // the unit.
    const qint32 type = f.Formula_Type;
    const QString symbol = (type & SymbolI) ? QStringLiteral("i") : QStringLiteral("q");
    const QString log = (type & LogLg)   ? QStringLiteral("lg")
                        : (type & LogLn) ? QStringLiteral("ln")
                                         : QString();
    // An a1 of "@" marks a user-defined shape. StyleTwo is tested before StyleOne, and a P term of
    // "0" (a1c or c) gives the one-period form. When no case applies the shape stays empty and
    // only the symbol is printed.
    QString shape;
    if (f.a1.trimmed() == QLatin1String("@"))
        shape = QStringLiteral("自定形式");
    else if (type & StyleTwo)
        shape = f.a1c.trimmed() == QLatin1String("0") ? QStringLiteral("A/(t+b)^n")
                                                      : QStringLiteral("(A+B·%1P)/(t+b)^n").arg(log);
    else if (type & StyleOne)
        shape = f.c.trimmed() == QLatin1String("0") ? QStringLiteral("A/(t+b)^n")
                                                    : QStringLiteral("A(1+C·%1P)/(t+b)^n").arg(log);
    // A unit value outside the three cases leaves unit empty, and the text then gets no unit
    // suffix.
    QString unit;
    switch (type & UnitMask) {
    case UnitLsHa:
        unit = QStringLiteral("L/(s·ha)");
        break;
    case UnitMmMin:
        unit = QStringLiteral("mm/min");
        break;
    case UnitMmH:
        unit = QStringLiteral("mm/h");
        break;
    }
    // Example: StyleOne, no SymbolI, c = "0" and UnitLsHa give "q=A/(t+b)^n，单位L/(s·ha)".
    QString text = shape.isEmpty() ? symbol : symbol + QLatin1Char('=') + shape;
    if (!unit.isEmpty())
        text += QStringLiteral("，单位") + unit;
    return text;
}

} // namespace

// Walks only as far as both the formula list and the table go. Rows whose OutOfConditionNote is
// empty add nothing, and each note is prefixed with the segment number trimmed from the row's
// Number cell.
QStringList NetworkConditionNotes(const SegmentTable &table, const QList<FormulaUse> &formulas)
{
    QStringList notes;
    for (int r = 0; r < formulas.size() && r < table.rowCount(); ++r) {
        const QString note = OutOfConditionNote(formulas.at(r));
        if (!note.isEmpty())
            notes << QStringLiteral("管段%1：").arg(table.cell(r, SegmentTable::Number).trimmed()) + note;
    }
    return notes;
}

// Only formula uses that are valid and outside their conditions count. For example, rows numbered
// 1-2 and 3-4 give "注意：管段1-2、3-4的P、t超出所用公式的适用条件", while no such row gives an empty string.
QString NetworkConditionSummary(const SegmentTable &table, const QList<FormulaUse> &formulas)
{
    QStringList segments;
    for (int r = 0; r < formulas.size() && r < table.rowCount(); ++r) {
        if (formulas.at(r).isValid() && !formulas.at(r).withinConditions)
            segments << table.cell(r, SegmentTable::Number).trimmed();
    }
    if (segments.isEmpty())
        return {};
    return QStringLiteral("注意：管段%1的P、t超出所用公式的适用条件")
        .arg(segments.join(QStringLiteral("、")));
}

// inputs is taken by value, so forcing mode 4 and clearing IsLoading does not touch the caller's
// panel inputs.
NetworkRunResult CalculateNetwork(Session &session, SegmentTable &table, CalcInputs inputs, bool recheck,
                                  const QString &minCover, bool keepUpstreamFlow)
{
    NetworkRunResult result;
    inputs.mode = CalcMode::OutdoorDetailed;
    inputs.IsLoading = false;
    // Captions are applied for mode 4, so a refused t1 or slope is named in the balloon by its
    // mode-4 caption.
    ModeTable::applyCaptions(inputs);
    StormCalc &calc = session.calculation();
    // The intensities would otherwise be those of the previous evaluation.
    const CalcOutcome leading = calc.ReadLeadingInputs(inputs);
    // A refusal returns before the recheck flag is set or any segment runs; result.outcome stays
    // as constructed.
    if (leading.kind == CalcOutcome::InvalidInput) {
        result.refused = true;
        result.input = leading.input;
        result.balloonText = leading.balloonText;
        return result;
    }
    calc.AllData.A_是复算 = recheck;

    // t1 and the default slope are taken from the state ReadLeadingInputs has just filled, not
    // parsed again from the panel texts.
    NetworkSettings settings;
    settings.t1_min = calc.AllData.A_地面集水时间t1;
    settings.defaultSlope_permille = calc.AllData.A_横管坡度;
    settings.byInner = inputs.chk_CalcByInner;
    settings.recheck = recheck;
    settings.minCover = minCover;
    settings.keepUpstreamFlow = keepUpstreamFlow;
    settings.pipes = session.pipes();
    SessionRain rain(session, inputs);
    result.outcome = CalcNetwork(table, settings, rain);
    result.lastCalculation = rain.last;
    // The notes and the summary both come from the per-row formulas of this run, so each describes
    // only the segments this run computed.
    result.conditionNotes = NetworkConditionNotes(table, result.outcome.formulas);
    // The formula panel shows the last segment's formula; its note speaks for every segment.
    if (!result.conditionNotes.isEmpty())
        result.lastCalculation.conditionNote = NetworkConditionSummary(table, result.outcome.formulas);
    return result;
}

// The caller's inputs are copied. While inputs are loading, the plain mode-4 calculation runs
// without the leading read or the t = t1 setup below.
CalcOutcome CalculateLineHead(Session &session, CalcInputs inputs)
{
    inputs.mode = CalcMode::OutdoorDetailed;
    if (inputs.IsLoading)
        return session.calculate(inputs);
    ModeTable::applyCaptions(inputs);
    StormCalc &calc = session.calculation();
    const CalcOutcome leading = calc.ReadLeadingInputs(inputs);
    if (leading.kind == CalcOutcome::InvalidInput)
        return leading;
    CalcState &d = calc.AllData;
    // Setting t to t1 makes the formula shown match what the head segment of the line would use.
    d.A_降雨历时 = d.A_地面集水时间t1;
    double P = 0;
    // Within the range the main calculation reads P in elsewhere.
    if (ParseInputNumber(inputs.EditRepeatYear, &P) && P >= 0.01 && P <= 10000)
        d.A_重现期 = P;
    return session.calculate(inputs);
}

CalcBookHeader CalcBookHeaderOf(Session &session, const QString &defaultMaterial,
                                const QList<FormulaUse> &formulas)
{
    CalcBookHeader header;
    header.province = session.selection().selectedProvinceText();
    header.city = session.selection().selectedCityText();
    header.defaultMaterial = defaultMaterial;
    StormCalc &calc = session.calculation();
    // The return period is read from the state, which after a run holds the last computed
    // segment's P, not the panel text.
    header.returnPeriod = FormatG(calc.AllData.A_重现期);
    if (const StormFormula *formula = calc.currentFormula())
        header.formulaText = formula->A_显示公式;
    // When the run used several formulas, the generic text replaces the current formula's display
    // text.
    if (GroupFormulaUses(formulas).size() > 1)
        header.formulaText = CalcBookSeveralFormulasText();
    return header;
}

CalcBookBasis CalcBookBasisOf(Session &session, const SegmentTable &table, bool byInner,
                              const QList<FormulaUse> &formulas, const LineSettings &rules)
{
    CalcBookBasis basis;
    basis.region = QStringLiteral("%1-%2").arg(session.selection().selectedProvinceText(),
                                               session.selection().selectedCityText());
    StormCalc &calc = session.calculation();
    // The dash stands in every basis field whose value is missing, including all five formula
    // fields when there is no current formula.
    const QString none = QStringLiteral("—");
    if (const StormFormula *f = calc.currentFormula()) {
        basis.formulaText = f->A_显示公式;
        basis.formulaType = formulaTypeText(*f);
        const bool custom = f->A_title == QStringLiteral("自定义");
        basis.formulaSource = custom ? QStringLiteral("自定义")
                                     : (f->A_source.trimmed().isEmpty() ? none : f->A_source.trimmed());
        basis.formulaArea = f->A_Area.trimmed().isEmpty() ? none : f->A_Area.trimmed();
        basis.formulaCondition = f->A_condition.trimmed().isEmpty() ? none : f->A_title.trimmed();
    } else {
        basis.formulaText = basis.formulaType = basis.formulaSource = basis.formulaArea =
            basis.formulaCondition = none;
    }
    basis.t1 = FormatG(calc.AllData.A_地面集水时间t1) + QStringLiteral(" min");
    basis.defaultSlope = FormatRounded(calc.AllData.A_横管坡度, 1) + QStringLiteral("‰");
    basis.diameterBasis = byInner ? QStringLiteral("按内径计算") : QStringLiteral("按公称直径计算");
    if (table.hasLevels()) {
        basis.connection = QStringLiteral("管顶平接，下游管段管内底不高于上游管段管内底");
        double cover = 0;
        // A min cover that parses is formatted by FormatG with " m" appended; text that does not
        // parse is printed as typed, without the unit.
        const QString coverText =
            ParseDecimal(rules.minCover, &cover) ? FormatG(cover) + QStringLiteral(" m") : rules.minCover;
        basis.minCover =
            coverText + QStringLiteral("（管道，GB 50014-2021 第5.3.7条；明沟不计覆土，沟高含0.2 m超高）");
    }
    basis.flowRule = QStringLiteral("下游设计流量不小于上游：") +
                     (rules.keepUpstreamFlow ? QStringLiteral("采用") : QStringLiteral("不采用"));
    basis.catalogue = QStringLiteral("Ver%1，最后更新：%2")
                          .arg(QString::fromUtf16(kCatalogueVersion), session.lastUpdateText());
    basis.program = QStringLiteral("澜衡 %1").arg(kProgramVersion);
    basis.standards = {
        QStringLiteral("GB 50014-2021 室外排水设计标准：设计流量 第4.1.7条，暴雨强度公式 第4.1.9条，"
                       "满流计算 第5.2.4条"),
        QStringLiteral("GB 50014-2021 设计校核：最大流速 第5.2.5条，最小流速 第5.2.7条，最小管径与坡度 "
                       "第5.2.10条，下游管径 第5.2.11条，明沟底宽 第5.13.2条"),
    };
    basis.findings = CheckNetworkDesign(table, session.pipes());

    // Rows that are not data rows are skipped, so a group's list names only real segments, joined
    // with "、".
    const auto segmentNames = [&table](const QList<int> &rows) {
        QStringList names;
        for (int r : rows) {
            if (table.isDataRow(r))
                names << table.cell(r, SegmentTable::Number).trimmed();
        }
        return names.join(QStringLiteral("、"));
    };
    // Each group adds one formula row, naming the segments that used it and those outside its
    // conditions. Sources are de-duplicated in order of first appearance.
    const QList<FormulaRows> groups = GroupFormulaUses(formulas);
    QStringList sources;
    for (const FormulaRows &g : groups) {
        basis.formulas.append({g.formula.title, g.formula.text, g.formula.source, segmentNames(g.rows),
                               segmentNames(g.rowsOutside)});
        if (!g.formula.source.isEmpty() && !sources.contains(g.formula.source))
            sources << g.formula.source;
    }
    // With more than one group, the single-formula text, source and condition set above are
    // replaced by pointers to the per-formula table.
    if (groups.size() > 1) {
        basis.formulaText = QStringLiteral("按P-t自动选择，各管段所用公式见下表");
        basis.formulaSource = sources.isEmpty() ? none : sources.join(QStringLiteral("；"));
        basis.formulaCondition = QStringLiteral("见下表");
    }
    return basis;
}
