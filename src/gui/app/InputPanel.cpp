#include "InputPanel.h"

#include "BalloonHint.h"
#include "CenteredComboBox.h"
#include "app/ModeDefaults.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Design geometry of the grid's reference controls, in pixels at 96 dpi.
const int kTop = 48;           // top of row 0
const int kLabelWidth = 105;   // label buttons
const int kEditWidth = 100;    // edit boxes
const int kHeight = 25;        // both
const int kLeftLabel = 12;     // btn_RepeatYear
const int kRightLabel = 226;   // btn_StormTime
const int kRowPitch = kHeight + 6;

const QString &kRectDitch = kRectangularDitch;
const QString &kTrapDitch = kTrapezoidalDitch;

int rowTop(int row)
{
    return kTop + row * kRowPitch;
}

} // namespace

InputPanel::InputPanel(QGroupBox *group) : QObject(group), m_group(group)
{
    auto radio = [this](const char *name, const QString &caption, int tag, int left, int width) {
        auto *button = new QRadioButton(caption, m_group);
        button->setObjectName(QLatin1String(name));
        button->setProperty("Tag", tag);
        button->setGeometry(left, 18, width, 22);
        connect(button, &QRadioButton::clicked, this, [this, button] { RadioButton1Click(button); });
        return button;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("屋面单斗重力流"), 1, 12, 112);
    RadioButton2 = radio("RadioButton2", QStringLiteral("屋面多斗重力流"), 2, 128, 112);
    RadioButton3 = radio("RadioButton3", QStringLiteral("室外估算"), 3, 248, 90);
    RadioButton4 = radio("RadioButton4", QStringLiteral("室外详算"), 4, 342, 90);
    RadioButton1->setChecked(true);

    btn_RepeatYear = makeLabel("btn_RepeatYear", QStringLiteral("重现期P(年)："), 1, true);
    btn_StormTime = makeLabel("btn_StormTime", QStringLiteral("降雨历时t(分钟)："), 2, true);
    btn_FlowArea = makeLabel("btn_FlowArea", QStringLiteral("汇水面积F(m²)："), 4, true);
    btn_RunoffCoefficient = makeLabel("btn_RunoffCoefficient", QStringLiteral("综合径流系数ψ："), 5, true);
    btn_HengGuanPoDu = makeLabel("btn_HengGuanPoDu", QStringLiteral("排出管坡度(‰)："), 7, true);
    btn_CalcAreaNum = makeLabel("btn_CalcAreaNum", QStringLiteral("管道数量n："), 6, true);
    btn_Pipe = makeLabel("btn_Pipe", QStringLiteral("管道材质："), 8, true);
    btn_FlowK = makeLabel("btn_FlowK", QStringLiteral("流量校正系数k："), 3, true);
    btn_XuanDiaoGuanPoDu = makeLabel("btn_XuanDiaoGuanPoDu", QStringLiteral("悬吊管坡度(‰)："), 7, true);
    btn_GouKuan = makeLabel("btn_GouKuan", QStringLiteral("明沟底宽(m)："), 9, false);
    btn_GouCuCaoXiShu = makeLabel("btn_GouCuCaoXiShu", QStringLiteral("明沟粗糙系数："), 9, false);
    btn_BianPoXiShu = makeLabel("btn_BianPoXiShu", QStringLiteral("边坡系数："), 9, true);

    EditRepeatYear = makeEdit("EditRepeatYear", QStringLiteral("5"), QStringLiteral("重现期P"));
    EditStormTime = makeEdit("EditStormTime", QStringLiteral("5"), QStringLiteral("输入暴雨历时t"));
    EditFlowArea = makeEdit("EditFlowArea", QStringLiteral("500"), QStringLiteral("汇水面积F"));
    EditRunoffCoefficient = makeEdit("EditRunoffCoefficient", QStringLiteral("0.65"), QStringLiteral("综合径流系数ψ"));
    EditHengGuanPoDu = makeEdit("EditHengGuanPoDu", QStringLiteral("10"), QStringLiteral("坡度‰"));
    EditPipeNum = makeEdit("EditPipeNum", QStringLiteral("1"), QStringLiteral("数量n"));
    EditFlowK = makeEdit("EditFlowK", QStringLiteral("1"), QStringLiteral("流量矫正系数k"));
    EditXuanDiaoGuanPoDu = makeEdit("EditXuanDiaoGuanPoDu", QStringLiteral("10"), QStringLiteral("悬吊管坡度‰"));
    EditGouKuan = makeEdit("EditGouKuan", QStringLiteral("0.40"), QStringLiteral("明沟底宽"));
    EditGouCuCaoXiShu = makeEdit("EditGouCuCaoXiShu", QStringLiteral("0.013"), QStringLiteral("粗糙系数"));
    EditBianPoXiShu = makeEdit("EditBianPoXiShu", QStringLiteral("2.0"), QStringLiteral("边坡系数"));

    cbb_Pipe = new QComboBox(m_group);
    cbb_Pipe->setObjectName(QStringLiteral("cbb_Pipe"));
    connect(cbb_Pipe, &QComboBox::activated, this, [this] { cbb_PipeChange(); });

    chk_CalcByInner = new QCheckBox(QStringLiteral("按内径计算"), m_group);
    chk_CalcByInner->setObjectName(QStringLiteral("chk_CalcByInner"));
    connect(chk_CalcByInner, &QCheckBox::clicked, this, [this] { cbb_PipeChange(); });

    ComboBoxRepeatYear = new CenteredComboBox(m_group);
    ComboBoxRepeatYear->setObjectName(QStringLiteral("ComboBoxRepeatYear"));
    ComboBoxRepeatYear->hide();
    // Picking a return period goes through the selection model (the window connects it).

    Memo_Result = new QPlainTextEdit(m_group);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    Memo_Result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_Result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Panel_CalcDetail = new QFrame(m_group);
    Panel_CalcDetail->setObjectName(QStringLiteral("Panel_CalcDetail"));
    Panel_CalcDetail->setFrameShape(QFrame::StyledPanel);
    Panel_CalcDetail->hide();

    m_balloon = new BalloonHint(m_group->window());
    placeGrid();
}

