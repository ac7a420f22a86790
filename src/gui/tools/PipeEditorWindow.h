#pragma once

#include "catalogue/CustomPipeFile.h"
#include "tools/PipeTool.h"

#include <QDialog>

#include <memory>

class NumericKeyFilter;

namespace Ui {
class PipeEditorWindow;
}

// "编辑管道参数": shows a material's diameters, prefix, type and roughness and saves them, changed
// or under a new name, as a section of the custom pipe file. The main window creates it once and
// keeps it; it shows it in the state it was closed in.
class PipeEditorWindow : public QDialog
{
    Q_OBJECT

public:
    PipeEditorWindow(const PipeSource &pipes, const QString &customPipeFile, QWidget *parent = nullptr);
    ~PipeEditorWindow() override;

    // Replaces the material list (the main window's, without ditch entries) and loads the selected
    // material.
    void setMaterials(const MaterialChoice &choice);
    // What the dialog holds, and showing a material's texts (the name is not touched).
    PipeMaterialTexts texts() const;
    void apply(const PipeMaterialTexts &texts);

    // Loads the material named by the list's text, a typed name included: the custom pipe file
    // first, then the catalogue. A name neither knows leaves every field as it is.
    void cbb_PipeChange();
    // The six buttons by their Tag: 1 增加, 2 删除, 3 上移, 4 下移, 5 保存, 6 退出.
    void Button1Click(int tag);

private:
    void FormCreate();
    void endCellEdit();
    void moveRow(int from, int to);
    void save();

    std::unique_ptr<Ui::PipeEditorWindow> ui;
    PipeSource m_pipes;
    QString m_customPipeFile;
    NumericKeyFilter *m_keyFilter = nullptr;
};
