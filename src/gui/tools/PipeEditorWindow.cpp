/*
 * Edits one pipe material's name, its rows of nominal and inner diameters, its prefix, roughness
 * and type, and saves them into the custom pipe file. Choosing or typing a name loads that
 * material through cbb_PipeChange() and apply(); texts() reads the dialog back for save(). The six
 * buttons reach Button1Click by their Tag. Grid actions first commit any open cell editor through
 * endCellEdit(). Row moves, by button or by dragging the row header, go through moveRow(), which
 * moves cell texts rather than rows. When save() gets a failed check back, it focuses the field
 * the check names.
 */
#include "PipeEditorWindow.h"

#include "ui_PipeEditorWindow.h"

#include "LanhengError.h"
#include "calc/DitchKind.h"
#include "widgets/MessageHelpers.h"
#include "widgets/NumericKeyFilter.h"
#include "widgets/WindowFont.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace {

// A cell without an item reads as empty, so rows made by setRowCount alone still read.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Creates the item when the cell has none; the table takes ownership of it.
void setCellText(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

PipeEditorWindow::PipeEditorWindow(const PipeSource &pipes, const QString &customPipeFile, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PipeEditorWindow>()), m_pipes(pipes),
      m_customPipeFile(customPipeFile)
{
    ui->setupUi(this);
    setFont(WindowFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Fixed at the size the form was designed with.
    setFixedSize(size());
    m_keyFilter = new NumericKeyFilter(this);
    m_keyFilter->install(ui->edt_HW);
    // A typed name is not added to the list. It stays the current text, and cbb_PipeChange loads
    // it if either source knows it.
    ui->cbb_Pipe->setInsertPolicy(QComboBox::NoInsert);
    ui->cbb_PipeType->addItems(PipeTypeNames());
    FormCreate();
    // Starts from default texts; the name list stays empty until setMaterials.
    apply(PipeMaterialTexts());

    connect(ui->cbb_Pipe, &QComboBox::currentTextChanged, this, &PipeEditorWindow::cbb_PipeChange);
    for (QPushButton *button :
         {ui->Button1, ui->Button2, ui->Button3, ui->Button4, ui->Button5, ui->Button6}) {
        // Each button's Tag property selects the action. A missing Tag reads as 0, which
        // Button1Click ignores.
        connect(button, &QPushButton::clicked, this,
                [this, button] { Button1Click(button->property("Tag").toInt()); });
    }
    // Dragging a row by its number moves it, as 上移 and 下移 do.
    connect(ui->StringGrid1->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                // The header's own move is undone with its signals blocked, so visual and logical
                // rows stay equal and no second sectionMoved follows. moveRow then moves the
                // texts.
                QHeaderView *header = ui->StringGrid1->verticalHeader();
                {
                    const QSignalBlocker blocker(header);
                    header->moveSection(newVisual, oldVisual);
                }
                moveRow(oldVisual, newVisual);
            });
}

PipeEditorWindow::~PipeEditorWindow() = default;

void PipeEditorWindow::FormCreate()
{
    QTableWidget *grid = ui->StringGrid1;
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({QStringLiteral("管径"), QStringLiteral("计算内径(mm)")});
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setSectionsMovable(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void PipeEditorWindow::setMaterials(const MaterialChoice &choice)
{
    {
        // Signals are blocked so that clear, addItems and setCurrentIndex do not each load a
        // material. The single cbb_PipeChange below loads the selected one.
        const QSignalBlocker blocker(ui->cbb_Pipe);
        ui->cbb_Pipe->clear();
        ui->cbb_Pipe->addItems(choice.materials);
        ui->cbb_Pipe->setCurrentIndex(choice.index);
    }
    cbb_PipeChange();
}

PipeMaterialTexts PipeEditorWindow::texts() const
{
    PipeMaterialTexts t;
    t.name = ui->cbb_Pipe->currentText();
    const QTableWidget *grid = ui->StringGrid1;
    t.nominalDiameters.clear();
    t.innerDiameters.clear();
    // One entry per row, empty cells included, so the two lists stay paired by row index.
    for (int row = 0; row < grid->rowCount(); ++row) {
        t.nominalDiameters << cellText(grid, row, 0);
        t.innerDiameters << cellText(grid, row, 1);
    }
    t.prefix = ui->edt_Pre->text();
    t.roughness = ui->edt_HW->text();
    t.type = ui->cbb_PipeType->currentText();
    return t;
}

void PipeEditorWindow::apply(const PipeMaterialTexts &t)
{
    ui->edt_Pre->setText(t.prefix);
    ui->edt_HW->setText(t.roughness);
    // A type not in the list falls back to the first type.
    ui->cbb_PipeType->setCurrentIndex(qMax(0, ui->cbb_PipeType->findText(t.type)));
    QTableWidget *grid = ui->StringGrid1;
    // Both lists in full, so that a damaged section shows every text it holds.
    const qsizetype rows = qMax(t.nominalDiameters.size(), t.innerDiameters.size());
    // Emptying first drops every old item, so no text of the previous material survives. For
    // example, 3 nominal and 2 inner texts give 3 rows, the last with an empty inner cell.
    grid->setRowCount(0);
    grid->setRowCount(int(rows));
    for (int row = 0; row < rows; ++row) {
        setCellText(grid, row, 0, t.nominalDiameters.value(row));
        setCellText(grid, row, 1, t.innerDiameters.value(row));
    }
}

void PipeEditorWindow::cbb_PipeChange()
{
    try {
        // A name neither source knows gives no value and changes nothing. A damaged section throws
        // before apply, so the fields stay as they were and the error is shown.
        if (const std::optional<PipeMaterialTexts> found =
                ReadPipeMaterialTexts(m_pipes, ui->cbb_Pipe->currentText()))
            apply(*found);
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
    }
}

void PipeEditorWindow::endCellEdit()
{
    // Moving the current cell away and back commits and closes an open cell editor.
    QTableWidget *grid = ui->StringGrid1;
    const QModelIndex current = grid->currentIndex();
    grid->setCurrentIndex(QModelIndex());
    grid->setCurrentIndex(current);
}

// Moves row from's texts to row to and shifts the rows between by one toward from. For example,
// rows A B C D with from 1 and to 3 become A C D B. Equal or out-of-range indexes do nothing. The
// current cell follows the moved row and keeps its column.
void PipeEditorWindow::moveRow(int from, int to)
{
    QTableWidget *grid = ui->StringGrid1;
    if (from == to || from < 0 || to < 0 || from >= grid->rowCount() || to >= grid->rowCount())
        return;
    const int column = qMax(0, grid->currentColumn());
    const QStringList moved{cellText(grid, from, 0), cellText(grid, from, 1)};
    const int step = to > from ? 1 : -1;
    for (int row = from; row != to; row += step) {
        setCellText(grid, row, 0, cellText(grid, row + step, 0));
        setCellText(grid, row, 1, cellText(grid, row + step, 1));
    }
    setCellText(grid, to, 0, moved.at(0));
    setCellText(grid, to, 1, moved.at(1));
    grid->setCurrentCell(to, column);
}

void PipeEditorWindow::Button1Click(int tag)
{
    QTableWidget *grid = ui->StringGrid1;
    switch (tag) {
    // Appends an empty row at the end and makes its first cell current.
    case 1: { // 增加
        endCellEdit();
        const int row = grid->rowCount();
        grid->insertRow(row);
        setCellText(grid, row, 0, QString());
        setCellText(grid, row, 1, QString());
        grid->setCurrentCell(row, 0);
        break;
    }
    case 2: { // 删除
        endCellEdit();
        const int row = grid->currentRow();
        // Without a current row there is nothing to delete and no question is asked.
        if (row < 0)
            return;
        const QString question = QStringLiteral("确定删除[直径-%1 计算内径-%2]吗？")
                                     .arg(cellText(grid, row, 0), cellText(grid, row, 1));
        if (MessageHelpers::askOkCancel(this, question, QStringLiteral("确认")))
            grid->removeRow(row);
        break;
    }
    case 3: // 上移
        endCellEdit();
        // Only a row below the first can move up.
        if (grid->currentRow() >= 1)
            moveRow(grid->currentRow(), grid->currentRow() - 1);
        break;
    case 4: // 下移
        endCellEdit();
        // Only a row above the last can move down.
        if (grid->currentRow() >= 0 && grid->currentRow() < grid->rowCount() - 1)
            moveRow(grid->currentRow(), grid->currentRow() + 1);
        break;
    case 5: // 保存
        // Committing the open editor first makes texts() include the text still being typed.
        endCellEdit();
        save();
        break;
    case 6: // 退出
        close();
        break;
    default:
        break;
    }
}

void PipeEditorWindow::save()
{
    PipeMaterialCheck check;
    try {
        check =
            SaveCustomPipe(m_customPipeFile, texts(),
                           {DitchEntryName(DitchKind::Rectangular), DitchEntryName(DitchKind::Trapezoidal)});
    } catch (const LanhengError &e) {
        MessageHelpers::showError(this, e.message());
        return;
    }
    // On success the fields are left as they are.
    if (check.ok()) {
        MessageHelpers::showInformationWithTitle(this, QStringLiteral("保存成功"), QStringLiteral("确认"));
        return;
    }
    MessageHelpers::showError(this, check.message);
    QTableWidget *grid = ui->StringGrid1;
    // The focus goes to the field the check names. A nominal or inner failure selects that row's
    // cell in the matching column.
    switch (check.field) {
    case PipeMaterialCheck::Name:
        ui->cbb_Pipe->setFocus();
        break;
    case PipeMaterialCheck::Rows:
        grid->setFocus();
        break;
    case PipeMaterialCheck::Nominal:
    case PipeMaterialCheck::Inner:
        grid->setCurrentCell(check.row, check.field == PipeMaterialCheck::Nominal ? 0 : 1);
        grid->setFocus();
        break;
    case PipeMaterialCheck::Roughness:
        ui->edt_HW->setFocus();
        ui->edt_HW->selectAll();
        break;
    case PipeMaterialCheck::None:
        break;
    }
}
