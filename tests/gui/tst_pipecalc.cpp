// The rain-pipe tool window over a small catalogue and custom pipe file: how it opens, its result
// line, balloons and boxes, the question switch, the key filter and the calculation guard. The
// questions' arithmetic is tested in the core (tst_pipetool).

#include "TestSupport.h"

#include "ModalWatcher.h"
#include "platform/GbkText.h"
#include "tools/PipeToolWindow.h"
#include "widgets/MessageHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {
// Names of the three fixture materials and the two message texts the tool shows. Several test rows
// compare the whole message.
const QString kTestPipe = QStringLiteral("测试管");
const QString kPlastic = QStringLiteral("测试塑料管");
const QString kCastIron = QStringLiteral("测试铸铁管");
// Box text shown when no listed diameter carries the flow at the given slope.
const QString kNoDiameter = QStringLiteral("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");
// Box text shown when the chosen diameter would exceed the speed limit for its kind of pipe.
const QString kTooFast = QStringLiteral("管径太小，超出流速限制：金属管10m/s;非金属管5m/s");
} // namespace

// One catalogue and session are built in initTestCase and shared by every case. Each case gets a
// new PipeToolWindow from init, which cleanup deletes.
class TestPipeCalc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openingFromTheMainWindow_data();
    void openingFromTheMainWindow();
    void badNumbers_data();
    void badNumbers();
    void questions_data();
    void questions();
    void materialChangeRefillsAndCalculates();
    void questionSwitchDoesNotCalculate();
    void keyFilter_data();
    void keyFilter();
    void secondCalculationWaitsForTheFirst();
    void damagedMaterialIsNamed_data();
    void damagedMaterialIsNamed();

private:
    // Finds a named control of the tool window. A missing control stops the whole run with qFatal,
    // instead of giving a null pointer that would crash later.
    template <typename T = QWidget> T *child(const char *name) const
    {
        auto *widget = m_form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // The result line, read from the label the tool writes after each calculation.
    QString result() const { return child<QLabel>("lbl_RealFlow")->text(); }
    void open(const QString &material, const QString &flow);
    void chooseMaterial(const QString &material);

    // The catalogue folder that initTestCase fills with pipes and a custom pipe file.
    FixtureCatalogue m_fixture;
    // Opened once all fixture files are written, so the session reads the custom pipes as well.
    std::unique_ptr<Session> m_session;
    // Created in init for each case and deleted in cleanup.
    PipeToolWindow *m_form = nullptr;
};

void TestPipeCalc::initTestCase()
{
    // Each fixture pipe gives diameters, inner diameters, prefix and roughness. The test pipe has
    // three sizes; the other two have one each, one plastic and one cast iron, as a plastic and a
    // metal pipe.
    m_fixture.pipe({{kTestPipe, QStringLiteral("塑料管"), QStringLiteral("100|150|200"),
                     QStringLiteral("90|140|190"), QStringLiteral("dn"), QStringLiteral("0.01")},
                    {kPlastic, QStringLiteral("塑料管"), QStringLiteral("100"), QStringLiteral("100"),
                     QStringLiteral("dn"), QStringLiteral("0.009")},
                    {kCastIron, QStringLiteral("铸铁管"), QStringLiteral("100"), QStringLiteral("100"),
                     QStringLiteral("DN"), QStringLiteral("0.009")}});
    QFile custom(m_fixture.folder() + CustomPipeFileName());
    QVERIFY(custom.open(QIODevice::WriteOnly));
    // Three custom sections. The first is complete. The second lists two diameters and one inner
    // diameter. The third lacks InnerDiamter. damagedMaterialIsNamed uses the last two.
    custom.write(GbkText::encode(QStringLiteral("[自定义管]\r\nDiamter=75|110\r\nInnerDiamter=70|103\r\n"
                                                "Prefix=de\r\nCrudeRadio=0.009\r\nPipeType=塑料管\r\n"
                                                "[坏管]\r\nDiamter=75|110\r\nInnerDiamter=70\r\n"
                                                "Prefix=de\r\nCrudeRadio=0.009\r\nPipeType=塑料管\r\n"
                                                "[缺键管]\r\nDiamter=75|110\r\nPrefix=de\r\n"
                                                "CrudeRadio=0.009\r\nPipeType=塑料管\r\n")));
    custom.close();
    // Opened after the custom file is closed, so that file's contents are read.
    m_session = Session::open(m_fixture.sessionOptions());
}

