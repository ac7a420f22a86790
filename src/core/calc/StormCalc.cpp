#include "StormCalc.h"

#include "DitchKind.h"
#include "ExpressionEvaluator.h"
#include "FlowReport.h"
#include "FormulaCondition.h"
#include "LanhengError.h"
#include "base/ManningRoughness.h"
#include "base/NumericHelpers.h"
#include "catalogue/AutoCityType.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/RegionSelection.h"

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kNoFormula = QStringLiteral("没有对应的公式");
const QString kRepeatYearLabel = QStringLiteral("[重现期P]");
constexpr double kMinPeriod = kMinReturnPeriod; // years
constexpr double kMaxPeriod = kMaxReturnPeriod;
constexpr double kMinDuration = 0.01; // minutes
constexpr double kMaxDuration = 100000;

// A result that is no usable number ends the run at the input it came from, as a bad input does.
struct UnusableResult
{
    QString label;
    QString input;
};

const QString kAutoCity =
    QStringLiteral("SELECT * FROM autocity WHERE trim(city) = ? AND trim(province) = ?");
const QString kStoredIntensity =
    QStringLiteral("SELECT * FROM substorm WHERE autocityid = ? AND repeatyear = ? AND stormtime = ?");

// The label of an input named by a label button: its caption without the colon, in brackets.
QString bracketedCaption(const QString &caption)
{
    return QLatin1Char('[') + (caption.isEmpty() ? caption : caption.chopped(1)) + QLatin1Char(']');
}

// The number of a parameter text; a text that is not one ends the run.
double parameterNumber(const QString &text)
{
    double value = 0;
    if (!ParseDecimal(text, &value))
        throw LanhengError(QStringLiteral("公式参数“%1”不是有效的数值").arg(text));
    return value;
}

// The return period a formula of an interpolating city stands for: its condition "P=value".
double formulaPeriod(const StormFormula &formula)
{
    return ConditionNumber(formula.A_condition);
}

bool containsPOrT(const QString &text)
{
    return text.contains(QLatin1Char('P'), Qt::CaseInsensitive) ||
           text.contains(QLatin1Char('T'), Qt::CaseInsensitive);
}

// The outcome of an input that does not read: its balloon, nothing else. The problem defaults to
// label + "数值有误，请检查！".
bool refuseInput(CalcOutcome &out, const QString &label, const QString &input, const QString &problem = {})
{
    out.kind = CalcOutcome::InvalidInput;
    out.input = input;
    out.balloonText = QStringLiteral("出错：") +
                      (problem.isEmpty() ? label + QStringLiteral("数值有误，请检查！") : problem);
    return false;
}

} // namespace

QString InterpolateValue(double P, double P1, double P2, double y1, double y2)
{
    return FormatShort(y1 + (y2 - y1) / (P2 - P1) * (P - P1));
}

StormCalc::StormCalc(const RegionSelection &selection, PipeSource pipes)
    : m_selection(selection), m_pipes(std::move(pipes))
{
}

StormFormula *StormCalc::currentFormula() const
{
    if (m_currentFormula == &WorkFormula)
        return m_currentFormula;
    return m_currentGeneration == m_selection.formulaListGeneration() ? m_currentFormula : nullptr;
}

void StormCalc::setCurrentFormula(StormFormula *formula)
{
    m_currentFormula = formula;
    m_currentGeneration = m_selection.formulaListGeneration();
}

