/*
 * Edits one pipe or ditch segment in one of three modes: add, insert or modify. The caller sets
 * the mode, the materials and the defaults, and supplies the callbacks diameterSource, targetRow
 * and networkCheck. Choosing a material rearranges the visible rows and, for a pipe, reloads its
 * diameters. The add button reads every field and runs the field check, then the network check. It
 * writes the checked texts back to the edits and emits rowSubmitted only when both checks pass;
 * otherwise a balloon points at the failing field. The dialog closes itself once it loses
 * activation after having been active.
 */
#include "network/SegmentEditorDialog.h"

#include "ui_SegmentEditorDialog.h"

#include "LanhengError.h"
#include "widgets/BalloonHint.h"
#include "widgets/MessageHelpers.h"
#include "widgets/NumericKeyFilter.h"

#include <QKeyEvent>

namespace {

// Vertical spacing of the arranged rows: visible row k sits at lbl_Pipe's y + (k + 1) × 31.
constexpr int kRowPitch = 31;

} // namespace

SegmentEditorDialog::SegmentEditorDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::SegmentEditorDialog>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The families are tried in order, so the first one installed is used.
    QFont font;
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
    // Only these four edits get the key filter and lose input-method input.
    for (QLineEdit *edit :
         {ui->edt_PipeLength, ui->edt_WaterArea, ui->edt_RepeatYear, ui->edt_JingLiuXiShu}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }
    // activated fires only on a user's choice, so setMaterials and selectMaterial do not rearrange
    // the fields.
    connect(ui->cbb_Pipe, &QComboBox::activated, this, [this] { cbb_PipeChange(); });
    connect(ui->btn_Add, &QPushButton::clicked, this, &SegmentEditorDialog::btn_AddClick);
    connect(ui->btn_Close, &QPushButton::clicked, this, &QDialog::close);
    // Freezes the designer's size; ArrangeEditorFields later sets a new fixed size.
    setFixedSize(size());
}

SegmentEditorDialog::~SegmentEditorDialog() = default;

void SegmentEditorDialog::setMode(EditorMode mode)
{
    // cbb_PipeChange and btn_AddClick read m_mode, so set the mode before either runs.
    m_mode = mode;
    setWindowTitle(EditorCaption(mode));
    ui->btn_Add->setText(EditorButtonText(mode));
}

void SegmentEditorDialog::setMaterials(const QStringList &names, int index)
{
    ui->cbb_Pipe->clear();
    ui->cbb_Pipe->addItems(names);
    ui->cbb_Pipe->setCurrentIndex(index);
}

QStringList SegmentEditorDialog::materials() const
{
    QStringList names;
    for (int i = 0; i < ui->cbb_Pipe->count(); ++i)
        names << ui->cbb_Pipe->itemText(i);
    return names;
}

void SegmentEditorDialog::selectMaterial(int index)
{
    ui->cbb_Pipe->setCurrentIndex(index);
}

void SegmentEditorDialog::setDefaults(const QString &slope, const QString &repeatYear,
                                      const QString &ditchWidth, const QString &roughness)
{
    ui->edt_HengGuanPoDu->setText(slope);
    ui->edt_RepeatYear->setText(repeatYear);
    ui->EditGouKuan->setText(ditchWidth);
    ui->EditGouCuCaoXiShu->setText(roughness);
    ui->edt_ZhuanFlow->setText(QStringLiteral("0"));
}

EditorFields SegmentEditorDialog::fields() const
{
    EditorFields f;
    f.startNode = ui->edt_StartNode->text();
    f.endNode = ui->edt_EndNode->text();
    f.groundStart = ui->edt_GroundStart->text();
    f.groundEnd = ui->edt_GroundEnd->text();
    f.length = ui->edt_PipeLength->text();
    // Units are read from the combo texts; any unit other than "km" or "m2" counts as false.
    f.lengthInKm = ui->cbb_PipeLengthUnit->currentText() == QLatin1String("km");
    f.area = ui->edt_WaterArea->text();
    f.areaInSquareMetres = ui->cbb_WaterAreaUnit->currentText() == QLatin1String("m2");
    f.repeatYear = ui->edt_RepeatYear->text();
    f.runoffCoefficient = ui->edt_JingLiuXiShu->text();
    f.material = ui->cbb_Pipe->currentText();
    const int d = ui->cbb_Diameter->currentIndex();
    // With no diameter selected, the three diameter fields keep their defaults.
    if (d >= 0) {
        f.diameter = ui->cbb_Diameter->currentText();
        f.nominalDiameter = m_diameters.nominal.value(d);
        f.innerDiameter = m_diameters.inner.value(d);
    }
    f.depth = ui->EditGouShen->text();
    f.width = ui->EditGouKuan->text();
    f.sideSlope = ui->EditBianPoXiShu->text();
    f.roughness = ui->EditGouCuCaoXiShu->text();
    f.slope = ui->edt_HengGuanPoDu->text();
    f.extraFlow = ui->edt_ZhuanFlow->text();
    return f;
}