void TestPipeCalc::init()
{
    // Built from the session's pipes, without the main window, so each case controls how the tool
    // is opened.
    m_form = new PipeToolWindow(m_session->pipes());
}

void TestPipeCalc::cleanup()
{
    delete m_form;
}

// Opens the tool as the main window does in mode 3 with the material chosen, then shows it.
void TestPipeCalc::open(const QString &material, const QString &flow)
{
    PanelState panel;
    // The list matches the main window's materials: the catalogue pipes followed by two ditches.
    panel.materials = m_session->pipeMaterials() << QStringLiteral("矩形明沟") << QStringLiteral("梯形明沟");
    // indexOf returns -1 for a material that is not listed. It is cast to int for selectMaterial.
    panel.selectMaterial(int(panel.materials.indexOf(material)));
    // Every opening starts with a slope of 10.
    panel.inputs.EditHengGuanPoDu = QStringLiteral("10");
    CalcState data;
    // The flow of the main window's last calculation, which the tool takes over.
    data.A_雨水流量_ls = flow.toDouble();
    m_form->prepare(PipeToolOpening(panel, data));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestPipeCalc::chooseMaterial(const QString &material)
{
    auto *list = child<QComboBox>("cbb_Pipe");
    const int index = list->findText(material);
    QVERIFY2(index >= 0, qPrintable(material));
    list->setCurrentIndex(index);
    // Emitted by hand because setCurrentIndex does not send activated, and the tool refills and
    // calculates only on that signal.
    Q_EMIT list->activated(index);
}

void TestPipeCalc::openingFromTheMainWindow_data()
{
    QTest::addColumn<QString>("mainMaterial"); // selected in the main window
    QTest::addColumn<double>("mainFlow");      // A_雨水流量_ls of its last calculation
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("diameter"); // selected entry

    // The ditch rows fall back to the first catalogue pipe, since the tool's list holds no
    // ditches. Flow 12.5 needs dn150 (16.47 L/s).
    QTest::newRow("ditch selected") << QStringLiteral("梯形明沟") << 12.5 << kTestPipe
                                    << QStringLiteral("12.5")
                                    << QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)") << 1;
    // A flow of 4.996 is shown rounded as "5", and dn100 carries it (5.07 L/s).
    QTest::newRow("rectangular ditch selected")
        << QStringLiteral("矩形明沟") << 4.996 << kTestPipe << QStringLiteral("5")
        << QStringLiteral("管径：dn100；排水能力：5.07L/s(18.25m3/h)") << 0;
    QTest::newRow("pipe selected") << kPlastic << 3.0 << kPlastic << QStringLiteral("3")
                                   << QStringLiteral("管径：dn100；排水能力：7.46L/s(26.86m3/h)") << 0;
    // No calculation yet: flow 0, and the check made while the window opens fails silently.
    QTest::newRow("no calculation yet")
        << kTestPipe << 0.0 << kTestPipe << QStringLiteral("0") << QString() << -1;
}

