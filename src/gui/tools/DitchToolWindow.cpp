/*
 * Runs the ditch calculation window. The user picks a shape and a flow unit, fills in text fields
 * and chooses whether depth or flow is given. inputs gathers the raw texts and indexes into
 * DitchToolInputs, and apply writes such a set back. AnswerDitchQuestion either returns a result
 * line or names the input to complain about. btn_CalcClick shows that line, or focuses the named
 * child and points a balloon at it. Construction applies default inputs and calculates once.
 */
#include "DitchToolWindow.h"

#include "ui_DitchToolWindow.h"

#include "LanhengError.h"
#include "tools/PipeTool.h"
#include "widgets/BalloonHint.h"
#include "widgets/MessageHelpers.h"
#include "widgets/NumericKeyFilter.h"
#include "widgets/WindowFont.h"

#include <QScopeGuard>

DitchToolWindow::DitchToolWindow(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DitchToolWindow>())
{
    ui->setupUi(this);
    setFont(WindowFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    m_balloon = new BalloonHint(this);
    // One filter object serves all six edits listed below.
    m_keyFilter = new NumericKeyFilter(this);
    for (QLineEdit *edit : {ui->edt_GouKuan, ui->edt_CuCaoXiShu, ui->edt_ShuiLiPoJiang, ui->edt_BianPoXiShu,
                            ui->edt_ShuiShen, ui->edt_LiuLiang})
        m_keyFilter->install(edit);
    ui->cbb_MingGouStyle->addItems(DitchShapeNames());
    ui->cbb_LiuLiang->addItems(FlowUnitNames());

    connect(ui->cbb_MingGouStyle, &QComboBox::activated, this, &DitchToolWindow::cbb_MingGouStyleChange);
    connect(ui->rb_ByShuiShen, &QRadioButton::clicked, this, &DitchToolWindow::rb_ByShuiShenClick);
    // Both radio buttons share one handler, because it reads the checked state of rb_ByShuiShen
    // alone.
    connect(ui->rb_ByLiuLiang, &QRadioButton::clicked, this, &DitchToolWindow::rb_ByShuiShenClick);
    connect(ui->btn_Calc, &QPushButton::clicked, this, &DitchToolWindow::btn_CalcClick);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::close);

    // Default-constructed inputs fill the fields, then one calculation runs.
    apply(DitchToolInputs());
    btn_CalcClick();
}

DitchToolWindow::~DitchToolWindow() = default;

DitchToolInputs DitchToolWindow::inputs() const
{
    DitchToolInputs in;
    in.shape = DitchShapeAt(ui->cbb_MingGouStyle->currentIndex());
    in.width = ui->edt_GouKuan->text();
    in.roughness = ui->edt_CuCaoXiShu->text();
    in.gradient = ui->edt_ShuiLiPoJiang->text();
    in.sideSlope = ui->edt_BianPoXiShu->text();
    // Any state other than rb_ByLiuLiang checked counts as the depth question.
    in.question = ui->rb_ByLiuLiang->isChecked() ? DitchQuestion::ByFlow : DitchQuestion::ByDepth;
    in.depth = ui->edt_ShuiShen->text();
    in.flow = ui->edt_LiuLiang->text();
    in.flowUnit = ui->cbb_LiuLiang->currentIndex();
    return in;
}

void DitchToolWindow::apply(const DitchToolInputs &in)
{
    // Index 1 is used for trapezoidal and 0 for anything else. This must match DitchShapeAt's
    // order, or a round trip through inputs would change the shape.
    ui->cbb_MingGouStyle->setCurrentIndex(in.shape == DitchKind::Trapezoidal ? 1 : 0);
    ui->edt_GouKuan->setText(in.width);
    ui->edt_CuCaoXiShu->setText(in.roughness);
    ui->edt_ShuiLiPoJiang->setText(in.gradient);
    ui->edt_BianPoXiShu->setText(in.sideSlope);
    (in.question == DitchQuestion::ByFlow ? ui->rb_ByLiuLiang : ui->rb_ByShuiShen)->setChecked(true);
    ui->edt_ShuiShen->setText(in.depth);
    ui->edt_LiuLiang->setText(in.flow);
    ui->cbb_LiuLiang->setCurrentIndex(in.flowUnit);
    // setCurrentIndex and setChecked do not emit activated or clicked, so both handlers are called
    // here to bring visibility and enabling into line.
    cbb_MingGouStyleChange();
    rb_ByShuiShenClick();
}

void DitchToolWindow::cbb_MingGouStyleChange()
{
    const bool trapezoid = DitchShapeAt(ui->cbb_MingGouStyle->currentIndex()) == DitchKind::Trapezoidal;
    // The side-slope controls are shown only for the trapezoidal shape.
    ui->btn_BianPoXiShu->setVisible(trapezoid);
    ui->edt_BianPoXiShu->setVisible(trapezoid);
}

void DitchToolWindow::rb_ByShuiShenClick()
{
    const bool byDepth = ui->rb_ByShuiShen->isChecked();
    // The depth controls are enabled for the depth question, and the flow controls, unit included,
    // for the flow question.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->btn_ShuiShen, ui->edt_ShuiShen, ui->lbl_ShuiShen})
        w->setEnabled(byDepth);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->btn_LiuLiang, ui->edt_LiuLiang, ui->cbb_LiuLiang})
        w->setEnabled(!byDepth);
}

void DitchToolWindow::btn_CalcClick()
{
    // A call made while one is already running returns at once. The scope guard clears the flag on
    // every return, the error path included.
    if (IsCalcing)
        return;
    IsCalcing = true;
    const auto clear = qScopeGuard([this] { IsCalcing = false; });
    m_balloon->hideBalloon();

    DitchToolAnswer answer;
    try {
        // The inputs go in as raw text, and AnswerDitchQuestion does the parsing.
        answer = AnswerDitchQuestion(inputs());
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        return;
    }
    if (answer.kind == DitchToolAnswer::Done) {
        ui->lbl_Result->setText(answer.resultLine);
        return;
    }
    // answer.input is looked up as a child's objectName; when no child matches, nothing is shown.
    auto *target = findChild<QWidget *>(answer.input);
    // While the window is hidden, as during construction, no balloon appears and the result label
    // keeps its text.
    if (target && isVisible()) {
        target->setFocus();
        m_balloon->showAt(target, answer.balloonText);
    }
}

QString DitchToolWindow::balloonText() const
{
    // Unlike the storm window, this does not check whether the balloon is visible.
    return m_balloon->text();
}
