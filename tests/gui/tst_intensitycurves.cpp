// The intensity curve window over the real catalogue: one curve per period the city covers, the
// step where the city changes formula, units, log axes, the point under the mouse and the export.

#include "TestSupport.h"

#include "LanhengError.h"
#include "catalogue/RegionSelection.h"
#include "session/SessionIntensity.h"
#include "tools/IntensityCurvesWindow.h"

#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QTest>
#include <QValueAxis>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Each slot opens a real catalogue city through the shared program folder and builds its own
// IntensityCurvesWindow, so no window state carries from one case to the next.
class TestIntensityCurvesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneCurvePerPeriodWithTheStep();
    void unitsAndLogAxes();
    void pointUnderTheMouse();
    void exportsPngAndSvg();
    void cityWithoutLongDurations();

private:
    // Returns the series' points as a list, so a later call sees the points as redrawn after a
    // setting changes.
    static QList<QPointF> points(const QLineSeries *series) { return series->points(); }
    // Temporary program folder handed to OpenBuiltCatalogueCity by every case; it lives as long as
    // the test object, so all cases share one folder.
    QTemporaryDir m_program;
};

void TestIntensityCurvesWindow::oneCurvePerPeriodWithTheStep()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"广东"_s, u"广州（中心城区）"_s);
    QVERIFY(session);
    // The formula chosen in the session is read first so the comparison after construction can
    // show the window leaves the session's choice untouched.
    const int item = session->selection().formulaIndex();
    IntensityCurvesWindow form(*session);
    QCOMPARE(session->selection().formulaIndex(), item);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QStringList legend;
    // Only visible markers are collected, so any series kept off the legend does not change the
    // expected list of nine periods.
    for (QLegendMarker *marker : form.chart()->legend()->markers()) {
        if (marker->isVisible())
            legend << marker->label();
    }
    QCOMPARE(legend, (QStringList{u"P=1年"_s, u"P=2年"_s, u"P=3年"_s, u"P=5年"_s, u"P=10年"_s, u"P=20年"_s,
                                  u"P=30年"_s, u"P=50年"_s, u"P=100年"_s}));
    QCOMPARE(form.seriesOf(5).size(), 1);
    QList<QPointF> five = points(form.seriesOf(5).first());
    // One point per whole minute from 5 to 180 gives 180 − 5 + 1 = 176 points.
    QCOMPARE(five.size(), 176);
    QCOMPARE(five.last().x(), 180.0);

    auto *range = form.findChild<QComboBox *>(u"cbb_Duration"_s);
    QVERIFY(range->isEnabled());
    // This city offers two longest durations; the Shanghai case below has one, and its box is then
    // disabled.
    QCOMPARE(range->count(), 2);
    form.setLongestDuration(1440);
    five = points(form.seriesOf(5).first());
    QCOMPARE(five.last().x(), 1440.0);
    // The longer curve keeps the same one-minute grid past 180: index 175 is still 180 and index
    // 176 is 181.
    QCOMPARE(five.at(175).x(), 180.0);
    QCOMPARE(five.at(176).x(), 181.0);
    // The same values as the calculation's own table, the step between the two formulas included.
    const IntensityTable table = CalculateIntensityTable(*session, {5}, {180, 181});
    QCOMPARE(five.at(175).y(), table.cells.at(0).at(0).q_LSha);
    QCOMPARE(five.at(176).y(), table.cells.at(1).at(0).q_LSha);
    // At 181 min the city's second formula applies and its value is higher, so the curve steps up
    // instead of falling smoothly.
    QVERIFY(five.at(176).y() > five.at(175).y());
    auto *x = qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QCOMPARE(x->max(), 1440.0);
}

