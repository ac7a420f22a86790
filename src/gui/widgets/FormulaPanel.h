#pragma once

#include "catalogue/FormulaText.h"

#include <QObject>

class QFrame;
class QLabel;
class QWidget;

// The printed formula inside PanelFormula: the symbol on the left, the unit on the right, and in
// the middle the numerator over a line over the denominator base with its raised, smaller exponent.
class FormulaPanel : public QObject
{
    Q_OBJECT

public:
    explicit FormulaPanel(QFrame *panel);

    // Shows a formula: the five captions, the denominator centred under the numerator.
    void showFormula(const FormulaCaptions &captions);
    // Shows only a text in the panel (no formula, a looked-up intensity): the labels are hidden.
    void showText(const QString &text);
    // A line under the formula in red: the formula was taken outside its stated conditions. The
    // panel's tooltip repeats it whole. An empty text hides the line.
    void showNote(const QString &text);
    QString note() const;
    // The state at the start of a calculation: labels visible again, no panel text, no note.
    void reset();
    // The panel's own caption (the text shown when the labels are hidden).
    QString caption() const;
    FormulaCaptions captions() const;

    QLabel *LabelFormulaLeft, *LabelFormulaTop, *LabelFormulaBottom1, *LabelFormulaBottom2,
        *LabelFormulaRight;
    QFrame *PanelMid, *Bevel1, *PanelBottom;
    QLabel *PanelCaption;
    QLabel *LabelFormulaNote;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();

    QFrame *m_panel;
};
