// The design storm window over the real catalogue: the storm of its inputs drawn and listed as the
// core makes it, the balloons of bad inputs, a city that gives no storm, and the four exports.

#include "TestSupport.h"

#include "LanhengError.h"
#include "catalogue/RegionSelection.h"
#include "session/SessionStorm.h"
#include "tools/UnitDesignStorm.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Each slot builds its own TFormDesignStorm over a session opened from the catalogue in
// m_program's folder, so no test sees another's inputs or storm. The expected values come from the
// session helpers (SessionDesignStorm, StormTableRows, StormTotalLine, StormCsv, SwmmRainSections)
// and not from numbers written here, so the window is checked against the core and not against
// copied results.
class TestDesignStormWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsAndListsTheCoresStorm();
    void badInputsGetTheirBalloon_data();
    void badInputsGetTheirBalloon();
    void cityWithoutAFormulaForD();
    void exportsFourFiles();

private:
    // One temporary folder handed to every OpenBuiltCatalogueCity call; it lives as long as the
    // test object, so every slot opens its city from the same folder.
    QTemporaryDir m_program;
};

void TestDesignStormWindow::drawsAndListsTheCoresStorm()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"上海"_s, u"上海"_s);
    QVERIFY(session);
    // The form opens with return period "5"; the checks below fix its starting inputs: 60 min in
    // 5-min steps, peak at 0.4, and the method at index 0.
    TFormDesignStorm form(*session, u"5"_s);
    QCOMPARE(form.windowTitle(), u"设计暴雨雨型"_s);
    QCOMPARE(form.findChild<QLineEdit *>(u"edt_Duration"_s)->text(), u"60"_s);
    QCOMPARE(form.findChild<QLineEdit *>(u"edt_Step"_s)->text(), u"5"_s);
    QCOMPARE(form.findChild<QLineEdit *>(u"edt_Peak"_s)->text(), u"0.4"_s);
    QCOMPARE(form.findChild<QComboBox *>(u"cbb_Method"_s)->currentText(), u"平均"_s);
    QVERIFY(form.findChild<QLabel *>(u"lbl_PeakHint"_s)->text().contains(u"0.4"_s));

    // Change the inputs as a user would: 120 min in 10-min steps by the end-point method.
    form.findChild<QLineEdit *>(u"edt_Duration"_s)->setText(u"120"_s);
    form.findChild<QLineEdit *>(u"edt_Step"_s)->setText(u"10"_s);
    form.findChild<QLineEdit *>(u"edt_Peak"_s)->setText(u"0.3"_s);
    form.findChild<QComboBox *>(u"cbb_Method"_s)->setCurrentIndex(1);
    // The click is the user's way to calculate; the storm is read back only after it, so a form
    // that ignored the new texts would still show 60 min.
    form.findChild<QPushButton *>(u"btn_Calc"_s)->click();
    QVERIFY(form.storm());
    // The same inputs given straight to the session. Method index 1 in the combo has to be
    // StormMethod::Sample for the rows to agree.
    const DesignStorm expected = SessionDesignStorm(*session, {5, 120, 10, 0.3, StormMethod::Sample});
    // 120 min / 10 min = 12 steps.
    QCOMPARE(form.storm()->steps.size(), 12);
    QCOMPARE(StormTableRows(*form.storm()), StormTableRows(expected));

    auto *table = form.findChild<QTableWidget *>(u"tbl_Storm"_s);
    QCOMPARE(table->rowCount(), 12);
    QCOMPARE(table->columnCount(), 6);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), u"雨强mm/min"_s);
    // Row 3 is the fourth step; the expected row is split on tabs into the six texts its cells
    // must show.
    const QStringList row4 = StormTableRows(expected).at(3).split(u'\t');
    for (int c = 0; c < 6; ++c)
        QCOMPARE(table->item(3, c)->text(), row4.at(c));
    QCOMPARE(form.findChild<QLabel *>(u"lbl_Total"_s)->text(), StormTotalLine(expected));
    QVERIFY(form.findChild<QLabel *>(u"lbl_Formula"_s)->text().contains(u"1600(1+0.846lgP)"_s));

    // The bars hold each step's depth, the curve on the right axis the cumulative depth.
    QBarSeries *bars = nullptr;
    QLineSeries *curve = nullptr;
    // Keeps the first series of each kind. A second bar or line series would go unchecked.
    for (QAbstractSeries *series : form.chart()->series()) {
        bars = bars ? bars : qobject_cast<QBarSeries *>(series);
        curve = curve ? curve : qobject_cast<QLineSeries *>(series);
    }
    QVERIFY(bars && curve);
    QCOMPARE(bars->barSets().size(), 1);
    QCOMPARE(bars->barSets().first()->count(), 12);
    QCOMPARE(bars->barSets().first()->at(3), expected.steps.at(3).depth_mm);
    // One point more than the 12 steps, so point 12 is the end of the storm and holds the whole
    // depth.
    QCOMPARE(curve->count(), 13);
    QCOMPARE(curve->at(12).y(), expected.total_mm);
    const QList<QAbstractAxis *> curveAxes = curve->attachedAxes();
    QVERIFY(std::any_of(curveAxes.cbegin(), curveAxes.cend(),
                        [](QAbstractAxis *axis) { return axis->alignment() == Qt::AlignRight; }));
    QVERIFY(std::any_of(bars->attachedAxes().cbegin(), bars->attachedAxes().cend(),
                        [](QAbstractAxis *axis) { return axis->alignment() == Qt::AlignLeft; }));
}

