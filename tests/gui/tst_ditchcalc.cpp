// The ditch tool window: its design values and the calculation at creation, the shape change and the
// question switch without calculation, the balloons of its six boxes, the key filter and the guard.
// The questions' arithmetic is tested in the core (tst_ditchtool).

#include "TestSupport.h"

#include "ModalWatcher.h"
#include "tools/DitchToolWindow.h"
#include "widgets/MessageHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {
// Result line of the design ditch the window opens with. Tests compare against it to show that no
// new calculation took place.
const QString kDesignLine = QStringLiteral("流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
// Object names of the six number boxes, in the order of the labels in badNumbers_data, so index k
// pairs a box with its label.
const char *const kBoxes[] = {"edt_GouKuan",     "edt_CuCaoXiShu", "edt_ShuiLiPoJiang",
                              "edt_BianPoXiShu", "edt_ShuiShen",   "edt_LiuLiang"};
} // namespace

// init makes a new DitchToolWindow before every test function and every data row, and cleanup
// deletes it, so no row sees another's inputs. child() finds controls by object name.
class TestDitchCalc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithTheDesignDitchCalculated();
    void shapeChangeDoesNotCalculate();
    void questionSwitchDoesNotCalculate();
    void byFlow_data();
    void byFlow();
    void badNumbers_data();
    void badNumbers();
    void keyFilterOnAllSixBoxes();
    void hugeNumbersAndTheGuard_data();
    void hugeNumbersAndTheGuard();

private:
    // Stops the run with qFatal when the name is not found, so a renamed control fails at once and
    // not later through a null pointer. T defaults to QWidget for checks that need only visible or
    // enabled.
    template <typename T = QWidget> T *child(const char *name) const
    {
        auto *widget = m_form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QString result() const { return child<QLabel>("lbl_Result")->text(); }
    void chooseShape(int index);
    void calculate() { child<QPushButton>("btn_Calc")->click(); }

    DitchToolWindow *m_form = nullptr;
};

void TestDitchCalc::init()
{
    m_form = new DitchToolWindow;
}

void TestDitchCalc::cleanup()
{
    delete m_form;
}

void TestDitchCalc::chooseShape(int index)
{
    auto *shape = child<QComboBox>("cbb_MingGouStyle");
    shape->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, the signal of a user's choice. Emitting it here
    // makes the window react as it would to a mouse choice.
    Q_EMIT shape->activated(index);
}

void TestDitchCalc::opensWithTheDesignDitchCalculated()
{
    // Calculated at creation, before it is shown.
    QCOMPARE(result(), kDesignLine);
    QCOMPARE(child<QComboBox>("cbb_MingGouStyle")->currentText(), QStringLiteral("矩形明沟"));
    QCOMPARE(child<QLineEdit>("edt_GouKuan")->text(), QStringLiteral("0.40"));
    QCOMPARE(child<QLineEdit>("edt_CuCaoXiShu")->text(), QStringLiteral("0.013"));
    QCOMPARE(child<QLineEdit>("edt_ShuiLiPoJiang")->text(), QStringLiteral("0.005"));
    QCOMPARE(child<QLineEdit>("edt_BianPoXiShu")->text(), QStringLiteral("2.00"));
    QCOMPARE(child<QLineEdit>("edt_ShuiShen")->text(), QStringLiteral("0.20"));
    QCOMPARE(child<QLineEdit>("edt_LiuLiang")->text(), QStringLiteral("10"));
    QCOMPARE(child<QComboBox>("cbb_LiuLiang")->currentText(), QStringLiteral("L/s"));
    QCOMPARE(child<QToolButton>("btn_BianPoXiShu")->toolTip(), QStringLiteral("边坡系数m=B/H"));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Visibility is checked only once the window is shown. The side slope belongs to the trapezoid
    // and stays hidden for the rectangle.
    QVERIFY(!child<QLineEdit>("edt_BianPoXiShu")->isVisible());
    QVERIFY(!child<QToolButton>("btn_BianPoXiShu")->isVisible());
    QVERIFY(child<QRadioButton>("rb_ByShuiShen")->isChecked());
    QVERIFY(!child<QLineEdit>("edt_LiuLiang")->isEnabled());
    QVERIFY(!child<QComboBox>("cbb_LiuLiang")->isEnabled());
}

