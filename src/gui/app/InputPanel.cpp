/*
 * Lays out the main window's input group box for a mode and a ditch kind. ModeTable::layout
 * decides which fields appear and in which grid cell. place() positions each label and control on
 * a grid measured from row 0 of the form, and fitResultArea fills the space below with the result
 * memo or the segment panel. state() reads every control into a PanelState and apply() writes one
 * back, so a mode switch reads the state, changes it and applies it. Edits filter key presses
 * through NumericKeyFilter and request a calculation on each key release.
 */
#include "InputPanel.h"

#include "ui_InputPanel.h"

#include "widgets/BalloonHint.h"
#include "widgets/NumericKeyFilter.h"

#include <QKeyEvent>

namespace {

// The fields iterated for hint buttons, cues, captions and hiding. A field missing here would
// never be hidden or captioned by layOut.
const InputField kAllFields[] = {InputField::RepeatYear,     InputField::StormTime,
                                 InputField::FlowArea,       InputField::RunoffCoefficient,
                                 InputField::Slope,          InputField::PipeCount,
                                 InputField::Material,       InputField::SideSlope,
                                 InputField::CalcByInner,    InputField::FlowK,
                                 InputField::SuspendedSlope, InputField::DitchWidth,
                                 InputField::DitchRoughness};

// Refills a list only when its items changed, so that an open list is not disturbed.
void setItems(QComboBox *box, const QStringList &items, int index)
{
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    // setCurrentIndex runs even when the items are unchanged. An index of -1 leaves nothing
    // selected.
    if (current != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(index);
}

} // namespace

InputPanel::InputPanel(QWidget *parent) : QGroupBox(parent), ui(std::make_unique<Ui::InputPanel>())
{
    ui->setupUi(this);
    // The grid's reference controls are P and t of row 0, placed in the form.
    m_grid.top = ui->btn_RepeatYear->y();
    m_grid.height = ui->btn_RepeatYear->height();
    // Rows are the reference control's height plus a 6-pixel gap. Example: a height of 21 gives a
    // pitch of 27, so row 2 starts at top + 54.
    m_grid.pitch = m_grid.height + 6;
    m_grid.labelLeft[0] = ui->btn_RepeatYear->x();
    m_grid.labelLeft[1] = ui->btn_StormTime->x();
    m_grid.inputLeft[0] = ui->EditRepeatYear->x();
    m_grid.inputLeft[1] = ui->EditStormTime->x();
    m_grid.labelWidth = ui->btn_RepeatYear->width();
    m_grid.editWidth = ui->EditRepeatYear->width();

    for (QRadioButton *button : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4})
        connect(button, &QRadioButton::clicked, this, [this, button] { RadioButton1Click(button); });
    for (InputField field : kAllFields) {
        QToolButton *button = label(field);
        // The ditch width and roughness carry Tag 9 but open no hint.
        if (!button || field == InputField::DitchWidth || field == InputField::DitchRoughness)
            continue;
        connect(button, &QToolButton::clicked, this, [this, button] {
            // The hint gets the button's Tag and its caption without the last character.
            Q_EMIT hintRequested(button->property("Tag").toInt(), button->text().chopped(1));
        });
    }
    for (QLineEdit *edit : edits()) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Every direct-child edit reports to eventFilter below.
        edit->installEventFilter(this);
    }
    for (InputField field : kAllFields) {
        // Only line edits get cues. The material combo box and the checkbox fail the cast.
        if (auto *edit = qobject_cast<QLineEdit *>(input(field)))
            edit->setPlaceholderText(ModeTable::cue(field));
    }
    // activated fires only on a user's choice, not on setCurrentIndex. So setItems in apply() does
    // not trigger a recalculation.
    connect(ui->cbb_Pipe, &QComboBox::activated, this, [this] { cbb_PipeChange(); });
    connect(ui->chk_CalcByInner, &QCheckBox::clicked, this, [this] { cbb_PipeChange(); });
    connect(ui->ComboBoxRepeatYear, &QComboBox::activated, this, &InputPanel::repeatYearPicked);
    // The design state is applied last, after the grid is measured, which place() depends on.
    apply(ModeTable::designState());
}

InputPanel::~InputPanel() = default;