void TestDesignStormWindow::badInputsGetTheirBalloon_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("P not a number") << u"edt_P"_s << u"五"_s << u"出错：[重现期P]数值有误，请检查！"_s;
    QTest::newRow("P 0") << u"edt_P"_s << u"0"_s << u"出错：[重现期P]数值有误，请检查！"_s;
    // QString() leaves the box empty.
    QTest::newRow("D empty") << u"edt_Duration"_s << QString() << u"出错：[降雨历时D]数值有误，请检查！"_s;
    QTest::newRow("D above a day") << u"edt_Duration"_s << u"1500"_s
                                   << u"出错：降雨历时D不能超过1440min（现为1500）"_s;
    QTest::newRow("D negative") << u"edt_Duration"_s << u"-60"_s << u"出错：降雨历时D必须大于0（现为-60）"_s;
    QTest::newRow("step not dividing")
        << u"edt_Step"_s << u"7"_s << u"出错：时段Δt=7min不能整除降雨历时D=60min"_s;
    QTest::newRow("step 0") << u"edt_Step"_s << u"0"_s << u"出错：时段Δt必须大于0（现为0）"_s;
    QTest::newRow("r 1") << u"edt_Peak"_s << u"1"_s << u"出错：雨峰位置系数r应大于0且小于1（现为1）"_s;
    QTest::newRow("r text") << u"edt_Peak"_s << u"0.4a"_s << u"出错：[雨峰位置系数r]数值有误，请检查！"_s;
}

void TestDesignStormWindow::badInputsGetTheirBalloon()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, balloon);
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"上海"_s, u"上海"_s);
    QVERIFY(session);
    TFormDesignStorm form(*session, u"5"_s);
    // Shown and exposed so that the focus check below can find the box focused.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The storm made at creation: 60 min in 5-min steps, 12 rows.
    const QStringList before = StormTableRows(*form.storm());
    auto *edit = form.findChild<QLineEdit *>(input);
    edit->setText(text);
    // calculate() returns false for a rejected input, so the balloon is read straight after it.
    QVERIFY(!form.calculate());
    QCOMPARE(form.balloonText(), balloon);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // The storm shown is still the last one made.
    QCOMPARE(StormTableRows(*form.storm()), before);
    QCOMPARE(form.findChild<QTableWidget *>(u"tbl_Storm"_s)->rowCount(), 12);
}

void TestDesignStormWindow::cityWithoutAFormulaForD()
{
    // 深圳's formulas reach 180 min: a 240-min storm has no formula and nothing to export.
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"广东"_s, u"深圳（西部流域）"_s);
    QVERIFY(session);
    // Noted so that the failed calculation can be shown not to move the selection's formula.
    const int item = session->selection().formulaIndex();
    TFormDesignStorm form(*session, u"5"_s);
    // At the opening 60 min this city still gives a storm.
    QVERIFY(form.storm());
    form.findChild<QLineEdit *>(u"edt_Duration"_s)->setText(u"240"_s);
    QVERIFY(!form.calculate());
    // A duration with no formula clears the storm. A bad number keeps the last one instead (see
    // badInputsGetTheirBalloon).
    QVERIFY(!form.storm());
    QCOMPARE(form.findChild<QLabel *>(u"lbl_Formula"_s)->text(),
             u"出错：深圳（西部流域）没有适用于重现期P=5年、降雨历时t=240min的公式"_s);
    QCOMPARE(form.findChild<QTableWidget *>(u"tbl_Storm"_s)->rowCount(), 0);
    QVERIFY(!form.findChild<QPushButton *>(u"btn_ExportCsv"_s)->isEnabled());
    QVERIFY(form.chart()->series().isEmpty());
    QCOMPARE(session->selection().formulaIndex(), item);
}

void TestDesignStormWindow::exportsFourFiles()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"上海"_s, u"上海"_s);
    QVERIFY(session);
    TFormDesignStorm form(*session, u"5"_s);
    // Gives the chart room, so the PNG can pass the size check below.
    form.resize(900, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTemporaryDir dir;
    const QString png = dir.filePath(u"雨型.png"_s);
    // The extension is in capitals, and the XML check below still needs an SVG with the title in
    // it.
    const QString svg = dir.filePath(u"雨型.SVG"_s);
    const QString csv = dir.filePath(u"雨型.csv"_s);
    const QString inp = dir.filePath(u"雨型.inp"_s);
    // The CSV target is filled with three bytes first. The byte-for-byte comparison below then
    // proves that the export replaces an existing file and does not append to it.
    QFile old(csv);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    for (const QString &file : {png, svg, csv, inp})
        form.exportTo(file);

    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 400 && image.height() > 250);
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svgFile);
    bool titled = false;
    // Walks the whole document, so a malformed SVG shows up as hasError() after the loop and not
    // only as a missing title.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters() && xml.text().contains(u"设计暴雨雨型"_s))
            titled = true;
    }
    QVERIFY(!xml.hasError());
    QVERIFY(titled);
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    // The CSV and the .inp sections must equal what the core makes from the storm on the window.
    QCOMPARE(csvFile.readAll(), StormCsv(*form.storm()));
    QFile inpFile(inp);
    QVERIFY(inpFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(inpFile.readAll()), SwmmRainSections(*form.storm()));

    // A folder that does not exist, and a type the window does not write: a message, no file.
    const QString missing = dir.filePath(u"无此目录/雨型.csv"_s);
    // Failure comes as a LanhengError thrown by exportTo. The window's message is built from that
    // error.
    QVERIFY_THROWS_EXCEPTION(LanhengError, form.exportTo(missing));
    QVERIFY(!QFile::exists(missing));
    QVERIFY_THROWS_EXCEPTION(LanhengError, form.exportTo(dir.filePath(u"雨型.xlsx"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"雨型.xlsx"_s)));
}

QTEST_MAIN(TestDesignStormWindow)
#include "tst_designstorm.moc"
