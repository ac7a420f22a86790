// The main window's wiring over the real catalogue: selectors refill each other, an automatic city
// disables the formula selector, an invalid input gets its balloon, a calculation fills the result.

#include "TestSupport.h"

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"
#include "widgets/FormulaPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <cmath>

// Each case gets a fresh MainWindow from init and loses it in cleanup. The settings file is
// removed before every window is built, so a case only sees stored inputs it writes itself.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void choosingAProvinceRefillsCitiesAndFormulas();
    void automaticCityDisablesTheFormulaSelector();
    void halfTypedCityGoesBackToTheCityChosen_data();
    void halfTypedCityGoesBackToTheCityChosen();
    void invalidReturnPeriodShowsTheBalloon();
    void calculationFillsTheResultAndTheFormula();
    void firstStartTakesTheDefaults();
    void storedModeAndSlopeWinOverTheModeDefaults();
    void closingSavesBothSectionsWithEveryKey();

private:
    static int indexOf(QComboBox *box, const QString &text) { return box->findText(text); }
    void pick(const char *name, const QString &text);
    // Folder standing in for the user's configuration home. The settings file read and written by
    // the window lies under it.
    QTemporaryDir m_config;
    // Program folder given to MainWindow along with the site settings file.
    QTemporaryDir m_program;
    // Created in init and deleted in cleanup. Cases that delete it themselves either set it to
    // nullptr or replace it, so cleanup's delete stays valid.
    MainWindow *m_window = nullptr;
};

