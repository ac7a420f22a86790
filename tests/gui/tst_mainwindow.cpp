// The main window's wiring over the real catalogue: selectors refill each other, an automatic city
// disables the formula selector, an invalid input gets its balloon, a calculation fills the result.

#include "TestSupport.h"

#include "app/InputPanel.h"
#include "app/UnitStormCalc.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"
#include "widgets/FormulaPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void choosingAProvinceRefillsCitiesAndFormulas();
    void automaticCityDisablesTheFormulaSelector();
    void invalidReturnPeriodShowsTheBalloon();
    void calculationFillsTheResultAndTheFormula();
    void firstStartTakesTheDefaults();
    void storedModeAndSlopeWinOverTheModeDefaults();
    void closingSavesBothSectionsWithEveryKey();

private:
    static int indexOf(QComboBox *box, const QString &text) { return box->findText(text); }
    void pick(const char *name, const QString &text);
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    TFormStormCalc *m_window = nullptr;
};

void TestMainWindow::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestMainWindow::init()
{
    // Each case starts as a first run: the inputs the previous window saved are gone.
    QFile::remove(m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    m_window = new TFormStormCalc({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    QTRY_VERIFY(m_window->isStarted());
}

void TestMainWindow::cleanup()
{
    delete m_window;
}

void TestMainWindow::pick(const char *name, const QString &text)
{
    auto *box = m_window->findChild<QComboBox *>(QLatin1String(name));
    const int index = indexOf(box, text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void TestMainWindow::choosingAProvinceRefillsCitiesAndFormulas()
{
    auto *city = m_window->findChild<QComboBox *>(QStringLiteral("cbb_City"));
    auto *formula = m_window->findChild<QComboBox *>(QStringLiteral("ComboBoxFormulaInCity"));
    auto *notice = m_window->findChild<QLabel *>(QStringLiteral("Label_Notice"));
    pick("cbb_Province", QStringLiteral("江苏"));
    QCOMPARE(city->count(), 3);
    QCOMPARE(city->itemText(0), QStringLiteral("常州"));
    QCOMPARE(city->currentIndex(), 0);
    QCOMPARE(formula->count(), 1);
    QCOMPARE(formula->itemText(0), QStringLiteral("公式一 总公式"));
    QVERIFY(formula->isEnabled());
    QCOMPARE(notice->text(), QStringLiteral("[江苏-常州] 共包括1个公式"));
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
    QCOMPARE(formula->count(), 12);
    // The spare item is relabelled by the calculation: P = 5, t = 5 take the P=5 formula.
    QCOMPARE(formula->currentText(), QStringLiteral("公式四 P=5年 t≤180min"));
    m_window->inputPanel()
        ->findChild<QLineEdit *>(QStringLiteral("EditStormTime"))
        ->setText(QStringLiteral("200"));
    m_window->MyCalcFuncMain();
    QCOMPARE(formula->currentText(), QStringLiteral("没有对应的公式"));
    QCOMPARE(formula->currentIndex(), formula->count() - 1);
    QCOMPARE(m_window->formulaPanel()->caption(), QStringLiteral("没有对应的公式"));
}

void TestMainWindow::invalidReturnPeriodShowsTheBalloon()
{
    InputPanel *panel = m_window->inputPanel();
    panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->clear();
    QTest::keyClick(panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear")), Qt::Key_0);
    QCOMPARE(panel->balloonText(), QStringLiteral("出错：[重现期P]数值有误，请检查！"));
    QVERIFY(panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText().isEmpty());
    QTest::mouseClick(panel->findChild<QLineEdit *>(QStringLiteral("EditFlowArea")), Qt::LeftButton);
    QVERIFY(panel->balloonText().isEmpty());
}

void TestMainWindow::calculationFillsTheResultAndTheFormula()
{
    pick("cbb_Province", QStringLiteral("上海"));
    InputPanel *panel = m_window->inputPanel();
    QTest::keyClick(panel->findChild<QLineEdit *>(QStringLiteral("EditFlowArea")),
                    Qt::Key_0); // 500 → 5000 m²
    const QString text = panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("计算过程：\n暴雨强度公式：\n      q=")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("汇水面积 F = 5000m2")));
    QVERIFY(text.contains(QStringLiteral("[排出管计算(充满度1.0)]")));
    QCOMPARE(m_window->formulaPanel()->captions().left, QStringLiteral("q="));
}

void TestMainWindow::firstStartTakesTheDefaults()
{
    InputPanel *panel = m_window->inputPanel();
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
    QVERIFY(!panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText().isEmpty());
}

void TestMainWindow::storedModeAndSlopeWinOverTheModeDefaults()
{
    delete m_window;
    // Written as the Windows profile functions write it: GBK, CR LF.
    const QString settings = m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(GbkText::encode(QStringLiteral("[LASTDATA]\r\n横管坡度=8\r\n省=江苏\r\n市=南京（江南）\r\n"
                                              "管材序号=9\r\n计算类型序号=3\r\n")));
    file.close();
    m_window = new TFormStormCalc({QStringLiteral(LANHENG_SITE_INI), m_program.path(), QString()});
    m_window->show();
    QTRY_VERIFY(m_window->isStarted());
    InputPanel *panel = m_window->inputPanel();
    QVERIFY(panel->findChild<QRadioButton *>(QStringLiteral("RadioButton3"))->isChecked());
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditHengGuanPoDu"))->text(), QStringLiteral("8"));
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditStormTime"))->text(),
             QStringLiteral("20")); // not stored: mode 3's default
    QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("cbb_Pipe"))->currentText(),
             QStringLiteral("梯形明沟")); // index 9 of 8 materials and 2 ditches
    QVERIFY(panel->findChild<QLineEdit *>(QStringLiteral("EditGouKuan"))->isVisible());
    QVERIFY(panel->findChild<QLineEdit *>(QStringLiteral("EditBianPoXiShu"))->isVisible());
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("cbb_City"))->currentText(),
             QStringLiteral("南京（江南）"));
    QVERIFY(panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))
                ->toPlainText()
                .contains(QStringLiteral("[明沟计算]")));
}

void TestMainWindow::closingSavesBothSectionsWithEveryKey()
{
    m_window->inputPanel()
        ->findChild<QLineEdit *>(QStringLiteral("EditFlowArea"))
        ->setText(QStringLiteral("1234"));
    delete m_window;
    m_window = nullptr;
    const IniProfile ini = IniProfile::load(m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"));
    QCOMPARE(ini.keys(QStringLiteral("OPTIONS")), QStringList{QStringLiteral("显示适用范围图示")});
    QCOMPARE(ini.keys(QStringLiteral("LASTDATA")).size(), 17);
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("汇水面积")), QStringLiteral("1234"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("计算类型序号")), QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), QStringLiteral("北京"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
