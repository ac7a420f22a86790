/*
 * Draws intensity against rainfall duration, one line per return period, for the session's
 * selected city. The user can switch the unit, the longest duration and linear or logarithmic
 * axes, and export the chart as PNG or SVG. calculate() fills m_curves from the session once for
 * each longest duration. draw() rebuilds every series and both axes from m_curves and m_unit, so a
 * unit or axis change redraws without recalculating. m_runs pairs each drawn series with its
 * samples in L/(s·ha), and showPoint() uses those samples to report the nearest computed duration
 * under the mouse.
 */
#include "IntensityCurvesWindow.h"

#include "ui_IntensityCurvesWindow.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "platform/AtomicSave.h"
#include "session/Session.h"
#include "session/SessionIntensity.h"
#include "widgets/MessageHelpers.h"
#include "widgets/WindowFont.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The longest duration on offer, in minutes (24 h). The duration combo lists it only where
// LongestCurveDuration reaches it.
constexpr double kDay = 1440;

// One colour per return period, in order: distinct on screen and in print.
const QColor kCurveColours[] = {
    QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
    QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
    QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
};

// The point line's text while no point is shown. draw() puts it back after each redraw unless
// there are no periods.
const QString kPointHint = QStringLiteral("将鼠标移到曲线上，可查看该点的重现期、历时与暴雨强度");

// Caption of a duration range in the form "5～<longest> min", with the upper bound written by
// FormatG. The lower bound 5 matches the start of the logarithmic x axis.
QString durationRangeText(double longest)
{
    return QStringLiteral("5～%1 min").arg(FormatG(longest));
}

} // namespace

IntensityCurvesWindow::IntensityCurvesWindow(Session &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::IntensityCurvesWindow>()), m_session(session)
{
    ui->setupUi(this);
    setFont(WindowFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);

    const RegionSelection &selection = session.selection();
    QString subject = selection.noticeCaption();
    // The current formula is appended only when the city does not choose its formula itself and
    // the selection's formula index lies inside its item list; otherwise the caption is the notice
    // caption alone.
    if (!CityChoosesFormula(session) && selection.formulaIndex() >= 0 &&
        selection.formulaIndex() < selection.formulaItems().size())
        subject +=
            QStringLiteral("  当前公式：") + selection.formulaItems().at(selection.formulaIndex()).text;
    ui->lbl_Region->setText(subject);

    // Each item carries its unit as an int. The activated handler and setUnit's findData map it
    // back.
    for (IntensityUnit unit : {IntensityUnit::LsHa, IntensityUnit::MmMin, IntensityUnit::MmH})
        ui->cbb_Unit->addItem(IntensityUnitCaption(unit), int(unit));
    // 180 min is always offered. With only that item the combo is disabled and its tooltip says
    // the formulas hold only within 180 min.
    ui->cbb_Duration->addItem(durationRangeText(180), 180.0);
    if (LongestCurveDuration(session) >= kDay)
        ui->cbb_Duration->addItem(durationRangeText(kDay), kDay);
    ui->cbb_Duration->setEnabled(ui->cbb_Duration->count() > 1);
    ui->cbb_Duration->setToolTip(ui->cbb_Duration->isEnabled()
                                     ? QString()
                                     : QStringLiteral("本地区的公式只适用于180min以内的降雨历时"));

    // The chart is handed to the QChartView created below. From then on draw() reaches it only
    // through m_view.
    auto *chart = new QChart;
    chart->setFont(font());
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(font());
    // The title is 1.3 times the window font. For example, a 12 px font gives qRound(15.6) = 16
    // px.
    QFont titleFont = font();
    // The window font may be given in pixels or in points.
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(qRound(titleFont.pixelSize() * 1.3));
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(QStringLiteral("%1 暴雨强度曲线").arg(selection.selectedCityText()));
    m_view = new QChartView(chart, ui->ChartHost);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(480, 320);
    ui->LayoutChart->addWidget(m_view);
    ui->lbl_Point->setText(kPointHint);

    // activated is emitted only for a choice made by the user, not for the setCurrentIndex calls
    // inside setUnit and setLongestDuration, so those calls do not loop back here.
    connect(ui->cbb_Unit, &QComboBox::activated, this,
            [this] { setUnit(IntensityUnit(ui->cbb_Unit->currentData().toInt())); });
    connect(ui->cbb_Duration, &QComboBox::activated, this,
            [this] { setLongestDuration(ui->cbb_Duration->currentData().toDouble()); });
    // toggled is also emitted by setLogAxes' own setChecked. The m_log comparison there makes sure
    // only one draw happens.
    connect(ui->chk_LogAxes, &QCheckBox::toggled, this, &IntensityCurvesWindow::setLogAxes);
    connect(ui->btn_Export, &QPushButton::clicked, this, &IntensityCurvesWindow::btn_ExportClick);
    connect(ui->btn_Close, &QPushButton::clicked, this, &QDialog::close);

    // The first calculation sets m_longest and draws, so the chart is filled before the window is
    // shown.
    calculate(180);
}

