/*
 * Keeps the state of the province, city and formula selectors and runs their change handlers as a
 * chain. fillProvinces or a province pick reaches cbb_ProvinceChange, which fills the cities
 * through BuildCityList. cbb_CityChange then rebuilds the formula records from the catalogue's
 * storm rows merged with the custom formula lines, reads the city's autocity row and ends in
 * ComboBoxFormulaInCityChange and the calculate hook. An index of -1 means the user is typing: the
 * handlers then only narrow the items with TypeAhead, and leaveProvince or leaveCity later turn
 * the text into an entry. Formula items hold raw pointers into the records of m_formulaList, which
 * clearFormulaList frees along with them, raising m_generation.
 */
#include "RegionSelection.h"

#include "AutoCityType.h"
#include "CatalogueDatabase.h"
#include "CatalogueOpen.h"
#include "CustomFormulaFile.h"
#include "LanhengError.h"
#include "PinyinInitials.h"
#include "TypeAhead.h"
#include "base/NumericHelpers.h"

#include <algorithm>
#include <utility>

namespace {

// The spare item's label, and also the text by which main-formula-only mode finds and removes that
// item.
const QString kSpareItem = QStringLiteral("临时");
// The text that marks an item's label as a main formula.
const QString kMainFormula = QStringLiteral("总公式");

// Names are compared trimmed on the catalogue side too, as the lists hold them trimmed.
const QString kCityIdsOfProvince = QStringLiteral(
    "SELECT DISTINCT city, id FROM storm WHERE trim(province) = ? AND (hide IS NULL OR hide = '')");
// Hidden rows are left out; ordering by prior, then rowid, decides the formula numbers.
const QString kFormulasOfCity = QStringLiteral(
    "SELECT * FROM storm WHERE trim(city) = ? AND trim(province) = ? AND (hide IS NULL OR hide = '') "
    "ORDER BY prior, rowid");
const QString kAutoCity =
    QStringLiteral("SELECT * FROM autocity WHERE trim(city) = ? AND trim(province) = ?");

} // namespace

QString ChineseNumeral(int k)
{
    static const QString numerals = QStringLiteral("一二三四五六七八九十");
    auto numeral = [](int i) { return QString(numerals.at(i - 1)); };
    // Outside 1 … 100 the number comes back in Arabic digits, e.g. 0 gives "0".
    if (k < 1 || k > 100)
        return QString::number(k);
    // 1 to 10 are single numerals, so 10 gives 十.
    if (k <= 10)
        return numeral(k);
    // Whole tens: 20 gives 二 + 十 = 二十.
    if (k % 10 == 0)
        return numeral(k / 10) + numerals.at(9);
    // Teens drop a leading 一: 15 gives 十五.
    if (k < 20)
        return numerals.at(9) + numeral(k % 10);
    // Otherwise tens, 十 and units: 34 gives 三十四.
    return numeral(k / 10) + numerals.at(9) + numeral(k % 10);
}

RegionSelection::RegionSelection(CatalogueDatabase &db) : m_db(db) {}

RegionSelection::~RegionSelection() = default;

void RegionSelection::setCustomFormulaLines(const QStringList &lines)
{
    // The raw lines are kept beside their parsed form because cbb_CityChange builds a custom
    // formula from the raw line whose index the parsed entry records. Setting both together keeps
    // those indices valid. Nothing is rebuilt here.
    m_customFormulaLines = lines;
    m_custom = CustomFormulaFile::parse(lines);
}

void RegionSelection::runCalculate()
{
    if (hooks.calculate)
        hooks.calculate();
}

void RegionSelection::clearFormulaList()
{
    // The items go with the records because they hold raw pointers into them; the raised
    // generation tells anyone holding such a pointer that it is freed.
    m_formulaItems.clear();
    m_formulaIndex = -1;
    m_formulaList.clear();
    ++m_generation;
}

QList<RegionSelection::Message> RegionSelection::takeMessages()
{
    // exchange leaves the queue empty, so each message is handed out once.
    return std::exchange(m_messages, {});
}

