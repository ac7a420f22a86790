#pragma once

#include "CustomFormulaFile.h"
#include "NameList.h"
#include "StormFormula.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CatalogueDatabase;

// The Chinese numeral of k as the formula selector names its items: 一 … 十, 十一 … 十九, 二十,
// 二十一 …; k from 1 to 99.
QString ChineseNumeral(int k);

// Region and formula selection: the province, city and formula selectors of the main window and
// the lists behind them. The model performs the steps of the selectors' change handlers; the
// window only mirrors its state into the controls after each call and forwards user actions.
//
// Typical use by the window:
//   - fillProvinces() after the catalogue is opened (and after the custom file changed);
//   - selectProvince(i), selectCity(i), selectFormula(i) when the user picks an item;
//   - setShowMainFormulaOnly(checked) when chk_ShowMainFOnly is clicked;
//   - then copy provinceItems()/cityItems()/formulaItems() and the flags into the controls, and
//     show the messages of takeMessages().
// Every completed selection ends in the `calculate` hook (calculate).
class RegionSelection
{
public:
    // One entry of FormulaList: the formula's id text and the record the list owns.
    struct FormulaEntry
    {
        QString id;
        std::unique_ptr<StormFormula> formula;
    };

    // One item of ComboBoxFormulaInCity: its text and the record it carries (none for the spare
    // item "临时" of an automatic city, which the calculation relabels).
    struct FormulaItem
    {
        QString text;
        StormFormula *formula = nullptr;
    };

    // A message box the window must show, in order.
    struct Message
    {
        enum Kind { Information, Warning };
        Kind kind = Information;
        QString text;
        QString title;
    };

    // What the owner decides; an unset hook does nothing.
    struct Hooks
    {
        std::function<void()> calculate;   // calculate at the end of a selection
        std::function<void()> clearResult; // empty Memo_Result
        // The applicability-area picture of (province, city), run after a city change while
        // showAreaDefine() is set.
        std::function<void(const QString &province, const QString &city)> showAreaPicture;
        // The province selector's items were narrowed by what the user typed (or restored for an
        // empty text): the owner shows them with the typed text kept and opens the list.
        std::function<void()> provinceTypeAhead;
        // The same for the city selector; run before the formulas of the current city are rebuilt.
        std::function<void()> cityTypeAhead;
    };

    explicit RegionSelection(CatalogueDatabase &db);
    ~RegionSelection();
    RegionSelection(const RegionSelection &) = delete;
    RegionSelection &operator=(const RegionSelection &) = delete;

    CatalogueDatabase &database() const { return m_db; }
    Hooks hooks;

    // ----- lists -----
    const NameList &ProvinceList() const { return m_provinceList; }
    const NameList &CityList() const { return m_cityList; }
    const std::vector<FormulaEntry> &FormulaList() const { return m_formulaList; }
    const QStringList &CustomFormulaLines() const { return m_customFormulaLines; }
    // The lines of the custom formula file; the ones that cannot be used are kept but ignored.
    void setCustomFormulaLines(const QStringList &lines);
    // What the lines carry: usable formula lines, the deleted ids, the malformed line numbers.
    const CustomFormulaFile::Contents &customContents() const { return m_custom; }
    const QString &CurrentProvince() const { return m_currentProvince; }
    const QString &CurrentCity() const { return m_currentCity; }
    // Changes whenever FormulaList is rebuilt: a record pointer taken before is then freed.
    quint64 formulaListGeneration() const { return m_generation; }

    // ----- handlers -----
    // Rebuilds ProvinceList from the catalogue and CustomFormulaLines, refills the province items,
    // selects the first and runs cbb_ProvinceChange. Throws LanhengError (queries, custom lines).
    void fillProvinces();
    void selectProvince(int index); // the user picked an item (-1: typing)
    void selectCity(int index);
    // The user typed into a selector's edit field (no item is selected any more): the items narrow
    // to the names whose pinyin initials begin with the typed key, or all names for an empty text.
    void typeProvince(const QString &text);
    void typeCity(const QString &text);
    // The user left a selector (Tab, a click elsewhere, Esc) without picking an entry: text that
    // names an entry, or that narrows the list to a single entry, selects it; any other text puts
    // the selector back on the entry shown before. Either way the selection is completed and the
    // calculation runs. Nothing happens while an entry is selected.
    void leaveProvince();
    void leaveCity();
    // The user opens a selector's list: while an item is selected, a list narrowed by earlier typing
    // is complete again (the selected name stays selected).
    void provinceDropDown();
    void cityDropDown();
    void selectFormula(int index); // runs ComboBoxFormulaInCityChange
    // Clicking chk_ShowMainFOnly: a change of state runs cbb_CityChange.
    void setShowMainFormulaOnly(bool checked);
    // menu_ShowAreaDefine checked: a city change then shows its area picture.
    void setShowAreaDefine(bool checked) { m_showAreaDefine = checked; }
    // Picking a return period of ComboBoxRepeatYear: its text goes into EditRepeatYear, then
    // the calculation runs.
    void selectRepeatYear(int index);