void TestPipeCalc::openingFromTheMainWindow()
{
    QFETCH(QString, mainMaterial);
    QFETCH(double, mainFlow);
    QFETCH(QString, material);
    QFETCH(QString, flow);
    QFETCH(QString, line);
    QFETCH(int, diameter);

    // Watches for message boxes from this point on; none may appear while the tool opens.
    ModalWatcher boxes;
    PanelState panel;
    panel.materials = m_session->pipeMaterials() << QStringLiteral("矩形明沟") << QStringLiteral("梯形明沟");
    panel.selectMaterial(int(panel.materials.indexOf(mainMaterial)));
    panel.inputs.EditHengGuanPoDu = QStringLiteral("10");
    CalcState data;
    data.A_雨水流量_ls = mainFlow;
    m_form->prepare(PipeToolOpening(panel, data));

    auto *list = child<QComboBox>("cbb_Pipe");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    // The tool lists only the catalogue pipes; the two ditches of the main window's list are left
    // out.
    QCOMPARE(items, m_session->pipeMaterials());
    QCOMPARE(list->currentText(), material);
    QCOMPARE(child<QLineEdit>("edt_Flow")->text(), flow);
    QCOMPARE(child<QComboBox>("cbb_Flow")->currentText(), QStringLiteral("L/s"));
    QCOMPARE(child<QLineEdit>("edt_PoDu")->text(), QStringLiteral("10"));
    QVERIFY(child<QRadioButton>("rb_ByPoDu")->isChecked());
    // A new tool answers the slope question, so the diameter box starts disabled.
    QVERIFY(!child<QComboBox>("cbb_Diameter")->isEnabled());
    QCOMPARE(child<QComboBox>("cbb_Diameter")->currentIndex(), diameter);
    QCOMPARE(result(), line);
    QVERIFY(m_form->balloonText().isEmpty());
    // Lets any queued message box appear before the boxes are counted.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 0);
}

void TestPipeCalc::badNumbers_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<QString>("message"); // a box captioned "出错"
    QTest::addColumn<QString>("line");    // the result line afterwards; "" = unchanged

    const QString flowBalloon = QStringLiteral("出错：[雨水流量]数值有误，请检查！");
    const QString slopeBalloon = QStringLiteral("出错：[管道坡度]数值有误，请检查！");
    // Empty, a lone point, two points, zero and 1e308 are each tried in both boxes; each must give
    // that box's balloon and no box.
    for (const char *text : {"", ".", "1.2.3", "0", "1e308"}) {
        QTest::addRow("flow \"%s\"", text) << "edt_Flow" << text << flowBalloon << QString() << QString();
        QTest::addRow("slope \"%s\"", text) << "edt_PoDu" << text << slopeBalloon << QString() << QString();
    }
    // The largest numbers the boxes take: no pipe carries the flow; the smallest pipe takes the slope.
    QTest::newRow("flow 1e9") << "edt_Flow"
                              << "1e9" << QString() << kNoDiameter << QString();
    // A slope of 1e9 is accepted; the smallest pipe, dn100, already carries the flow.
    QTest::newRow("slope 1e9") << "edt_PoDu"
                               << "1e9" << QString() << QString() << QStringLiteral("管径：dn100；");
}

// Every numeric box takes the bad numbers without a crash; the answer is its balloon or its box,
// and the result line keeps its text.
void TestPipeCalc::badNumbers()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, balloon);
    QFETCH(QString, message);
    QFETCH(QString, line);

    // With flow 10 the tool first picks dn150, which carries 16.47 L/s, so "before" is known.
    open(kTestPipe, QStringLiteral("10"));
    const QString before = result();
    QCOMPARE(before, QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)"));
    auto *edit = child<QLineEdit>(qPrintable(box));
    edit->setText(text);
    // Boxes are counted only from here, so only the calculation under test is counted.
    ModalWatcher boxes;
    child<QPushButton>("btn_Calc")->click();
    QCOMPARE(m_form->balloonText(), balloon);
    // The balloon also moves focus to the box it refers to. Focus can change after the click
    // returns, so the test polls.
    if (!balloon.isEmpty())
        QTRY_COMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
    // A box from the calculation must be captioned "出错" and carry the critical icon.
    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("出错"));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    }
    // An empty expected line means the result must keep its text; otherwise only the start of the
    // line is compared.
    if (line.isEmpty())
        QCOMPARE(result(), before);
    else
        QVERIFY2(result().startsWith(line), qPrintable(result()));
}