void SegmentEditorDialog::setNodes(const QString &start, const QString &end)
{
    ui->edt_StartNode->setText(start);
    ui->edt_EndNode->setText(end);
}

void SegmentEditorDialog::setFields(const EditorFields &f)
{
    setNodes(f.startNode, f.endNode);
    ui->edt_GroundStart->setText(f.groundStart);
    ui->edt_GroundEnd->setText(f.groundEnd);
    // The unit combos are set by index: 0 for the default unit, 1 for km or m2.
    ui->cbb_PipeLengthUnit->setCurrentIndex(f.lengthInKm ? 1 : 0);
    ui->cbb_WaterAreaUnit->setCurrentIndex(f.areaInSquareMetres ? 1 : 0);
    ui->edt_PipeLength->setText(f.length);
    ui->edt_WaterArea->setText(f.area);
    ui->edt_RepeatYear->setText(f.repeatYear);
    ui->edt_JingLiuXiShu->setText(f.runoffCoefficient);
    const DitchKind kind = DitchKindOf(f.material);
    if (kind == DitchKind::None) {
        // findText returns -1 for an unknown diameter, which leaves no selection.
        ui->cbb_Diameter->setCurrentIndex(ui->cbb_Diameter->findText(f.diameter));
    } else {
        ui->EditGouCuCaoXiShu->setText(f.roughness);
        // The side slope applies only to a trapezoidal ditch.
        if (kind == DitchKind::Trapezoidal)
            ui->EditBianPoXiShu->setText(f.sideSlope);
        ui->EditGouKuan->setText(f.width);
        ui->EditGouShen->setText(f.depth);
    }
    ui->edt_HengGuanPoDu->setText(f.slope);
    ui->edt_ZhuanFlow->setText(f.extraFlow);
}

void SegmentEditorDialog::cbb_PipeChange()
{
    const QString name = ui->cbb_Pipe->currentText();
    ui->cbb_Pipe->setToolTip(name);
    const DitchKind kind = DitchKindOf(name);
    // Insert writes no diameter and no depth either, so it shows them as little as add does.
    ArrangeEditorFields(m_mode != EditorMode::Modify, kind);
    if (kind == DitchKind::None)
        LoadDiameterList(name);
}

