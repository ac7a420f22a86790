#pragma once

#include "CalcMode.h"
#include "CalcState.h"
#include "FormulaUse.h"
#include "ReportMeasure.h"
#include "catalogue/FormulaText.h"
#include "catalogue/PipeMaterials.h"
#include "catalogue/StormFormula.h"

#include <QString>

class RegionSelection;

// The inputs of one calculation as the main window holds them: the texts of its edit boxes, the
// mode, the material and the flags. Province, city, formula and chk_ShowMainFOnly come from the
// selection model.
struct CalcInputs
{
    CalcMode mode = CalcMode::RoofSingleOutlet;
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
    // The captions of t and of the slope in this mode and for this material, from the mode table
    // (the session fills them); less their last character they name the input in a balloon.
    QString stormTimeCaption;
    QString slopeCaption;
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
    // What the formula selector shows afterwards, for the owner of the selection model to apply:
    // the item whose conditions held (selected without running its handler), or the text that
    // relabels the spare last item and selects it ("没有对应的公式", "直接查表", "插值法公式 P=…").
    int chosenFormulaIndex = -1;
    QString spareItemText;
    // The formula that gave the intensity (Done and TableLookup), and the note when P or t lie
    // outside its stated conditions, for the formula panel and the command line; the report
    // (resultText) carries the note too.
    FormulaUse formulaUse;
    QString conditionNote;
};

// The storm intensity determination behind calculate: reads the inputs into CalcState, finds
// the intensity by the selected formula, by the first formula whose conditions hold, by a stored
// table or by interpolation, converts it, computes the flows, sizes the drains of modes 1 to 3
// (WriteFlowReport) and writes the calculation text. It reads the selection model and never
// changes it: the outcome says which item to show.
class StormCalc
{
public:
    StormCalc(const RegionSelection &selection, PipeSource pipes);

    CalcState AllData;
    QString CalcText;         // lines joined by CR LF
    StormFormula WorkFormula; // scratch record for interval variables and interpolation

    // The formula of the last calculation (an item's record or WorkFormula); none before the first
    // one and after the city's formula list was rebuilt, which frees its records.
    StormFormula *currentFormula() const;

    // Evaluate the selected formula even for a city that chooses its formula by P and t: the command
    // line's --formula K asks for that formula in this run.
    bool useSelectedFormula = false;

    // Column widths of the reports; character cells unless the window sets pixels.
    ReportMeasure measure = ReportMeasure::characterCells();

    // One run. Errors never escape: they come back as CalcOutcome::Error.
    CalcOutcome calculate(const CalcInputs &inputs);

    // The two inputs every run reads first, t (t1 in mode 4) into A_地面集水时间t1 and the slope
    // into A_横管坡度: Done, or InvalidInput with the balloon of the first that does not read.
    // The network calculation checks them before it changes its table.
    CalcOutcome ReadLeadingInputs(const CalcInputs &inputs);

private:
    bool readInput(const QString &text, double &target, const QString &label, const QString &input,
                   CalcOutcome &out) const;
    bool ReadNumberInput(const QString &text, double &target, bool zeroIsError, const QString &label) const;
    void SelectSubFormula();
    void CalcIntervalVariables();
    QString EvalParameter(const QString &text);
    void CalcByConditions();
    void EvaluateIntensity();
    void CalcByTable();
    void ReportTableIntensity(double q);
    void CalcByInterpolation();
    void InterpolateFormula(const StormFormula &lower, const StormFormula &upper);

    void setCurrentFormula(StormFormula *formula);
    void buildAndEvaluate();
    void enterNoFormulaState();
    void fillFlowsFromIntensity();
    void checkResults() const;

    const RegionSelection &m_selection;
    PipeSource m_pipes;
    StormFormula *m_currentFormula = nullptr;
    quint64 m_currentGeneration = 0;
    CalcMode m_mode = CalcMode::RoofSingleOutlet;
    CalcOutcome *m_outcome = nullptr; // of the run in progress
};

// y1 + (y2 − y1) ÷ (P2 − P1) × (P − P1) as "###0.#####": a parameter interpolated linearly in P.
QString InterpolateValue(double P, double P1, double P2, double y1, double y2);