void TestPipeCalc::questions_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("byDiameter");
    QTest::addColumn<int>("diameter"); // entry chosen for the question by diameter
    QTest::addColumn<QString>("line"); // "" = unchanged
    QTest::addColumn<QString>("slope");
    // Opening with flow 1 selects the first entry, dn100, so 0 here means the selection did not
    // change.
    QTest::addColumn<int>("selected"); // the diameter entry selected afterwards (dn100 before)
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("balloon");

    // Unit entry 2 is m³/h: 36 / 3.6 = 10 L/s, which dn150 carries (16.47 L/s) at slope 10.
    QTest::newRow("36 m3/h is 10 L/s") << kTestPipe << "36" << 2 << false << -1
                                       << QStringLiteral("管径：dn150；排水能力：16.47L/s(59.30m3/h)") << "10"
                                       << 1 << QString() << QString();
    // 36 L/s is more than dn150's 16.47 L/s, so dn200 (37.19 L/s) is chosen.
    QTest::newRow("36 L/s takes the largest") << kTestPipe << "36" << 0 << false << -1
                                              << QStringLiteral("管径：dn200；排水能力：37.19L/s(133.87m3/h)")
                                              << "10" << 2 << QString() << QString();
    // 50 L/s is more than even dn200's 37.19 L/s at this slope, so the box shows and the line
    // keeps its text.
    QTest::newRow("no diameter: box, line unchanged")
        << kTestPipe << "50" << 0 << false << -1 << QString() << "10" << 0 << kNoDiameter << QString();
    // On the diameter question the plastic dn100 is refused, because the speed would exceed 5 m/s.
    QTest::newRow("plastic over 5 m/s")
        << kPlastic << "50" << 0 << true << 0 << QString() << "10" << 0 << kTooFast << QString();
    // The same flow in cast iron is allowed up to 10 m/s, and the tool answers with a slope of
    // 450.00‰.
    QTest::newRow("cast iron up to 10 m/s") << kCastIron << "50" << 0 << true << 0
                                            << QStringLiteral("坡度：450.00‰；排水能力：50.05L/s(180.18m3/h)")
                                            << "450.00" << 0 << QString() << QString();
    QTest::newRow("7 is written 7.00")
        << kPlastic << "6" << 0 << true << 0 << QStringLiteral("坡度：7.00‰；排水能力：6.24L/s(22.47m3/h)")
        << "7.00" << 0 << QString() << QString();
    // Diameter entry -1 clears the choice; the answer is a balloon, not a box, and the slope stays
    // at 10.
    QTest::newRow("no diameter chosen") << kPlastic << "6" << 0 << true << -1 << QString() << "10" << -1
                                        << QString() << QStringLiteral("出错：请选择雨水管径");
}

void TestPipeCalc::questions()
{
    QFETCH(QString, material);
    QFETCH(QString, flow);
    QFETCH(int, unit);
    QFETCH(bool, byDiameter);
    QFETCH(int, diameter);
    QFETCH(QString, line);
    QFETCH(QString, slope);
    QFETCH(int, selected);
    QFETCH(QString, message);
    QFETCH(QString, balloon);

    // Opened with flow 1 so there is a result line that the following steps either replace or
    // keep.
    open(material, QStringLiteral("1"));
    const QString before = result();
    QVERIFY(!before.isEmpty());
    child<QLineEdit>("edt_Flow")->setText(flow);
    // Unit entry 0 is L/s and entry 2 is m³/h.
    child<QComboBox>("cbb_Flow")->setCurrentIndex(unit);
    if (byDiameter) {
        // click, not setChecked, so the tool runs its question-switch handling.
        child<QRadioButton>("rb_ByDiameter")->click();
        child<QComboBox>("cbb_Diameter")->setCurrentIndex(diameter);
    }
    ModalWatcher boxes;
    child<QPushButton>("btn_Calc")->click();

    // A refused calculation leaves the line as it was; a successful one writes the expected line.
    QCOMPARE(result(), line.isEmpty() ? before : line);
    // A successful diameter question writes its slope back into the slope box, always with two
    // decimals.
    QCOMPARE(child<QLineEdit>("edt_PoDu")->text(), slope);
    QCOMPARE(child<QComboBox>("cbb_Diameter")->currentIndex(), selected);
    QCOMPARE(m_form->balloonText(), balloon);
    // The missing-diameter balloon sends focus to the diameter box.
    if (!balloon.isEmpty())
        QTRY_COMPARE(QApplication::focusWidget(), child<QComboBox>("cbb_Diameter"));
    QCOMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("出错"));
    }
}

