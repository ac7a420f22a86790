/*
 * Helpers that drive a RegionSelection the way the main window's selectors do. Commands call them
 * in a fixed order: selectRegion, then applyMainFormulaOnly, then printMessages, then
 * selectFormulaItem and repeatYearFor. Names are matched exactly against the selection's lists
 * after trimming. A malformed command word is a UsageError; a name or number that the catalogue
 * lacks is a LanhengError.
 */
#include "CliSelection.h"

#include "CliContext.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/ModeTable.h"
#include "session/Session.h"
#include "session/SettingsFile.h"

namespace CliSelection {

int formulaNumber(const CliArgs &parsed)
{
    bool ok = false;
    const int k = parsed.value(QStringLiteral("--formula"), QStringLiteral("1")).toInt(&ok);
    if (!ok)
        throw UsageError{
            QStringLiteral("公式序号应为整数：%1").arg(parsed.value(QStringLiteral("--formula")))};
    return k;
}

void selectRegion(RegionSelection &selection, const QString &province, const QString &city)
{
    selection.fillProvinces();
    // Only the search key is trimmed, and the error quotes the name as it was typed.
    const int p = int(selection.provinceItems().indexOf(province.trimmed()));
    if (p < 0)
        throw LanhengError(QStringLiteral("没有找到省/直辖市“%1”").arg(province));
    selection.selectProvince(p);
    // A null city stops after the province, which is how `cities` lists a province's cities.
    if (city.isNull())
        return;
    const int c = int(selection.cityItems().indexOf(city.trimmed()));
    if (c < 0)
        throw LanhengError(QStringLiteral("%1没有找到市/地“%2”").arg(selection.selectedProvinceText(), city));
    selection.selectCity(c);
}

void applyMainFormulaOnly(RegionSelection &selection, bool checked)
{
    // Drops the messages queued so far, so the later printMessages shows only those that this
    // setting raises.
    selection.takeMessages();
    selection.setShowMainFormulaOnly(checked);
}

QList<int> formulaLineItems(const RegionSelection &selection)
{
    QList<int> items;
    const QList<RegionSelection::FormulaItem> &all = selection.formulaItems();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).formula)
            items << i;
    }
    return items;
}

void selectFormulaItem(Session &session, int k, bool chosen)
{
    RegionSelection &selection = session.selection();
    const QList<int> items = formulaLineItems(selection);
    // Reset first, so an earlier choice never carries over, even on the early return or the throw
    // below.
    session.calculation().useSelectedFormula = false;
    // Without --formula a city that lists no formula still computes by its own rule.
    if (!chosen && items.isEmpty())
        return;
    // k is 1-based. With three formula lines, k=3 picks items[2], while k=0 or k=4 throws.
    if (k < 1 || k > items.size())
        throw LanhengError(QStringLiteral("公式序号%1超出范围（共%2个公式）").arg(k).arg(items.size()));
    selection.setFormulaIndex(items.at(k - 1));
    session.calculation().useSelectedFormula = chosen;
}

bool byInner(const CliArgs &parsed)
{
    const bool nominal = parsed.has(QStringLiteral("--by-nominal"));
    if (nominal && parsed.has(QStringLiteral("--by-inner")))
        throw UsageError{QStringLiteral("--by-inner 与 --by-nominal 不能同时使用")};
    // Starts from the stored setting rather than a fixed value. --by-nominal forces it off, and
    // --by-inner alone changes nothing.
    return StoredSettings().calcByInner && !nominal;
}

void printMessages(RegionSelection &selection)
{
    for (const RegionSelection::Message &message : selection.takeMessages())
        PrintError(QString(message.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString repeatYearFor(const RegionSelection &selection, const QString &given, const QString &fallback,
                      const QString &usage)
{
    // A hidden selector means the period is free text: the given -P wins, then the caller's
    // fallback. intensity passes a null fallback, so a missing -P there is a usage error.
    if (!selection.repeatYearSelectorVisible()) {
        if (!given.isNull())
            return given;
        if (fallback.isNull())
            throw UsageError{QStringLiteral("用法：lanheng-cli ") + usage};
        return fallback;
    }
    const QStringList &periods = selection.repeatYearItems();
    if (periods.isEmpty())
        throw LanhengError(QStringLiteral("%1没有可选的重现期").arg(selection.selectedCityText()));
    if (given.isNull())
        return periods.first();
    double wanted = 0;
    for (const QString &period : periods) {
        double value = 0;
        // The match is numeric, so -P 5.0 matches a listed "5", and the list's own text is
        // returned.
        if (ParseDecimal(given, &wanted) && ParseDecimal(period, &value) && value == wanted)
            return period;
    }
    throw LanhengError(QStringLiteral("%1的公式只有以下重现期：%2（年），没有P=%3")
                           .arg(selection.selectedCityText(), periods.join(QStringLiteral("、")), given));
}

CalcInputs defaultInputs(CalcMode mode)
{
    PanelState state = ModeTable::designState();
    ModeTable::switchMode(state, mode);
    return state.inputs;
}

} // namespace CliSelection