CalcOutcome StormCalc::calculate(const CalcInputs &in)
{
    CalcOutcome out;
    if (in.IsLoading)
        return out;
    m_mode = in.mode;
    CalcState &d = AllData;
    d.A_管道数量 = 1;
    d.A_流量校正系数 = 1;

    // The first input that does not read ends the run; fields read before it keep their values.
    auto read = [&](const QString &text, double &target, const QString &label, const QString &input) {
        return readInput(text, target, label, input, out);
    };
    const QString timeLabel = bracketedCaption(in.stormTimeCaption);
    if (const CalcOutcome leading = ReadLeadingInputs(in); leading.kind == CalcOutcome::InvalidInput)
        return leading;
    if (in.mode != CalcMode::OutdoorDetailed) {
        if (!read(in.EditRepeatYear, d.A_重现期, kRepeatYearLabel, QStringLiteral("EditRepeatYear")) ||
            !read(in.EditFlowArea, d.A_汇水面积, QStringLiteral("[汇水面积F]"),
                  QStringLiteral("EditFlowArea")) ||
            !read(in.EditStormTime, d.A_降雨历时, timeLabel, QStringLiteral("EditStormTime")) ||
            !read(in.EditRunoffCoefficient, d.A_综合径流系数, QStringLiteral("[综合径流系数ψ]"),
                  QStringLiteral("EditRunoffCoefficient")) ||
            !read(in.EditPipeNum, d.A_管道数量, QStringLiteral("[管道数量]"), QStringLiteral("EditPipeNum")))
            return out;
        if (in.mode == CalcMode::RoofMultiOutlet &&
            !read(in.EditXuanDiaoGuanPoDu, d.A_悬吊管坡度, QStringLiteral("[悬吊管坡度]"),
                  QStringLiteral("EditXuanDiaoGuanPoDu")))
            return out;
        if (IsRoofMode(in.mode) && !read(in.EditFlowK, d.A_流量校正系数, QStringLiteral("[流量校正系数k]"),
                                         QStringLiteral("EditFlowK")))
            return out;
        d.A_管道材质 = in.pipeMaterial;
        const DitchKind ditch = DitchKindOf(in.pipeMaterial);
        if (ditch != DitchKind::None) {
            if (!read(in.EditGouKuan, d.A_明沟宽_m, QStringLiteral("[明沟宽度]"),
                      QStringLiteral("EditGouKuan")) ||
                !read(in.EditGouCuCaoXiShu, d.A_明沟粗糙系数, QStringLiteral("[明沟粗糙系数]"),
                      QStringLiteral("EditGouCuCaoXiShu")) ||
                !read(in.EditBianPoXiShu, d.A_明沟边坡系数, QStringLiteral("[边坡系数]"),
                      QStringLiteral("EditBianPoXiShu")))
                return out;
            if (ditch == DitchKind::Rectangular)
                d.A_明沟边坡系数 = 0;
            d.A_明沟水深_m = 0;
        }
    }
    d.A_按内径计算 = in.chk_CalcByInner;
    // The region whose formulas are listed, also while a selector holds half-typed text: its
    // automatic choice by P and t must not be lost to a text that names no city.
    d.Province = m_selection.CurrentProvince();
    d.City = m_selection.CurrentCity();
    CalcText = QStringLiteral("计算过程：") + kCrLf;

    m_outcome = &out;
    out.kind = CalcOutcome::Done;
    try {
        const CatalogueRows autoCity = m_selection.database().query(kAutoCity, {d.City, d.Province});
        if (!autoCity.hasRows() || m_selection.showMainFormulaOnly() || useSelectedFormula) {
            setCurrentFormula(m_selection.selectedFormula());
            if (!currentFormula()) {
                out.kind = CalcOutcome::Idle;
                m_outcome = nullptr;
                return out;
            }
            // A formula chosen of an automatic city may be one whose parameters depend on P and t.
            if (autoCity.hasRows() && useSelectedFormula && !m_selection.showMainFormulaOnly())
                CalcIntervalVariables();
            buildAndEvaluate();
        } else {
            switch (autoCity.integer(0, QStringLiteral("calc_type"))) {
            case AutoCityType::Interpolation:
                CalcByInterpolation();
                break;
            case AutoCityType::Conditions:
            case AutoCityType::PeriodList:
                CalcByConditions();
                break;
            case AutoCityType::StoredTable:
                CalcByTable();
                break;
            default:
                break;
            }
        }
    } catch (const LanhengError &e) {
        out.kind = CalcOutcome::Error;
        out.errorMessage = e.message();
    } catch (const UnusableResult &bad) {
        CalcText.clear();
        refuseInput(out, bad.label, bad.input);
    }
    out.resultText = CalcText;
    m_outcome = nullptr;
    return out;
}

