/*
 * Computes a design storm for the session's region and shows it as a chart, a table and a formula
 * text. calculate parses four inputs and checks them in order, then asks the session for the rain
 * curve, builds m_storm with ChicagoStorm and calls draw and fillTable. When a check fails, a
 * balloon points at the field and the previous storm stays shown. When the computation throws,
 * m_storm is emptied and the error appears in red. draw enables the export buttons only while
 * m_storm holds a storm. exportWithDialog proposes a file name, and exportTo builds the whole file
 * in memory and saves it.
 */
#include "DesignStormWindow.h"

#include "ui_DesignStormWindow.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"
#include "catalogue/RegionSelection.h"
#include "platform/AtomicSave.h"
#include "session/Session.h"
#include "session/SessionIntensity.h"
#include "session/SessionStorm.h"
#include "widgets/BalloonHint.h"
#include "widgets/MessageHelpers.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/WindowFont.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageWriter>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>

#include <cmath>

namespace {

// The bar colour is used for the per-step depth bars.
const QColor kBarColour(0x1f, 0x77, 0xb4);
// The curve's colour is also given to the right-hand axis, so that axis reads as belonging to the
// cumulative line.
const QColor kCumulativeColour(0xd6, 0x27, 0x28);

// The label spacing of the time axis, in minutes: the first of these that gives at most 12 labels.
double labelSpacing(double duration)
{
    // For D = 120, the spacings 1, 2 and 5 give 120, 60 and 24 labels; 10 gives exactly 12, so 10
    // is chosen.
    for (const double spacing : {1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0, 60.0, 120.0, 180.0, 240.0})
        if (duration / spacing <= 12)
            return spacing;
    // Beyond 2880 minutes no spacing gives 12 labels or fewer. 240 is kept, and more labels
    // appear.
    return 240;
}

} // namespace

