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

// Checks the fields in the editor's order: length, area, return period, runoff coefficient, slope,
// extra flow; for a ditch its width and roughness, for a trapezoidal one its side slope; in modify
// mode a ditch's water depth. Each field must be a positive number within ±kMaxInputMagnitude (the
// extra flow may be 0). Each field that reads is rewritten in its shortest decimal form (a side
// slope typed 2.00 becomes 2); the first one that does not ends the check.
EditorCheck CheckEditorFields(EditorFields &fields, EditorMode mode);

// The 20 cells that a write puts into its row, from checked fields; column 0 stays blank for the
// renumbering. Units are converted (km → m, m2 → ha) and numbers rounded to the table's decimals;
// only modify writes the pipe diameter (the inner one with byInner, else the nominal one) or the
// ditch's width × depth.
QStringList EditorRowCells(const EditorFields &checked, EditorMode mode, bool byInner);

// The row a write goes to, the table opened for it: add appends a row unless the last one is still
// unnumbered; insert opens a row before the current one (as add when there is no current data
// row); modify takes the current row. -1 when modify has no current data row.
int EditorTargetRow(SegmentTable &table, EditorMode mode, int currentRow);

// The whole write: the target row blanked and filled, every row renumbered. -1 and nothing changed
// when there is no target row.
int WriteEditorRow(SegmentTable &table, const EditorFields &checked, EditorMode mode, int currentRow,
                   bool byInner);

// The fields of an editor opened on a row to modify it, with the units its lists show. The
// material is the ditch entry when column 13 names one, else the cell itself.
EditorFields EditorFieldsOfRow(const QStringList &row, bool lengthInKm, bool areaInSquareMetres);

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