QToolButton *InputPanel::label(InputField field) const
{
    switch (field) {
    case InputField::RepeatYear:
        return ui->btn_RepeatYear;
    case InputField::StormTime:
        return ui->btn_StormTime;
    case InputField::FlowArea:
        return ui->btn_FlowArea;
    case InputField::RunoffCoefficient:
        return ui->btn_RunoffCoefficient;
    case InputField::Slope:
        return ui->btn_HengGuanPoDu;
    case InputField::PipeCount:
        return ui->btn_CalcAreaNum;
    case InputField::Material:
        return ui->btn_Pipe;
    case InputField::SideSlope:
        return ui->btn_BianPoXiShu;
    case InputField::FlowK:
        return ui->btn_FlowK;
    case InputField::SuspendedSlope:
        return ui->btn_XuanDiaoGuanPoDu;
    case InputField::DitchWidth:
        return ui->btn_GouKuan;
    case InputField::DitchRoughness:
        return ui->btn_GouCuCaoXiShu;
    case InputField::CalcByInner:
        break;
    }
    return nullptr;
}

QWidget *InputPanel::input(InputField field) const
{
    switch (field) {
    case InputField::RepeatYear:
        return ui->EditRepeatYear;
    case InputField::StormTime:
        return ui->EditStormTime;
    case InputField::FlowArea:
        return ui->EditFlowArea;
    case InputField::RunoffCoefficient:
        return ui->EditRunoffCoefficient;
    case InputField::Slope:
        return ui->EditHengGuanPoDu;
    case InputField::PipeCount:
        return ui->EditPipeNum;
    case InputField::Material:
        return ui->cbb_Pipe;
    case InputField::SideSlope:
        return ui->EditBianPoXiShu;
    case InputField::CalcByInner:
        return ui->chk_CalcByInner;
    case InputField::FlowK:
        return ui->EditFlowK;
    case InputField::SuspendedSlope:
        return ui->EditXuanDiaoGuanPoDu;
    case InputField::DitchWidth:
        return ui->EditGouKuan;
    case InputField::DitchRoughness:
        return ui->EditGouCuCaoXiShu;
    }
    return nullptr;
}

QList<QLineEdit *> InputPanel::edits() const
{
    // Only direct children of the group box count. Edits nested in other frames get neither the
    // filter nor balloons.
    return findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
}

QRadioButton *InputPanel::modeButton(CalcMode mode) const
{
    switch (mode) {
    case CalcMode::RoofSingleOutlet:
        return ui->RadioButton1;
    case CalcMode::RoofMultiOutlet:
        return ui->RadioButton2;
    case CalcMode::OutdoorEstimate:
        return ui->RadioButton3;
    case CalcMode::OutdoorDetailed:
        return ui->RadioButton4;
    }
    return ui->RadioButton1;
}

CalcMode InputPanel::mode() const
{
    for (QRadioButton *button : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4}) {
        if (button->isChecked())
            return CalcModeFromTag(button->property("Tag").toInt()).value_or(CalcMode::RoofSingleOutlet);
    }
    return CalcMode::RoofSingleOutlet;
}

PanelState InputPanel::state() const
{
    PanelState s;
    CalcInputs &in = s.inputs;
    in.mode = mode();
    in.EditRepeatYear = ui->EditRepeatYear->text();
    in.EditStormTime = ui->EditStormTime->text();
    in.EditFlowArea = ui->EditFlowArea->text();
    in.EditRunoffCoefficient = ui->EditRunoffCoefficient->text();
    in.EditHengGuanPoDu = ui->EditHengGuanPoDu->text();
    in.EditPipeNum = ui->EditPipeNum->text();
    in.EditFlowK = ui->EditFlowK->text();
    in.EditXuanDiaoGuanPoDu = ui->EditXuanDiaoGuanPoDu->text();
    in.EditGouKuan = ui->EditGouKuan->text();
    in.EditGouCuCaoXiShu = ui->EditGouCuCaoXiShu->text();
    in.EditBianPoXiShu = ui->EditBianPoXiShu->text();
    in.chk_CalcByInner = ui->chk_CalcByInner->isChecked();
    for (int i = 0; i < ui->cbb_Pipe->count(); ++i)
        s.materials << ui->cbb_Pipe->itemText(i);
    s.selectMaterial(ui->cbb_Pipe->currentIndex());
    return s;
}