void SegmentEditorDialog::LoadDiameterList(const QString &material)
{
    // Cleared first, so a missing source or a failed lookup leaves an empty list and a combo with
    // nothing selected.
    m_diameters = {};
    try {
        if (diameterSource)
            m_diameters = diameterSource(material);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
    ui->cbb_Diameter->clear();
    ui->cbb_Diameter->addItems(m_diameters.items);
    ui->cbb_Diameter->setCurrentIndex(m_diameters.items.isEmpty() ? -1 : 0);
}

void SegmentEditorDialog::ArrangeEditorFields(bool add, DitchKind kind)
{
    struct Row
    {
        QLabel *label;
        QWidget *field;
        QLabel *unit;
        bool shown;
    };
    const bool ditch = kind != DitchKind::None;
    // The rows in their fixed order. Shown rows take consecutive slots; hidden rows take none.
    // Example: a pipe in add mode shows only the slope row (slot 1, top + 31) and the extra flow
    // row (slot 2, top + 62). A trapezoidal ditch in modify mode fills slots 1–6.
    const Row rows[] = {
        {ui->lbl_Diameter, ui->cbb_Diameter, nullptr, !ditch && !add},
        {ui->lbl_GouShen, ui->EditGouShen, ui->lbl_GouShenUnit, ditch && !add},
        {ui->lbl_GouKuan, ui->EditGouKuan, ui->lbl_GouKuanUnit, ditch},
        {ui->lbl_BianPoXiShu, ui->EditBianPoXiShu, nullptr, kind == DitchKind::Trapezoidal},
        {ui->lbl_GouCuCaoXiShu, ui->EditGouCuCaoXiShu, nullptr, ditch},
        {ui->lbl_HengGuanPoDu, ui->edt_HengGuanPoDu, ui->lbl_HengGuanPoDuUnit, true},
        {ui->lbl_ZhuanFlow, ui->edt_ZhuanFlow, ui->lbl_ZhuanFlowUnit, true},
    };
    const int top = ui->lbl_Pipe->y();
    int k = 0;
    for (const Row &row : rows) {
        for (QWidget *w : {static_cast<QWidget *>(row.label), row.field, static_cast<QWidget *>(row.unit)}) {
            // Rows without a unit label pass nullptr here.
            if (!w)
                continue;
            w->setVisible(row.shown);
            if (row.shown)
                w->move(w->x(), top + (k + 1) * kRowPitch);
        }
        if (row.shown)
            ++k;
    }
    ui->lbl_HengGuanPoDu->setText(ditch ? QStringLiteral("明沟坡度") : QStringLiteral("管道坡度:"));

    // The extra-flow row is always shown and last, so its bottom sets the group box height. The
    // buttons sit 6 pixels below the box, and the dialog ends 41 pixels below it.
    const QRect extra = ui->edt_ZhuanFlow->geometry();
    ui->GroupBox1->resize(ui->GroupBox1->width(), extra.y() + extra.height() + 8);
    const int groupBottom = ui->GroupBox1->y() + ui->GroupBox1->height();
    ui->btn_Add->move(ui->btn_Add->x(), groupBottom + 6);
    ui->btn_Close->move(ui->btn_Close->x(), groupBottom + 6);
    setFixedSize(width(), groupBottom + 41);
}

void SegmentEditorDialog::btn_AddClick()
{
    EditorFields f = fields();
    // targetRow is -1 when no callback is set.
    EditorCheck check = CheckEditorFields(f, m_mode, targetRow ? targetRow(m_mode) : -1);
    // The fields that were read now show their shortest numbers.
    const std::pair<QLineEdit *, const QString *> texts[] = {
        {ui->edt_StartNode, &f.startNode},     {ui->edt_EndNode, &f.endNode},
        {ui->edt_GroundStart, &f.groundStart}, {ui->edt_GroundEnd, &f.groundEnd},
        {ui->edt_PipeLength, &f.length},       {ui->edt_WaterArea, &f.area},
        {ui->edt_RepeatYear, &f.repeatYear},   {ui->edt_JingLiuXiShu, &f.runoffCoefficient},
        {ui->edt_HengGuanPoDu, &f.slope},      {ui->edt_ZhuanFlow, &f.extraFlow},
        {ui->EditGouKuan, &f.width},           {ui->EditGouCuCaoXiShu, &f.roughness},
        {ui->EditBianPoXiShu, &f.sideSlope},   {ui->EditGouShen, &f.depth}};
    for (const auto &[edit, text] : texts) {
        // Only edits whose text differs are rewritten.
        if (edit->text() != *text)
            edit->setText(*text);
    }
    // The network check runs only after the field check passes, and its failure is shown the same
    // way.
    if (check.ok && networkCheck)
        check = networkCheck(f, m_mode);
    if (!check.ok) {
        showBalloon(check.field, check.balloonText);
        return;
    }
    Q_EMIT rowSubmitted(f, m_mode);
}

void SegmentEditorDialog::showBalloon(const QString &field, const QString &text)
{
    // field is a line edit's object name; an unknown name shows nothing.
    auto *edit = findChild<QLineEdit *>(field);
    if (!edit)
        return;
    // The balloon is created on first use and reused afterwards.
    if (!m_balloon)
        m_balloon = new BalloonHint(this);
    edit->setFocus();
    m_balloon->showAt(edit, text);
}

QString SegmentEditorDialog::balloonText() const
{
    // Empty until a balloon has been shown.
    return m_balloon ? m_balloon->text() : QString();
}

bool SegmentEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true drops the key; all other events go to the base class.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched))
        return NumericKeyFilter::discards(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void SegmentEditorDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The editor closes as soon as another window is activated (a click into the main window).
    if (isActiveWindow()) {
        m_wasActive = true;
    } else if (m_wasActive && isVisible()) {
        // m_wasActive stops the dialog from closing on a deactivation before it was ever active,
        // and resetting it means a reopened dialog must be activated again first.
        m_wasActive = false;
        close();
    }
}

void SegmentEditorDialog::hideEvent(QHideEvent *event)
{
    // The balloon also goes away when changeEvent closes the dialog.
    if (m_balloon)
        m_balloon->hideBalloon();
    QDialog::hideEvent(event);
}