// The trapezoid shows its side slope without a calculation; back to the rectangle, m is 0 whatever
// the box holds.
void TestDitchCalc::shapeChangeDoesNotCalculate()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Index 1 is the trapezoid. Its side slope appears, yet the result line keeps the rectangle's
    // values until calculate().
    chooseShape(1);
    QVERIFY(child<QLineEdit>("edt_BianPoXiShu")->isVisible());
    QVERIFY(child<QToolButton>("btn_BianPoXiShu")->isVisible());
    QCOMPARE(result(), kDesignLine);
    calculate();
    QCOMPARE(result(), QStringLiteral("流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s"));

    // "." is not a number. Because the rectangle takes m as 0, the next calculation must not read
    // this box and must raise no balloon.
    child<QLineEdit>("edt_BianPoXiShu")->setText(QStringLiteral("."));
    chooseShape(0);
    QVERIFY(!child<QLineEdit>("edt_BianPoXiShu")->isVisible());
    QCOMPARE(result(), QStringLiteral("流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s"));
    calculate();
    QCOMPARE(result(), kDesignLine);
    QVERIFY(m_form->balloonText().isEmpty());
}

void TestDitchCalc::questionSwitchDoesNotCalculate()
{
    // A new flow is typed before the switch, yet the result stays at the design line: switching
    // the question only enables and disables boxes.
    child<QLineEdit>("edt_LiuLiang")->setText(QStringLiteral("100"));
    child<QRadioButton>("rb_ByLiuLiang")->click();
    for (const char *name : {"btn_LiuLiang", "edt_LiuLiang", "cbb_LiuLiang"})
        QVERIFY2(child(name)->isEnabled(), name);
    for (const char *name : {"btn_ShuiShen", "edt_ShuiShen", "lbl_ShuiShen"})
        QVERIFY2(!child(name)->isEnabled(), name);
    QCOMPARE(result(), kDesignLine);
    child<QRadioButton>("rb_ByShuiShen")->click();
    QVERIFY(child<QLineEdit>("edt_ShuiShen")->isEnabled());
    QVERIFY(!child<QLineEdit>("edt_LiuLiang")->isEnabled());
    QCOMPARE(result(), kDesignLine);
}

void TestDitchCalc::byFlow_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("line");
    // The design ditch carries 93.749 L/s at 0.200 m.
    QTest::newRow("just above 0.200 m takes 0.201 m")
        << "93.75" << 0 << QStringLiteral("有效水深：0.201 m  流速：1.17 m/s");
    // Unit index 2 is m3/h: 360 / 3.6 = 100 L/s, hence the same line as the 100 L/s row.
    QTest::newRow("360 m3/h is 100 L/s") << "360" << 2 << QStringLiteral("有效水深：0.210 m  流速：1.19 m/s");
    QTest::newRow("100 L/s") << "100" << 0 << QStringLiteral("有效水深：0.210 m  流速：1.19 m/s");
    // 1e9 L/s would need more than 1000 m of water, so the window gives a message line in place of
    // a depth.
    QTest::newRow("1e9") << "1e9" << 0 << QStringLiteral("有效水深大于1000m，取消计算");
}

void TestDitchCalc::byFlow()
{
    QFETCH(QString, flow);
    QFETCH(int, unit);
    QFETCH(QString, line);
    // The question is switched first, because the flow box and its unit are disabled in the depth
    // question.
    child<QRadioButton>("rb_ByLiuLiang")->click();
    child<QLineEdit>("edt_LiuLiang")->setText(flow);
    child<QComboBox>("cbb_LiuLiang")->setCurrentIndex(unit);
    calculate();
    QCOMPARE(result(), line);
}

void TestDitchCalc::badNumbers_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("balloon");
    const QStringList labels = {QStringLiteral("[沟宽]"),     QStringLiteral("[粗糙系数]"),
                                QStringLiteral("[水力坡降]"), QStringLiteral("[边坡系数]"),
                                QStringLiteral("[沟深]"),     QStringLiteral("[流量]")};
    // 6 boxes × 4 texts = 24 rows. "0" is rejected like the texts that are not numbers, with the
    // same message.
    for (int k = 0; k < 6; ++k) {
        for (const char *text : {"", ".", "1.2.3", "0"}) {
            QTest::addRow("%s \"%s\"", kBoxes[k], text)
                << kBoxes[k] << text << QStringLiteral("出错：%1数值有误，请检查！").arg(labels.at(k));
        }
    }
}