QString RegionSelection::selectedProvinceText() const
{
    return m_provinceIndex >= 0 && m_provinceIndex < m_provinceItems.size()
               ? m_provinceItems.at(m_provinceIndex)
               : QString();
}

QString RegionSelection::selectedCityText() const
{
    return m_cityIndex >= 0 && m_cityIndex < m_cityItems.size() ? m_cityItems.at(m_cityIndex) : QString();
}

StormFormula *RegionSelection::selectedFormula() const
{
    return m_formulaIndex >= 0 && m_formulaIndex < m_formulaItems.size()
               ? m_formulaItems.at(m_formulaIndex).formula
               : nullptr;
}

void RegionSelection::setFormulaIndex(int index)
{
    m_formulaIndex = index >= 0 && index < m_formulaItems.size() ? index : -1;
}

void RegionSelection::setSpareItem(const QString &text)
{
    // An empty list is left alone; otherwise whatever item is last is relabelled and selected,
    // without running the change handler.
    if (m_formulaItems.isEmpty())
        return;
    m_formulaItems.last().text = text;
    m_formulaIndex = int(m_formulaItems.size()) - 1;
}

void RegionSelection::fillProvinces()
{
    m_provinceList = BuildProvinceList(m_db, m_custom);
    m_provinceItems = m_provinceList.values();
    // The selection is reset before the rebuild. With no provinces nothing is selected, and the
    // city and formula state stays as it was.
    m_provinceIndex = -1;
    m_provinceTyped.clear();
    if (!m_provinceItems.isEmpty()) {
        // Selecting the first province runs the whole chain down to the calculation.
        m_provinceIndex = 0;
        cbb_ProvinceChange();
    }
}

void RegionSelection::selectProvince(int index)
{
    // An out-of-range index selects nothing. With the typed text cleared, cbb_ProvinceChange then
    // treats it as typing an empty text and restores the whole list.
    m_provinceIndex = index >= 0 && index < m_provinceItems.size() ? index : -1;
    m_provinceTyped.clear();
    cbb_ProvinceChange();
}

void RegionSelection::selectCity(int index)
{
    m_cityIndex = index >= 0 && index < m_cityItems.size() ? index : -1;
    m_cityTyped.clear();
    cbb_CityChange();
}

void RegionSelection::typeProvince(const QString &text)
{
    // -1 marks typing, so cbb_ProvinceChange narrows the items instead of rebuilding the cities.
    m_provinceIndex = -1;
    m_provinceTyped = text;
    cbb_ProvinceChange();
}

void RegionSelection::typeCity(const QString &text)
{
    m_cityIndex = -1;
    m_cityTyped = text;
    cbb_CityChange();
}

QString RegionSelection::entryLeftWith(const NameList &list, const QString &typed, const QString &fallback)
{
    const QString name = typed.trimmed();
    // An empty text keeps the entry shown before. An exact name wins even if other names also
    // match; otherwise the text must narrow the list to exactly one name, and two matches or none
    // give the fallback.
    if (name.isEmpty())
        return fallback;
    if (list.containsValue(name))
        return name;
    const QStringList matches = TypeAhead::Narrow(list, name);
    return matches.size() == 1 ? matches.first() : fallback;
}

void RegionSelection::leaveProvince()
{
    // While an entry is selected there is no typed text to resolve.
    if (m_provinceIndex >= 0)
        return;
    const QString province = entryLeftWith(m_provinceList, m_provinceTyped, m_currentProvince);
    // The items may still be narrowed by typing, so the full list is restored before the picked
    // name is looked up.
    m_provinceItems = m_provinceList.values();
    m_provinceIndex = int(m_provinceItems.indexOf(province));
    m_provinceTyped.clear();
    if (m_provinceIndex >= 0 && province == m_currentProvince && !m_currentCity.isEmpty()) {
        // Back on the province shown: its cities and the city chosen stay.
        cbb_CityChange();
        return;
    }
    // A fallback that is empty or no longer listed lands on the first province, so leaving ends on
    // an entry whenever there is one.
    if (m_provinceIndex < 0 && !m_provinceItems.isEmpty())
        m_provinceIndex = 0;
    cbb_ProvinceChange();
}

