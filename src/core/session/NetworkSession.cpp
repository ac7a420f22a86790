#include "session/NetworkSession.h"

#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "network/SegmentTable.h"
#include "session/ModeTable.h"
#include "session/Session.h"

namespace {

// A segment's rain: its values go into the calculation state, and the main calculation determines
// the intensity and the flows as it does for the window.
class SessionRain : public SegmentRainSource
{
public:
    SessionRain(Session &session, const CalcInputs &inputs) : m_session(session), m_inputs(inputs) {}

    SegmentRain rain(double P_years, double t_min, double F_m2, double psi) override
    {
        TAllData &d = m_session.calculation().AllData;
        d.A_重现期 = P_years;
        d.A_降雨历时 = t_min;
        d.A_汇水面积 = F_m2;
        d.A_综合径流系数 = psi;
        last = m_session.calculate(m_inputs);
        SegmentRain rain;
        switch (last.kind) {
        case CalcOutcome::Done:
        case CalcOutcome::TableLookup:
            rain.kind = SegmentRain::Computed;
            rain.intensity_LSha = d.A_暴雨强度_LSha;
            rain.flow_ls = d.A_总雨水流量_ls;
            rain.flow_m3s = d.A_总雨水流量_m3s;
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

} // namespace

NetworkRunResult CalculateNetwork(Session &session, SegmentTable &table, CalcInputs inputs, bool recheck)
{
    NetworkRunResult result;
    inputs.mode = CalcMode::OutdoorDetailed;
    inputs.IsLoading = false;
    ModeTable::applyCaptions(inputs);
    StormCalc &calc = session.calculation();
    // The intensities would otherwise be those of the previous evaluation.
    const CalcOutcome leading = calc.ReadLeadingInputs(inputs);
    if (leading.kind == CalcOutcome::InvalidInput) {
        result.refused = true;
        result.input = leading.input;
        result.balloonText = leading.balloonText;
        return result;
    }
    calc.AllData.A_是复算 = recheck;

    NetworkSettings settings;
    settings.t1_min = calc.AllData.A_地面集水时间t1;
    settings.defaultSlope_permille = calc.AllData.A_横管坡度;
    settings.byInner = inputs.chk_CalcByInner;
    settings.recheck = recheck;
    settings.pipes = session.pipes();
    SessionRain rain(session, inputs);
    result.outcome = CalcNetwork(table, settings, rain);
    result.lastCalculation = rain.last;
    return result;
}

CalcBookHeader CalcBookHeaderOf(Session &session, const QString &defaultMaterial)
{
    CalcBookHeader header;
    header.province = session.selection().selectedProvinceText();
    header.city = session.selection().selectedCityText();
    header.defaultMaterial = defaultMaterial;
    StormCalc &calc = session.calculation();
    header.returnPeriod = FormatG(calc.AllData.A_重现期);
    if (const TFormulaObject *formula = calc.currentFormula())
        header.formulaText = formula->A_显示公式;
    return header;
}
