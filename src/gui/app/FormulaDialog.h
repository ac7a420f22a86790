#pragma once

#include "catalogue/FormulaDraft.h"
#include "services/FormulaShare.h"

#include <QDialog>

#include <functional>
#include <memory>

class BalloonHint;
class QLineEdit;

namespace Ui {
class FormulaDialog;
}

// The formula dialog "添加" / "修改": province and city, the three type selectors, the formula
// skeleton with the parameter boxes, and the share group. It shows a FormulaDraft and hands back
// what the user entered; the checks are the core's (CheckFormulaDraft).
class FormulaDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FormulaDialog(QWidget *owner);
    ~FormulaDialog() override;

    // Add mode: caption "添加", province and city enabled and empty, the first entry of each
    // selector, empty parameter boxes.
    void prepareAdd();
    // Modify mode: caption "修改", province and city disabled and filled, the selectors of the
    // formula's type (a selector whose bits are missing keeps its entry), its parameters.
    void prepareModify(const QString &province, const QString &city, const StormFormula &formula);

    // What the dialog holds, each text trimmed.
    FormulaDraft draft() const;
    FormulaSelectors selectors() const;
    // Sharing is offered only when the site has a server: otherwise "分享新公式" and the share
    // group stay hidden and unchecked.
    void setSharingOffered(bool offered);
    bool isSharingOffered() const { return m_sharingOffered; }
    // Whether the formula is to be shared once stored.
    bool shareChecked() const;
    // The share fields: message, source and the attachments' full paths (the phone number is left
    // empty), for FormulaShare::share with the custom formula file's lines.
    FormulaShare::Request shareRequest() const;
    QStringList attachments() const;
    // The balloon's text while it is shown.
    QString balloonText() const;

    // The skeleton follows the style and the symbol of the selectors.
    void ComboBoxType_YangShiChange();
    // Validates; closes the dialog with OK when the draft can be stored.
    void ButtonOKClick();
    // Shows the share group exactly while CheckBoxShare is checked and fits the height to it.
    void CheckBoxShareClick();
    // "+": adds the chosen files whose full paths are not attached yet.
    void ButtonAddClick();
    // "-": removes the selected attachment once the user confirmed it.
    void ButtonDelClick();

    // The file chooser of "+": full paths of existing files, empty when cancelled. Tests replace it.
    std::function<QStringList()> chooseAttachments;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Empties the share fields when the dialog is shown.
    void FormShow();
    QLineEdit *editOf(DraftField field) const;

    std::unique_ptr<Ui::FormulaDialog> ui;
    BalloonHint *m_balloon = nullptr;
    bool m_sharingOffered = true;
};