    void cbb_ProvinceChange();
    void BuildCityList(const QString &province);
    void cbb_CityChange();
    void ComboBoxFormulaInCityChange();

    // ----- the state the window mirrors -----
    const QStringList &provinceItems() const { return m_provinceItems; }
    int provinceIndex() const { return m_provinceIndex; }
    QString selectedProvinceText() const; // empty when no item is selected
    // The text in the selector's edit field while no item is selected (typing).
    const QString &provinceTypedText() const { return m_provinceTyped; }
    const QStringList &cityItems() const { return m_cityItems; }
    int cityIndex() const { return m_cityIndex; }
    QString selectedCityText() const;
    const QString &cityTypedText() const { return m_cityTyped; }

    const QList<FormulaItem> &formulaItems() const { return m_formulaItems; }
    int formulaIndex() const { return m_formulaIndex; }
    StormFormula *selectedFormula() const; // none without a selection or for the spare item
    bool formulaSelectorEnabled() const { return m_formulaSelectorEnabled; }
    const QString &formulaSelectorHint() const { return m_formulaHint; }

    const QString &noticeCaption() const { return m_noticeCaption; }   // Label_Notice
    bool formulaPanelVisible() const { return m_formulaPanelVisible; } // PanelFormula
    // ButtonModify, menu_modify and menu_Del.
    bool modifyEnabled() const { return m_modifyEnabled; }
    bool showMainFormulaOnly() const { return m_showMainFormulaOnly; } // chk_ShowMainFOnly
    bool showAreaDefine() const { return m_showAreaDefine; }
    // calc_type of the current city's autocity row, 0 without one.
    int calcType() const { return m_calcType; }

    // ComboBoxRepeatYear stands over EditRepeatYear (visible) for a city of calc_type 4.
    bool repeatYearSelectorVisible() const { return m_repeatYearVisible; }
    const QStringList &repeatYearItems() const { return m_repeatYearItems; }
    int repeatYearIndex() const { return m_repeatYearIndex; }
    // The text the last selection put into EditRepeatYear; empty when it put none.
    const QString &editRepeatYearText() const { return m_editRepeatYearText; }

    // The message boxes to show since the last call, in order.
    QList<Message> takeMessages();

    // ----- used by the calculation -----
    // Selects an item without running its change handler.
    void setFormulaIndex(int index);
    // Relabels the spare last item ("没有对应的公式", "直接查表", "插值法公式 P=…") and selects it.
    void setSpareItem(const QString &text);

private:
    void runCalculate();
    // The entry that leaving a selector with the typed text picks: the named or single matching
    // entry, else the fallback.
    static QString entryLeftWith(const NameList &list, const QString &typed, const QString &fallback);
    void clearFormulaList();

    CatalogueDatabase &m_db;

    NameList m_provinceList;
    NameList m_cityList;
    std::vector<FormulaEntry> m_formulaList;
    QStringList m_customFormulaLines;
    CustomFormulaFile::Contents m_custom;
    QString m_currentProvince;
    QString m_currentCity;
    quint64 m_generation = 0;

    QStringList m_provinceItems;
    int m_provinceIndex = -1;
    QString m_provinceTyped;
    QStringList m_cityItems;
    int m_cityIndex = -1;
    QString m_cityTyped;
    QList<FormulaItem> m_formulaItems;
    int m_formulaIndex = -1;
    bool m_formulaSelectorEnabled = true;
    QString m_formulaHint;
    QString m_noticeCaption = QStringLiteral("出处：");
    bool m_formulaPanelVisible = true;
    bool m_modifyEnabled = true;
    bool m_showMainFormulaOnly = false;
    bool m_showAreaDefine = false;
    int m_calcType = 0;
    bool m_repeatYearVisible = false;
    QStringList m_repeatYearItems;
    int m_repeatYearIndex = -1;
    QString m_editRepeatYearText;
    QList<Message> m_messages;
};