void TestMainWindow::initTestCase()
{
    // Set before any window exists, so every window in this run finds its settings under the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestMainWindow::init()
{
    // Each case starts as a first run: the inputs the previous window saved are gone.
    QFile::remove(m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    // Built after the removal above, so every window starts without stored inputs.
    m_window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    // Starting finishes after show returns, so the test polls until the window reports it has
    // started.
    QTRY_VERIFY(m_window->isStarted());
}

void TestMainWindow::cleanup()
{
    delete m_window;
}

void TestMainWindow::pick(const char *name, const QString &text)
{
    auto *box = m_window->findChild<QComboBox *>(QLatin1String(name));
    // findText gives -1 for a name that is not listed, and QVERIFY2 then names the missing text.
    const int index = indexOf(box, text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices.
    // Emitting it by hand runs the window's reaction to a user's pick.
    Q_EMIT box->activated(index);
}

void TestMainWindow::choosingAProvinceRefillsCitiesAndFormulas()
{
    auto *city = m_window->findChild<QComboBox *>(QStringLiteral("cbb_City"));
    auto *formula = m_window->findChild<QComboBox *>(QStringLiteral("ComboBoxFormulaInCity"));
    auto *notice = m_window->findChild<QLabel *>(QStringLiteral("Label_Notice"));
    pick("cbb_Province", QStringLiteral("江苏"));
    // Three cities in this province; the first is chosen automatically and its single formula
    // fills the formula box.
    QCOMPARE(city->count(), 3);
    QCOMPARE(city->itemText(0), QStringLiteral("常州"));
    QCOMPARE(city->currentIndex(), 0);
    QCOMPARE(formula->count(), 1);
    QCOMPARE(formula->itemText(0), QStringLiteral("公式一 总公式"));
    QVERIFY(formula->isEnabled());
    QCOMPARE(notice->text(), QStringLiteral("[江苏-常州] 共包括1个公式"));
    // Choosing a city refills the notice with that city's name and formula count.
    pick("cbb_City", QStringLiteral("南京（江北）"));
    QCOMPARE(notice->text(), QStringLiteral("[江苏-南京（江北）] 共包括1个公式"));
}

void TestMainWindow::automaticCityDisablesTheFormulaSelector()
{
    auto *formula = m_window->findChild<QComboBox *>(QStringLiteral("ComboBoxFormulaInCity"));
    auto *notice = m_window->findChild<QLabel *>(QStringLiteral("Label_Notice"));
    pick("cbb_Province", QStringLiteral("广东"));
    pick("cbb_City", QStringLiteral("深圳（西部流域）"));
    QVERIFY(notice->text().endsWith(QStringLiteral(" [按P-t自动选择]")));
    QVERIFY(!formula->isEnabled());
    // The twelve entries include the spare last entry that the calculation relabels.
    QCOMPARE(formula->count(), 12);
    // The spare item is relabelled by the calculation: P = 5, t = 5 take the P=5 formula.
    QCOMPARE(formula->currentText(), QStringLiteral("公式四 P=5年 t≤180min"));
    m_window->inputPanel()
        ->findChild<QLineEdit *>(QStringLiteral("EditStormTime"))
        ->setText(QStringLiteral("200"));
    // setText sends no key event, so nothing has calculated yet; the calculation is called
    // directly.
    m_window->calculate();
    QCOMPARE(formula->currentText(), QStringLiteral("没有对应的公式"));
    // When no formula covers P and t, the spare last entry is the one selected.
    QCOMPARE(formula->currentIndex(), formula->count() - 1);
    QCOMPARE(m_window->formulaPanel()->caption(), QStringLiteral("没有对应的公式"));
}

void TestMainWindow::halfTypedCityGoesBackToTheCityChosen_data()
{
    // Runs the case once with Tab and once with Esc as the key that leaves the half-typed box.
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

// "gz" typed into 市/地 of 广东 names several cities and none of them: leaving the box puts it back on
// the city chosen, and the formula keeps following P and t.
void TestMainWindow::halfTypedCityGoesBackToTheCityChosen()
{
    QFETCH(int, key);
    const QString chosen = QStringLiteral("广州（从化区）");
    auto *city = m_window->findChild<QComboBox *>(QStringLiteral("cbb_City"));
    auto *formula = m_window->findChild<QComboBox *>(QStringLiteral("ComboBoxFormulaInCity"));
    auto *notice = m_window->findChild<QLabel *>(QStringLiteral("Label_Notice"));
    InputPanel *panel = m_window->inputPanel();
    pick("cbb_Province", QStringLiteral("广东"));
    pick("cbb_City", chosen);
    // The window has to be active before the combo box can take focus and receive the typed keys.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    city->setFocus();
    QTRY_VERIFY(city->hasFocus());

    // Without selecting all first, "gz" would be added to the chosen name instead of replacing it.
    city->lineEdit()->selectAll(); // typing replaces the name
    QTest::keyClicks(city, QStringLiteral("gz"));
    QCOMPARE(city->lineEdit()->text(), QStringLiteral("gz"));
    // The key goes where the user's key would: to the open list of typed names, if it is open.
    QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : city;
    QTest::keyClick(target, Qt::Key(key));
    // Only Tab moves focus away; Esc must restore the name while focus may stay in the box.
    if (key == Qt::Key_Tab)
        QVERIFY(!city->hasFocus());
    QCOMPARE(city->lineEdit()->text(), chosen);
    QCOMPARE(city->currentText(), chosen);
    QVERIFY(notice->text().startsWith(QStringLiteral("[广东-%1]").arg(chosen)));
    QVERIFY(notice->text().endsWith(QStringLiteral(" [按P-t自动选择]")));
    QVERIFY(!formula->isEnabled());

    // Each change of P or t chooses again; q is that formula's own value (style one, c = 0).
    struct Case
    {
        QString P, t, condition;
    };
    for (const Case &c :
         {Case{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("P=5|T≤180")},
          Case{QStringLiteral("5"), QStringLiteral("200"), QStringLiteral("P=5|T>180|T≤1440")},
          Case{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("P=10|T≤180")}}) {
        panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->setText(c.P);
        auto *t = panel->findChild<QLineEdit *>(QStringLiteral("EditStormTime"));
        // Example: for t = "200", "20" is set silently and the final '0' is typed, so only one
        // calculation runs, with the full value.
        t->setText(c.t.chopped(1));
        QTest::keyClick(t, c.t.back().toLatin1()); // the key release runs the calculation
        const RegionSelection &selection = m_window->session().selection();
        int index = -1;
        // Finds which list entry has the condition expected for these P and t, so the test does
        // not depend on the order of the entries.
        for (size_t i = 0; i < selection.FormulaList().size(); ++i) {
            if (selection.FormulaList()[i].formula->A_condition == c.condition) {
                index = int(i);
                break;
            }
        }
        QVERIFY2(index >= 0, qPrintable(c.condition));
        const StormFormula &f = *selection.FormulaList()[size_t(index)].formula;
        // The expected q below leaves out c, so the formula found must have c equal to zero.
        QCOMPARE(f.c.trimmed(), QStringLiteral("0"));
        // Example: for t = 5 the expected q is a1 / (5 + b)^n, using the chosen formula's own
        // fields.
        const double q = f.a1.toDouble() / std::pow(c.t.toDouble() + f.b.toDouble(), f.n.toDouble());
        QCOMPARE(formula->currentIndex(), index);
        // The calculation's storm intensity must match the value worked out by hand here.
        EXPECT_NEAR(m_window->session().calculation().AllData.A_暴雨强度_LSha, q, 1e-9, 0);
        // The calculation still names the city chosen, not what was typed, so the half-typed text
        // never reached the session.
        QCOMPARE(m_window->session().calculation().AllData.City, chosen);
    }
}

void TestMainWindow::invalidReturnPeriodShowsTheBalloon()
{
    InputPanel *panel = m_window->inputPanel();
    // Clearing the box first makes the typed key leave "0", a return period the input check
    // refuses.
    panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->clear();
    QTest::keyClick(panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear")), Qt::Key_0);
    QCOMPARE(panel->balloonText(), QStringLiteral("出错：[重现期P]数值有误，请检查！"));
    // A refused input must not write a result.
    QVERIFY(panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText().isEmpty());
    // Clicking another input removes the balloon.
    QTest::mouseClick(panel->findChild<QLineEdit *>(QStringLiteral("EditFlowArea")), Qt::LeftButton);
    QVERIFY(panel->balloonText().isEmpty());
}

void TestMainWindow::calculationFillsTheResultAndTheFormula()
{
    // This province is picked so the calculation below runs with a known city.
    pick("cbb_Province", QStringLiteral("上海"));
    InputPanel *panel = m_window->inputPanel();
    // The key release on the area box runs the calculation.
    QTest::keyClick(panel->findChild<QLineEdit *>(QStringLiteral("EditFlowArea")),
                    Qt::Key_0); // 500 → 5000 m²
    const QString text = panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText();
    // The result text starts with the calculation steps and the formula, and the formula panel
    // then shows q=.
    QVERIFY2(text.startsWith(QStringLiteral("计算过程：\n暴雨强度公式：\n      q=")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("汇水面积 F = 5000m2")));
    QVERIFY(text.contains(QStringLiteral("[排出管计算(充满度1.0)]")));
    QCOMPARE(m_window->formulaPanel()->captions().left, QStringLiteral("q="));
}

void TestMainWindow::firstStartTakesTheDefaults()
{
    InputPanel *panel = m_window->inputPanel();
    // With no settings file, the window uses its built-in defaults: mode 1, P = 5, the default
    // pipe and the first province.
    QVERIFY(panel->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->isChecked());
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->text(), QStringLiteral("5"));
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditRunoffCoefficient"))->text(),
             QStringLiteral("1.00"));
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditHengGuanPoDu"))->text(),
             QStringLiteral("10.0"));
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditGouKuan"))->text(), QStringLiteral("0.40"));
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditGouCuCaoXiShu"))->text(),
             QStringLiteral("0.013"));
    QVERIFY(panel->findChild<QCheckBox *>(QStringLiteral("chk_CalcByInner"))->isChecked());
    QVERIFY(!m_window->findChild<QCheckBox *>(QStringLiteral("chk_ShowMainFOnly"))->isChecked());
    QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("cbb_Pipe"))->currentText(),
             QStringLiteral("PVC-U排水管"));
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("cbb_Province"))->currentText(),
             QStringLiteral("北京"));
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("cbb_City"))->currentIndex(), 0);
    // A first start calculates with those defaults, so the result is already filled.
    QVERIFY(!panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText().isEmpty());
}

