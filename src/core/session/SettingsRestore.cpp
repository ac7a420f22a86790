/*
 * Applies stored settings to a PanelState and a RegionSelection, and takes them back for saving.
 * For its whole run, RestoreSettings swaps in RestoringHooks, so a selection change that would
 * normally calculate only copies the selection's period text into P. It then applies the inputs in
 * a fixed sequence, and restoreRegion matches the province, city and formula index.
 * CurrentSettings copies the current values back; minCover and keepUpstreamFlow are not set there,
 * so they keep the struct's defaults.
 */
#include "SettingsRestore.h"

#include "catalogue/RegionSelection.h"

#include <utility>

namespace {

// The selection model's hooks while settings are restored: no result is shown and no calculation
// runs; the period a selection chose goes into P as the window's hook would put it there.
class RestoringHooks
{
public:
    // The saved hooks are a copy. The calculate lambda holds references to selection and panel,
    // which are valid only while this object lives.
    RestoringHooks(RegionSelection &selection, PanelState &panel)
        : m_selection(selection), m_saved(selection.hooks)
    {
        selection.hooks.clearResult = nullptr;
        selection.hooks.calculate = [&selection, &panel] {
            if (!selection.editRepeatYearText().isEmpty())
                panel.inputs.EditRepeatYear = selection.editRepeatYearText();
        };
    }
    // Because the destructor moves the saved hooks back, the window's own hooks return even if a
    // restoring step throws.
    ~RestoringHooks() { m_selection.hooks = std::move(m_saved); }
    RestoringHooks(const RestoringHooks &) = delete;
    RestoringHooks &operator=(const RestoringHooks &) = delete;

private:
    RegionSelection &m_selection;
    RegionSelection::Hooks m_saved;
};

bool restoreRegion(const StoredSettings &s, RegionSelection &selection)
{
    int province = -1;
    if (!s.province.trimmed().isEmpty()) {
        const QStringList &items = selection.provinceItems();
        // Provinces are matched case-insensitively, and the first match wins.
        for (int i = 0; i < items.size() && province < 0; ++i) {
            if (items.at(i).compare(s.province, Qt::CaseInsensitive) == 0)
                province = i;
        }
    }
    // A blank or unlisted province selects the first province. The result is true only for a blank
    // one: a stored "" gives true, while an unlisted name gives false.
    if (province < 0) {
        selection.selectProvince(0);
        return s.province.trimmed().isEmpty();
    }
    selection.selectProvince(province);
    // Cities are matched exactly by indexOf, with case counting. A blank or unlisted city selects
    // the first one.
    const int city = s.city.trimmed().isEmpty() ? -1 : int(selection.cityItems().indexOf(s.city));
    selection.selectCity(city < 0 ? 0 : city);
    // The stored formula index is applied only when the city was found. An index at or past the
    // item count becomes -1.
    if (city >= 0)
        selection.setFormulaIndex(s.formulaIndex < selection.formulaItems().size() ? s.formulaIndex : -1);
    return city >= 0 || s.city.trimmed().isEmpty();
}

} // namespace

bool RestoreSettings(const StoredSettings &s, PanelState &panel, RegionSelection &selection)
{
    // The hooks must stay installed until the function returns, since every step below can trigger
    // them.
    const RestoringHooks hooks(selection, panel);
    CalcInputs &in = panel.inputs;

    selection.setShowAreaDefine(s.showAreaDefine);
    // A stored tag with no matching mode leaves the panel's current mode and its inputs as they
    // are.
    if (const std::optional<CalcMode> mode = CalcModeFromTag(s.calcType))
        ModeTable::switchMode(panel, *mode);
    selection.setShowMainFormulaOnly(s.mainFormulaOnly);
    in.chk_CalcByInner = s.calcByInner;

    // The period text is taken even when the list lacks it; the list entry is selected only when
    // it is present.
    if (!s.repeatYear.trimmed().isEmpty()) {
        in.EditRepeatYear = s.repeatYear;
        const int year = int(selection.repeatYearItems().indexOf(s.repeatYear));
        if (year >= 0)
            selection.selectRepeatYear(year);
    }
    // Each input is paired with its stored text. A blank stored text keeps the default the mode
    // switch set above.
    const std::pair<QString *, const QString *> texts[] = {
        {&in.EditStormTime, &s.stormTime},      {&in.EditFlowK, &s.flowK},
        {&in.EditFlowArea, &s.flowArea},        {&in.EditRunoffCoefficient, &s.runoffCoefficient},
        {&in.EditHengGuanPoDu, &s.outletSlope}, {&in.EditXuanDiaoGuanPoDu, &s.suspendedSlope},
        {&in.EditPipeNum, &s.pipeCount}};
    for (const auto &[input, stored] : texts) {
        if (!stored->trimmed().isEmpty())
            *input = *stored;
    }
    // The ditch texts are copied even when blank, unlike the texts above.
    in.EditGouKuan = s.ditchWidth;
    in.EditGouCuCaoXiShu = s.ditchRoughness;
    if (s.pipeIndex != -1)
        panel.selectMaterial(s.pipeIndex);

    // The period is looked up again after the region, because the city restored here may list
    // different periods than the list seen at the earlier step.
    const bool regionFound = restoreRegion(s, selection);

    const int year = int(selection.repeatYearItems().indexOf(s.repeatYear));
    if (selection.repeatYearSelectorVisible() && year >= 0)
        selection.selectRepeatYear(year);
    return regionFound;
}

StoredSettings CurrentSettings(const PanelState &panel, const RegionSelection &selection)
{
    const CalcInputs &in = panel.inputs;
    StoredSettings s;
    s.showAreaDefine = selection.showAreaDefine();
    // Mode 1–4 as a tag; WriteSettings skips the key when the tag is 0.
    s.calcType = CalcModeTag(in.mode);
    s.mainFormulaOnly = selection.showMainFormulaOnly();
    s.calcByInner = in.chk_CalcByInner;
    s.repeatYear = in.EditRepeatYear;
    s.stormTime = in.EditStormTime;
    s.flowK = in.EditFlowK;
    s.flowArea = in.EditFlowArea;
    s.runoffCoefficient = in.EditRunoffCoefficient;
    s.outletSlope = in.EditHengGuanPoDu;
    s.suspendedSlope = in.EditXuanDiaoGuanPoDu;
    s.pipeCount = in.EditPipeNum;
    s.pipeIndex = panel.materialIndex;
    s.ditchWidth = in.EditGouKuan;
    s.ditchRoughness = in.EditGouCuCaoXiShu;
    s.province = selection.selectedProvinceText();
    s.city = selection.selectedCityText();
    s.formulaIndex = selection.formulaIndex();
    return s;
}
