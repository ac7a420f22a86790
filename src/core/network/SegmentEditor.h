#pragma once

#include "catalogue/PipeMaterials.h"

#include <QString>
#include <QStringList>

class SegmentTable;

// The row editor of the segment table: its three modes, the check of its fields, the row it writes
// and the cells it writes there. The dialog reads its controls into EditorFields and shows what
// comes back; everything it decides lives here.

enum class EditorMode {
    Add,    // append rows (the blank row of an empty table first)
    Insert, // put a row before the current one
    Modify, // rewrite the current row, the pipe diameter or ditch water depth included
};

// "添加数据" … : the dialog's caption; "添加" … : the verb on its write button.
QString EditorCaption(EditorMode mode);
QString EditorButtonText(EditorMode mode);

// The editor's fields as its controls hold them.
struct EditorFields
{
    QString startNode;              // edt_StartNode, 起点: a node name
    QString endNode;                // edt_EndNode, 终点
    QString groundStart;            // edt_GroundStart, ground level at the start, m; blank: none
    QString groundEnd;              // edt_GroundEnd, ground level at the end, m
    QString length;                 // edt_PipeLength, in the unit below
    bool lengthInKm = false;        // cbb_PipeLengthUnit: "m" or "km"
    QString area;                   // edt_WaterArea, in the unit below
    bool areaInSquareMetres = true; // cbb_WaterAreaUnit: "ha" or "m2"
    QString repeatYear;             // edt_RepeatYear, years
    QString runoffCoefficient;      // edt_JingLiuXiShu
    QString material;               // cbb_Pipe: a pipe material or one of the two ditch entries
    QString diameter;               // cbb_Diameter: the chosen item ("DN300"); empty when none
    QString nominalDiameter;        // that item's nominal diameter, mm
    QString innerDiameter;          // that item's inner diameter, mm
    QString depth;                  // EditGouShen, water depth, m
    QString width;                  // EditGouKuan, bottom width, m
    QString sideSlope;              // EditBianPoXiShu, m = B/H
    QString roughness;              // EditGouCuCaoXiShu, Manning's n
    QString slope;                  // edt_HengGuanPoDu, ‰
    QString extraFlow;              // edt_ZhuanFlow, L/s
};

// The outcome of the check: the first field that is not a number (its control's object name and
// the balloon text), or none.
struct EditorCheck
{
    bool ok = true;
    QString field;       // "edt_PipeLength" …
    QString balloonText; // "出错：[管段长度]数值有误，请检查！"
};

// Checks the fields in the editor's order: the start and end node, the two ground levels, length,
// area, return period, runoff coefficient, slope, extra flow; for a ditch its width and roughness,
// for a trapezoidal one its side slope; in modify mode a ditch's water depth. A node name must not
// be empty nor hold a comma, a quote, a blank or a tab (the data file and the command line split on
// them), and the end must differ from the start; both blank stand for the row's default names
// ("i+1" and "i+2"), as in the table. The ground levels are both blank or both numbers
// within ±kMaxGroundLevel_m. Each other field must be a positive number within
// ±kMaxInputMagnitude (the extra flow may be 0). Names are trimmed and each number that reads is
// rewritten in its shortest decimal form (a side slope typed 2.00 becomes 2); the first field that
// fails ends the check.
// The node and level messages name the data row `row` (0-based; -1: none), as EditorRowOf gives it.
EditorCheck CheckEditorFields(EditorFields &fields, EditorMode mode, int row = -1);

// The data row a write would go to, the table left as it is; -1 when modify has no current data row.
int EditorRowOf(const SegmentTable &table, EditorMode mode, int currentRow);

// Ground levels beyond this, in m, are a typing error: no site lies 9000 m above or below the datum.
inline constexpr double kMaxGroundLevel_m = 9000;

// Whether a node name can be written: not empty, no comma, quote, blank or tab.
bool IsValidNodeName(const QString &name);

// What the checked fields do to the network once written: the start node must not already start
// another segment (a node has one outgoing segment: a split needs a division rule no standard
// gives), the segment must not close a loop, and a ground level must agree, within 0.0005 m, with
// the level the same node has in another segment. The message names the row (1-based, as the
// write would number it) and the field, and the table is left as it was. Typing as the end node
// the end node of another segment joins the two there: a branch.
EditorCheck CheckEditorNetwork(const SegmentTable &table, const EditorFields &checked, EditorMode mode,
                               int currentRow);

// The detailed line's minimum cover (最小覆土m, over a pipe's crown) as typed in the panel: a number
// from 0 to kMaxMinCover_m. On success the text becomes its shortest form; otherwise the check
// names the field edt_MinCover and its balloon.
inline constexpr double kMaxMinCover_m = 10;
EditorCheck CheckMinCover(QString &text);

// The start and end node a new editor proposes for the row a write would go to: the end node of
// the row above (the first row starts at "1"), and the row's own default end when the start is its
// default start, otherwise a number no segment of the table uses yet.
void ProposeEditorNodes(const SegmentTable &table, EditorMode mode, int currentRow, EditorFields &fields);

// The cells that a write puts into its row, from checked fields; column 0 stays blank for the
// renumbering. Units are converted (km → m, m2 → ha) and numbers rounded to the table's decimals
// (ground levels to 3); only modify writes the pipe diameter (the inner one with byInner, else the
// nominal one) or the ditch's width × depth. The node names are written as typed; WriteEditorRow
// blanks them when they are the row's default names.
QStringList EditorRowCells(const EditorFields &checked, EditorMode mode, bool byInner);

// The row a write goes to, the table opened for it: add appends a row unless the last one is still
// unnumbered; insert opens a row before the current one (as add when there is no current data
// row); modify takes the current row. -1 when modify has no current data row.
int EditorTargetRow(SegmentTable &table, EditorMode mode, int currentRow);

// The whole write: the target row blanked and filled, every row renumbered. Names equal to the
// row's default ones are stored blank, so that the row keeps following its position. -1 and
// nothing changed when there is no target row or when CheckEditorNetwork refuses the write (its
// outcome in *refused).
int WriteEditorRow(SegmentTable &table, const EditorFields &checked, EditorMode mode, int currentRow,
                   bool byInner, EditorCheck *refused = nullptr);

// The fields of an editor opened on a row to modify it, with the units its lists show. The
// material is the ditch entry when column 13 names one, else the cell itself. The node names are
// the cells as they stand (blank for default names); EditorFieldsOfTableRow gives the effective ones.
EditorFields EditorFieldsOfRow(const QStringList &row, bool lengthInKm, bool areaInSquareMetres);
EditorFields EditorFieldsOfTableRow(const SegmentTable &table, int row, bool lengthInKm,
                                    bool areaInSquareMetres);

// The diameters a pipe material offers in the editor: prefix + nominal diameter for each entry
// ("DN300") with its nominal and inner diameters index for index, from the custom pipe file first,
// then the catalogue. Throws LanhengError "管道参数有误：…" when they cannot be read.
struct DiameterList
{
    QStringList items;
    QStringList nominal;
    QStringList inner;
};
DiameterList LoadDiameterList(const PipeSource &source, const QString &material);