// A custom material lists its own diameters with its own prefix; choosing it calculates.
void TestPipeCalc::materialChangeRefillsAndCalculates()
{
    open(kTestPipe, QStringLiteral("5"));
    // Flow 5 in the test pipe takes dn100, which carries 5.07 L/s.
    QCOMPARE(result(), QStringLiteral("管径：dn100；排水能力：5.07L/s(18.25m3/h)"));
    chooseMaterial(QStringLiteral("自定义管"));
    auto *diameters = child<QComboBox>("cbb_Diameter");
    QCOMPARE(diameters->count(), 2);
    QCOMPARE(diameters->itemText(0), QStringLiteral("de75"));
    QCOMPARE(diameters->itemText(1), QStringLiteral("de110"));
    // On the slope question a refill picks the diameter for the flow: 5 L/s needs de110 (8.07
    // L/s), not de75.
    QCOMPARE(diameters->currentText(), QStringLiteral("de110"));
    QCOMPARE(result(), QStringLiteral("管径：de110；排水能力：8.07L/s(29.06m3/h)"));

    // By diameter the refilled list has nothing chosen: the balloon asks for one.
    child<QRadioButton>("rb_ByDiameter")->click();
    // Chosen while the diameter question is active, so the refill leaves no diameter chosen.
    chooseMaterial(kPlastic);
    QCOMPARE(diameters->currentIndex(), -1);
    QCOMPARE(m_form->balloonText(), QStringLiteral("出错：请选择雨水管径"));
    // The balloon stops the calculation, so the result from the custom material stays.
    QCOMPARE(result(), QStringLiteral("管径：de110；排水能力：8.07L/s(29.06m3/h)"));
}

void TestPipeCalc::questionSwitchDoesNotCalculate()
{
    open(kTestPipe, QStringLiteral("5"));
    const QString before = result();
    // The flow changes before the switch; an unchanged line afterwards shows that switching runs
    // no calculation.
    child<QLineEdit>("edt_Flow")->setText(QStringLiteral("30"));
    child<QRadioButton>("rb_ByDiameter")->click();
    // Each question enables only its own input and its button.
    QVERIFY(!child<QLineEdit>("edt_PoDu")->isEnabled());
    QVERIFY(!child<QToolButton>("btn_PoDu")->isEnabled());
    QVERIFY(child<QComboBox>("cbb_Diameter")->isEnabled());
    QVERIFY(child<QToolButton>("btn_Diameter")->isEnabled());
    QCOMPARE(result(), before);
    child<QRadioButton>("rb_ByPoDu")->click();
    QVERIFY(child<QLineEdit>("edt_PoDu")->isEnabled());
    QVERIFY(!child<QComboBox>("cbb_Diameter")->isEnabled());
    QCOMPARE(result(), before);
}

void TestPipeCalc::keyFilter_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Three rows for each numeric box: digits and point are kept, ASCII letters, signs and blanks
    // are dropped, and a Chinese character is dropped.
    for (const char *box : {"edt_Flow", "edt_PoDu"}) {
        QTest::addRow("%s digits and point", box) << box << "12.5"
                                                  << "12.5";
        // From "1e3-+ ,a2" only the digits 1, 3 and 2 are kept, giving "132".
        QTest::addRow("%s letters, signs, blanks", box) << box << "1e3-+ ,a2"
                                                        << "132";
        QTest::addRow("%s Chinese", box) << box << "五5"
                                         << "5";
    }
}