IntensityCurvesWindow::~IntensityCurvesWindow() = default;

QChart *IntensityCurvesWindow::chart() const
{
    return m_view->chart();
}

// Periods are compared exactly, so the argument must equal a value in m_curves.periods. A period
// broken by gaps yields several series, and an unknown period yields an empty list.
QList<QLineSeries *> IntensityCurvesWindow::seriesOf(double period) const
{
    QList<QLineSeries *> found;
    for (const auto &[series, run] : m_runs) {
        if (run.period == period)
            found << series;
    }
    return found;
}

void IntensityCurvesWindow::setUnit(IntensityUnit unit)
{
    // Keeps the combo in step when called from outside it. It redraws even for the same unit: the
    // stored L/(s·ha) samples are converted again, with no recalculation.
    ui->cbb_Unit->setCurrentIndex(ui->cbb_Unit->findData(int(unit)));
    m_unit = unit;
    draw();
}

void IntensityCurvesWindow::setLongestDuration(double minutes)
{
    // Only durations the combo offers are accepted. For example, 1440 is ignored for a city whose
    // formulas stop at 180. An offered duration recalculates only if it differs from m_longest.
    const int index = ui->cbb_Duration->findData(minutes);
    if (index < 0)
        return;
    ui->cbb_Duration->setCurrentIndex(index);
    if (minutes != m_longest)
        calculate(minutes);
}

void IntensityCurvesWindow::setLogAxes(bool logarithmic)
{
    ui->chk_LogAxes->setChecked(logarithmic);
    // setChecked above re-enters this method through toggled when the box changes. The inner call
    // sets m_log and draws, and the outer call then returns here.
    if (logarithmic == m_log)
        return;
    m_log = logarithmic;
    draw();
}

// m_longest is set before the try, so the axes span the requested range even when the calculation
// fails. On a LanhengError the table is emptied and the error shown; draw then shows bare axes and
// the no-formula message.
void IntensityCurvesWindow::calculate(double longest)
{
    m_longest = longest;
    try {
        m_curves = CalculateIntensityCurves(m_session, DefaultIntensityPeriods(), longest);
    } catch (const LanhengError &e) {
        m_curves = IntensityTable();
        MessageHelpers::showError(this, e.message());
    }
    draw();
}

