// Region and formula selection: city and formula lists from the catalogue merged with the user's
// lines, the automatic-choice cities, the main-formula option and the return-period list.

#include "TestSupport.h"

#include "LanhengError.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/RegionSelection.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds one catalogue row through StormRow with an empty sixth argument, then writes n into
// column 6. Rows that do not set them keep n 0.711 and prior 1; the main-formula tests pass an n
// with or without P.
QStringList row(const QString &id, const QString &province, const QString &city, const QString &title,
                const QString &condition = QString(), const QString &n = u"0.711"_s,
                const QString &prior = u"1"_s)
{
    QStringList r = StormRow(id, province, city, title, condition, QString(), prior);
    r[6] = n;
    return r;
}

QString customLine(const QString &id, const QString &province, const QString &city)
{
    // Makes a well-formed user line for the given id, province and city, with fixed remaining
    // fields. A catalogue id such as 1 replaces that formula, and a new id such as 50001 adds one.
    return id + u'|' + province + u'|' + city + u"|4369|1500|0.8||10|0.7"_s;
}

// 北京 has the cities 北京 (ids 1–3), 延庆 (4) and the hidden 密云 (5); 天津 has one formula (10).
FixtureCatalogue &standardCatalogue(FixtureCatalogue &fixture)
{
    // Column 13 set to superseded keeps 密云 out of the city list, because cityList_data expects
    // only 北京 and 延庆.
    QStringList hidden = row(u"5"_s, u"北京"_s, u"密云"_s, u"总公式"_s);
    hidden[13] = u"superseded"_s;
    // Rows go in as ids 1, 3, 2 with prior 1, 3, 2. The expected order 1, 2, 3 in
    // formulaListMergesCustomLines must therefore come from sorting by prior, not from insertion
    // order.
    return fixture.storm({row(u"1"_s, u"北京"_s, u"北京"_s, u"总公式"_s, {}, u"0.711"_s, u"1"_s),
                          row(u"3"_s, u"北京"_s, u"北京"_s, u"西区"_s, {}, u"0.711"_s, u"3"_s),
                          row(u"2"_s, u"北京"_s, u"北京"_s, u"东区"_s, {}, u"0.711"_s, u"2"_s),
                          row(u"4"_s, u"北京"_s, u"延庆"_s, u"总公式"_s), hidden,
                          row(u"10"_s, u"天津"_s, u"天津"_s, u"总公式"_s)});
}

// Ids of the merged formula list, in the order RegionSelection keeps them.
QStringList formulaIds(const RegionSelection &selection)
{
    QStringList ids;
    for (const auto &entry : selection.FormulaList())
        ids << entry.id;
    return ids;
}

// Display texts of the selector items. These can differ from FormulaList when main-formula-only
// filters them or when automatic choice adds the 临时 item.
QStringList itemTexts(const RegionSelection &selection)
{
    QStringList texts;
    for (const auto &item : selection.formulaItems())
        texts << item.text;
    return texts;
}

// Opens the fixture, selects province and city by name (the first when empty).
void select(RegionSelection &selection, const QString &province, const QString &city = QString())
{
    // fillProvinces comes first because the indexes passed to selectProvince and selectCity are
    // looked up in provinceItems and cityItems after it has run.
    selection.fillProvinces();
    // With an empty province the selection made by fillProvinces is kept. With an empty city, the
    // first city chosen by selectProvince stays selected, which cityList relies on.
    if (!province.isEmpty())
        selection.selectProvince(int(selection.provinceItems().indexOf(province)));
    if (!city.isEmpty())
        selection.selectCity(int(selection.cityItems().indexOf(city)));
}

} // namespace

// Each slot with a _data twin runs once per row the twin adds. Every test except chineseNumeral
// builds its own fixture catalogue and database.
class TestSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formulaListMergesCustomLines_data();
    void formulaListMergesCustomLines();
    void cityList_data();
    void cityList();
    void provinceWithoutCitiesClearsTheFormulas();
    void automaticCity();
    void mainFormulaOnly_data();
    void mainFormulaOnly();
    void mainFormulaOnlyWithNothingLeft();
    void mainFormulaOnlyCancelsItselfWithoutMainFormula_data();
    void mainFormulaOnlyCancelsItselfWithoutMainFormula();
    void returnPeriodsOfCalcType4();
    void badReturnPeriodCondition();
    void unusableCustomLinesAreSkipped();
    void typeAhead_data();
    void typeAhead();
    void dropDownRefillsNarrowedList();
    void leavingASelector_data();
    void leavingASelector();
    void chineseNumeral_data();
    void chineseNumeral();
};