void InputPanel::apply(const PanelState &state)
{
    const CalcInputs &in = state.inputs;
    modeButton(in.mode)->setChecked(true);
    const std::pair<QLineEdit *, const QString *> texts[] = {
        {ui->EditRepeatYear, &in.EditRepeatYear},
        {ui->EditStormTime, &in.EditStormTime},
        {ui->EditFlowArea, &in.EditFlowArea},
        {ui->EditRunoffCoefficient, &in.EditRunoffCoefficient},
        {ui->EditHengGuanPoDu, &in.EditHengGuanPoDu},
        {ui->EditPipeNum, &in.EditPipeNum},
        {ui->EditFlowK, &in.EditFlowK},
        {ui->EditXuanDiaoGuanPoDu, &in.EditXuanDiaoGuanPoDu},
        {ui->EditGouKuan, &in.EditGouKuan},
        {ui->EditGouCuCaoXiShu, &in.EditGouCuCaoXiShu},
        {ui->EditBianPoXiShu, &in.EditBianPoXiShu}};
    for (const auto &[edit, text] : texts) {
        // setText moves the cursor to the end and clears undo history. Unchanged edits are
        // therefore left alone, including the one being typed in.
        if (edit->text() != *text)
            edit->setText(*text);
    }
    setItems(ui->cbb_Pipe, state.materials, state.materialIndex);
    ui->chk_CalcByInner->setChecked(in.chk_CalcByInner);
    // The layout uses the ditch kind of the state's selected material, so a ditch entry shows the
    // ditch fields.
    layOut(in.mode, state.ditchKind());
}

void InputPanel::setMaterials(const QStringList &names)
{
    PanelState s = state();
    s.materials = names;
    // New names always select their first entry, or nothing when the list is empty.
    s.selectMaterial(names.isEmpty() ? -1 : 0);
    apply(s);
}

void InputPanel::selectMode(CalcMode mode)
{
    RadioButton1Click(modeButton(mode));
}

void InputPanel::RadioButton1Click(QRadioButton *sender)
{
    PanelState s = state();
    // switchMode rewrites the read state for the new mode before it is applied. A Tag that is not
    // a known mode falls back to RoofSingleOutlet.
    ModeTable::switchMode(
        s, CalcModeFromTag(sender->property("Tag").toInt()).value_or(CalcMode::RoofSingleOutlet));
    apply(s);
    Q_EMIT calculationRequested();
}

void InputPanel::cbb_PipeChange()
{
    // Picking a ditch entry can change which fields show, such as the side slope for a trapezoid,
    // so the layout is redone before calculating.
    layOut(mode(), DitchKindOf(ui->cbb_Pipe->currentText()));
    Q_EMIT calculationRequested();
}

void InputPanel::place(InputField field, const GridPlace &at)
{
    const int side = at.rightPair ? 1 : 0;
    const int rowTop = m_grid.top + at.row * m_grid.pitch;
    // Each control is centred vertically on its row.
    auto centred = [this, rowTop](const QWidget *w) { return rowTop + (m_grid.height - w->height()) / 2; };
    if (QToolButton *button = label(field)) {
        button->setGeometry(m_grid.labelLeft[side], centred(button), m_grid.labelWidth, button->height());
        button->show();
    }
    QWidget *control = input(field);
    if (field == InputField::CalcByInner) {
        control->adjustSize();
        // The checkbox keeps its own size and sits in the label column or the input column, as the
        // layout says.
        control->move(at.inLabelColumn ? m_grid.labelLeft[side] : m_grid.inputLeft[side], centred(control));
    } else {
        int width = m_grid.editWidth;
        if (field == InputField::Material && !m_layout.materialNarrow)
            width = m_grid.labelLeft[1] + m_grid.labelWidth - m_grid.inputLeft[0];
        control->setGeometry(m_grid.inputLeft[side], centred(control), width, control->height());
    }
    control->show();
}