QToolButton *InputPanel::makeLabel(const char *name, const QString &caption, int tag, bool opensHint)
{
    auto *button = new QToolButton(m_group);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setProperty("Tag", tag);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->resize(kLabelWidth, kHeight);
    if (opensHint) {
        connect(button, &QToolButton::clicked, this,
                [this, button] { Q_EMIT hintRequested(button->property("Tag").toInt(), captionTitle(button)); });
    }
    return button;
}

QLineEdit *InputPanel::makeEdit(const char *name, const QString &text, const QString &cue)
{
    auto *edit = new QLineEdit(text, m_group);
    edit->setObjectName(QLatin1String(name));
    edit->setAlignment(Qt::AlignCenter);
    edit->setPlaceholderText(cue);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setContextMenuPolicy(Qt::NoContextMenu); // no pasting through the menu
    edit->resize(kEditWidth, kHeight);
    edit->installEventFilter(this);
    return edit;
}

QList<QLineEdit *> InputPanel::edits() const
{
    return {EditRepeatYear, EditStormTime,  EditFlowArea, EditRunoffCoefficient, EditHengGuanPoDu, EditPipeNum,
            EditFlowK,      EditXuanDiaoGuanPoDu, EditGouKuan, EditGouCuCaoXiShu, EditBianPoXiShu};
}

QString InputPanel::captionTitle(const QToolButton *button)
{
    return button->text().chopped(1);
}

int InputPanel::mode() const
{
    for (QRadioButton *button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        if (button->isChecked())
            return button->property("Tag").toInt();
    }
    return 0;
}

bool InputPanel::isDitch() const
{
    const QString material = cbb_Pipe->currentText();
    return material == kRectDitch || material == kTrapDitch;
}

void InputPanel::placePair(QToolButton *label, QWidget *input, int row, bool rightPair)
{
    const int labelLeft = rightPair ? kRightLabel : kLeftLabel;
    const int inputLeft = labelLeft + kLabelWidth;
    label->setGeometry(labelLeft, rowTop(row) + (kHeight - label->height()) / 2, kLabelWidth, label->height());
    if (input)
        input->setGeometry(inputLeft, rowTop(row) + (kHeight - input->height()) / 2, input->width(), input->height());
}