void RegionSelection::leaveCity()
{
    if (m_cityIndex >= 0)
        return;
    const QString city = entryLeftWith(m_cityList, m_cityTyped, m_currentCity);
    m_cityItems = m_cityList.values();
    m_cityIndex = int(m_cityItems.indexOf(city));
    if (m_cityIndex < 0 && !m_cityItems.isEmpty())
        m_cityIndex = 0;
    m_cityTyped.clear();
    // There is no shortcut as for the province: cbb_CityChange always rebuilds the formulas of the
    // city it lands on.
    cbb_CityChange();
}

void RegionSelection::provinceDropDown()
{
    // While typing, the narrowed list stays as it is.
    if (m_provinceIndex < 0)
        return;
    const QString selected = selectedProvinceText();
    m_provinceItems = m_provinceList.values();
    // The selected name is found again in the full list, so the index follows it to its new
    // position.
    m_provinceIndex = int(m_provinceItems.indexOf(selected));
}

void RegionSelection::cityDropDown()
{
    if (m_cityIndex < 0)
        return;
    const QString selected = selectedCityText();
    m_cityItems = m_cityList.values();
    m_cityIndex = int(m_cityItems.indexOf(selected));
}

void RegionSelection::selectFormula(int index)
{
    setFormulaIndex(index);
    ComboBoxFormulaInCityChange();
}

void RegionSelection::setShowMainFormulaOnly(bool checked)
{
    // Only a real change rebuilds the formulas.
    if (checked == m_showMainFormulaOnly)
        return;
    m_showMainFormulaOnly = checked;
    cbb_CityChange();
}

void RegionSelection::selectRepeatYear(int index)
{
    // An out-of-range index changes nothing and runs no calculation.
    if (index < 0 || index >= m_repeatYearItems.size())
        return;
    m_repeatYearIndex = index;
    m_editRepeatYearText = m_repeatYearItems.at(index);
    runCalculate();
}

void RegionSelection::cbb_ProvinceChange()
{
    if (m_provinceIndex < 0) {
        // Typing: the items narrow to the names whose initials begin with the typed key. The
        // formulas shown stay those of the current province and city until an entry is chosen or
        // the selector is left, so the current region is kept with them.
        m_provinceItems = TypeAhead::Narrow(m_provinceList, m_provinceTyped);
        if (hooks.provinceTypeAhead)
            hooks.provinceTypeAhead();
        return;
    }
    m_currentProvince.clear();
    m_currentCity.clear();
    const QString province = selectedProvinceText().trimmed();
    // Only a listed name becomes the current province.
    if (m_provinceList.containsValue(province))
        m_currentProvince = province;
    BuildCityList(province);
    m_cityItems = m_cityList.values();
    // The first city is selected so that cbb_CityChange builds its formulas; with no city the
    // index stays -1 and the formulas are cleared.
    m_cityIndex = m_cityItems.isEmpty() ? -1 : 0;
    m_cityTyped.clear();
    cbb_CityChange();
}

void RegionSelection::BuildCityList(const QString &province)
{
    // With no provinces the city list is not touched.
    if (m_provinceItems.isEmpty())
        return;
    const CatalogueRows rows = m_db.query(kCityIdsOfProvince, {province});
    m_cityList.clear();

    // A city is listed as soon as one of its formulas is not deleted.
    const QStringList &deletedIds = m_custom.deletedIds;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The deleted ids are texts, so the catalogue's integer id is compared as its decimal
        // text. There is one row per formula, so a city with one kept formula among deleted ones
        // still appears.
        if (deletedIds.contains(QString::number(rows.integer(i, QStringLiteral("id")))))
            continue;
        const QString city = rows.text(i, QStringLiteral("city")).trimmed();
        m_cityList.add(PinyinInitials(city), city);
    }
    for (const CustomFormulaFile::Contents::Formula &line : m_custom.formulas) {
        // Fields 1 and 2 of a custom line are province and city; such a line adds its city even
        // where the catalogue has no formula.
        if (line.fields.at(1).trimmed() != province)
            continue;
        const QString city = line.fields.at(2).trimmed();
        m_cityList.add(PinyinInitials(city), city);
    }

    // A province whose formulas are all deleted has no city; the change handler then clears the
    // formulas of the city shown before.
    m_cityItems = m_cityList.values();
    m_cityIndex = m_cityItems.isEmpty() ? -1 : 0;
    m_cityTyped.clear();
    cbb_CityChange();
}

