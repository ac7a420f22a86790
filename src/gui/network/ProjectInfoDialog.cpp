/*
 * Edits the four header fields of a project in a form with OK and Cancel. Callers fill the dialog
 * with setInfo, run it, and read the trimmed fields back through info().
 */
#include "network/ProjectInfoDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Long enough for a company's full name; the book's header row has room for no more.
constexpr int kMaxLength = 60;

// Each field gets its object name, the length cap and a width that fits long names.
QLineEdit *field(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kMaxLength);
    edit->setMinimumWidth(260);
    return edit;
}

} // namespace

// The fields are created in member order, with the dialog as parent, before the form lays them
// out.
ProjectInfoDialog::ProjectInfoDialog(QWidget *parent)
    : QDialog(parent), m_name(field(QStringLiteral("edt_ProjectName"), this)),
      m_organisation(field(QStringLiteral("edt_Organisation"), this)),
      m_designer(field(QStringLiteral("edt_Designer"), this)),
      m_checker(field(QStringLiteral("edt_Checker"), this))
{
    setObjectName(QStringLiteral("ProjectInfoDialog"));
    setWindowTitle(QStringLiteral("工程信息"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("工程名称："), m_name);
    form->addRow(QStringLiteral("编制单位："), m_organisation);
    form->addRow(QStringLiteral("设计："), m_designer);
    form->addRow(QStringLiteral("校核："), m_checker);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void ProjectInfoDialog::setInfo(const ProjectInfo &info)
{
    m_name->setText(info.name);
    m_organisation->setText(info.organisation);
    m_designer->setText(info.designer);
    m_checker->setText(info.checker);
}

ProjectInfo ProjectInfoDialog::info() const
{
    // An all-space field comes back empty. The fields fill ProjectInfo's members in order: name,
    // organisation, designer, checker.
    return {m_name->text().trimmed(), m_organisation->text().trimmed(), m_designer->text().trimmed(),
            m_checker->text().trimmed()};
}
