#pragma once

#include "AllData.h"
#include "ReportMeasure.h"
#include "catalogue/FormulaObject.h"
#include "catalogue/FormulaText.h"

#include <QString>

#include <functional>

class RegionSelection;

// The inputs of one calculation as the main window holds them: the texts of its edit boxes, the
// mode (1 屋面单斗重力流, 2 屋面多斗重力流, 3 室外估算, 4 室外详算), the material and the flags.
// Province, city, formula and chk_ShowMainFOnly come from the selection model.
struct CalcInputs
{
    int mode = 1;
    QString EditRepeatYear;        // P, years
    QString EditStormTime;         // t (t1 in mode 4), minutes
    QString EditFlowArea;          // F, m²
    QString EditRunoffCoefficient; // ψ
    QString EditHengGuanPoDu;      // outlet pipe or ditch slope, ‰
    QString EditPipeNum;           // pipes or ditches n
    QString EditFlowK;             // flow correction k (modes 1 and 2)
    QString EditXuanDiaoGuanPoDu;  // suspended pipe slope, ‰ (mode 2)
    QString EditGouKuan;           // ditch bottom width, m
    QString EditGouCuCaoXiShu;     // ditch roughness
    QString EditBianPoXiShu;       // ditch side slope
    QString pipeMaterial;          // the selected entry of cbb_Pipe
    bool chk_CalcByInner = false;
    // Captions of the label buttons; without the last character they name t and the slope in a
    // balloon.
    QString btn_StormTime = QStringLiteral("降雨历时t(分钟)：");
    QString btn_HengGuanPoDu = QStringLiteral("排出管坡度(‰)：");
    bool IsLoading = false; // start-up: nothing is computed
};

// What the window does after a calculation. In every case it first hides the balloon, empties
// Memo_Result, shows LabelFormulaLeft, LabelFormulaRight and PanelMid and clears the caption of
// PanelFormula; then, by kind:
struct CalcOutcome
{
    enum Kind {
        Idle,         // nothing computed (start-up, or the selected item carries no formula)
        Done,         // Memo_Result shows resultText (not in mode 4)
        InvalidInput, // balloon balloonText at the edit box named by `input`; nothing else
        NoFormula,    // hide the three formula parts, PanelFormula shows panelText; resultText is empty
        TableLookup,  // as NoFormula with panelText "q = … (L/s.ha)", and Memo_Result shows resultText
        Error, // Memo_Result shows resultText as far as written; box "出错：" + errorMessage, "错误"
    };
    Kind kind = Idle;
    QString input;       // "EditRepeatYear", "EditStormTime", …
    QString balloonText; // "出错：[重现期P]数值有误，请检查！"
    QString panelText;
    QString errorMessage;
    QString resultText;
    // The printed formula, when BuildFormulaText ran in this calculation (its last run).
    bool captionsBuilt = false;
    FormulaCaptions captions;
};

// The storm intensity determination behind MyCalcFuncMain: reads the inputs into TAllData, finds
// the intensity by the selected formula, by the first formula whose conditions hold, by a stored
// table or by interpolation, converts it, computes the flows and writes the calculation text.
// The formula selector's spare item is relabelled through the selection model.
class StormCalc
{
public:
    explicit StormCalc(RegionSelection &selection);

    TAllData AllData;
    QString CalcText;           // lines joined by CR LF
    TFormulaObject WorkFormula; // scratch record for interval variables and interpolation

    // The formula of the last calculation (an item's record or WorkFormula); none before the first
    // one and after the city's formula list was rebuilt, which frees its records.
    TFormulaObject *currentFormula() const;

    // WriteFlowReport (flow and sizing report) at the end of an evaluation in modes 1 to 3.
    std::function<void(TAllData &data, QString &calcText, int mode)> flowReport;
    // Column widths of the table-lookup report; character cells unless the window sets pixels.
    ReportMeasure measure = ReportMeasure::characterCells();

    // One run. Errors never escape: they come back as CalcOutcome::Error.
    CalcOutcome MyCalcFuncMain(const CalcInputs &inputs);

private:
    bool ReadNumberInput(const QString &text, double &target, bool zeroIsError, const QString &label) const;
    void SelectSubFormula();
    void CalcIntervalVariables();
    QString EvalParameter(const QString &text);
    void CalcByConditions();
    void EvaluateIntensity();
    void CalcByTable();
    void ReportTableIntensity(double q);
    void CalcByInterpolation();
    void InterpolateFormula(const TFormulaObject &lower, const TFormulaObject &upper);

    void setCurrentFormula(TFormulaObject *formula);
    void buildAndEvaluate();
    void enterNoFormulaState();
    void fillFlowsFromIntensity();

    RegionSelection &m_selection;
    TFormulaObject *m_currentFormula = nullptr;
    quint64 m_currentGeneration = 0;
    int m_mode = 1;
    CalcOutcome *m_outcome = nullptr; // of the run in progress
};

// y1 + (y2 − y1) ÷ (P2 − P1) × (P − P1) as "###0.#####": a parameter interpolated linearly in P.
QString InterpolateValue(double P, double P1, double P2, double y1, double y2);
