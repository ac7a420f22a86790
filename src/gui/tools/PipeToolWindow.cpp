/*
 * Answers a pipe question for one material. With a slope it finds the diameter; with a diameter it
 * finds the slope; both use the flow and its unit. prepare() loads the main window's material list
 * and inputs. Choosing a material refills the diameters and recalculates. btn_CalcClick reads
 * inputs() and passes them to AnswerPipeQuestion. It then writes the answer back, shows a balloon
 * on the input the answer names, or shows a failure message. IsCalcing keeps calculations from
 * nesting.
 */
#include "PipeToolWindow.h"

#include "ui_PipeToolWindow.h"

#include "LanhengError.h"
#include "widgets/BalloonHint.h"
#include "widgets/MessageHelpers.h"
#include "widgets/NumericKeyFilter.h"
#include "widgets/WindowFont.h"

#include <QScopeGuard>

PipeToolWindow::PipeToolWindow(const PipeSource &pipes, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PipeToolWindow>()), m_pipes(pipes)
{
    ui->setupUi(this);
    setFont(WindowFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    m_balloon = new BalloonHint(this);
    m_keyFilter = new NumericKeyFilter(this);
    m_keyFilter->install(ui->edt_Flow);
    m_keyFilter->install(ui->edt_PoDu);
    ui->cbb_Flow->addItems(FlowUnitNames());
    // Defaults first. rb_ByPoDuClick then enables the fields that match the checked question.
    apply(PipeToolInputs());
    rb_ByPoDuClick();

    connect(ui->cbb_Pipe, &QComboBox::activated, this, &PipeToolWindow::cbb_PipeChange);
    connect(ui->rb_ByPoDu, &QRadioButton::clicked, this, &PipeToolWindow::rb_ByPoDuClick);
    connect(ui->rb_ByDiameter, &QRadioButton::clicked, this, &PipeToolWindow::rb_ByPoDuClick);
    connect(ui->btn_Calc, &QPushButton::clicked, this, &PipeToolWindow::btn_CalcClick);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::close);
}

PipeToolWindow::~PipeToolWindow() = default;

void PipeToolWindow::prepare(const PipeToolStart &start)
{
    ui->cbb_Pipe->clear();
    ui->cbb_Pipe->addItems(start.materials.materials);
    apply(start.inputs);
    // The list's index replaces the material that apply selected. setCurrentIndex does not emit
    // activated, so the explicit cbb_PipeChange below loads the diameters and calculates.
    ui->cbb_Pipe->setCurrentIndex(start.materials.index);
    rb_ByPoDuClick();
    cbb_PipeChange();
}

PipeToolInputs PipeToolWindow::inputs() const
{
    PipeToolInputs in;
    in.material = ui->cbb_Pipe->currentText();
    in.flow = ui->edt_Flow->text();
    in.flowUnit = ui->cbb_Flow->currentIndex();
    in.byInner = ui->chk_CalcByInner->isChecked();
    in.question = ui->rb_ByDiameter->isChecked() ? PipeQuestion::ByDiameter : PipeQuestion::BySlope;
    in.slope = ui->edt_PoDu->text();
    // With no diameter selected the input is empty rather than whatever text the combo holds.
    in.diameter = ui->cbb_Diameter->currentIndex() >= 0 ? ui->cbb_Diameter->currentText() : QString();
    return in;
}

void PipeToolWindow::apply(const PipeToolInputs &in)
{
    // A material not in the list leaves no selection (index -1).
    ui->cbb_Pipe->setCurrentIndex(ui->cbb_Pipe->findText(in.material));
    ui->edt_Flow->setText(in.flow);
    ui->cbb_Flow->setCurrentIndex(in.flowUnit);
    ui->chk_CalcByInner->setChecked(in.byInner);
    (in.question == PipeQuestion::ByDiameter ? ui->rb_ByDiameter : ui->rb_ByPoDu)->setChecked(true);
    ui->edt_PoDu->setText(in.slope);
    ui->cbb_Diameter->setCurrentIndex(ui->cbb_Diameter->findText(in.diameter));
}

void PipeToolWindow::cbb_PipeChange()
{
    // Cleared first, so a damaged material leaves the diameter list empty.
    ui->cbb_Diameter->clear();
    try {
        ui->cbb_Diameter->addItems(PipeDiameterEntries(m_pipes, ui->cbb_Pipe->currentText()));
    } catch (const LanhengError &e) {
        // A damaged material: say so once, not again for the calculation.
        MessageHelpers::showError(this, e.message());
        return;
    }
    // No diameter is selected after loading; the calculation that follows starts from that state.
    ui->cbb_Diameter->setCurrentIndex(-1);
    btn_CalcClick();
}

void PipeToolWindow::rb_ByPoDuClick()
{
    const bool bySlope = ui->rb_ByPoDu->isChecked();
    ui->btn_PoDu->setEnabled(bySlope);
    ui->edt_PoDu->setEnabled(bySlope);
    ui->btn_Diameter->setEnabled(!bySlope);
    ui->cbb_Diameter->setEnabled(!bySlope);
}

void PipeToolWindow::btn_CalcClick()
{
    // A second call while one runs, for example from a message box's event loop, returns at once.
    // The scope guard clears the flag on every return.
    if (IsCalcing)
        return;
    IsCalcing = true;
    const auto clear = qScopeGuard([this] { IsCalcing = false; });
    // A balloon left from an earlier calculation is hidden before the new answer.
    m_balloon->hideBalloon();

    const PipeToolInputs in = inputs();
    PipeToolAnswer answer;
    try {
        answer = AnswerPipeQuestion(m_pipes, in);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        return;
    }
    switch (answer.kind) {
    case PipeToolAnswer::Done:
        // The slope question is answered with a diameter, selected by its text. The diameter
        // question is answered with a slope.
        if (in.question == PipeQuestion::BySlope)
            ui->cbb_Diameter->setCurrentIndex(ui->cbb_Diameter->findText(answer.diameter));
        else
            ui->edt_PoDu->setText(answer.slope);
        ui->lbl_RealFlow->setText(answer.resultLine);
        break;
    case PipeToolAnswer::InvalidInput:
        showBalloon(answer.input, answer.balloonText);
        break;
    case PipeToolAnswer::Failed:
        MessageHelpers::showErrorWithTitle(this, answer.failure, PipeToolFailureCaption());
        break;
    }
}

void PipeToolWindow::showBalloon(const QString &inputName, const QString &text)
{
    // The check made while the window opens fails silently.
    auto *target = findChild<QWidget *>(inputName);
    // The input is looked up by object name. An unknown name or a hidden window does nothing.
    if (!target || !isVisible())
        return;
    target->setFocus();
    m_balloon->showAt(target, text);
}

QString PipeToolWindow::balloonText() const
{
    return m_balloon->text();
}