// The balloon at the box, the box focused, the result line unchanged.
void TestDitchCalc::badNumbers()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, balloon);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The bad text has to reach a box the calculation reads: the side slope only for the
    // trapezoid, the flow only in the flow question.
    if (box == QLatin1String("edt_BianPoXiShu"))
        chooseShape(1);
    if (box == QLatin1String("edt_LiuLiang"))
        child<QRadioButton>("rb_ByLiuLiang")->click();
    auto *edit = child<QLineEdit>(qPrintable(box));
    edit->setText(text);
    // Counts the message boxes opened. A bad number must give a balloon and no box.
    ModalWatcher boxes;
    calculate();
    QCOMPARE(m_form->balloonText(), balloon);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(result(), kDesignLine);
    QCOMPARE(boxes.count(), 0);
    // The next calculation hides it.
    edit->setText(QStringLiteral("0.013")); // a value every box takes, a roughness included
    calculate();
    QVERIFY(m_form->balloonText().isEmpty());
}

void TestDitchCalc::keyFilterOnAllSixBoxes()
{
    for (const char *name : kBoxes) {
        auto *edit = child<QLineEdit>(name);
        // edt_LiuLiang starts disabled, and key clicks would not reach a disabled box. The filter
        // keeps digits and the point and drops letters, minus, "e", comma and space, so "0a.-5e,3
        // " becomes 0.53. Other tests put "1e9" in through setText, which the key filter does not
        // see.
        edit->setEnabled(true);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("0a.-5e,3 "));
        QCOMPARE(edit->text(), QStringLiteral("0.53"));
        QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
    }
}

void TestDitchCalc::hugeNumbersAndTheGuard_data()
{
    QTest::addColumn<QStringList>("texts"); // box, text, box, text …
    QTest::addColumn<QString>("message");   // "" = a result line, no box
    // The largest value each box takes still gives a result line.
    // (The roughness has its own range, 0.005 to 0.1.)
    for (const char *box : kBoxes) {
        // 1e9 lies outside the roughness range, so that box has no row here and is paired with a
        // huge section below.
        if (QLatin1String(box) != QLatin1String("edt_CuCaoXiShu"))
            QTest::newRow((QByteArray(box) + " 1e9").constData())
                << QStringList{QLatin1String(box), QStringLiteral("1e9")} << QString();
    }
    // The smallest roughness on the largest section is still a number.
    QTest::newRow("smallest roughness on a huge section")
        << QStringList{QStringLiteral("edt_GouKuan"),    QStringLiteral("1e9"),
                       QStringLiteral("edt_ShuiShen"),   QStringLiteral("1e9"),
                       QStringLiteral("edt_CuCaoXiShu"), QStringLiteral("0.005")}
        << QString();
}

// Extreme numbers give a result line or the error box, never a crash or "inf"; while that box is
// open, "计  算" starts nothing.
void TestDitchCalc::hugeNumbersAndTheGuard()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The trapezoid is chosen so that the side slope box takes part in every row.
    chooseShape(1);
    if (texts.contains(QStringLiteral("edt_LiuLiang")))
        child<QRadioButton>("rb_ByLiuLiang")->click();
    // Reads name and text two at a time. An odd last item would be skipped.
    for (qsizetype k = 0; k + 1 < texts.size(); k += 2)
        child<QLineEdit>(qPrintable(texts.at(k)))->setText(texts.at(k + 1));
    int shownDuringBox = -1;
    // Runs while an error box is open. It presses calculate again with messages headless and
    // counts those shown; 0 proves that the guard started nothing. It then closes the box with Ok.
    ModalWatcher boxes([this, &shownDuringBox](QWidget *window) {
        MessageHelpers::setHeadless(true);
        const int before = MessageHelpers::shownCount();
        calculate();
        shownDuringBox = MessageHelpers::shownCount() - before;
        MessageHelpers::setHeadless(false);
        ModalWatcher::press(window, QMessageBox::Ok);
    });
    calculate();
    // Huge values are numbers and not bad input, so no balloon is expected in either case.
    QCOMPARE(m_form->balloonText(), QString());
    if (message.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
        QVERIFY2(!result().contains(QStringLiteral("inf")), qPrintable(result()));
        // A line different from the design line shows that a new calculation took place.
        QVERIFY(result() != kDesignLine);
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(shownDuringBox, 0);
        QCOMPARE(result(), kDesignLine);
    }
}

QTEST_MAIN(TestDitchCalc)
#include "tst_ditchcalc.moc"