void TestPipeCalc::keyFilter()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    open(kTestPipe, QStringLiteral("5"));
    auto *edit = child<QLineEdit>(qPrintable(box));
    edit->clear();
    // ASCII characters go through keyClick; others have no key code, so they are sent as key
    // events carrying only their text.
    for (const QChar ch : typed) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(edit, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QCOMPARE(edit->text(), kept);
    // Backspace still works under the filter and removes one character.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), kept.chopped(1));
    // Input methods are off for the box, so composed text cannot reach it without passing the key
    // filter.
    QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
}

// While the box of one calculation is open, pressing "计  算" again starts nothing.
void TestPipeCalc::secondCalculationWaitsForTheFirst()
{
    open(kTestPipe, QStringLiteral("5"));
    // Flow 50 makes the test pipe show the no-diameter box, which the watcher below handles while
    // it is open.
    child<QLineEdit>("edt_Flow")->setText(QStringLiteral("50"));
    int shownDuringBox = -1;
    // Runs while the first box is open: it presses calculate again, counts any box shown, then
    // closes the first box with Ok.
    ModalWatcher boxes([this, &shownDuringBox](QWidget *box) {
        // Headless, a second calculation would count its box without waiting for it.
        MessageHelpers::setHeadless(true);
        // MessageHelpers' own count of shown boxes. A second calculation would raise it, so the
        // difference is 0 only if the press started nothing.
        const int before = MessageHelpers::shownCount();
        child<QPushButton>("btn_Calc")->click();
        shownDuringBox = MessageHelpers::shownCount() - before;
        MessageHelpers::setHeadless(false);
        ModalWatcher::press(box, QMessageBox::Ok);
    });
    child<QPushButton>("btn_Calc")->click();
    // Exactly one box in total, and none shown during it, so the second press started nothing.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(shownDuringBox, 0);
    // The guard is cleared afterwards.
    child<QLineEdit>("edt_Flow")->setText(QStringLiteral("0"));
    // Flow 0 should give the flow balloon; getting it shows the guard was released after the first
    // box closed.
    child<QPushButton>("btn_Calc")->click();
    QCOMPARE(m_form->balloonText(), QStringLiteral("出错：[雨水流量]数值有误，请检查！"));
}

void TestPipeCalc::damagedMaterialIsNamed_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("entries");
    // Two diameters against one inner diameter. The box names the material and both counts, and
    // the two diameters are still listed.
    QTest::newRow("lists of different lengths")
        << QStringLiteral("坏管") << QStringLiteral("出错：管道参数有误：坏管：管径和内径的个数不同（2 / 1）")
        << 2;
    // The missing key is named in the box, and the diameter list is left empty.
    QTest::newRow("missing key") << QStringLiteral("缺键管")
                                 << QStringLiteral("出错：管道参数有误：缺键管：缺少键“InnerDiamter”") << 0;
}

// Damaged data is reported once, by name, and never as a pipe too small.
void TestPipeCalc::damagedMaterialIsNamed()
{
    QFETCH(QString, material);
    QFETCH(QString, message);
    QFETCH(int, entries);
    open(kTestPipe, QStringLiteral("5"));
    const QString before = result();
    ModalWatcher boxes;
    chooseMaterial(material);
    // Exactly one box, so the damage is reported once rather than again by the calculation that
    // follows.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, message);
    // This box is captioned "错误", not "出错" like the calculation boxes, so damaged data is never
    // shown as a calculation failure.
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("错误"));
    QCOMPARE(child<QComboBox>("cbb_Diameter")->count(), entries);
    // The earlier result line stays, because no calculation replaced it.
    QCOMPARE(result(), before);
}

QTEST_MAIN(TestPipeCalc)
#include "tst_pipecalc.moc"