void IntensityCurvesWindow::draw()
{
    QChart *chart = m_view->chart();
    // removeAllSeries deletes the series, so m_runs is cleared at once. Axes must be removed and
    // deleted one by one because removeAxis does not delete them.
    chart->removeAllSeries();
    m_runs.clear();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }

    // The range of the drawn values in the current unit, used for the y axis. 0 means no value
    // yet.
    double low = 0, high = 0;
    for (qsizetype p = 0; p < m_curves.periods.size(); ++p) {
        // Colours repeat by index: with nine colours, the tenth period reuses the first.
        const QColor colour = kCurveColours[p % std::size(kCurveColours)];
        // Only a period's first series keeps its legend marker, so a period split into several
        // runs is listed once.
        bool named = false;
        Run run{m_curves.periods.at(p), {}};
        // A duration without a value ends the line; the next value starts another one of the
        // same colour, so a gap shows where no formula holds.
        auto finishRun = [&] {
            if (run.samples.isEmpty())
                return;
            auto *series = new QLineSeries;
            series->setName(QStringLiteral("P=%1年").arg(FormatG(run.period)));
            QPen pen(colour);
            pen.setWidthF(1.6);
            series->setPen(pen);
            for (const QPointF &sample : run.samples)
                series->append(sample.x(), IntensityIn(sample.y(), m_unit));
            chart->addSeries(series);
            if (named) {
                for (QLegendMarker *marker : chart->legend()->markers(series))
                    marker->setVisible(false);
            }
            named = true;
            // hovered reports the point on the line under the mouse. Only entering (over true)
            // updates the point line; leaving keeps the last text.
            connect(series, &QLineSeries::hovered, this, [this, series](const QPointF &point, bool over) {
                if (over)
                    showPoint(series, point);
            });
            // The run is copied into m_runs before its samples are cleared, so the next run starts
            // empty with the same period.
            m_runs.append({series, run});
            run.samples.clear();
        };
        for (qsizetype d = 0; d < m_curves.durations.size(); ++d) {
            // Cells are indexed by duration first, then by period.
            const IntensityCell &cell = m_curves.cells.at(d).at(p);
            if (cell.kind != IntensityCell::Value) {
                finishRun();
                continue;
            }
            const double value = IntensityIn(cell.q_LSha, m_unit);
            // For example, values 120, 95 and 140 leave low at 95 and high at 140.
            low = low == 0 ? value : std::min(low, value);
            high = std::max(high, value);
            run.samples << QPointF(m_curves.durations.at(d), cell.q_LSha);
        }
        // Closes the last run when the column ends with a value.
        finishRun();
    }

    QAbstractAxis *xAxis = nullptr;
    QAbstractAxis *yAxis = nullptr;
    // Log axes start at 5 min, and y gets 10 % on each side: low 95 and high 140 give about 86.4
    // to 154. Without values y spans 1 to 10, since a log axis cannot reach zero.
    if (m_log) {
        auto *x = new QLogValueAxis;
        x->setRange(5, m_longest);
        x->setLabelFormat(QStringLiteral("%g"));
        x->setMinorTickCount(8);
        auto *y = new QLogValueAxis;
        y->setRange(high > 0 ? low / 1.1 : 1, high > 0 ? high * 1.1 : 10);
        y->setLabelFormat(QStringLiteral("%g"));
        y->setMinorTickCount(8);
        xAxis = x;
        yAxis = y;
    } else {
        auto *x = new QValueAxis;
        x->setRange(0, m_longest);
        // 7 ticks on 0–180 give 30 min steps; 9 ticks on 0–1440 give 180 min steps.
        x->setTickCount(m_longest > 180 ? 9 : 7);
        x->setLabelFormat(QStringLiteral("%.0f"));
        auto *y = new QValueAxis;
        // 5 % headroom above the highest value, then applyNiceNumbers rounds the range and ticks.
        // mm/min labels get one decimal, the other units whole numbers.
        y->setRange(0, high > 0 ? high * 1.05 : 1);
        y->applyNiceNumbers();
        y->setLabelFormat(m_unit == IntensityUnit::MmMin ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
        xAxis = x;
        yAxis = y;
    }
    xAxis->setTitleText(QStringLiteral("降雨历时 t（min）"));
    yAxis->setTitleText(QStringLiteral("暴雨强度 ") + IntensityUnitCaption(m_unit));
    for (QAbstractAxis *axis : {xAxis, yAxis}) {
        axis->setTitleFont(font());
        axis->setLabelsFont(font());
    }
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    // Series can attach only to axes already added to the chart, so this comes after addAxis.
    for (const auto &entry : std::as_const(m_runs)) {
        entry.first->attachAxis(xAxis);
        entry.first->attachAxis(yAxis);
    }
    ui->lbl_Point->setText(m_curves.periods.isEmpty() ? QStringLiteral("本地区没有可以绘制的暴雨强度公式")
                                                      : kPointHint);
}

