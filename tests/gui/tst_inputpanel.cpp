// The input panel's mode switch, material change and key filter, on a bare group box.

#include "TestSupport.h"

#include "app/InputPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
const QStringList kMaterials = {QStringLiteral("机制排水铸铁管"), QStringLiteral("焊接钢管"), QStringLiteral("无缝钢管"),
                                QStringLiteral("PVC-U排水管"),   QStringLiteral("球墨铸铁管"), QStringLiteral("HDPE双壁波纹管"),
                                QStringLiteral("混凝土管"),       QStringLiteral("钢筋混凝土管"), QStringLiteral("自定义管")};
}

class TestInputPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void modeSwitchSetsCaptionsVisibilityAndDefaults_data();
    void modeSwitchSetsCaptionsVisibilityAndDefaults();
    void ditchEntriesAreNeverDuplicated();
    void leavingMode3WithADitchPreselectsTheRoofMaterial();
    void returningFromMode4RestoresTheGrid();
    void materialChangeInMode3_data();
    void materialChangeInMode3();
    void defaultsApplyOnlyToTheirInputs();
    void keyFilterKeepsDigitsPointAndBackspace_data();
    void keyFilterKeepsDigitsPointAndBackspace();
    void keyReleaseAsksForACalculation();
    void resultTextStaysBelowTheLastRow_data();
    void resultTextStaysBelowTheLastRow();

private:
    QGroupBox *m_group = nullptr;
    InputPanel *m_panel = nullptr;
};

void TestInputPanel::init()
{
    m_group = new QGroupBox;
    m_group->resize(451, 396);
    m_panel = new InputPanel(m_group);
    m_panel->setMaterials(kMaterials);
    m_group->show();
}

void TestInputPanel::cleanup()
{
    delete m_group;
}

void TestInputPanel::modeSwitchSetsCaptionsVisibilityAndDefaults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("slopeCaption");
    QTest::addColumn<QString>("timeCaption");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("texts"); // P, t, ψ, slope, n, k
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("ditchEntries");
    const QString same; // a text the mode leaves as it is
    QTest::newRow("mode 1") << 1 << QStringLiteral("排出管坡度(‰)：") << QStringLiteral("降雨历时t(分钟)：")
                            << QStringList{QStringLiteral("EditXuanDiaoGuanPoDu"), QStringLiteral("EditGouKuan")}
                            << QStringList{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1.00"),
                                           QStringLiteral("10.0"), QStringLiteral("1"), QStringLiteral("1.0")}
                            << QStringLiteral("PVC-U排水管") << false;
    QTest::newRow("mode 2") << 2 << QStringLiteral("排出管坡度(‰)：") << QStringLiteral("降雨历时t(分钟)：")
                            << QStringList{QStringLiteral("EditGouKuan"), QStringLiteral("EditBianPoXiShu")}
                            << QStringList{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1.00"),
                                           QStringLiteral("10.0"), QStringLiteral("1"), QStringLiteral("1.0")}
                            << QStringLiteral("PVC-U排水管") << false;
    QTest::newRow("mode 3") << 3 << QStringLiteral("坡度(‰)：") << QStringLiteral("降雨历时t(分钟)：")
                            << QStringList{QStringLiteral("EditXuanDiaoGuanPoDu"), QStringLiteral("EditFlowK"),
                                           QStringLiteral("EditGouKuan")}
                            << QStringList{QStringLiteral("3"), QStringLiteral("20"), QStringLiteral("0.65"),
                                           QStringLiteral("5.0"), QStringLiteral("1"), same}
                            << QStringLiteral("钢筋混凝土管") << true;
    QTest::newRow("mode 4") << 4 << QStringLiteral("默认坡度(‰)：") << QStringLiteral("地面集水t1(分钟)：")
                            << QStringList{QStringLiteral("EditXuanDiaoGuanPoDu"), QStringLiteral("EditFlowK"),
                                           QStringLiteral("EditFlowArea"), QStringLiteral("EditRunoffCoefficient"),
                                           QStringLiteral("EditPipeNum"), QStringLiteral("Memo_Result")}
                            << QStringList{QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0.65"),
                                           QStringLiteral("3.0"), same, same}
                            << QStringLiteral("钢筋混凝土管") << true;
}