void InputPanel::layOut(CalcMode mode, DitchKind ditch)
{
    m_layout = ModeTable::layout(mode, ditch);
    for (InputField field : kAllFields) {
        if (QToolButton *button = label(field))
            button->setText(ModeTable::caption(field, mode, ditch));
        // Fields the layout leaves out are hidden. Only fields it lists are placed, and place()
        // shows them again.
        if (!m_layout.find(field)) {
            if (QToolButton *button = label(field))
                button->hide();
            input(field)->hide();
        }
    }
    for (const VisibleInput &visible : m_layout.inputs)
        place(visible.field, visible.place);
    // place() has just shown EditRepeatYear. While the repeat-year list is up, it takes the edit's
    // new spot and the edit is hidden again.
    if (!ui->ComboBoxRepeatYear->isHidden()) {
        ui->ComboBoxRepeatYear->setGeometry(ui->EditRepeatYear->geometry());
        ui->EditRepeatYear->hide();
    }
    ui->Memo_Result->setVisible(!m_layout.segmentPanel);
    ui->Panel_CalcDetail->setVisible(m_layout.segmentPanel);
    fitResultArea();
}

void InputPanel::fitResultArea()
{
    const int inset = 6;
    // Example: top 20, resultBelowRow 4, pitch 27 and height 21 give bottom = 149. With a panel
    // height of 400 and resultGap 10, height = 241, so the area starts at y = 159, is 235 high,
    // and is the panel width less 12.
    const int bottom = m_grid.top + m_layout.resultBelowRow * m_grid.pitch + m_grid.height;
    const int height = this->height() - bottom - m_layout.resultGap;
    QWidget *area = m_layout.segmentPanel ? static_cast<QWidget *>(ui->Panel_CalcDetail) : ui->Memo_Result;
    area->setGeometry(inset, this->height() - height, width() - 2 * inset, height - inset);
}

void InputPanel::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    // Keeps the result area filling the bottom of the panel at each new size.
    fitResultArea();
}

void InputPanel::showResult(const QString &text)
{
    ui->Memo_Result->setPlainText(text);
}

void InputPanel::clearResult()
{
    ui->Memo_Result->clear();
}

QString InputPanel::resultText() const
{
    return ui->Memo_Result->toPlainText();
}

void InputPanel::showBalloon(const QString &inputName, const QString &text)
{
    // Looks the edit up by object name among direct children. An unknown name shows nothing.
    auto *edit = findChild<QLineEdit *>(inputName, Qt::FindDirectChildrenOnly);
    if (!edit)
        return;
    if (!m_balloon)
        m_balloon = new BalloonHint(window());
    edit->setFocus();
    m_balloon->showAt(edit, text);
}

void InputPanel::hideBalloon()
{
    if (m_balloon)
        m_balloon->hideBalloon();
}

QString InputPanel::balloonText() const
{
    return m_balloon ? m_balloon->text() : QString();
}

void InputPanel::showRepeatYearList(const QStringList &items, int index)
{
    setItems(ui->ComboBoxRepeatYear, items, index);
    // The list takes exactly the edit's rectangle and replaces it until hideRepeatYearList.
    ui->ComboBoxRepeatYear->setGeometry(ui->EditRepeatYear->x(), ui->EditRepeatYear->y(),
                                        ui->EditRepeatYear->width(), ui->EditRepeatYear->height());
    ui->ComboBoxRepeatYear->show();
    ui->EditRepeatYear->hide();
}

void InputPanel::hideRepeatYearList()
{
    ui->ComboBoxRepeatYear->hide();
    ui->EditRepeatYear->show();
}

void InputPanel::setRepeatYearText(const QString &text)
{
    ui->EditRepeatYear->setText(text);
}

QFrame *InputPanel::segmentPanel() const
{
    return ui->Panel_CalcDetail;
}

bool InputPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return QGroupBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key press is consumed when NumericKeyFilter::discards returns true, so the edit never
        // sees it.
        return NumericKeyFilter::discards(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        // Every key release in an edit asks for a calculation. Returning false lets the edit still
        // handle it.
        Q_EMIT calculationRequested();
        return false;
    case QEvent::MouseButtonPress:
        // A click in any edit hides a balloon left from the last invalid input.
        hideBalloon();
        return false;
    default:
        return false;
    }
}