void InputPanel::placeGrid()
{
    for (QLineEdit *edit : edits())
        edit->resize(kEditWidth, kHeight);
    cbb_Pipe->resize(kRightLabel + kLabelWidth - (kLeftLabel + kLabelWidth), kHeight);
    placePair(btn_RepeatYear, EditRepeatYear, 0, false);
    placePair(btn_StormTime, EditStormTime, 0, true);
    placePair(btn_FlowArea, EditFlowArea, 1, false);
    placePair(btn_RunoffCoefficient, EditRunoffCoefficient, 1, true);
    placePair(btn_HengGuanPoDu, EditHengGuanPoDu, 2, false);
    placePair(btn_CalcAreaNum, EditPipeNum, 2, true);
    placePair(btn_Pipe, cbb_Pipe, 3, false);
    placePair(btn_BianPoXiShu, EditBianPoXiShu, 3, true);
    chk_CalcByInner->adjustSize();
    chk_CalcByInner->move(kRightLabel + kLabelWidth, rowTop(3) + (kHeight - chk_CalcByInner->height()) / 2);
    placePair(btn_FlowK, EditFlowK, 4, false);
    placePair(btn_GouKuan, EditGouKuan, 4, false);
    placePair(btn_XuanDiaoGuanPoDu, EditXuanDiaoGuanPoDu, 4, true);
    placePair(btn_GouCuCaoXiShu, EditGouCuCaoXiShu, 4, true);
    if (ComboBoxRepeatYear->isVisible())
        ComboBoxRepeatYear->setGeometry(EditRepeatYear->x(), EditRepeatYear->y(), EditRepeatYear->width(),
                                        ComboBoxRepeatYear->height());
}

void InputPanel::setSlopeCaption(const QString &caption)
{
    btn_HengGuanPoDu->setText(caption);
}

void InputPanel::setMaterials(const QStringList &names)
{
    cbb_Pipe->clear();
    cbb_Pipe->addItems(names);
    if (cbb_Pipe->count() > 0)
        cbb_Pipe->setCurrentIndex(0);
}

void InputPanel::selectMode(int mode)
{
    QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    if (mode >= 1 && mode <= 4)
        RadioButton1Click(buttons[mode - 1]);
}

