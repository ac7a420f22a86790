/*
 * Runs the formula dialog in add or modify mode. prepareAdd or prepareModify fills the controls,
 * and the three selectors drive the skeleton labels and placeholders through SkeletonOf. OK
 * collects a trimmed FormulaDraft and checks it with CheckFormulaDraft. It then either accepts the
 * dialog or shows a balloon at the box of the fault. The share group's visibility and the dialog's
 * fixed height follow CheckBoxShare. Each non-spontaneous show empties the share fields and sets
 * the check to whether sharing is offered. Attachments are list items showing the file name, with
 * the full path in their UserRole data.
 */
#include "FormulaDialog.h"

#include "ui_FormulaDialog.h"

#include "calc/FormulaCheck.h"
#include "widgets/BalloonHint.h"
#include "widgets/MessageHelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QShowEvent>

namespace {
const int kBalloonMs = 1500;
const int kBottomMargin = 8;
} // namespace

FormulaDialog::FormulaDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      ui(std::make_unique<Ui::FormulaDialog>())
{
    ui->setupUi(this);
    if (owner)
        setFont(owner->font());
    QFont exponent = ui->Edit_n_1->font();
    // QFont::pixelSize() is -1 when a font's size is set in points. In that case qMax gives the
    // exponent box 8 pixels.
    exponent.setPixelSize(qMax(8, font().pixelSize() - 2));
    ui->Edit_n_1->setFont(exponent);
    ui->Edit_b_1->setPlaceholderText(QStringLiteral("b"));
    ui->Edit_n_1->setPlaceholderText(QStringLiteral("n"));

    // A change in any of the three selectors re-renders the whole skeleton, because the symbol and
    // the brackets depend on all of them.
    for (QComboBox *box : {ui->ComboBoxType_DanWei, ui->ComboBoxType_YangShi, ui->ComboBoxType_DuiShu})
        connect(box, &QComboBox::currentIndexChanged, this, &FormulaDialog::ComboBoxType_YangShiChange);
    connect(ui->ButtonOK, &QPushButton::clicked, this, &FormulaDialog::ButtonOKClick);
    connect(ui->ButtonCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CheckBoxShare, &QCheckBox::clicked, this, &FormulaDialog::CheckBoxShareClick);
    connect(ui->ButtonAdd, &QPushButton::clicked, this, &FormulaDialog::ButtonAddClick);
    connect(ui->ButtonDel, &QPushButton::clicked, this, &FormulaDialog::ButtonDelClick);
    // The default chooser lets the user pick several existing files and returns an empty list on
    // cancel. Assigning chooseAttachments replaces it.
    chooseAttachments = [this] {
        QFileDialog dialog(this, QStringLiteral("添加附件"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        // Qt takes the patterns from the parentheses at the end.
        dialog.setNameFilter(QStringLiteral("暴雨强度公式相关文件(*.*) (*)"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };

    // The check is set before CheckBoxShareClick, so the first height fit includes the share
    // group.
    ui->CheckBoxShare->setChecked(true);
    ComboBoxType_YangShiChange();
    CheckBoxShareClick();
}

FormulaDialog::~FormulaDialog() = default;

void FormulaDialog::prepareAdd()
{
    setWindowTitle(QStringLiteral("添加"));
    ui->EditProvince->setEnabled(true);
    ui->EditCity->setEnabled(true);
    ui->EditProvince->clear();
    ui->EditCity->clear();
    // setCurrentIndex(0) emits currentIndexChanged only when the index changes. The explicit
    // ComboBoxType_YangShiChange below refreshes the skeleton even when all three were already 0.
    ui->ComboBoxType_DanWei->setCurrentIndex(0);
    ui->ComboBoxType_YangShi->setCurrentIndex(0);
    ui->ComboBoxType_DuiShu->setCurrentIndex(0);
    ui->PanelExpression_1->show();
    for (QLineEdit *edit : {ui->Edit_a1_1, ui->Edit_c_1, ui->Edit_b_1, ui->Edit_n_1})
        edit->clear();
    ComboBoxType_YangShiChange();
}

void FormulaDialog::prepareModify(const QString &province, const QString &city, const StormFormula &formula)
{
    setWindowTitle(QStringLiteral("修改"));
    ui->EditProvince->setEnabled(false);
    ui->EditCity->setEnabled(false);
    // The draft is built against the selectors currently shown. A selector whose bits the formula
    // lacks keeps its present entry.
    const FormulaDraft draft = DraftOfFormula(province, city, formula, selectors());
    ui->EditProvince->setText(draft.province);
    ui->EditCity->setText(draft.city);
    ui->ComboBoxType_DanWei->setCurrentIndex(draft.unit);
    ui->ComboBoxType_YangShi->setCurrentIndex(draft.style);
    ui->ComboBoxType_DuiShu->setCurrentIndex(draft.log);
    // The skeleton is set for the new selectors before the parameter boxes are filled.
    ComboBoxType_YangShiChange();
    ui->Edit_a1_1->setText(draft.a1);
    ui->Edit_c_1->setText(draft.secondParameter());
    ui->Edit_b_1->setText(draft.b);
    ui->Edit_n_1->setText(draft.n);
}

FormulaSelectors FormulaDialog::selectors() const
{
    return {ui->ComboBoxType_DanWei->currentIndex(), ui->ComboBoxType_YangShi->currentIndex(),
            ui->ComboBoxType_DuiShu->currentIndex()};
}

FormulaDraft FormulaDialog::draft() const
{
    FormulaDraft d;
    d.province = ui->EditProvince->text();
    d.city = ui->EditCity->text();
    const FormulaSelectors s = selectors();
    d.unit = s.unit;
    d.style = s.style;
    d.log = s.log;
    d.a1 = ui->Edit_a1_1->text();
    d.setSecondParameter(ui->Edit_c_1->text());
    d.b = ui->Edit_b_1->text();
    d.n = ui->Edit_n_1->text();
    // Each text is trimmed, so CheckFormulaDraft and the caller never see surrounding spaces.
    return d.trimmed();
}

void FormulaDialog::setSharingOffered(bool offered)
{
    m_sharingOffered = offered;
    ui->CheckBoxShare->setVisible(offered);
    ui->CheckBoxShare->setChecked(offered);
    // Hiding or showing the checkbox changes which widget is lowest, so the height is refitted.
    CheckBoxShareClick();
}

bool FormulaDialog::shareChecked() const
{
    // Both conditions are needed, so a box left checked while sharing is not offered never counts.
    return m_sharingOffered && ui->CheckBoxShare->isChecked();
}

QStringList FormulaDialog::attachments() const
{
    QStringList paths;
    for (int i = 0; i < ui->ListBoxAboutFiles->count(); ++i)
        paths << ui->ListBoxAboutFiles->item(i)->data(Qt::UserRole).toString();
    return paths;
}

FormulaShare::Request FormulaDialog::shareRequest() const
{
    FormulaShare::Request request;
    request.message = ui->EditMemo->text();
    request.source = ui->EditFormulaSourth->text();
    request.attachments = attachments();
    return request;
}

void FormulaDialog::ButtonAddClick()
{
    // The paths already attached are handed to addAttachment with each new file. When it returns
    // false, the file gets no list item.
    QStringList paths = attachments();
    for (const QString &chosen : chooseAttachments()) {
        // Relative paths are made absolute, so one file is compared by a single full-path form.
        const QString path = QFileInfo(chosen).absoluteFilePath();
        if (!FormulaShare::addAttachment(paths, path))
            continue;
        auto *item = new QListWidgetItem(QFileInfo(path).fileName(), ui->ListBoxAboutFiles);
        item->setData(Qt::UserRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
}

void FormulaDialog::ButtonDelClick()
{
    QListWidgetItem *item = ui->ListBoxAboutFiles->currentItem();
    // The list can have a current item that is not selected. Then nothing is deleted.
    if (!item || !item->isSelected())
        return;
    // Deleting a QListWidgetItem removes it from its list widget, so attachments() no longer
    // returns its path.
    if (MessageHelpers::askOkCancel(this, QStringLiteral("确认删除“%1”吗？").arg(item->text()),
                                    QStringLiteral("确认")))
        delete item;
}

QString FormulaDialog::balloonText() const
{
    return m_balloon ? m_balloon->text() : QString();
}

void FormulaDialog::ComboBoxType_YangShiChange()
{
    const FormulaSelectors s = selectors();
    const FormulaSkeleton skeleton = SkeletonOf(s.unit, s.style, s.log);
    ui->Label_qi_1->setText(skeleton.symbol);
    ui->Label_LeftBracket_1->setText(skeleton.leftBracket);
    ui->Label_RightBracket_1->setText(skeleton.rightBracket);
    ui->Label_LGLN_1->setText(skeleton.logLabel);
    ui->Edit_a1_1->setPlaceholderText(skeleton.a1Placeholder);
    ui->Edit_c_1->setPlaceholderText(skeleton.secondPlaceholder);
    // Tooltips are written only for skeletons that ask for them. Otherwise the tooltips set
    // earlier stay as they were.
    if (skeleton.placeholdersAsTips) {
        ui->Edit_a1_1->setToolTip(skeleton.a1Placeholder);
        ui->Edit_c_1->setToolTip(skeleton.secondPlaceholder);
    }
}

QLineEdit *FormulaDialog::editOf(DraftField field) const
{
    switch (field) {
    case DraftField::Province:
        return ui->EditProvince;
    case DraftField::City:
        return ui->EditCity;
    case DraftField::A1:
        return ui->Edit_a1_1;
    case DraftField::Second:
        return ui->Edit_c_1;
    case DraftField::B:
        return ui->Edit_b_1;
    case DraftField::N:
        return ui->Edit_n_1;
    }
    // Reached only for a field value outside the switch's cases.
    return ui->EditProvince;
}

void FormulaDialog::ButtonOKClick()
{
    // The check runs on the trimmed draft, the same one the caller will read after accept().
    const std::optional<DraftFault> fault = CheckFormulaDraft(draft());
    if (!fault) {
        if (m_balloon)
            m_balloon->hideBalloon();
        accept();
        return;
    }
    // Focus moves to the faulty box before the balloon is anchored there.
    QLineEdit *edit = editOf(fault->field);
    edit->setFocus();
    if (!m_balloon)
        m_balloon = new BalloonHint(this);
    // Shown for kBalloonMs, 1.5 seconds. The balloon is created on the first fault and reused
    // afterwards.
    m_balloon->showAt(edit, fault->message, kBalloonMs);
}

void FormulaDialog::CheckBoxShareClick()
{
    const bool share = ui->CheckBoxShare->isChecked();
    ui->GroupBox_Share->setVisible(share);
    // Whichever widget is lowest while visible fixes the height: the share group when checked,
    // otherwise the OK button.
    const QWidget *bottom = share ? static_cast<QWidget *>(ui->GroupBox_Share) : ui->ButtonOK;
    // geometry().bottom() is the last pixel row, so 1 is added. Example: a group box ending at row
    // 300 gives a height of 300 + 1 + 8 = 309.
    setFixedSize(width(), bottom->geometry().bottom() + 1 + kBottomMargin);
}

void FormulaDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. They
    // keep what the user has typed. Only a show called by the program resets the share fields.
    if (!event->spontaneous())
        FormShow();
}

void FormulaDialog::FormShow()
{
    ui->EditMemo->clear();
    ui->EditFormulaSourth->clear();
    ui->ListBoxAboutFiles->clear();
    // Sharing is on whenever the dialog opens, where it is offered.
    ui->CheckBoxShare->setChecked(m_sharingOffered);
    CheckBoxShareClick();
}