CalcOutcome StormCalc::ReadLeadingInputs(const CalcInputs &in)
{
    CalcOutcome out;
    if (readInput(in.EditStormTime, AllData.A_地面集水时间t1, bracketedCaption(in.stormTimeCaption),
                  QStringLiteral("EditStormTime"), out) &&
        readInput(in.EditHengGuanPoDu, AllData.A_横管坡度, bracketedCaption(in.slopeCaption),
                  QStringLiteral("EditHengGuanPoDu"), out))
        out.kind = CalcOutcome::Done;
    return out;
}

bool StormCalc::readInput(const QString &text, double &target, const QString &label, const QString &input,
                          CalcOutcome &out) const
{
    if (!ReadNumberInput(text, target, true, label))
        return refuseInput(out, label, input);
    // P and t go into the formula: beyond these bounds no published formula holds, and the numbers
    // would only lead to results that are not numbers.
    if ((input == QLatin1String("EditRepeatYear") && !(target >= kMinPeriod && target <= kMaxPeriod)) ||
        (input == QLatin1String("EditStormTime") && !(target >= kMinDuration && target <= kMaxDuration)) ||
        (input == QLatin1String("EditRunoffCoefficient") && !IsRunoffCoefficient(target)) ||
        (input == QLatin1String("EditPipeNum") && target != std::floor(target)))
        return refuseInput(out, label, input);
    if (input == QLatin1String("EditGouCuCaoXiShu") && !IsManningRoughness(target))
        return refuseInput(out, label, input, ManningRoughnessProblem(label));
    return true;
}

bool StormCalc::ReadNumberInput(const QString &text, double &target, bool zeroIsError,
                                const QString &label) const
{
    double value = 0;
    if (!ParseInputNumber(text, &value))
        return false;
    target = value;
    // Every input read here is a positive quantity: zero, and a negative number that only the
    // command line can pass, are refused alike.
    if (zeroIsError && value <= 0)
        return false;
    if (label == kRepeatYearLabel) {
        // lg P and ln P must exist; two cities' formulas take lg of P^-0.017, refused below P = 1.
        const QString city = m_selection.CurrentCity();
        if ((city == QStringLiteral("成都") || city == QStringLiteral("广汉")) && value < 1)
            return false;
    }
    return true;
}

void StormCalc::buildAndEvaluate()
{
    m_outcome->captions = BuildFormulaText(*currentFormula());
    m_outcome->captionsBuilt = true;
    // Taken as asked even outside its conditions (总公式优先, a chosen formula), but said so.
    m_outcome->formulaUse = FormulaUseOf(*currentFormula(), AllData.A_重现期, AllData.A_降雨历时);
    m_outcome->conditionNote = OutOfConditionNote(m_outcome->formulaUse);
    EvaluateIntensity();
}

void StormCalc::SelectSubFormula()
{
    setCurrentFormula(nullptr);
    const double P = AllData.A_重现期;
    const double t = AllData.A_降雨历时;
    const auto &list = m_selection.FormulaList();
    for (size_t i = 0; i < list.size(); ++i) {
        StormFormula *formula = list[i].formula.get();
        if (ConditionHolds(formula->A_condition, P, t)) {
            m_outcome->chosenFormulaIndex = int(i);
            setCurrentFormula(formula);
            CalcIntervalVariables();
            return;
        }
    }
}