void IntensityCurvesWindow::showPoint(QLineSeries *series, const QPointF &point)
{
    // The run is found by its series pointer. A series not in m_runs, or one with no samples,
    // changes nothing.
    const auto entry = std::find_if(m_runs.cbegin(), m_runs.cend(),
                                    [series](const auto &candidate) { return candidate.first == series; });
    if (entry == m_runs.cend() || entry->second.samples.isEmpty())
        return;
    // The nearest computed duration: between two samples the line is only drawn, not calculated.
    const QList<QPointF> &samples = entry->second.samples;
    // The sample with the nearest duration. For example, hovering at t = 37 between samples at 30
    // and 40 picks 40 (distance 3 against 7). On a tie the earlier sample wins.
    const auto nearest = std::min_element(samples.cbegin(), samples.cend(), [&point](QPointF a, QPointF b) {
        return std::abs(a.x() - point.x()) < std::abs(b.x() - point.x());
    });
    // The stored L/(s·ha) value is passed together with m_unit.
    const QString text = IntensityPointText(entry->second.period, nearest->x(), nearest->y(), m_unit);
    ui->lbl_Point->setText(text);
    // On a hidden window only the label is set; no tooltip pops up.
    if (isVisible())
        QToolTip::showText(QCursor::pos(), text, m_view);
}

QString IntensityCurvesWindow::pointText() const
{
    return ui->lbl_Point->text();
}

// Renders into memory first, so the file is written only after rendering has succeeded. The
// extension is matched without regard to case.
void IntensityCurvesWindow::exportPicture(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("svg")) {
        // Size and view box are the view's current pixel size, so the SVG matches what is shown.
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(m_view->size());
        generator.setViewBox(QRect(QPoint(0, 0), m_view->size()));
        generator.setTitle(chart()->title());
        QPainter painter(&generator);
        m_view->render(&painter);
        painter.end();
    } else if (suffix == QLatin1String("png")) {
        // The PNG is the view as grabbed from the screen, at its current size.
        QImageWriter writer(&buffer, "PNG");
        if (!writer.write(m_view->grab().toImage()))
            throw LanhengError(QStringLiteral("曲线图片生成失败：%1").arg(writer.errorString()));
    } else {
        // An unsupported extension throws before any file is touched.
        throw LanhengError(QStringLiteral("曲线图片只能保存为 .png 或 .svg 文件：%1")
                               .arg(QDir::toNativeSeparators(fileName)));
    }
    SaveFileAtomically(fileName, bytes);
}

void IntensityCurvesWindow::btn_ExportClick()
{
    const QString png = QStringLiteral("PNG 图片 (*.png)");
    const QString svg = QStringLiteral("SVG 矢量图 (*.svg)");
    // getSaveFileName writes the chosen filter back here, so it tells which type the user picked.
    QString filter = png;
    QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出曲线图片"),
        QStringLiteral("暴雨强度曲线(%1).png").arg(m_session.selection().selectedCityText()),
        png + QStringLiteral(";;") + svg, &filter);
    if (fileName.isEmpty())
        return;
    // A name without either extension takes the chosen type's; the dialog asked only about the
    // name as typed.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
        // For example, "curves" with the SVG filter becomes "curves.svg". The replace question is
        // asked here because the dialog checked only the name as typed; Cancel returns without
        // writing.
        fileName += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
        if (QFileInfo::exists(fileName) &&
            !MessageHelpers::askOkCancel(
                this, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(fileName)),
                QStringLiteral("确认")))
            return;
    }
    // A failure is shown and the window stays open with the chart unchanged.
    try {
        exportPicture(fileName);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
}
