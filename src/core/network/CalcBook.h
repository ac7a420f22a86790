#pragma once

#include "network/DesignChecks.h"
#include "network/LineSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The calculation book: the detailed drainage line as an .xlsx workbook, made from the built-in
// template ":/CALCBOOK" (resources/calcbook). The template's placeholder comments are replaced by
// the header texts and its two row templates are repeated once per segment; nothing is computed.

// Texts of the header block, as the main window and the calculation state hold them.
struct CalcBookHeader
{
    QString province;        // selected province
    QString city;            // selected city
    QString defaultMaterial; // the pipe material selected in the main window
    QString returnPeriod;    // return period P (years) of the calculation state, shortest decimal form
    QString formulaText;     // printed one-line form of the formula last used; empty when none
    // The project's fields of row 2 (设计 as 计算人, 校核 as 复核); a blank one prints a line to fill
    // in by hand.
    ProjectInfo project;
};

// One formula the segments' intensities came from, with the segments it served.
struct CalcBookFormula
{
    QString title;           // its conditions in words ("t≤5min")
    QString text;            // printed one-line form
    QString source;          // 公式出处
    QString segments;        // "1-2、2-3"
    QString segmentsOutside; // those whose P or t lie outside its conditions; empty when none
};

// The formula cell of Sheet1 when the segments used more than one formula.
QString CalcBookSeveralFormulasText();

// The second sheet, "计算依据与校核": where every number of Sheet1 comes from, and the design check.
// Texts as they are printed, each after its label.
struct CalcBookBasis
{
    QString region;           // "广东省-广州市"
    QString formulaText;      // printed one-line form of the formula
    QString formulaType;      // symbol, unit and logarithm of the formula, in words
    QString formulaSource;    // 公式出处; "自定义" for the user's own formula
    QString formulaArea;      // 适用地区
    QString formulaCondition; // 适用条件
    QString t1;               // "10 min"
    QString defaultSlope;     // "3.0‰"
    QString diameterBasis;    // "按内径计算" or "按公称直径计算"
    // The rules of the levels and of the flow; a blank one prints no row.
    QString connection;    // "管顶平接…": how the inverts meet at a manhole
    QString minCover;      // "0.7 m（明沟不计覆土）"
    QString flowRule;      // "下游设计流量不小于上游：采用" or "…：不采用"
    QString catalogue;     // catalogue version and last update
    QString program;       // program name and version
    QStringList standards; // one row each: a standard with the clauses used
    // Every formula the run used, with its segments; empty when the run's formulas are not known.
    QList<CalcBookFormula> formulas;
    QList<DesignFinding> findings;
};

// The sheet's name.
QString CalcBookBasisSheetName();

// The sheet of levels, "管道高程", after Sheet1: per segment its nodes, length, section, slope, fall,
// and at both ends the ground level, the invert level and the burial depth. The book carries it
// when any row holds a level (table columns 22 to 27).
QString CalcBookLevelsSheetName();
bool CalcBookHasLevels(const QList<QStringList> &rows);

struct CalcBookData
{
    CalcBookHeader header;
    // The data rows of the segment table, each with its cell texts in table column order
    // (0 the segment number, 13 the material, 14 the diameter or ditch width, …, 20 and 21 the
    // start and end node, 22 to 27 the levels). Missing cells count as blank; a blank node name is
    // the row's default one (row i runs from i + 1 to i + 2).
    QList<QStringList> rows;
    // The basis sheet, the book's last; without it the book holds Sheet1 (and the levels) alone.
    std::optional<CalcBookBasis> basis = std::nullopt;
};

struct CalcBookOptions
{
    // The template archive; empty means the built-in ":/CALCBOOK".
    QByteArray templateArchive;
    // Called once the new book is complete and only when the target exists; it must take the old
    // file away (the window sends it to the recycle bin) and return false when it cannot. Unset,
    // the new book simply replaces the old file.
    std::function<bool(const QString &target)> removeOldTarget;
};

// The message of an export with no segment to print.
QString CalcBookEmptyMessage();
// The message when the old target cannot be taken away.
QString CalcBookTargetBusyMessage();

// True when the table holds no segment: no row, or a first row whose number cell is blank.
bool IsCalcBookEmpty(const QList<QStringList> &rows);

// "%s-%s 室外详算结果.xlsx" of province and city: the name proposed in the save dialog.
QString ProposedCalcBookName(const QString &province, const QString &city);

// The chosen file name with its extension (what follows the last point of the name) replaced by
// ".xlsx", added when there is none.
QString CalcBookTargetPath(const QString &chosen);

// The built-in template archive; throws LanhengError when the program was linked without it.
QByteArray BuiltInCalcBookTemplate();

// The finished workbook, byte for byte. The template's parts are filled and packed again with
// Deflate in memory; nothing is written to disk. Throws LanhengError: CalcBookEmptyMessage() for an
// empty table, otherwise a message naming the template and what is wrong with it.
QByteArray BuildCalcBook(const CalcBookData &data, const QByteArray &templateArchive = {});

// Writes the workbook to targetPath atomically (SaveFileAtomically): the book is built in memory and
// the target replaced whole, so a failed or killed export leaves any old file as it was and nothing
// beside it or in the temporary folder. Throws LanhengError as BuildCalcBook does, with
// CalcBookTargetBusyMessage() when removeOldTarget fails, and with a message naming the target and
// the system's reason when it cannot be written.
void ExportCalcBook(const CalcBookData &data, const QString &targetPath, const CalcBookOptions &options = {});