void InputPanel::RadioButton1Click(QRadioButton *sender)
{
    sender->setChecked(true);
    const int m = sender->property("Tag").toInt();
    const ModeDefaults defaults = ModeDefaults::of(m);

    Panel_CalcDetail->hide();
    Memo_Result->show();

    placeGrid();
    btn_StormTime->setText(defaults.stormTimeCaption);
    setSlopeCaption(defaults.slopeCaption);
    btn_Pipe->setText(defaults.materialCaption);
    btn_CalcAreaNum->setText(QStringLiteral("管道数量n："));
    for (QWidget *w : std::initializer_list<QWidget *>{
             btn_RepeatYear, EditRepeatYear, btn_StormTime, EditStormTime, btn_FlowArea, EditFlowArea,
             btn_RunoffCoefficient, EditRunoffCoefficient, btn_HengGuanPoDu, EditHengGuanPoDu, btn_CalcAreaNum,
             EditPipeNum, btn_Pipe, cbb_Pipe, btn_FlowK, EditFlowK, btn_XuanDiaoGuanPoDu, EditXuanDiaoGuanPoDu,
             chk_CalcByInner})
        w->show();
    for (QWidget *w : std::initializer_list<QWidget *>{btn_GouKuan, EditGouKuan, btn_GouCuCaoXiShu,
                                                       EditGouCuCaoXiShu, btn_BianPoXiShu, EditBianPoXiShu})
        w->hide();
    if (ComboBoxRepeatYear->isVisible())
        EditRepeatYear->hide();

    // The inputs each mode hides besides the ditch inputs.
    QList<QWidget *> hidden;
    if (m != 2)
        hidden << btn_XuanDiaoGuanPoDu << EditXuanDiaoGuanPoDu;
    if (m >= 3)
        hidden << btn_FlowK << EditFlowK;
    if (m == 4)
        hidden << btn_FlowArea << EditFlowArea << btn_RunoffCoefficient << EditRunoffCoefficient << btn_CalcAreaNum
               << EditPipeNum;
    for (QWidget *w : hidden)
        w->hide();
    if (m == 4) {
        btn_Pipe->setGeometry(btn_FlowArea->geometry());
        cbb_Pipe->setGeometry(EditFlowArea->geometry());
        chk_CalcByInner->move(btn_RunoffCoefficient->x(),
                              btn_Pipe->y() + (btn_Pipe->height() - chk_CalcByInner->height()) / 2);
    }

    const std::pair<QLineEdit *, QString> texts[] = {
        {EditRepeatYear, defaults.repeatYear},          {EditStormTime, defaults.stormTime},
        {EditRunoffCoefficient, defaults.runoffCoefficient}, {EditHengGuanPoDu, defaults.outletSlope},
        {EditXuanDiaoGuanPoDu, defaults.suspendedSlope}, {EditPipeNum, defaults.pipeCount},
        {EditFlowK, defaults.flowK},                    {EditGouKuan, defaults.ditchWidth},
        {EditGouCuCaoXiShu, defaults.ditchRoughness}};
    for (const auto &[edit, text] : texts) {
        if (!text.isNull())
            edit->setText(text);
    }

    // Preselect first, then add or remove the ditch entries; the list holds them exactly when
    // its last entry is the trapezoidal ditch. A list shorter than the preselected index gets
    // its last material.
    const bool hasDitches = cbb_Pipe->count() > 0 && cbb_Pipe->itemText(cbb_Pipe->count() - 1) == kTrapDitch;
    const int pipeCount = cbb_Pipe->count() - (hasDitches ? 2 : 0);
    if (pipeCount > 0)
        cbb_Pipe->setCurrentIndex(std::min(defaults.preselectedMaterial, pipeCount - 1));
    if (defaults.ditchEntries && !hasDitches) {
        cbb_Pipe->addItem(kRectDitch);
        cbb_Pipe->addItem(kTrapDitch);
    } else if (!defaults.ditchEntries && hasDitches) {
        cbb_Pipe->removeItem(cbb_Pipe->count() - 1);
        cbb_Pipe->removeItem(cbb_Pipe->count() - 1);
    }

    if (m == 4) {
        Memo_Result->hide();
        Panel_CalcDetail->show();
    }
    fitResultArea();
    cbb_PipeChange();
}