void TestIntensityCurvesWindow::unitsAndLogAxes()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"北京"_s, u"北京（II区）"_s);
    QVERIFY(session);
    IntensityCurvesWindow form(*session);
    // Points are taken in the window's starting unit, before setUnit, so the two lists can be
    // compared point by point.
    const QList<QPointF> perHectare = points(form.seriesOf(10).first());
    form.setUnit(IntensityUnit::MmH);
    const QList<QPointF> perHour = points(form.seriesOf(10).first());
    QCOMPARE(perHour.size(), perHectare.size());
    // One L/(s·ha) is 0.001 m³/s over 10 000 m², which is 1e-7 m/s or 0.36 mm/h, so every y value
    // scales by 0.36.
    QCOMPARE(perHour.at(25).y(), perHectare.at(25).y() * 0.36);
    QVERIFY(form.chart()->axes(Qt::Vertical).value(0)->titleText().endsWith(u"i（mm/h）"_s));

    form.setLogAxes(true);
    auto *x = qobject_cast<QLogValueAxis *>(form.chart()->axes(Qt::Horizontal).value(0));
    auto *y = qobject_cast<QLogValueAxis *>(form.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    // The log time axis starts at 5, the first computed minute, which keeps zero off the log
    // scale.
    QCOMPARE(x->min(), 5.0);
    for (QLineSeries *series : form.seriesOf(10)) {
        // After the switch each series must be attached to both log axes; a series left on an old
        // axis would be drawn against the wrong scale.
        QCOMPARE(series->attachedAxes().size(), 2);
        // Strict bounds on y: every point lies inside the log axis, none on its edge.
        for (const QPointF &p : points(series))
            QVERIFY(p.y() > y->min() && p.y() < y->max());
    }
    form.setLogAxes(false);
    QVERIFY(qobject_cast<QValueAxis *>(form.chart()->axes(Qt::Vertical).value(0)));
}

void TestIntensityCurvesWindow::pointUnderTheMouse()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"北京"_s, u"北京（II区）"_s);
    QVERIFY(session);
    IntensityCurvesWindow form(*session);
    QLineSeries *series = form.seriesOf(5).first();
    // The line between two computed minutes is drawn only: the point named is the nearest minute.
    Q_EMIT series->hovered(QPointF(30.4, 0), true);
    const IntensityTable table = CalculateIntensityTable(*session, {5}, {30});
    QCOMPARE(form.pointText(),
             IntensityPointText(5, 30, table.cells.at(0).at(0).q_LSha, IntensityUnit::LsHa));
    QVERIFY(form.pointText().startsWith(u"P=5年  t=30min  q="_s));
}

void TestIntensityCurvesWindow::exportsPngAndSvg()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"广东"_s, u"广州（中心城区）"_s);
    QVERIFY(session);
    IntensityCurvesWindow form(*session);
    form.resize(900, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTemporaryDir dir;
    const QString png = dir.filePath(u"曲线.png"_s);
    // The upper-case extension checks that the file type is matched regardless of letter case.
    const QString svg = dir.filePath(u"曲线.SVG"_s);
    // A three-byte file already holds the PNG name; the export has to replace it, or QImage cannot
    // load a picture from it.
    QFile old(png);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    form.exportPicture(png);
    form.exportPicture(svg);

    QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 400 && image.height() > 250);
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int curves = 0;
    bool titled = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"polyline"_s)
            ++curves;
        if (xml.isCharacters() && xml.text().contains(u"暴雨强度曲线"_s))
            titled = true;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(titled);
    // At least nine polylines, one for each period in the legend; the chart may draw more.
    QVERIFY(curves >= 9);

    // A .bmp name must throw LanhengError; if exportPicture returns normally, QFAIL ends the case.
    try {
        form.exportPicture(dir.filePath(u"曲线.bmp"_s));
        QFAIL("a .bmp name was accepted");
    } catch (const LanhengError &e) {
        QVERIFY(e.message().startsWith(u"曲线图片只能保存为 .png 或 .svg 文件"_s));
    }
    // Hidden and system files are listed too, so a leftover from the refused export would show up.
    // After sorting, "曲线.SVG" comes before "曲线.png" because 'S' (0x53) is below 'p' (0x70).
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QCOMPARE(left, (QStringList{u"曲线.SVG"_s, u"曲线.png"_s}));
}

void TestIntensityCurvesWindow::cityWithoutLongDurations()
{
    const auto session = OpenBuiltCatalogueCity(m_program.path(), u"上海"_s, u"上海"_s);
    QVERIFY(session);
    IntensityCurvesWindow form(*session);
    auto *range = form.findChild<QComboBox *>(u"cbb_Duration"_s);
    QCOMPARE(range->count(), 1);
    QVERIFY(!range->isEnabled());
    // With only one choice the longer duration is ignored, and the last duration stays at 180.
    form.setLongestDuration(1440);
    QCOMPARE(form.curves().durations.last(), 180.0);
    // The periods stay at the default set whether or not the longer duration was refused.
    QCOMPARE(form.curves().periods, DefaultIntensityPeriods());
}

QTEST_MAIN(TestIntensityCurvesWindow)
#include "tst_intensitycurves.moc"
