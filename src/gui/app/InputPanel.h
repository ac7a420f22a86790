#pragma once

#include "session/ModeTable.h"

#include <QGroupBox>

#include <memory>

class BalloonHint;
class QFrame;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace Ui {
class InputPanel;
}

// The lower half of the main window: the four mode buttons, the grid of labelled inputs, the
// material list and the result area. It shows a PanelState laid out as the mode table says and
// hands the user's state back; it computes nothing itself and asks the window to calculate.
class InputPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit InputPanel(QWidget *parent = nullptr);
    ~InputPanel() override;

    // What the panel holds now, and showing a state (mode, texts, materials, flag, layout).
    PanelState state() const;
    void apply(const PanelState &state);
    CalcMode mode() const;

    // The material list of the catalogue and the user, without ditch entries; the current mode
    // adds them when it has them.
    void setMaterials(const QStringList &names);
    // The mode switch, as a click on the mode's radio button: defaults, materials, layout, then a
    // calculation.
    void selectMode(CalcMode mode);
    // The material change: the layout of the chosen material, then a calculation.
    void cbb_PipeChange();

    // The result text of modes 1 to 3.
    void showResult(const QString &text);
    void clearResult();
    QString resultText() const;
    // The balloon at the edit box of that object name ("EditRepeatYear" …).
    void showBalloon(const QString &inputName, const QString &text);
    void hideBalloon();
    QString balloonText() const;
    // The return-period list standing over EditRepeatYear, or EditRepeatYear alone.
    void showRepeatYearList(const QStringList &items, int index);
    void hideRepeatYearList();
    void setRepeatYearText(const QString &text);
    // The frame of the segment table in mode 4.
    QFrame *segmentPanel() const;

Q_SIGNALS:
    // Every change ends in the main calculation.
    void calculationRequested();
    // An entry of the return-period list was picked.
    void repeatYearPicked(int index);
    // A label button with a hint picture was clicked (its Tag and title).
    void hintRequested(int tag, const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Grid
    {
        int top = 0;
        int height = 0;
        int pitch = 0;
        int labelLeft[2] = {0, 0};
        int inputLeft[2] = {0, 0};
        int labelWidth = 0;
        int editWidth = 0;
    };

    void RadioButton1Click(QRadioButton *sender);
    void layOut(CalcMode mode, DitchKind ditch);
    void place(InputField field, const GridPlace &place);
    void fitResultArea();
    QToolButton *label(InputField field) const;
    QWidget *input(InputField field) const;
    QList<QLineEdit *> edits() const;
    QRadioButton *modeButton(CalcMode mode) const;

    std::unique_ptr<Ui::InputPanel> ui;
    Grid m_grid;
    InputLayout m_layout;
    BalloonHint *m_balloon = nullptr;
};