DesignStormWindow::DesignStormWindow(Session &session, const QString &repeatYear, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DesignStormWindow>()), m_session(session)
{
    ui->setupUi(this);
    setFont(WindowFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_balloon = new BalloonHint(this);

    const RegionSelection &selection = session.selection();
    QString subject = selection.noticeCaption();
    // The formula is named only when the city does not choose its formula itself and the index
    // points into the list. Otherwise the text says that P and t=D choose the formula.
    if (!CityChoosesFormula(session) && selection.formulaIndex() >= 0 &&
        selection.formulaIndex() < selection.formulaItems().size())
        subject +=
            QStringLiteral("  当前公式：") + selection.formulaItems().at(selection.formulaIndex()).text;
    else
        subject += QStringLiteral("  公式按重现期P与降雨历时t=D自动选取");
    ui->lbl_Region->setText(subject);
    ui->edt_P->setText(repeatYear);
    // Each item stores its method as an int, and calculate turns currentData back into a
    // StormMethod.
    for (const StormMethod method : {StormMethod::Average, StormMethod::Sample})
        ui->cbb_Method->addItem(StormMethodCaption(method), int(method));
    ui->cbb_Method->setToolTip(QStringLiteral("平均：每时段取累计雨量曲线之差，总量等于公式的降雨量；"
                                              "端点：取时段末的瞬时雨强乘时段长，与公告表格的做法相同"));
    ui->lbl_PeakHint->setStyleSheet(QStringLiteral("color: #555555;"));

    auto *chart = new QChart;
    chart->setFont(font());
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(font());
    QFont titleFont = font();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    m_view = new QChartView(chart, ui->ChartHost);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(480, 280);
    ui->LayoutChart->addWidget(m_view);

    // The column count follows the tab-separated header, and fillTable splits each row on tabs in
    // the same way.
    const QStringList header = StormTableHeader().split(QLatin1Char('\t'));
    ui->tbl_Storm->setColumnCount(int(header.size()));
    ui->tbl_Storm->setHorizontalHeaderLabels(header);
    ui->tbl_Storm->verticalHeader()->setVisible(false);
    ui->tbl_Storm->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(ui->btn_Calc, &QPushButton::clicked, this, &DesignStormWindow::calculate);
    connect(ui->btn_ExportPng, &QPushButton::clicked, this, [this] {
        exportWithDialog(QStringLiteral("导出雨型图片"), QStringLiteral("PNG 图片 (*.png)"),
                         QStringLiteral("png"));
    });
    connect(ui->btn_ExportSvg, &QPushButton::clicked, this, [this] {
        exportWithDialog(QStringLiteral("导出雨型图片"), QStringLiteral("SVG 矢量图 (*.svg)"),
                         QStringLiteral("svg"));
    });
    connect(ui->btn_ExportCsv, &QPushButton::clicked, this, [this] {
        exportWithDialog(QStringLiteral("导出雨型表格"), QStringLiteral("CSV 表格 (*.csv)"),
                         QStringLiteral("csv"));
    });
    connect(ui->btn_ExportSwmm, &QPushButton::clicked, this, [this] {
        exportWithDialog(QStringLiteral("导出SWMM雨量片段"), QStringLiteral("SWMM 输入文件片段 (*.inp)"),
                         QStringLiteral("inp"));
    });
    connect(ui->btn_Close, &QPushButton::clicked, this, &QDialog::close);

    // It is run once here, so the window opens with a storm or with an error already shown.
    calculate();
}

DesignStormWindow::~DesignStormWindow() = default;

QChart *DesignStormWindow::chart() const
{
    return m_view->chart();
}

QString DesignStormWindow::balloonText() const
{
    // Empty while the balloon is hidden, so only a message that is actually on screen is reported.
    return m_balloon->isVisible() ? m_balloon->text() : QString();
}

void DesignStormWindow::showBalloon(QWidget *input, const QString &text)
{
    // The field gets focus first, so the one the balloon points at is also the one that takes
    // typing.
    input->setFocus();
    m_balloon->showAt(input, text);
}

bool DesignStormWindow::calculate()
{
    m_balloon->hideBalloon();
    struct Field
    {
        QLineEdit *edit;
        QString label;
        double value = 0;
    };
    Field fields[] = {{ui->edt_P, QStringLiteral("[重现期P]")},
                      {ui->edt_Duration, QStringLiteral("[降雨历时D]")},
                      {ui->edt_Step, QStringLiteral("[时段Δt]")},
                      {ui->edt_Peak, QStringLiteral("[雨峰位置系数r]")}};
    // Fields are parsed in the order P, D, Δt, r, and the first that fails stops the calculation.
    // m_storm, the chart and the table keep their previous contents.
    for (Field &field : fields) {
        if (!ParseInputNumber(field.edit->text(), &field.value)) {
            showBalloon(field.edit,
                        QStringLiteral("出错：") + field.label + QStringLiteral("数值有误，请检查！"));
            return false;
        }
    }
    StormParameters parameters;
    parameters.P = fields[0].value;
    parameters.duration_min = fields[1].value;
    parameters.step_min = fields[2].value;
    parameters.peakRatio = fields[3].value;
    parameters.method = StormMethod(ui->cbb_Method->currentData().toInt());
    // The test is written negated, so any value that fails either comparison, NaN included, is
    // rejected.
    if (!(parameters.P >= kMinReturnPeriod && parameters.P <= kMaxReturnPeriod)) {
        showBalloon(ui->edt_P, QStringLiteral("出错：[重现期P]数值有误，请检查！"));
        return false;
    }
    if (const QString problem = StormPeriodProblem(m_session, parameters.P); !problem.isEmpty()) {
        showBalloon(ui->edt_P, QStringLiteral("出错：") + problem);
        return false;
    }
    if (const StormParameterCheck check =
            CheckStormParameters(parameters.duration_min, parameters.step_min, parameters.peakRatio);
        check.input != StormInput::None) {
        // Any input other than Duration or Step is taken to be the peak ratio.
        QLineEdit *edit = check.input == StormInput::Duration ? ui->edt_Duration
                          : check.input == StormInput::Step   ? ui->edt_Step
                                                              : ui->edt_Peak;
        showBalloon(edit, QStringLiteral("出错：") + check.message);
        return false;
    }

    QString note;
    try {
        const StormCurve curve = SessionStormCurve(m_session, parameters.P, parameters.duration_min);
        m_storm = ChicagoStorm(curve, parameters);
        note = curve.conditionNote;
    } catch (const LanhengError &e) {
        // Clearing the storm lets draw empty the chart and disable the export buttons, and lets
        // fillTable empty the table.
        m_storm.reset();
        ui->lbl_Formula->setText(QStringLiteral("出错：") + e.message());
        ui->lbl_Formula->setStyleSheet(QStringLiteral("color: #c00000;"));
        draw();
        fillTable();
        return false;
    }
    // Every heading line after the first is shown, joined by line breaks, with the curve's
    // condition note added last when there is one.
    QStringList heading = StormHeadingLines(*m_storm).mid(1);
    if (!note.isEmpty())
        heading << note;
    ui->lbl_Formula->setText(heading.join(QLatin1Char('\n')));
    ui->lbl_Formula->setStyleSheet(QString());
    draw();
    fillTable();
    return true;
}

void DesignStormWindow::draw()
{
    QChart *chart = m_view->chart();
    // removeAxis only detaches an axis, so each one is deleted here. Without this, every
    // recalculation would pile up axes.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const bool has = m_storm.has_value();
    // exportWithDialog reads m_storm without a check, so these buttons must stay disabled while it
    // is empty.
    for (QPushButton *button : {ui->btn_ExportPng, ui->btn_ExportSvg, ui->btn_ExportCsv, ui->btn_ExportSwmm})
        button->setEnabled(has);
    if (!has) {
        chart->setTitle(QString());
        return;
    }
    const DesignStorm &storm = *m_storm;
    const StormParameters &p = storm.parameters;
    chart->setTitle(QStringLiteral("%1 设计暴雨雨型  P=%2年  D=%3min  Δt=%4min  r=%5")
                        .arg(m_session.selection().selectedCityText(), FormatG(p.P), FormatG(p.duration_min),
                             FormatG(p.step_min), FormatG(p.peakRatio)));

    // Bars stand at the step numbers 0 … n − 1; the cumulative curve passes through the steps' ends
    // at k + 0.5, so both share one axis labelled in minutes.
    auto *set = new QBarSet(QStringLiteral("时段降雨量（mm）"));
    set->setColor(kBarColour);
    set->setBorderColor(kBarColour.darker(120));
    auto *cumulative = new QLineSeries;
    cumulative->setName(QStringLiteral("累计降雨量（mm）"));
    QPen pen(kCumulativeColour);
    pen.setWidthF(2);
    cumulative->setPen(pen);
    // The curve starts at zero at the left edge of step 0, so it rises from nothing across the
    // first bar.
    cumulative->append(-0.5, 0);
    double highest = 0;
    for (qsizetype k = 0; k < storm.steps.size(); ++k) {
        *set << storm.steps.at(k).depth_mm;
        highest = std::max(highest, storm.steps.at(k).depth_mm);
        // Step k ends at k + 0.5; for example, step 2's cumulative depth is plotted at 2.5.
        cumulative->append(double(k) + 0.5, storm.steps.at(k).cumulative_mm);
    }
    auto *bars = new QBarSeries;
    bars->setBarWidth(0.9);
    bars->append(set);
    chart->addSeries(bars);
    chart->addSeries(cumulative);

    const double count = double(storm.steps.size());
    auto *time = new QCategoryAxis;
    time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    time->setMin(-0.5);
    time->setMax(count - 0.5);
    // The start lies just below the first boundary, −0.5 for minute 0, so that the first category
    // has a width greater than zero.
    time->setStartValue(-0.5 - 1e-9);
    const double spacing = labelSpacing(p.duration_min);
    // The 1e-9 lets the label at D itself survive rounding in the repeated additions.
    for (double minute = 0; minute <= p.duration_min + 1e-9; minute += spacing)
        time->append(FormatG(minute), minute / p.step_min - 0.5);
    time->setTitleText(QStringLiteral("时间 t（min）"));
    auto *depth = new QValueAxis;
    // The range leaves 10 % headroom above the highest bar. When every depth is zero it falls back
    // to 0–1, so the range is never empty.
    depth->setRange(0, highest > 0 ? highest * 1.1 : 1);
    depth->applyNiceNumbers();
    depth->setTitleText(QStringLiteral("时段降雨量（mm）"));
    depth->setLabelFormat(QStringLiteral("%.1f"));
    auto *total = new QValueAxis;
    // The range leaves 5 % room above the total; as for the bars, it falls back to 0–1 when the
    // total is zero.
    total->setRange(0, storm.total_mm > 0 ? storm.total_mm * 1.05 : 1);
    total->applyNiceNumbers();
    total->setTitleText(QStringLiteral("累计降雨量（mm）"));
    total->setLabelFormat(QStringLiteral("%.0f"));
    total->setLinePenColor(kCumulativeColour);
    total->setLabelsColor(kCumulativeColour);
    for (QAbstractAxis *axis : std::initializer_list<QAbstractAxis *>{time, depth, total}) {
        axis->setTitleFont(font());
        axis->setLabelsFont(font());
    }
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(depth, Qt::AlignLeft);
    chart->addAxis(total, Qt::AlignRight);
    // The bars use the bottom and left axes, and the cumulative line uses the bottom and right
    // axes.
    bars->attachAxis(time);
    bars->attachAxis(depth);
    cumulative->attachAxis(time);
    cumulative->attachAxis(total);
}

void DesignStormWindow::fillTable()
{
    // With no storm the table gets zero rows, and the total line below is also emptied.
    const QStringList rows = m_storm ? StormTableRows(*m_storm) : QStringList();
    ui->tbl_Storm->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows.at(r).split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ui->tbl_Storm->setItem(r, c, item);
        }
    }
    ui->lbl_Total->setText(m_storm ? StormTotalLine(*m_storm) : QString());
}

