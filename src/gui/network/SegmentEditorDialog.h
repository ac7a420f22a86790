#pragma once

#include "calc/DitchKind.h"
#include "network/SegmentEditor.h"

#include <QDialog>

#include <functional>
#include <memory>

class BalloonHint;

namespace Ui {
class SegmentEditorDialog;
}

// The row editor of the segment table: one segment's inputs, in add, insert or modify mode. It
// reads its fields into EditorFields, has the core check them and hands the checked fields to its
// owner, which writes the row. It closes as soon as it loses activation.
class SegmentEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SegmentEditorDialog(QWidget *parent = nullptr);
    ~SegmentEditorDialog() override;

    // The diameters of a pipe material (the owner reads them from the custom pipe file and the
    // catalogue); errors are shown as "出错：" boxes.
    std::function<DiameterList(const QString &material)> diameterSource;
    // The data row a write in this mode would go to (for the messages), and the check of what the
    // write would do to the network (a split, a loop, a ground level that disagrees); set by the owner.
    std::function<int(EditorMode mode)> targetRow;
    std::function<EditorCheck(const EditorFields &checked, EditorMode mode)> networkCheck;

    // Caption "添加数据" … and the verb on the write button.
    void setMode(EditorMode mode);
    EditorMode mode() const { return m_mode; }

    // The material list and its selection (-1: none).
    void setMaterials(const QStringList &names, int index);
    QStringList materials() const;
    // Selects the material without arranging.
    void selectMaterial(int index);

    // The values a new editor takes from the main window: default slope, return period, ditch width
    // and roughness; the extra flow starts at 0.
    void setDefaults(const QString &slope, const QString &repeatYear, const QString &ditchWidth,
                     const QString &roughness);

    EditorFields fields() const;
    // The start and end node the fields show.
    void setNodes(const QString &start, const QString &end);
    // Writes the texts of the fields; the material and the diameter are chosen in their lists (a
    // diameter not in the list selects none).
    void setFields(const EditorFields &fields);

    // The material change: hint, arrangement for the mode and kind, and for a pipe its diameters.
    void cbb_PipeChange();
    // Stacks the rows below the material row, one every 31 pixels, hiding those the kind does not
    // use; the diameter and water depth rows only when modifying.
    void ArrangeEditorFields(bool add, DitchKind kind);

    // The write button: checks the fields; on success their texts become the shortest numbers and
    // rowSubmitted carries them, otherwise the balloon points at the first bad one.
    void btn_AddClick();
    QString balloonText() const;

Q_SIGNALS:
    void rowSubmitted(const EditorFields &checked, EditorMode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void LoadDiameterList(const QString &material);
    void showBalloon(const QString &field, const QString &text);

    std::unique_ptr<Ui::SegmentEditorDialog> ui;
    EditorMode m_mode = EditorMode::Add;
    DiameterList m_diameters;
    BalloonHint *m_balloon = nullptr;
    bool m_wasActive = false;
};