void TestSelection::formulaListMergesCustomLines_data()
{
    // Each row gives the user's custom lines, the expected formula ids for 北京-北京 and the expected
    // text of the last selector item.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("lastItem");

    // Uses catalogue id 1, so this line replaces catalogue formula 1 instead of adding a formula.
    const QString replaced = customLine(u"1"_s, u"北京"_s, u"北京"_s);
    QTest::newRow("catalogue in prior order")
        << QStringList{} << QStringList{u"1"_s, u"2"_s, u"3"_s} << u"公式三 西区"_s;
    // The replaced formula 1 moves behind 2 and 3, and its item is labelled 自定义 instead of its
    // catalogue title, while the numeral still counts by position (公式三).
    QTest::newRow("custom line replaces and moves to the end")
        << QStringList{replaced} << QStringList{u"2"_s, u"3"_s, u"1"_s} << u"公式三 自定义"_s;
    QTest::newRow("deleted line hides")
        << QStringList{u"0|2"_s} << QStringList{u"1"_s, u"3"_s} << u"公式二 西区"_s;
    // With two deletion lines only the first takes effect, so formula 3 stays.
    QTest::newRow("only the first deleted line counts")
        << QStringList{u"0|2"_s, u"0|3"_s} << QStringList{u"1"_s, u"3"_s} << u"公式二 西区"_s;
    // Blanks around the 0 are tolerated, and deleting id 1 removes both the catalogue formula and
    // the user line that replaced it.
    QTest::newRow("deleting a changed catalogue formula hides both")
        << QStringList{replaced, u" 0 |1"_s} << QStringList{u"2"_s, u"3"_s} << u"公式二 西区"_s;
    QTest::newRow("comments, blanks and other cities ignored")
        << QStringList{u"  // 0|1"_s, u"   "_s, customLine(u"50001"_s, u"北京"_s, u"延庆"_s),
                       u"50002| 北京 |\"北京\"|17|1|0||1|1"_s}
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"50002"_s} << u"公式四 自定义"_s;
}

void TestSelection::formulaListMergesCustomLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, ids);
    QFETCH(QString, lastItem);
    // Each row opens a new fixture, and the custom lines are set before the region is chosen.
    FixtureCatalogue fixture;
    CatalogueDatabase db;
    db.open(standardCatalogue(fixture).path(), QString());
    RegionSelection selection(db);
    selection.setCustomFormulaLines(lines);
    select(selection, u"北京"_s, u"北京"_s);

    QCOMPARE(selection.CurrentProvince(), u"北京"_s);
    QCOMPARE(selection.CurrentCity(), u"北京"_s);
    QCOMPARE(formulaIds(selection), ids);
    QCOMPARE(selection.formulaItems().size(), ids.size());
    // Whatever the merge does, the first item is labelled 公式一, because numbering counts positions
    // from one.
    QCOMPARE(selection.formulaItems().first().text.left(3), u"公式一"_s);
    QCOMPARE(selection.formulaItems().last().text, lastItem);
    // Each item must point to the same formula object as the list entry at its index, so choosing
    // by item index reaches the right formula.
    for (qsizetype i = 0; i < ids.size(); ++i)
        QCOMPARE(selection.formulaItems().at(i).formula, selection.FormulaList().at(size_t(i)).formula.get());
    // The caption counts the merged formulas, for example 2 after one deletion.
    QCOMPARE(selection.noticeCaption(), u"[北京-北京] 共包括%1个公式"_s.arg(ids.size()));
    QVERIFY(selection.formulaSelectorEnabled());
    QVERIFY(selection.modifyEnabled());
    QVERIFY(selection.formulaPanelVisible());
    // After a city is chosen, the first item is selected and its text becomes the selector hint.
    QCOMPARE(selection.formulaIndex(), 0);
    QCOMPARE(selection.formulaSelectorHint(), selection.formulaItems().first().text);
}