void DesignStormWindow::exportTo(const QString &fileName)
{
    if (!m_storm)
        throw LanhengError(QStringLiteral("还没有生成雨型"));
    // The format comes from the suffix alone, lower-cased, so "x.PNG" is written as PNG whatever
    // filter was picked.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("csv")) {
        bytes = StormCsv(*m_storm);
    } else if (suffix == QLatin1String("inp")) {
        bytes = SwmmRainSections(*m_storm).toUtf8();
    } else if (suffix == QLatin1String("svg")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        // Both the SVG's size and its view box take the view's current on-screen size, so the file
        // matches what is shown.
        generator.setSize(m_view->size());
        generator.setViewBox(QRect(QPoint(0, 0), m_view->size()));
        generator.setTitle(chart()->title());
        QPainter painter(&generator);
        m_view->render(&painter);
        // The painter is ended before the bytes are used, so the generator has finished writing
        // into the buffer.
        painter.end();
    } else if (suffix == QLatin1String("png")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "PNG");
        // grab captures the view at its current size. A failed encoding throws, so no file is
        // saved.
        if (!writer.write(m_view->grab().toImage()))
            throw LanhengError(QStringLiteral("雨型图片生成失败：%1").arg(writer.errorString()));
    } else {
        throw LanhengError(QStringLiteral("雨型只能保存为 .png、.svg、.csv 或 .inp 文件：%1")
                               .arg(QDir::toNativeSeparators(fileName)));
    }
    // Saving comes last; every failure above throws before anything is written.
    SaveFileAtomically(fileName, bytes);
}

void DesignStormWindow::exportWithDialog(const QString &caption, const QString &filter, const QString &suffix)
{
    const StormParameters &p = m_storm->parameters;
    // The name combines the city, then P and D as formatted by FormatG, with the suffix of the
    // button that was pressed.
    const QString proposed =
        QStringLiteral("设计暴雨(%1 P%2 D%3).%4")
            .arg(m_session.selection().selectedCityText(), FormatG(p.P), FormatG(p.duration_min), suffix);
    const QString fileName = SaveFileDialog::getSaveFileName(this, caption, proposed, {filter});
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    try {
        exportTo(fileName);
    } catch (const LanhengError &e) {
        // Export errors end as a message here, and the window stays open.
        MessageHelpers::showError(this, e.message());
    }
}