void StormCalc::CalcIntervalVariables()
{
    StormFormula *f = currentFormula();
    if (!containsPOrT(f->a1) && !containsPOrT(f->c) && !containsPOrT(f->a1c) && !containsPOrT(f->b) &&
        !containsPOrT(f->n))
        return;
    // Evaluated into the scratch record, so the city's formulas keep their texts.
    WorkFormula.Formula_Type = f->Formula_Type;
    WorkFormula.a1 = f->a1;
    WorkFormula.c = f->c;
    WorkFormula.a1c = f->a1c;
    WorkFormula.b = f->b;
    WorkFormula.n = f->n;
    WorkFormula.A_title = f->A_title;
    WorkFormula.A_source = f->A_source;
    WorkFormula.A_Area = f->A_Area;
    WorkFormula.A_condition = f->A_condition;
    setCurrentFormula(&WorkFormula);

    CalcText += QStringLiteral("区间变量计算：") + kCrLf;
    struct Parameter
    {
        QString StormFormula::*field;
        QString prefix;
        bool zeroMeansAbsent;
    };
    const Parameter parameters[] = {
        {&StormFormula::a1, QStringLiteral("      167A = "), false},
        {&StormFormula::c, QStringLiteral("      c = "), true},
        {&StormFormula::a1c, QStringLiteral("      Ac = "), false},
        {&StormFormula::b, QStringLiteral("      b = "), false},
        {&StormFormula::n, QStringLiteral("      n = "), false},
    };
    for (const Parameter &p : parameters) {
        QString &text = WorkFormula.*(p.field);
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || (p.zeroMeansAbsent && trimmed == QLatin1String("0")))
            continue;
        CalcText += p.prefix + text + QStringLiteral(" = ");
        text = EvalParameter(text);
    }
}

namespace {

// The data file's cells reach the formula without the input boxes' checks; a return period that is
// not positive would otherwise surface as a logarithm or power error of the evaluator.
void requirePositiveReturnPeriod(double P)
{
    if (!(P > 0))
        throw LanhengError(QStringLiteral("重现期P必须大于0（现为%1）").arg(FormatG(P)));
}

} // namespace