void TestInputPanel::modeSwitchSetsCaptionsVisibilityAndDefaults()
{
    QFETCH(int, mode);
    QFETCH(QString, slopeCaption);
    QFETCH(QString, timeCaption);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, texts);
    QFETCH(QString, material);
    QFETCH(bool, ditchEntries);
    // Start from other texts so that the defaults show.
    for (QLineEdit *edit : m_panel->edits())
        edit->setText(QStringLiteral("9"));
    m_panel->selectMode(mode);
    QCOMPARE(m_panel->mode(), mode);
    QCOMPARE(m_panel->btn_HengGuanPoDu->text(), slopeCaption);
    QCOMPARE(m_panel->btn_StormTime->text(), timeCaption);
    for (const QString &name : hidden)
        QVERIFY2(!m_group->findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    const QList<QLineEdit *> edits = {m_panel->EditRepeatYear, m_panel->EditStormTime, m_panel->EditRunoffCoefficient,
                                      m_panel->EditHengGuanPoDu, m_panel->EditPipeNum, m_panel->EditFlowK};
    for (qsizetype i = 0; i < edits.size(); ++i)
        QCOMPARE(edits.at(i)->text(), texts.at(i).isEmpty() ? QStringLiteral("9") : texts.at(i));
    QCOMPARE(m_panel->EditFlowArea->text(), QStringLiteral("9")); // the area is never reset
    QCOMPARE(m_panel->cbb_Pipe->currentText(), material);
    QCOMPARE(m_panel->cbb_Pipe->itemText(m_panel->cbb_Pipe->count() - 1),
             ditchEntries ? QStringLiteral("梯形明沟") : kMaterials.last());
    QCOMPARE(m_panel->Panel_CalcDetail->isVisible(), mode == 4);
}

void TestInputPanel::ditchEntriesAreNeverDuplicated()
{
    for (int mode : {3, 4, 3, 4, 4, 3}) {
        m_panel->selectMode(mode);
        QCOMPARE(m_panel->cbb_Pipe->count(), kMaterials.size() + 2);
    }
    m_panel->selectMode(1);
    QCOMPARE(m_panel->cbb_Pipe->count(), kMaterials.size());
}

void TestInputPanel::leavingMode3WithADitchPreselectsTheRoofMaterial()
{
    m_panel->selectMode(3);
    m_panel->cbb_Pipe->setCurrentText(QStringLiteral("梯形明沟"));
    m_panel->cbb_PipeChange();
    m_panel->selectMode(1);
    QCOMPARE(m_panel->cbb_Pipe->currentIndex(), 3);
    QCOMPARE(m_panel->cbb_Pipe->itemText(m_panel->cbb_Pipe->count() - 1), kMaterials.last());
}

void TestInputPanel::returningFromMode4RestoresTheGrid()
{
    const QRect pipeLabel = (m_panel->selectMode(1), m_panel->btn_Pipe->geometry());
    const QRect pipeList = m_panel->cbb_Pipe->geometry();
    m_panel->selectMode(4);
    QCOMPARE(m_panel->btn_Pipe->geometry().topLeft(), m_panel->btn_FlowArea->geometry().topLeft());
    QCOMPARE(m_panel->btn_Pipe->text(), QStringLiteral("默认管道材质："));
    for (int mode : {1, 2, 3}) {
        m_panel->selectMode(4);
        m_panel->selectMode(mode);
        QVERIFY(m_panel->EditFlowArea->isVisible());
        QVERIFY(m_panel->EditRunoffCoefficient->isVisible());
        QVERIFY(m_panel->EditPipeNum->isVisible());
        QCOMPARE(m_panel->btn_Pipe->geometry(), pipeLabel);
        QCOMPARE(m_panel->cbb_Pipe->geometry(), pipeList);
        QCOMPARE(m_panel->btn_Pipe->text(), QStringLiteral("管道材质："));
    }
}

void TestInputPanel::materialChangeInMode3_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("ditch");
    QTest::addColumn<bool>("sideSlope");
    QTest::addColumn<QString>("slopeCaption");
    QTest::addColumn<QString>("countCaption");
    QTest::newRow("rectangular") << QStringLiteral("矩形明沟") << true << false << QStringLiteral("明沟坡度(‰)：")
                                 << QStringLiteral("明沟数量n：");
    QTest::newRow("trapezoidal") << QStringLiteral("梯形明沟") << true << true << QStringLiteral("明沟坡度(‰)：")
                                 << QStringLiteral("明沟数量n：");
    QTest::newRow("pipe") << QStringLiteral("球墨铸铁管") << false << false << QStringLiteral("坡度(‰)：")
                          << QStringLiteral("管道数量n：");
}