void InputPanel::cbb_PipeChange()
{
    const int m = mode();
    const bool ditch = isDitch();
    const bool trapezoid = cbb_Pipe->currentText() == kTrapDitch;
    const int fullSpan = kRightLabel + kLabelWidth - (kLeftLabel + kLabelWidth);
    if (m == 3) {
        cbb_Pipe->resize(fullSpan, cbb_Pipe->height());
        if (!ditch) {
            for (QWidget *w : std::initializer_list<QWidget *>{btn_GouKuan, EditGouKuan, btn_GouCuCaoXiShu,
                                                               EditGouCuCaoXiShu, btn_BianPoXiShu, EditBianPoXiShu})
                w->hide();
            chk_CalcByInner->show();
            setSlopeCaption(QStringLiteral("坡度(‰)："));
            btn_CalcAreaNum->setText(QStringLiteral("管道数量n："));
        } else {
            for (QWidget *w : std::initializer_list<QWidget *>{btn_GouKuan, EditGouKuan, btn_GouCuCaoXiShu,
                                                               EditGouCuCaoXiShu})
                w->show();
            chk_CalcByInner->hide();
            btn_BianPoXiShu->setVisible(trapezoid);
            EditBianPoXiShu->setVisible(trapezoid);
            if (trapezoid)
                cbb_Pipe->resize(EditRepeatYear->width(), cbb_Pipe->height());
            setSlopeCaption(QStringLiteral("明沟坡度(‰)："));
            btn_CalcAreaNum->setText(QStringLiteral("明沟数量n："));
        }
    } else if (m == 4) {
        if (!ditch) {
            for (QWidget *w : std::initializer_list<QWidget *>{btn_GouKuan, EditGouKuan, btn_GouCuCaoXiShu,
                                                               EditGouCuCaoXiShu, btn_BianPoXiShu, EditBianPoXiShu})
                w->hide();
            chk_CalcByInner->show();
            setSlopeCaption(QStringLiteral("默认坡度(‰)："));
            const int top = cbb_Pipe->y() + cbb_Pipe->height() + 6;
            btn_HengGuanPoDu->move(btn_Pipe->x(), top);
            EditHengGuanPoDu->move(cbb_Pipe->x(), top);
        } else {
            chk_CalcByInner->hide();
            setSlopeCaption(QStringLiteral("明沟坡度(‰)："));
            const int h = btn_Pipe->height();
            btn_GouKuan->setGeometry(btn_Pipe->x(), btn_Pipe->y() + h + 6, btn_Pipe->width(), h);
            btn_HengGuanPoDu->setGeometry(btn_Pipe->x(), btn_Pipe->y() + 2 * h + 12, btn_Pipe->width(), h);
            const int lh = cbb_Pipe->height();
            EditGouKuan->setGeometry(cbb_Pipe->x(), cbb_Pipe->y() + lh + 6, EditFlowArea->width(), lh);
            EditHengGuanPoDu->setGeometry(cbb_Pipe->x(), cbb_Pipe->y() + 2 * lh + 12, EditFlowArea->width(), lh);
            const int rh = btn_StormTime->height();
            btn_GouCuCaoXiShu->move(btn_StormTime->x(), btn_StormTime->y() + 2 * rh + 12);
            EditGouCuCaoXiShu->move(EditStormTime->x(), EditStormTime->y() + 2 * EditStormTime->height() + 12);
            btn_BianPoXiShu->move(btn_StormTime->x(), btn_StormTime->y() + 3 * rh + 18);
            EditBianPoXiShu->move(EditStormTime->x(), EditStormTime->y() + 3 * EditStormTime->height() + 18);
            for (QWidget *w : std::initializer_list<QWidget *>{btn_GouKuan, EditGouKuan, btn_GouCuCaoXiShu,
                                                               EditGouCuCaoXiShu})
                w->show();
            btn_BianPoXiShu->setVisible(trapezoid);
            EditBianPoXiShu->setVisible(trapezoid);
        }
    }
    fitResultArea();
    Q_EMIT calculationRequested();
}

void InputPanel::fitResultArea()
{
    const int groupHeight = m_group->height();
    const int inset = 6;
    const int width = m_group->width() - 2 * inset;
    if (mode() == 4) {
        const int height = groupHeight - (btn_HengGuanPoDu->y() + btn_HengGuanPoDu->height()) - 8;
        Panel_CalcDetail->setGeometry(inset, groupHeight - height, width, height - inset);
        return;
    }
    QWidget *reference = btn_FlowK;
    if (mode() == 3)
        reference = isDitch() ? static_cast<QWidget *>(btn_GouKuan) : static_cast<QWidget *>(btn_Pipe);
    const int height = groupHeight - (reference->y() + reference->height()) - 18;
    Memo_Result->setGeometry(inset, groupHeight - height, width, height - inset);
}

void InputPanel::showBalloon(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    static_cast<BalloonHint *>(m_balloon)->showAt(edit, text);
}

void InputPanel::hideBalloon()
{
    static_cast<BalloonHint *>(m_balloon)->hideBalloon();
}

QString InputPanel::balloonText() const
{
    return static_cast<BalloonHint *>(m_balloon)->text();
}

bool InputPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return true;
        if (key->key() == Qt::Key_Delete)
            return false; // an editing key, not a typed character
        const QString text = key->text();
        if (text.isEmpty())
            return false; // cursor and editing keys carry no character
        const QChar ch = text.at(0);
        const bool kept = text.size() == 1 && (ch == QChar(8) || ch == QLatin1Char('.') || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')));
        return !kept;
    }
    case QEvent::KeyRelease:
        Q_EMIT calculationRequested();
        return false;
    case QEvent::MouseButtonPress:
        hideBalloon();
        return false;
    default:
        return false;
    }
}