QString StormCalc::EvalParameter(const QString &text)
{
    requirePositiveReturnPeriod(AllData.A_重现期);
    QString s = text.toUpper();
    s.replace(QStringLiteral("LN"), QStringLiteral("*eg"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("LG"), QStringLiteral("*10g"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("P"), FormatPlain(AllData.A_重现期), Qt::CaseInsensitive);
    s.replace(QStringLiteral("T"), FormatPlain(AllData.A_降雨历时), Qt::CaseInsensitive);
    const QString value = FormatShort(ExpressionEvaluator().Calc(s));
    CalcText += value + kCrLf;
    return value;
}

void StormCalc::CalcByConditions()
{
    SelectSubFormula();
    if (currentFormula())
        buildAndEvaluate();
    else
        enterNoFormulaState();
}

void StormCalc::enterNoFormulaState()
{
    m_outcome->spareItemText = kNoFormula;
    m_outcome->kind = CalcOutcome::NoFormula;
    m_outcome->panelText = kNoFormula;
    CalcText.clear();
}

void StormCalc::EvaluateIntensity()
{
    using namespace FormulaTypeBits;
    StormFormula &f = *currentFormula();
    CalcState &d = AllData;

    // Without a unit the result could not be told apart from the previous run's. Checked before
    // the evaluation: a type without any bits has no computation string either.
    const qint32 unit = f.Formula_Type & UnitMask;
    if (unit == 0)
        throw LanhengError(QStringLiteral("公式的类型%1没有指定计算结果的单位").arg(f.Formula_Type));

    requirePositiveReturnPeriod(d.A_重现期);
    // The base of (t + b)^n must be positive; said in these words rather than as a division by zero
    // or a root of a negative number. A b that depends on P is left to the evaluator.
    if (double b = 0; ParseDecimal(f.b, &b) && !(d.A_降雨历时 + b > 0))
        throw LanhengError(QStringLiteral("降雨历时t=%1分钟时公式的t+b=%2，不大于0，公式在这一历时无法计算，"
                                          "请加大降雨历时")
                               .arg(FormatG(d.A_降雨历时), FormatG(d.A_降雨历时 + b)));
    QString s = f.A_计算公式;
    s.replace(QStringLiteral("T"), FormatPlain(d.A_降雨历时), Qt::CaseInsensitive);
    s.replace(QStringLiteral("P"), FormatPlain(d.A_重现期), Qt::CaseInsensitive);
    f.A_计算公式 = s;
    const double x = ExpressionEvaluator().Calc(s);
    d.A_暴雨强度_LSha = unit == UnitLsHa ? x : 0;
    d.A_暴雨强度_MmMin = unit == UnitMmMin ? x : 0;
    d.A_暴雨强度_MmH = unit == UnitMmH ? x : 0;
    ConvertIntensity(d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH);
    fillFlowsFromIntensity();
    if (m_mode == CalcMode::OutdoorDetailed)
        return;

    CalcText += QStringLiteral("暴雨强度公式：") + kCrLf;
    CalcText += QStringLiteral("      ") + f.A_显示公式 + kCrLf;
    if (!f.A_source.trimmed().isEmpty())
        CalcText += QStringLiteral("      公式出处：") + f.A_source + kCrLf;
    if (!f.A_Area.trimmed().isEmpty())
        CalcText += QStringLiteral("      适用地区：") + f.A_Area + kCrLf;
    // The title states the condition in words.
    if (!f.A_condition.trimmed().isEmpty())
        CalcText += QStringLiteral("      适用条件：") + f.A_title + kCrLf;
    if (!m_outcome->conditionNote.isEmpty())
        CalcText += m_outcome->conditionNote + kCrLf;
    WriteFlowReport(d, CalcText, m_mode, m_pipes, measure);
}

// The flows of the intensity in A_暴雨强度_LSha: per hectare, total, and per pipe outside mode 4.
void StormCalc::fillFlowsFromIntensity()
{
    CalcState &d = AllData;
    d.A_单位雨水流量_ls = d.A_流量校正系数 * d.A_综合径流系数 * d.A_暴雨强度_LSha;
    d.A_总雨水流量_ls = d.A_单位雨水流量_ls * d.A_汇水面积 / 10000;
    d.A_总雨水流量_m3s = 0;
    d.A_总雨水流量_m3h = 0;
    ConvertFlow(d.A_总雨水流量_ls, d.A_总雨水流量_m3s, d.A_总雨水流量_m3h);
    if (m_mode == CalcMode::OutdoorDetailed) {
        checkResults();
        return;
    }
    d.A_雨水流量_ls = d.A_总雨水流量_ls / d.A_管道数量;
    d.A_雨水流量_m3s = 0;
    d.A_雨水流量_m3h = 0;
    ConvertFlow(d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h);
    checkResults();
}

// Every intensity and flow shown must be a finite number, and the intensity positive: a formula
// taken outside its range of P (1 + C·lgP below 0) or products beyond the doubles are refused at
// the input that caused them.
void StormCalc::checkResults() const
{
    const CalcState &d = AllData;
    const bool intensity = std::isfinite(d.A_暴雨强度_LSha) && std::isfinite(d.A_暴雨强度_MmH) &&
                           std::isfinite(d.A_暴雨强度_MmMin) && d.A_暴雨强度_LSha > 0;
    if (m_mode == CalcMode::OutdoorDetailed) {
        if (!intensity)
            throw LanhengError(QStringLiteral("重现期P=%1年、降雨历时t=%2分钟时暴雨强度没有有效的数值")
                                   .arg(FormatG(d.A_重现期), FormatG(d.A_降雨历时)));
        return;
    }
    if (!intensity)
        throw UnusableResult{kRepeatYearLabel, QStringLiteral("EditRepeatYear")};
    if (!std::isfinite(d.A_总雨水流量_ls) || !std::isfinite(d.A_总雨水流量_m3h) ||
        !std::isfinite(d.A_单位雨水流量_ls))
        throw UnusableResult{QStringLiteral("[汇水面积F]"), QStringLiteral("EditFlowArea")};
    if (!std::isfinite(d.A_雨水流量_ls) || !std::isfinite(d.A_雨水流量_m3h))
        throw UnusableResult{QStringLiteral("[管道数量]"), QStringLiteral("EditPipeNum")};
}

void StormCalc::CalcByTable()
{
    using namespace FormulaTypeBits;
    CalcState &d = AllData;
    const double P = d.A_重现期;
    const double t = d.A_降雨历时;
    const QString queryLine =
        QStringLiteral("依据重现期P=%1年，降雨历时t=%2分钟进行数据库查询……").arg(FormatG(P), FormatG(t)) +
        kCrLf;

    const CatalogueDatabase &db = m_selection.database();
    const CatalogueRows autoCity = db.query(kAutoCity, {d.City, d.Province});
    CatalogueRows stored;
    if (autoCity.hasRows()) {
        // The table holds whole-number P and t: P = 2.9 looks up 2.
        stored = db.query(kStoredIntensity,
                          {autoCity.integer(0, QStringLiteral("autocityid")), std::trunc(P), std::trunc(t)});
    }
    if (!stored.hasRows()) {
        CalcText += queryLine;
        CalcText +=
            QStringLiteral("没有在数据库中查询到%1-%2对应暴雨强度,按公式计算").arg(d.Province, d.City) +
            kCrLf;
        CalcByConditions();
        return;
    }

    const qint32 unit = static_cast<qint32>(stored.integer(0, QStringLiteral("type"))) & UnitMask;
    const double storm = stored.real(0, QStringLiteral("storm"));
    // 1 mm/min = 1 ÷ 0.006 L/s·ha.
    const double q = unit == UnitMmH ? storm / 0.006 / 60 : unit == UnitMmMin ? storm / 0.006 : storm;

    CalcText += queryLine;
    CalcText +=
        QStringLiteral("在数据库中查询到%1-%2暴雨强度：%3 (L/s.ha)").arg(d.Province, d.City, FormatG(q)) +
        kCrLf;
    const QList<RegionSelection::FormulaItem> &items = m_selection.formulaItems();
    setCurrentFormula(items.isEmpty() ? nullptr : items.first().formula);
    if (const StormFormula *first = currentFormula()) {
        if (!first->A_source.trimmed().isEmpty())
            CalcText += QStringLiteral("数据出处：") + first->A_source + kCrLf;
        if (!first->A_Area.trimmed().isEmpty())
            CalcText += QStringLiteral("适用地区：") + first->A_Area + kCrLf;
    }
    ReportTableIntensity(q);
    m_outcome->formulaUse.title = QStringLiteral("直接查表");
    m_outcome->formulaUse.text = QStringLiteral("直接查表");
    if (const StormFormula *first = currentFormula())
        m_outcome->formulaUse.source = first->A_source.trimmed();
    m_outcome->formulaUse.P = P;
    m_outcome->formulaUse.t = t;
    m_outcome->spareItemText = QStringLiteral("直接查表");
    m_outcome->kind = CalcOutcome::TableLookup;
    m_outcome->panelText = QStringLiteral("q = %1 (L/s.ha)").arg(FormatG(q));

    // The looked-up intensity is this run's result: the network calculation reads these fields
    // after every run and would otherwise take the previous segment's values.
    d.A_暴雨强度_LSha = q;
    d.A_暴雨强度_MmMin = 0;
    d.A_暴雨强度_MmH = 0;
    ConvertIntensity(d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH);
    fillFlowsFromIntensity();
}

void StormCalc::ReportTableIntensity(double q)
{
    const CalcState &d = AllData;
    const double k = d.A_流量校正系数;
    const double psi = d.A_综合径流系数;
    const double F = d.A_汇水面积;
    const double q3 = RoundHalfUp(q, 3);
    const double Q = RoundHalfUp(k * psi * q3 * F / 10000, 2);

    CalcText += QStringLiteral("其中：") + kCrLf;
    CalcText += measure.pad(QStringLiteral("      重现期         P = %1年").arg(FormatG(d.A_重现期)), 220) +
                QStringLiteral("  降雨历时 t = %1分钟").arg(FormatG(d.A_降雨历时)) + kCrLf;
    CalcText += measure.pad(QStringLiteral("      流量校正系数k = %1").arg(FormatG(k)), 220) +
                QStringLiteral("汇水面积 F = %1m2 ").arg(FormatG(F)) + kCrLf;
    CalcText += QStringLiteral("      综合径流系数ψ = %1 ").arg(FormatG(psi)) + kCrLf;
    CalcText += QStringLiteral("计算 ： ") + kCrLf;
    CalcText += QStringLiteral("      暴雨强度q = %1(L/S.ha)").arg(FormatG(q3)) + kCrLf;
    CalcText += QStringLiteral("      雨水流量Q = K*ψ*q*F/10000") + kCrLf;
    CalcText +=
        QStringLiteral("      =%1*%2*%3*%4/10000").arg(FormatG(k), FormatG(psi), FormatG(q3), FormatG(F)) +
        kCrLf;
    CalcText += QStringLiteral("      =%1(L/s)").arg(FormatG(Q)) + kCrLf;
}

void StormCalc::CalcByInterpolation()
{
    SelectSubFormula();
    if (currentFormula()) {
        buildAndEvaluate();
        return;
    }
    const double P = AllData.A_重现期;
    CalcText += QStringLiteral("公式重现期没有符合要求的，用插值法确定公式") + kCrLf;
    m_outcome->spareItemText = QStringLiteral("插值法公式 P=%1").arg(FormatG(P));

    // Each formula stands for the return period of its condition; the list ascends in it.
    const auto &list = m_selection.FormulaList();
    QList<double> periods;
    for (const auto &entry : list)
        periods << formulaPeriod(*entry.formula);

    bool made = false;
    for (qsizetype i = 0; i + 1 < periods.size() && !made; ++i) {
        if (periods[i] < P && P < periods[i + 1]) {
            InterpolateFormula(*list[i].formula, *list[i + 1].formula);
            made = true;
        }
    }
    if (!made && periods.size() >= 2) {
        // Outside the tabulated periods: extrapolate linearly from the nearest two.
        const size_t last = list.size() - 1;
        if (P < periods.first()) {
            InterpolateFormula(*list[0].formula, *list[1].formula);
            made = true;
        }
        if (P > periods.last()) {
            InterpolateFormula(*list[last - 1].formula, *list[last].formula);
            made = true;
        }
    }
    if (made)
        buildAndEvaluate();
    else
        enterNoFormulaState();
}

void StormCalc::InterpolateFormula(const StormFormula &lower, const StormFormula &upper)
{
    const double P = AllData.A_重现期;
    WorkFormula.Formula_Type = lower.Formula_Type;
    WorkFormula.a1 = lower.a1;
    WorkFormula.c = lower.c;
    WorkFormula.a1c = lower.a1c;
    WorkFormula.b = lower.b;
    WorkFormula.n = lower.n;
    WorkFormula.A_title = QStringLiteral("P=") + FormatG(P);
    WorkFormula.A_condition = WorkFormula.A_title;
    WorkFormula.A_source = lower.A_source;
    WorkFormula.A_Area = lower.A_Area;
    setCurrentFormula(&WorkFormula);

    const double P1 = formulaPeriod(lower);
    const double P2 = formulaPeriod(upper);
    WorkFormula.a1 = InterpolateValue(P, P1, P2, parameterNumber(lower.a1), parameterNumber(upper.a1));
    WorkFormula.b = InterpolateValue(P, P1, P2, parameterNumber(lower.b), parameterNumber(upper.b));
    WorkFormula.n = InterpolateValue(P, P1, P2, parameterNumber(lower.n), parameterNumber(upper.n));
}