void TestMainWindow::storedModeAndSlopeWinOverTheModeDefaults()
{
    // The window is deleted first because closing saves the settings; otherwise its save would
    // overwrite the file written below.
    delete m_window;
    // Written as the Windows profile functions write it: GBK, CR LF.
    const QString settings = m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only some keys are stored. Those missing, such as the storm time, must take the defaults of
    // the stored mode.
    file.write(GbkText::encode(QStringLiteral("[LASTDATA]\r\n横管坡度=8\r\n省=江苏\r\n市=南京（江南）\r\n"
                                              "管材序号=9\r\n计算类型序号=3\r\n")));
    file.close();
    // The new window reads the file while starting, so it is built only after the file is closed.
    m_window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    QTRY_VERIFY(m_window->isStarted());
    InputPanel *panel = m_window->inputPanel();
    QVERIFY(panel->findChild<QRadioButton *>(QStringLiteral("RadioButton3"))->isChecked());
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditHengGuanPoDu"))->text(), QStringLiteral("8"));
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditStormTime"))->text(),
             QStringLiteral("20")); // not stored: mode 3's default
    QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("cbb_Pipe"))->currentText(),
             QStringLiteral("梯形明沟")); // index 9 of 8 materials and 2 ditches
    // Both ditch inputs are shown, because the stored material is a ditch.
    QVERIFY(panel->findChild<QLineEdit *>(QStringLiteral("EditGouKuan"))->isVisible());
    QVERIFY(panel->findChild<QLineEdit *>(QStringLiteral("EditBianPoXiShu"))->isVisible());
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("cbb_City"))->currentText(),
             QStringLiteral("南京（江南）"));
    // With a ditch chosen the calculation runs as a ditch calculation, and its heading appears in
    // the result.
    QVERIFY(panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))
                ->toPlainText()
                .contains(QStringLiteral("[明沟计算]")));
}

void TestMainWindow::closingSavesBothSectionsWithEveryKey()
{
    m_window->inputPanel()
        ->findChild<QLineEdit *>(QStringLiteral("EditFlowArea"))
        ->setText(QStringLiteral("1234"));
    // Deleting the window saves its settings. Setting the pointer to nullptr turns cleanup's
    // delete into a no-op.
    delete m_window;
    m_window = nullptr;
    const IniProfile ini = IniProfile::load(m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    // The options section holds exactly one key.
    QCOMPARE(ini.keys(QStringLiteral("OPTIONS")), QStringList{QStringLiteral("显示适用范围图示")});
    // The 17 keys of the inputs and the detailed line's minimum cover and flow rule.
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 19);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("最小覆土")), QStringLiteral("0.7"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("下游设计流量不小于上游")),
             QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("汇水面积")), QStringLiteral("1234"));
    // Untouched inputs are saved at their first-start values: mode 1 and the first province.
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("计算类型序号")), QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), QStringLiteral("北京"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
