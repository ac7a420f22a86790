#pragma once

#include <QObject>
#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class QWidget;

// The lower half of the main window: the four mode buttons, the grid of labelled inputs, the
// material list and the result area. It lays out the inputs for each mode and material and asks
// the window to calculate; it computes nothing itself.
class InputPanel : public QObject
{
    Q_OBJECT

public:
    // Creates the controls inside the group box (the lower group of the window).
    explicit InputPanel(QGroupBox *group);

    // The mode, 1 to 4: the Tag of the checked radio button (0 when none is checked).
    int mode() const;
    // The mode switch for one of the four radio buttons: check it, lay out, set the mode's
    // defaults, adjust the material list, then the material change (which ends in a calculation).
    void RadioButton1Click(QRadioButton *sender);
    void selectMode(int mode);
    // Lays out the pipe or ditch inputs of the chosen material (modes 3 and 4) and calculates.
    void cbb_PipeChange();
    // Fits the result text (modes 1–3) or the segment panel (mode 4) to the group's height.
    void fitResultArea();

    // Fills the material list (the catalogue's materials, then the user's).
    void setMaterials(const QStringList &names);
    // Shows the balloon for an invalid input, hides it.
    void showBalloon(QLineEdit *edit, const QString &text);
    void hideBalloon();
    QString balloonText() const;

    QLineEdit *EditRepeatYear, *EditStormTime, *EditFlowArea, *EditRunoffCoefficient, *EditHengGuanPoDu,
        *EditPipeNum, *EditFlowK, *EditXuanDiaoGuanPoDu, *EditGouKuan, *EditGouCuCaoXiShu, *EditBianPoXiShu;
    QToolButton *btn_RepeatYear, *btn_StormTime, *btn_FlowArea, *btn_RunoffCoefficient, *btn_HengGuanPoDu,
        *btn_CalcAreaNum, *btn_Pipe, *btn_FlowK, *btn_XuanDiaoGuanPoDu, *btn_GouKuan, *btn_GouCuCaoXiShu,
        *btn_BianPoXiShu;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QComboBox *cbb_Pipe;
    QComboBox *ComboBoxRepeatYear;
    QCheckBox *chk_CalcByInner;
    QPlainTextEdit *Memo_Result;
    QFrame *Panel_CalcDetail;

    // The eleven numeric inputs, in grid order.
    QList<QLineEdit *> edits() const;
    // The caption of a label button less its last character (the full-width colon).
    static QString captionTitle(const QToolButton *button);

Q_SIGNALS:
    // Every change ends in the main calculation.
    void calculationRequested();
    // A label button with a hint picture was clicked (its Tag and title).
    void hintRequested(int tag, const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeLabel(const char *name, const QString &caption, int tag, bool opensHint);
    QLineEdit *makeEdit(const char *name, const QString &text, const QString &cue);
    void placeGrid();
    void placePair(QToolButton *label, QWidget *input, int row, bool rightPair);
    void setSlopeCaption(const QString &caption);
    bool isDitch() const;

    QGroupBox *m_group;
    QWidget *m_balloon = nullptr;
    bool m_switching = false;
};
