#include "CliSelection.h"

#include "CliContext.h"

#include "LanhengError.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"

namespace CliSelection {

void selectRegion(RegionSelection &selection, const QString &province, const QString &city)
{
    selection.fillProvinces();
    const int p = int(selection.provinceItems().indexOf(province.trimmed()));
    if (p < 0)
        throw LanhengError(QStringLiteral("没有找到省/直辖市“%1”").arg(province));
    selection.selectProvince(p);
    if (city.isNull())
        return;
    const int c = int(selection.cityItems().indexOf(city.trimmed()));
    if (c < 0)
        throw LanhengError(QStringLiteral("%1没有找到市/地“%2”").arg(selection.selectedProvinceText(), city));
    selection.selectCity(c);
}

void applyMainFormulaOnly(RegionSelection &selection, bool checked)
{
    selection.takeMessages();
    selection.setShowMainFormulaOnly(checked);
}

void selectFormulaItem(RegionSelection &selection, int k)
{
    const qsizetype items = selection.formulaItems().size();
    if (k < 1 || k > items)
        throw LanhengError(QStringLiteral("公式序号%1超出范围（共%2项）").arg(k).arg(items));
    selection.setFormulaIndex(k - 1);
}

void printMessages(RegionSelection &selection)
{
    for (const RegionSelection::Message &message : selection.takeMessages())
        PrintError(QString(message.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

CalcInputs defaultInputs(CalcMode mode)
{
    PanelState state = ModeTable::designState();
    ModeTable::switchMode(state, mode);
    return state.inputs;
}

} // namespace CliSelection