void TestSelection::cityList_data()
{
    // Each row gives custom lines, the province to pick and its expected city list in display
    // order.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QStringList>("cities");

    // Cities sort by their initials, BJ before YQ, and the superseded 密云 is absent.
    QTest::newRow("visible cities by initials")
        << QStringList{} << u"北京"_s << QStringList{u"北京"_s, u"延庆"_s};
    // Deleting 延庆's only formula, 4, drops that city.
    QTest::newRow("city with all formulas deleted is not listed")
        << QStringList{u"0|4"_s} << u"北京"_s << QStringList{u"北京"_s};
    // Both cities keep at least one formula after this line, so both stay listed.
    QTest::newRow("one formula left keeps the city")
        << QStringList{u"0|1|2"_s} << u"北京"_s << QStringList{u"北京"_s, u"延庆"_s};
    // The blanks around 房山 are trimmed, and it sorts by its initials between 北京 and 延庆.
    QTest::newRow("custom city joins the list") << QStringList{customLine(u"50001"_s, u"北京"_s, u" 房山 "_s)}
                                                << u"北京"_s << QStringList{u"北京"_s, u"房山"_s, u"延庆"_s};
    // A province known only from a user line is offered as well.
    QTest::newRow("custom-only province") << QStringList{customLine(u"50001"_s, u"河北"_s, u"石家庄"_s)}
                                          << u"河北"_s << QStringList{u"石家庄"_s};
}

void TestSelection::cityList()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, province);
    QFETCH(QStringList, cities);
    FixtureCatalogue fixture;
    CatalogueDatabase db;
    db.open(standardCatalogue(fixture).path(), QString());
    RegionSelection selection(db);
    selection.setCustomFormulaLines(lines);
    // Only the province is chosen, so the selection has to fall on the first city of the list.
    select(selection, province);
    QVERIFY(selection.provinceIndex() >= 0);
    QCOMPARE(selection.cityItems(), cities);
    // CityList holds the same cities, in the same order, as the selector items.
    QCOMPARE(selection.CityList().values(), cities);
    QCOMPARE(selection.cityIndex(), 0);
    QCOMPARE(selection.CurrentCity(), cities.first());
    QVERIFY(!selection.FormulaList().empty());
}

// A province listed by its catalogue rows whose formulas are all deleted has no city; the
// formulas of the city shown before must go.
void TestSelection::provinceWithoutCitiesClearsTheFormulas()
{
    FixtureCatalogue fixture;
    CatalogueDatabase db;
    db.open(standardCatalogue(fixture).path(), QString());
    RegionSelection selection(db);
    // Counts calls of the clearResult hook, which has to fire when the formulas vanish.
    int cleared = 0;
    selection.hooks.clearResult = [&cleared] { ++cleared; };
    // Deleting 天津's only formula, 10, leaves that province listed but with no cities.
    selection.setCustomFormulaLines({u"0|10"_s});
    select(selection, u"北京"_s, u"北京"_s);
    QCOMPARE(selection.FormulaList().size(), size_t(3));
    // Read now so the later check can see that changing the province moved the generation on.
    const quint64 generation = selection.formulaListGeneration();

    selection.selectProvince(int(selection.provinceItems().indexOf(u"天津"_s)));
    QVERIFY(selection.cityItems().isEmpty());
    QVERIFY(selection.FormulaList().empty());
    QVERIFY(selection.formulaItems().isEmpty());
    QVERIFY(selection.CurrentCity().isEmpty());
    QVERIFY(selection.noticeCaption().isEmpty());
    QVERIFY(!selection.formulaPanelVisible());
    QVERIFY(cleared > 0);
    QVERIFY(selection.formulaListGeneration() != generation);
}