void TestInputPanel::materialChangeInMode3()
{
    QFETCH(QString, material);
    QFETCH(bool, ditch);
    QFETCH(bool, sideSlope);
    QFETCH(QString, slopeCaption);
    QFETCH(QString, countCaption);
    m_panel->selectMode(3);
    const int fullWidth = m_panel->cbb_Pipe->width();
    // Go through the trapezoid first, so that a pipe must restore what it changed.
    m_panel->cbb_Pipe->setCurrentText(QStringLiteral("梯形明沟"));
    m_panel->cbb_PipeChange();
    m_panel->cbb_Pipe->setCurrentText(material);
    m_panel->cbb_PipeChange();
    QCOMPARE(m_panel->EditGouKuan->isVisible(), ditch);
    QCOMPARE(m_panel->EditGouCuCaoXiShu->isVisible(), ditch);
    QCOMPARE(m_panel->EditBianPoXiShu->isVisible(), sideSlope);
    QCOMPARE(m_panel->chk_CalcByInner->isVisible(), !ditch);
    QCOMPARE(m_panel->cbb_Pipe->width(), sideSlope ? m_panel->EditRepeatYear->width() : fullWidth);
    QCOMPARE(m_panel->btn_HengGuanPoDu->text(), slopeCaption);
    QCOMPARE(m_panel->btn_CalcAreaNum->text(), countCaption);
}

void TestInputPanel::defaultsApplyOnlyToTheirInputs()
{
    m_panel->selectMode(3);
    m_panel->EditBianPoXiShu->setText(QStringLiteral("1.5"));
    m_panel->EditFlowK->setText(QStringLiteral("1.2"));
    m_panel->selectMode(3);
    QCOMPARE(m_panel->EditBianPoXiShu->text(), QStringLiteral("1.5"));
    QCOMPARE(m_panel->EditFlowK->text(), QStringLiteral("1.2")); // mode 3 has no k default
}

void TestInputPanel::keyFilterKeepsDigitsPointAndBackspace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("digits and point") << QStringLiteral("12.5") << QStringLiteral("12.5");
    QTest::newRow("minus sign") << QStringLiteral("-3") << QStringLiteral("3");
    QTest::newRow("letters") << QStringLiteral("a1e2") << QStringLiteral("12");
    QTest::newRow("comma and blank") << QStringLiteral("1, 5") << QStringLiteral("15");
}

void TestInputPanel::keyFilterKeepsDigitsPointAndBackspace()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QLineEdit *edit = m_panel->EditRepeatYear;
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), result);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), result.chopped(1));
}

void TestInputPanel::keyReleaseAsksForACalculation()
{
    QSignalSpy spy(m_panel, &InputPanel::calculationRequested);
    QTest::keyClick(m_panel->EditFlowArea, Qt::Key_5);
    QCOMPARE(spy.count(), 1);
    // Pasting arrives as Ctrl+V and is discarded like any control character.
    const QString before = m_panel->EditFlowArea->text();
    QTest::keyClick(m_panel->EditFlowArea, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_panel->EditFlowArea->text(), before);
}

void TestInputPanel::resultTextStaysBelowTheLastRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("lastRow");
    QTest::newRow("mode 1") << 1 << QString() << QStringLiteral("btn_FlowK");
    QTest::newRow("mode 3 pipe") << 3 << QString() << QStringLiteral("btn_Pipe");
    QTest::newRow("mode 3 rectangular") << 3 << QStringLiteral("矩形明沟") << QStringLiteral("btn_GouKuan");
    QTest::newRow("mode 3 trapezoidal") << 3 << QStringLiteral("梯形明沟") << QStringLiteral("btn_GouKuan");
}

void TestInputPanel::resultTextStaysBelowTheLastRow()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QString, lastRow);
    m_panel->selectMode(mode);
    if (!material.isEmpty()) {
        m_panel->cbb_Pipe->setCurrentText(material);
        m_panel->cbb_PipeChange();
    }
    for (int height : {396, 600, 300}) {
        m_group->resize(451, height);
        m_panel->fitResultArea();
        const QWidget *row = m_group->findChild<QWidget *>(lastRow);
        QVERIFY(row->isVisible());
        QVERIFY(m_panel->Memo_Result->y() >= row->y() + row->height());
        QVERIFY(m_panel->Memo_Result->geometry().bottom() < height);
    }
}

QTEST_MAIN(TestInputPanel)
#include "tst_inputpanel.moc"