void RegionSelection::cbb_CityChange()
{
    if (m_cityIndex < 0) {
        if (m_cityItems.isEmpty() && m_cityTyped.isEmpty()) {
            // Nothing to choose from: no formula may stay on screen.
            m_currentCity.clear();
        } else {
            // Typing: the items narrow; an empty text only restores the whole list, typed text goes
            // on to rebuild the formulas of the city that was current before.
            m_cityItems = TypeAhead::Narrow(m_cityList, m_cityTyped);
            if (hooks.cityTypeAhead)
                hooks.cityTypeAhead();
            if (m_cityTyped.trimmed().isEmpty())
                return;
        }
    } else {
        // The province is read again from its selector, so the region always pairs the shown
        // province with the chosen city.
        m_currentCity = selectedCityText().trimmed();
        m_currentProvince = selectedProvinceText().trimmed();
        if (!m_cityList.containsValue(m_currentCity))
            m_currentCity.clear();
    }

    // Every path below starts from nothing, so the old records and the repeat-year text go first.
    clearFormulaList();
    m_editRepeatYearText.clear();

    // With no region the result is emptied and the panel hidden. The handler returns before
    // ComboBoxFormulaInCityChange, so no calculation runs.
    if (m_currentCity.isEmpty() || m_currentProvince.isEmpty()) {
        m_calcType = 0;
        if (hooks.clearResult)
            hooks.clearResult();
        m_noticeCaption.clear();
        m_formulaPanelVisible = false;
        return;
    }

    m_formulaPanelVisible = true;
    const CatalogueRows rows = m_db.query(kFormulasOfCity, {m_currentCity, m_currentProvince});
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto formula = std::make_unique<StormFormula>(StormFormula::fromStormRow(rows, i));
        const QString id = formula->id;
        m_formulaList.push_back({id, std::move(formula)});
    }

    // The user's lines of this city: a line with a catalogue id replaces that formula and moves
    // it to the end of the list.
    for (const CustomFormulaFile::Contents::Formula &line : m_custom.formulas) {
        if (line.fields.at(1).trimmed() != m_currentProvince || line.fields.at(2).trimmed() != m_currentCity)
            continue;
        const QString id = line.fields.at(0).trimmed();
        std::erase_if(m_formulaList, [&](const FormulaEntry &e) { return e.id == id; });
        auto formula =
            std::make_unique<StormFormula>(StormFormula::fromCustomLine(m_customFormulaLines.at(line.line)));
        m_formulaList.push_back({formula->id, std::move(formula)});
    }
    // Deleted ids are applied last, so they also remove a user line that carries one.
    for (const QString &id : m_custom.deletedIds)
        std::erase_if(m_formulaList, [&](const FormulaEntry &e) { return e.formula->id == id; });

    // Items are numbered by list position, so the third record, titled "X", is shown as "公式三 X";
    // each item points at its record.
    for (size_t k = 0; k < m_formulaList.size(); ++k) {
        StormFormula *formula = m_formulaList[k].formula.get();
        m_formulaItems.append(
            {QStringLiteral("公式%1 %2").arg(ChineseNumeral(int(k) + 1), formula->A_title), formula});
    }

    m_repeatYearVisible = false;
    m_formulaSelectorEnabled = true;
    m_modifyEnabled = true;
    m_noticeCaption = QStringLiteral("[%1-%2] 共包括%3个公式")
                          .arg(m_currentProvince, m_currentCity)
                          .arg(m_formulaList.size());

    const CatalogueRows autoCity = m_db.query(kAutoCity, {m_currentCity, m_currentProvince});
    // A city without an autocity row gets AutoCityType::None.
    m_calcType =
        autoCity.hasRows() ? int(autoCity.integer(0, QStringLiteral("calc_type"))) : AutoCityType::None;
    if (autoCity.hasRows()) {
        m_noticeCaption += QStringLiteral(" [按P-t自动选择]");
        // The spare item has no record. The calculation relabels it through setSpareItem, and the
        // disabled selector leaves the choice to the calculation.
        m_formulaItems.append({kSpareItem, nullptr});
        m_formulaSelectorEnabled = false;
        if (m_showMainFormulaOnly) {
            // Only formulas that can be evaluated without the automatic choice: no spare item and
            // no exponent depending on P; of those, the main formulas when there are any.
            for (qsizetype i = m_formulaItems.size() - 1; i >= 0; --i) {
                const FormulaItem &item = m_formulaItems.at(i);
                if (item.text.trimmed().contains(kSpareItem) ||
                    (item.formula && item.formula->n.trimmed().contains(QLatin1Char('P'))))
                    m_formulaItems.removeAt(i);
            }
            const bool hasMain =
                std::any_of(m_formulaItems.cbegin(), m_formulaItems.cend(), [](const FormulaItem &item) {
                    return item.text.trimmed().contains(kMainFormula);
                });
            if (hasMain) {
                for (qsizetype i = m_formulaItems.size() - 1; i >= 0; --i) {
                    if (!m_formulaItems.at(i).text.trimmed().contains(kMainFormula))
                        m_formulaItems.removeAt(i);
                }
            }
            m_formulaSelectorEnabled = true;
            // With nothing left, an information message repeats the notice, and the handler
            // returns with no item selected and no calculation.
            if (m_formulaItems.isEmpty()) {
                m_messages.append({Message::Information, m_noticeCaption, QStringLiteral("提示")});
                return;
            }
        }
        // The formulas of an automatic city cannot be modified or deleted.
        m_modifyEnabled = false;
    }

    if (m_calcType == AutoCityType::PeriodList) {
        // The return periods the city's formulas stand for (conditions P=value), in list order.
        m_repeatYearItems.clear();
        m_repeatYearIndex = -1;
        for (const FormulaEntry &entry : m_formulaList) {
            double period = 0;
            // mid(2) skips the two characters before the value, so "P=5" gives 5 and the item "5".
            // A condition that does not parse stops the change with LanhengError. Periods follow
            // m_formulaList, not the filtered items.
            if (!ParseDecimal(entry.formula->A_condition.mid(2), &period))
                throw LanhengError(
                    QStringLiteral("公式适用条件“%1”中的数值有误").arg(entry.formula->A_condition));
            m_repeatYearItems.append(FormatG(period));
        }
        if (!m_repeatYearItems.isEmpty()) {
            // The first period is preselected and also put into the edit text.
            m_repeatYearIndex = 0;
            m_editRepeatYearText = m_repeatYearItems.first();
        }
        m_repeatYearVisible = true;
    }

    if (m_showMainFormulaOnly &&
        (m_calcType == AutoCityType::PeriodList || m_calcType == AutoCityType::Interpolation)) {
        // The names are taken before the rerun so that the warning names the region that was
        // shown.
        const QString province = selectedProvinceText();
        const QString city = selectedCityText();
        setShowMainFormulaOnly(false); // runs this handler again
        // The warning is queued after any message the rerun queued.
        m_messages.append(
            {Message::Warning,
             province + QLatin1Char('-') + city + QStringLiteral(" 不包含总公式!\r\n总公式优先选项已取消！"),
             QStringLiteral("注意")});
    }

    // The first item is selected, whether it is a formula or the spare item.
    if (!m_formulaItems.isEmpty())
        m_formulaIndex = 0;
    ComboBoxFormulaInCityChange();

    // The picture follows only when the option is set and the owner provides the hook.
    if (m_showAreaDefine && hooks.showAreaPicture)
        hooks.showAreaPicture(m_currentProvince, m_currentCity);
}

void RegionSelection::ComboBoxFormulaInCityChange()
{
    // With no items the hint keeps its previous text; the calculation runs either way.
    if (!m_formulaItems.isEmpty()) {
        const int index = m_formulaIndex >= 0 && m_formulaIndex < m_formulaItems.size() ? m_formulaIndex : -1;
        m_formulaHint = index >= 0 ? m_formulaItems.at(index).text : QString();
    }
    runCalculate();
}