void TestSelection::automaticCity()
{
    FixtureCatalogue fixture;
    // autocity marks 北京-北京 for automatic choice, with its last field 2 as the calc type.
    standardCatalogue(fixture).autocity({{u"1"_s, u"北京"_s, u"北京"_s, u"2"_s}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    int runs = 0;
    // Counts calculations; choosing an automatic city has to run at least one.
    selection.hooks.calculate = [&runs] { ++runs; };
    select(selection, u"北京"_s, u"北京"_s);

    QCOMPARE(selection.noticeCaption(), u"[北京-北京] 共包括3个公式 [按P-t自动选择]"_s);
    // Three catalogue formulas plus the spare 临时 item, which carries no formula.
    QCOMPARE(selection.formulaItems().size(), 4);
    QCOMPARE(selection.formulaItems().last().text, u"临时"_s);
    QCOMPARE(selection.formulaItems().last().formula, nullptr);
    // Under automatic choice the user can neither pick nor modify a formula.
    QVERIFY(!selection.formulaSelectorEnabled());
    QVERIFY(!selection.modifyEnabled());
    QCOMPARE(selection.calcType(), 2);
    // This city's calc type is 2; returnPeriodsOfCalcType4 shows the selector appearing for calc
    // type 4.
    QVERIFY(!selection.repeatYearSelectorVisible());
    QVERIFY(runs > 0);

    // Another city without automatic choice enables everything again.
    selection.selectCity(int(selection.cityItems().indexOf(u"延庆"_s)));
    QVERIFY(selection.formulaSelectorEnabled());
    QVERIFY(selection.modifyEnabled());
    QCOMPARE(selection.calcType(), 0);
    QCOMPARE(itemTexts(selection), QStringList{u"公式一 总公式"_s});
}

void TestSelection::mainFormulaOnly_data()
{
    // Rows give the catalogue rows of 北京-北京, the expected items with main-formula-only on, and the
    // id the calculation must use.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selectedId");

    const QString p = u"北京"_s;
    // Titles containing 总公式 are the main formulas here, so only 2 and 4 remain, and the first of
    // them, 2, is used for the calculation.
    QTest::newRow("main formulas only")
        << QList<QStringList>{row(u"1"_s, p, p, u"P=2年"_s, u"P=2"_s, u"0.7"_s, u"1"_s),
                              row(u"2"_s, p, p, u"总公式 t≤180min"_s, u"T≤180"_s, u"0.7"_s, u"2"_s),
                              row(u"3"_s, p, p, u"区间公式"_s, u"P≥1"_s, u"0.986-0.106ln(P-0.247)"_s, u"3"_s),
                              row(u"4"_s, p, p, u"长历时总公式"_s, u"T>180"_s, u"0.7"_s, u"4"_s)}
        << QStringList{u"公式二 总公式 t≤180min"_s, u"公式四 长历时总公式"_s} << u"2"_s;
    // Without a 总公式 title the items fall back to formulas whose n has no P, so formula 2, with n
    // 0.9+0.1lgP, is dropped.
    QTest::newRow("no main formula: those without P in n")
        << QList<QStringList>{row(u"1"_s, p, p, u"t≤5min"_s, u"T≤5"_s, u"0.7"_s, u"1"_s),
                              row(u"2"_s, p, p, u"区间公式"_s, u"P≥1"_s, u"0.9+0.1lgP"_s, u"2"_s),
                              row(u"3"_s, p, p, u"5<t≤1440min"_s, u"T>5"_s, u"0.8"_s, u"3"_s)}
        << QStringList{u"公式一 t≤5min"_s, u"公式三 5<t≤1440min"_s} << u"1"_s;
}

void TestSelection::mainFormulaOnly()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, items);
    QFETCH(QString, selectedId);
    FixtureCatalogue fixture;
    fixture.storm(rows).autocity({{u"1"_s, u"北京"_s, u"北京"_s, u"2"_s}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    QString calculatedWith;
    // Records the id of the selected formula at each calculation, or - when none is selected.
    selection.hooks.calculate = [&] {
        calculatedWith = selection.selectedFormula() ? selection.selectedFormula()->id : u"-"_s;
    };
    select(selection, u"北京"_s, u"北京"_s);
    // Discards the messages of the initial selection so that only those caused by the switch are
    // checked.
    selection.takeMessages();
    selection.setShowMainFormulaOnly(true);

    QCOMPARE(itemTexts(selection), items);
    QVERIFY(selection.formulaSelectorEnabled());
    // Picking is allowed again while the filter is on, but modifying stays disabled.
    QVERIFY(!selection.modifyEnabled());
    QCOMPARE(selection.formulaIndex(), 0);
    QCOMPARE(calculatedWith, selectedId);
    QVERIFY(selection.takeMessages().isEmpty());
    QCOMPARE(selection.FormulaList().size(), size_t(rows.size())); // only the items were filtered
}

void TestSelection::mainFormulaOnlyWithNothingLeft()
{
    FixtureCatalogue fixture;
    // The only formula has P in its n and no 总公式 title, so the filter leaves nothing.
    fixture.storm({row(u"1"_s, u"北京"_s, u"北京"_s, u"区间公式"_s, u"P≥1"_s, u"0.9-0.1ln(P)"_s)})
        .autocity({{u"1"_s, u"北京"_s, u"北京"_s, u"2"_s}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    select(selection, u"北京"_s, u"北京"_s);
    // Installed after select, so only calculations caused by the switch count; none are expected,
    // because no item remains.
    int runs = 0;
    selection.hooks.calculate = [&runs] { ++runs; };
    selection.takeMessages();
    selection.setShowMainFormulaOnly(true);

    QVERIFY(selection.formulaItems().isEmpty());
    QCOMPARE(runs, 0);
    const QList<RegionSelection::Message> messages = selection.takeMessages();
    // Instead of calculating, the switch reports the caption once as information, and the option
    // stays on.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, RegionSelection::Message::Information);
    QCOMPARE(messages.first().text, u"[北京-北京] 共包括1个公式 [按P-t自动选择]"_s);
    QVERIFY(selection.showMainFormulaOnly());
}

void TestSelection::mainFormulaOnlyCancelsItselfWithoutMainFormula_data()
{
    // Unlike calc type 2, where the filter falls back or empties the list, these two types
    // withdraw the option.
    QTest::addColumn<QString>("calcType");
    QTest::newRow("calc_type 1") << u"1"_s;
    QTest::newRow("calc_type 4") << u"4"_s;
}

void TestSelection::mainFormulaOnlyCancelsItselfWithoutMainFormula()
{
    QFETCH(QString, calcType);
    FixtureCatalogue fixture;
    // Neither title has 总公式 and neither n has P, so the calc type 2 fallback would have kept both;
    // here the option is cancelled instead.
    fixture
        .storm({row(u"1"_s, u"北京"_s, u"北京"_s, u"P=2年"_s, u"P=2"_s, u"0.7"_s, u"1"_s),
                row(u"2"_s, u"北京"_s, u"北京"_s, u"P=5年"_s, u"P=5"_s, u"0.7"_s, u"2"_s)})
        .autocity({{u"1"_s, u"北京"_s, u"北京"_s, calcType}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    select(selection, u"北京"_s, u"北京"_s);
    selection.takeMessages();
    selection.setShowMainFormulaOnly(true);

    QVERIFY(!selection.showMainFormulaOnly());
    const QList<RegionSelection::Message> messages = selection.takeMessages();
    QCOMPARE(messages.size(), 1);
    // A single warning titled 注意 names the region.
    QCOMPARE(messages.first().kind, RegionSelection::Message::Warning);
    QCOMPARE(messages.first().title, u"注意"_s);
    QCOMPARE(messages.first().text, u"北京-北京 不包含总公式!\r\n总公式优先选项已取消！"_s);
    // The list is that of the unchecked box: automatic choice with its spare item.
    QCOMPARE(itemTexts(selection), (QStringList{u"公式一 P=2年"_s, u"公式二 P=5年"_s, u"临时"_s}));
    QVERIFY(!selection.formulaSelectorEnabled());
}

void TestSelection::returnPeriodsOfCalcType4()
{
    FixtureCatalogue fixture;
    // The P= conditions supply the return periods, where 5.0 has to come out as 5; 延庆 has no
    // automatic choice.
    fixture
        .storm({row(u"1"_s, u"北京"_s, u"北京"_s, u"P=2年"_s, u"P=2"_s, u"0.7"_s, u"1"_s),
                row(u"2"_s, u"北京"_s, u"北京"_s, u"P=5年"_s, u"P=5.0"_s, u"0.7"_s, u"2"_s),
                row(u"3"_s, u"北京"_s, u"北京"_s, u"P=10年"_s, u"P=10"_s, u"0.7"_s, u"3"_s),
                row(u"4"_s, u"北京"_s, u"延庆"_s, u"总公式"_s)})
        .autocity({{u"1"_s, u"北京"_s, u"北京"_s, u"4"_s}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    select(selection, u"北京"_s, u"北京"_s);
    // Items follow formula order 2, 5, 10, and the first one is put into the edit text.
    QCOMPARE(selection.repeatYearItems(), (QStringList{u"2"_s, u"5"_s, u"10"_s}));
    QCOMPARE(selection.repeatYearIndex(), 0);
    QCOMPARE(selection.editRepeatYearText(), u"2"_s);
    QVERIFY(selection.repeatYearSelectorVisible());

    QString seen;
    // The hook reads the edit text during the calculation, which shows it is updated before
    // calculate runs: index 2 gives 10.
    selection.hooks.calculate = [&] { seen = selection.editRepeatYearText(); };
    selection.selectRepeatYear(2);
    QCOMPARE(seen, u"10"_s);

    // A city without calc type 4 hides the selector again.
    selection.selectCity(int(selection.cityItems().indexOf(u"延庆"_s)));
    QVERIFY(!selection.repeatYearSelectorVisible());
}

void TestSelection::badReturnPeriodCondition()
{
    FixtureCatalogue fixture;
    // A condition with a second part after |, in a calc type 4 city.
    fixture.storm({row(u"1"_s, u"北京"_s, u"北京"_s, u"P=2年"_s, u"P=2|T≤180"_s)})
        .autocity({{u"1"_s, u"北京"_s, u"北京"_s, u"4"_s}});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    try {
        // The error is already thrown while the provinces are filled, before any province is
        // chosen.
        selection.fillProvinces();
        QFAIL("no error");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), u"公式适用条件“P=2|T≤180”中的数值有误"_s);
    }
}

// Lines the program cannot use (written by hand, damaged) are skipped; the rest of the file still
// counts.
void TestSelection::unusableCustomLinesAreSkipped()
{
    FixtureCatalogue fixture;
    CatalogueDatabase db;
    db.open(standardCatalogue(fixture).path(), QString());
    RegionSelection selection(db);
    selection.setCustomFormulaLines({u"50001|北京|北京|q|1500|0.8||10|0.7"_s, u"1|北京"_s, u"abc"_s,
                                     customLine(u"50002"_s, u"北京"_s, u"北京"_s), u"0|2"_s});
    select(selection, u"北京"_s, u"北京"_s);
    // Malformed lines are reported by number, counting from one, and the good lines after them are
    // still applied.
    QCOMPARE(selection.customContents().malformedLines, (QList<int>{1, 2, 3}));
    QCOMPARE(formulaIds(selection), (QStringList{u"1"_s, u"3"_s, u"50002"_s}));
    // The skipped lines add no city.
    QCOMPARE(selection.cityItems(), (QStringList{u"北京"_s, u"延庆"_s}));
}

void TestSelection::typeAhead_data()
{
    // Each row gives the text typed into the province selector and the narrowed province list
    // expected.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("items");
    const QStringList g = {u"广东"_s, u"甘肃"_s, u"广西"_s, u"贵州"_s}; // GD, GS, GX, GZ
    QTest::newRow("letters") << u"gd"_s << QStringList{u"广东"_s};
    QTest::newRow("capitals") << u"GX"_s << QStringList{u"广西"_s};
    // A typed character gives the same four provinces as g, so it is matched through its initial.
    QTest::newRow("a Chinese character") << u"广"_s << g;
    QTest::newRow("blanks around") << u" g "_s << g;
    // A whole name narrows the list to that province alone.
    QTest::newRow("a whole name") << u"广东"_s << QStringList{u"广东"_s};
    QTest::newRow("nothing begins so") << u"x"_s << QStringList{};
    // Empty text restores the full list, with 北京 first by its initials BJ.
    QTest::newRow("empty text: all") << QString()
                                     << QStringList{u"北京"_s, u"广东"_s, u"甘肃"_s, u"广西"_s, u"贵州"_s};
}

void TestSelection::typeAhead()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, items);
    FixtureCatalogue fixture;
    fixture.storm(
        {row(u"1"_s, u"北京"_s, u"北京"_s, u"总公式"_s), row(u"2"_s, u"广东"_s, u"广州"_s, u"总公式"_s),
         row(u"3"_s, u"广西"_s, u"南宁"_s, u"总公式"_s), row(u"4"_s, u"甘肃"_s, u"兰州"_s, u"总公式"_s),
         row(u"5"_s, u"贵州"_s, u"贵阳"_s, u"总公式"_s)});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    int shown = 0;
    int runs = 0;
    // Counts how often the type-ahead list is shown; each typing has to show it exactly once.
    selection.hooks.provinceTypeAhead = [&shown] { ++shown; };
    selection.hooks.calculate = [&runs] { ++runs; };
    select(selection, u"北京"_s);
    // Reset after select, whose own calculations do not count, because typing must not calculate.
    runs = 0;

    selection.typeProvince(typed);
    QCOMPARE(selection.provinceItems(), items);
    // While text is typed no entry is selected, and the typed text is kept as it was entered,
    // blanks included.
    QCOMPARE(selection.provinceIndex(), -1);
    QCOMPARE(selection.provinceTypedText(), typed);
    QCOMPARE(shown, 1);
    QCOMPARE(runs, 0);
    // The formulas shown are still those of the region chosen before, and so is the current region.
    QCOMPARE(selection.CurrentProvince(), u"北京"_s);
    QCOMPARE(selection.CurrentCity(), u"北京"_s);
}

// A list narrowed by typing is complete again when it is opened with an entry selected; choosing
// from the narrowed list runs the normal change.
void TestSelection::dropDownRefillsNarrowedList()
{
    FixtureCatalogue fixture;
    fixture.storm(
        {row(u"1"_s, u"北京"_s, u"北京"_s, u"总公式"_s), row(u"2"_s, u"广东"_s, u"广州"_s, u"总公式"_s),
         row(u"3"_s, u"广东"_s, u"深圳"_s, u"总公式"_s), row(u"4"_s, u"广西"_s, u"南宁"_s, u"总公式"_s)});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    int runs = 0;
    selection.hooks.calculate = [&runs] { ++runs; };
    select(selection, u"北京"_s);

    selection.typeProvince(u"g"_s);
    selection.provinceDropDown(); // nothing selected: left as it is
    QCOMPARE(selection.provinceItems(), (QStringList{u"广东"_s, u"广西"_s}));
    runs = 0;
    // Index 0 refers to the narrowed list, so it picks 广东 and its first city 广州, with a
    // calculation.
    selection.selectProvince(0);
    QCOMPARE(selection.CurrentProvince(), u"广东"_s);
    QCOMPARE(selection.CurrentCity(), u"广州"_s);
    QVERIFY(runs > 0);
    // Choosing does not refill the list; only the drop-down does, and the choice survives the
    // refill.
    QCOMPARE(selection.provinceItems(), (QStringList{u"广东"_s, u"广西"_s}));
    selection.provinceDropDown();
    QCOMPARE(selection.provinceItems(), (QStringList{u"北京"_s, u"广东"_s, u"广西"_s}));
    QCOMPARE(selection.selectedProvinceText(), u"广东"_s);

    // The city selector: typed text narrows and rebuilds the formulas of the city shown before; an
    // empty text only restores the list.
    runs = 0;
    selection.typeCity(u"sz"_s);
    QCOMPARE(selection.cityItems(), QStringList{u"深圳"_s});
    QCOMPARE(selection.CurrentCity(), u"广州"_s);
    QCOMPARE(formulaIds(selection), QStringList{u"2"_s});
    QVERIFY(runs > 0);
    runs = 0;
    // Empty text only refills the list, without a calculation.
    selection.typeCity(QString());
    QCOMPARE(selection.cityItems(), (QStringList{u"广州"_s, u"深圳"_s}));
    QCOMPARE(runs, 0);
    selection.selectCity(1);
    QCOMPARE(formulaIds(selection), QStringList{u"3"_s});
    // s matches only 深圳, since 广州's initials start with G.
    selection.typeCity(u"s"_s);
    selection.cityDropDown(); // nothing selected
    QCOMPARE(selection.cityItems(), QStringList{u"深圳"_s});
    // Index 0 of the narrowed list is 深圳, which sits at index 1 of the full list after the refill.
    selection.selectCity(0);
    selection.cityDropDown();
    QCOMPARE(selection.cityItems(), (QStringList{u"广州"_s, u"深圳"_s}));
    QCOMPARE(selection.cityIndex(), 1);
}

void TestSelection::leavingASelector_data()
{
    // Rows give which selector is left (true for the city), the text typed before leaving, and the
    // province and city expected afterwards.
    QTest::addColumn<bool>("cityBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    // Starting from 广东/广州（从化区）.
    const QString province = u"广东"_s;
    const QString city = u"广州（从化区）"_s;
    // gz matches both 广州 entries, so the earlier choice comes back.
    QTest::newRow("city: several matches go back") << true << u"gz"_s << province << city;
    QTest::newRow("city: no match goes back") << true << u"x"_s << province << city;
    QTest::newRow("city: empty text goes back") << true << QString() << province << city;
    QTest::newRow("city: a single match is taken") << true << u"sz"_s << province << u"深圳"_s;
    // The whole name wins even though its initials gz match two cities.
    QTest::newRow("city: a whole name is taken") << true << u" 广州 "_s << province << u"广州"_s;
    QTest::newRow("province: several matches go back") << false << u"g"_s << province << city;
    QTest::newRow("province: no match goes back") << false << u"x"_s << province << city;
    // gd matches only the current province, which keeps its city instead of falling back to the
    // first one.
    QTest::newRow("province: its own single match keeps the city") << false << u"gd"_s << province << city;
    // bj picks 北京 and, with it, that province's first city.
    QTest::newRow("province: a single match is taken") << false << u"bj"_s << u"北京"_s << u"北京"_s;
    QTest::newRow("province: a whole name is taken") << false << u"广西"_s << u"广西"_s << u"南宁"_s;
}

// Leaving a selector that holds typed text always ends on an entry of the full list, with the
// formulas of that city and a calculation, never on the text.
void TestSelection::leavingASelector()
{
    QFETCH(bool, cityBox);
    QFETCH(QString, typed);
    QFETCH(QString, province);
    QFETCH(QString, city);
    FixtureCatalogue fixture;
    fixture.storm(
        {row(u"1"_s, u"北京"_s, u"北京"_s, u"总公式"_s), row(u"2"_s, u"广东"_s, u"广州"_s, u"总公式"_s),
         row(u"3"_s, u"广东"_s, u"广州（从化区）"_s, u"总公式"_s),
         row(u"4"_s, u"广东"_s, u"深圳"_s, u"总公式"_s), row(u"5"_s, u"广西"_s, u"南宁"_s, u"总公式"_s),
         row(u"6"_s, u"贵州"_s, u"贵阳"_s, u"总公式"_s)});
    CatalogueDatabase db;
    db.open(fixture.path(), QString());
    RegionSelection selection(db);
    int runs = 0;
    selection.hooks.calculate = [&runs] { ++runs; };
    select(selection, u"广东"_s, u"广州（从化区）"_s);
    // Kept to check that leaving restores the full province list.
    const QStringList provinces = selection.provinceItems();

    runs = 0;
    if (cityBox) {
        selection.leaveCity(); // an entry is selected: nothing to do
        QCOMPARE(runs, 0);
        selection.typeCity(typed);
        selection.leaveCity();
    } else {
        selection.leaveProvince();
        QCOMPARE(runs, 0);
        selection.typeProvince(typed);
        selection.leaveProvince();
    }
    QVERIFY(runs > 0);
    QCOMPARE(selection.selectedProvinceText(), province);
    QCOMPARE(selection.selectedCityText(), city);
    QVERIFY(selection.provinceTypedText().isEmpty());
    QVERIFY(selection.cityTypedText().isEmpty());
    QCOMPARE(selection.provinceItems(), provinces);
    QCOMPARE(selection.cityItems().size(), province == u"广东"_s ? 3 : 1); // the whole list again
    QCOMPARE(selection.CurrentProvince(), province);
    QCOMPARE(selection.CurrentCity(), city);
    // Every fixture city has one formula, so the caption counts 1 and the first item is selected.
    QCOMPARE(selection.noticeCaption(), u"[%1-%2] 共包括1个公式"_s.arg(province, city));
    QCOMPARE(selection.FormulaList().size(), size_t(1));
    QCOMPARE(selection.formulaIndex(), 0);
}

void TestSelection::chineseNumeral_data()
{
    // Each row pairs a number with its expected numeral.
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("numeral");
    // One to twenty-three covers the teens, written as 十一 with no leading 一, and the step into
    // twenty, 二十一.
    const QStringList expected = {u"一"_s,   u"二"_s,   u"三"_s,     u"四"_s,     u"五"_s,    u"六"_s,
                                  u"七"_s,   u"八"_s,   u"九"_s,     u"十"_s,     u"十一"_s,  u"十二"_s,
                                  u"十三"_s, u"十四"_s, u"十五"_s,   u"十六"_s,   u"十七"_s,  u"十八"_s,
                                  u"十九"_s, u"二十"_s, u"二十一"_s, u"二十二"_s, u"二十三"_s};
    for (int k = 1; k <= 23; ++k)
        QTest::addRow("%d", k) << k << expected.at(k - 1);
    // 30 and 99 check tens digits above two, and 99 is the largest two-digit case.
    QTest::newRow("30") << 30 << u"三十"_s;
    QTest::newRow("99") << 99 << u"九十九"_s;
}

void TestSelection::chineseNumeral()
{
    QFETCH(int, k);
    QFETCH(QString, numeral);
    QCOMPARE(ChineseNumeral(k), numeral);
}

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestSelection)
#include "tst_selection.moc"
