/*
 * Builds the labels and frames of a printed fraction inside a given frame and places them by hand.
 * An event filter on the frame re-runs layOut() on each resize, and every setter that changes the
 * texts or the note re-runs it too. showFormula() and showText() switch between the five-part
 * fraction and a single caption that fills the panel. reset() returns to the fraction with no
 * caption and no note. The object is a child of the frame, so it is deleted with it.
 */
#include "FormulaPanel.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>

FormulaPanel::FormulaPanel(QFrame *panel) : QObject(panel), m_panel(panel)
{
    auto label = [](QWidget *parent, const char *name, Qt::Alignment alignment) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(alignment);
        return l;
    };
    // The symbol, unit, numerator and denominator base use 16-pixel text; the exponent and the
    // note use 11 pixels.
    QFont big = panel->font();
    big.setPixelSize(16);
    LabelFormulaLeft = label(panel, "LabelFormulaLeft", Qt::AlignRight | Qt::AlignVCenter);
    LabelFormulaRight = label(panel, "LabelFormulaRight", Qt::AlignLeft | Qt::AlignVCenter);
    PanelMid = new QFrame(panel);
    PanelMid->setObjectName(QStringLiteral("PanelMid"));
    LabelFormulaTop = label(PanelMid, "LabelFormulaTop", Qt::AlignHCenter | Qt::AlignBottom);
    Bevel1 = new QFrame(PanelMid);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Plain);
    PanelBottom = new QFrame(PanelMid);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    LabelFormulaBottom1 = label(PanelBottom, "LabelFormulaBottom1", Qt::AlignRight | Qt::AlignVCenter);
    LabelFormulaBottom2 = label(PanelBottom, "LabelFormulaBottom2", Qt::AlignLeft | Qt::AlignTop);
    for (QLabel *l : {LabelFormulaLeft, LabelFormulaRight, LabelFormulaTop, LabelFormulaBottom1})
        l->setFont(big);
    QFont small = big;
    small.setPixelSize(11);
    LabelFormulaBottom2->setFont(small);
    PanelCaption = label(panel, "PanelFormulaCaption", Qt::AlignCenter);
    PanelCaption->setFont(big);
    PanelCaption->hide();
    LabelFormulaNote = label(panel, "LabelFormulaNote", Qt::AlignCenter);
    QFont noteFont = panel->font();
    noteFont.setPixelSize(11);
    LabelFormulaNote->setFont(noteFont);
    LabelFormulaNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelFormulaNote->hide();
    // With the filter installed, later resizes re-place the labels; this first layOut() places
    // them at the frame's starting size.
    panel->installEventFilter(this);
    layOut();
}

bool FormulaPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        layOut();
    return QObject::eventFilter(watched, event);
}

void FormulaPanel::layOut()
{
    const int w = m_panel->width();
    // The note takes a line at the bottom; the formula keeps the rest.
    const int noteHeight =
        LabelFormulaNote->isHidden() ? 0 : QFontMetrics(LabelFormulaNote->font()).height() + 2;
    // A shown note takes one line of its font plus 2 pixels off the formula area; a hidden note
    // takes nothing.
    const int h = m_panel->height() - noteHeight;
    LabelFormulaNote->setGeometry(2, h, std::max(0, w - 4), noteHeight);
    PanelCaption->setGeometry(0, 0, w, h);
    // The left label runs from x=4 and is 66 wide; the right label is 86 wide and ends 4 pixels
    // before the right edge. The middle fills the space between them: for w=400 the right label
    // covers 310–396 and PanelMid runs from 70 with width 240.
    const int side = 70;
    LabelFormulaLeft->setGeometry(4, 0, side - 4, h);
    LabelFormulaRight->setGeometry(w - side - 20, 0, side + 16, h);
    PanelMid->setGeometry(side, 2, w - 2 * side - 20, h - 4);
    const int midWidth = PanelMid->width();
    const int midHeight = PanelMid->height();
    // Numerator above, denominator below, one line between them.
    LabelFormulaTop->setGeometry(0, 0, midWidth, midHeight / 2 - 1);
    Bevel1->setGeometry(0, midHeight / 2 - 1, midWidth, 2);
    // The bottom part takes the odd pixel. For midHeight 41, the numerator is 19 high, the line
    // covers 19–20, and the bottom starts at 21 with height 20.
    PanelBottom->setGeometry(0, midHeight / 2 + 1, midWidth, midHeight - midHeight / 2 - 1);
    const QFontMetrics baseMetrics(LabelFormulaBottom1->font());
    const QFontMetrics exponentMetrics(LabelFormulaBottom2->font());
    const int w1 = baseMetrics.horizontalAdvance(LabelFormulaBottom1->text());
    const int w2 = exponentMetrics.horizontalAdvance(LabelFormulaBottom2->text());
    // The numerator is centred in its full-width label; the base label starts at the left and is
    // right-aligned, the exponent follows it, so the two together sit centred under the numerator.
    const int bottom1Width = FormulaBottom1Width(LabelFormulaTop->width(), w1, w2);
    LabelFormulaBottom1->setGeometry(0, 0, bottom1Width, PanelBottom->height());
    // The width is clamped at zero for when the base label is wider than the middle panel.
    LabelFormulaBottom2->setGeometry(bottom1Width, 0, std::max(0, midWidth - bottom1Width),
                                     PanelBottom->height());
}

void FormulaPanel::showFormula(const FormulaCaptions &captions)
{
    reset();
    LabelFormulaLeft->setText(captions.left);
    LabelFormulaTop->setText(captions.top);
    LabelFormulaBottom1->setText(captions.bottom1);
    LabelFormulaBottom2->setText(captions.bottom2);
    LabelFormulaRight->setText(captions.right);
    layOut();
}

void FormulaPanel::showText(const QString &text)
{
    // Only the fraction's parts are hidden; the note keeps its state. The caption label already
    // covers the formula area, so no new layout is needed.
    for (QWidget *w : std::initializer_list<QWidget *>{LabelFormulaLeft, LabelFormulaRight, PanelMid})
        w->hide();
    PanelCaption->setText(text);
    PanelCaption->show();
}

void FormulaPanel::showNote(const QString &text)
{
    LabelFormulaNote->setText(text);
    // Showing or hiding the note changes its height, so layOut() follows. The tooltip always takes
    // the text, and an empty text clears it.
    LabelFormulaNote->setVisible(!text.isEmpty());
    m_panel->setToolTip(text);
    layOut();
}

QString FormulaPanel::note() const
{
    return LabelFormulaNote->text();
}

void FormulaPanel::reset()
{
    // The note is hidden exactly when its text is empty, so showNote() is needed only when the
    // note is shown.
    if (!LabelFormulaNote->isHidden())
        showNote(QString());
    for (QWidget *w : std::initializer_list<QWidget *>{LabelFormulaLeft, LabelFormulaRight, PanelMid})
        w->show();
    // The caption is cleared, not just hidden, so caption() reads empty after a reset.
    PanelCaption->clear();
    PanelCaption->hide();
}

QString FormulaPanel::caption() const
{
    return PanelCaption->text();
}

FormulaCaptions FormulaPanel::captions() const
{
    return {LabelFormulaLeft->text(), LabelFormulaTop->text(), LabelFormulaBottom1->text(),
            LabelFormulaBottom2->text(), LabelFormulaRight->text()};
}
