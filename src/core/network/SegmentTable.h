#pragma once

#include "network/LineSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The segment table of the detailed line: one drainage line of pipe and ditch segments, row 0 the
// most upstream one, each receiving everything the row above carries. Every cell is text: numbers
// are written rounded (FormatRounded) and every later reader takes the written text back, so the
// rounded value is the value later steps use. Units: lengths in m, areas in ha, times in min,
// intensities and unit flows in L/s·ha, flows in L/s, slopes in ‰, pipe diameters in mm, ditch
// widths and depths in m.
//
// Rows here are the data rows, counted from 0; the header texts are separate. Each segment runs
// from a start node to an end node (columns 20 and 21); blank names are the defaults of the row:
// row i runs from "i+1" to "i+2", so a table typed without names is the chain 1-2, 2-3, … Column 0
// reads start + "-" + end. The segments form trees (see NetworkTopology); rows may stand in any
// order. Ground levels (columns 22, 23) are optional inputs; invert levels and burial depths
// (24 to 27) are results.
class SegmentTable
{
public:
    enum Column {
        Number = 0,            // 管段编号: "1-2", "2-3", …
        Length = 1,            // length L, m, 2 decimals
        Area = 2,              // own catchment area, ha, 4 decimals
        CarriedArea = 3,       // area carried in from upstream, ha, 4 decimals
        ReturnPeriod = 4,      // P, years, 1 decimal
        ConcentrationTime = 5, // t at the segment's head, min, 3 decimals
        FlowTime = 6,          // flow time through the segment, min, 3 decimals
        Intensity = 7,         // q, L/s·ha, 2 decimals
        RunoffCoefficient = 8, // ψ of the own area, 3 decimals
        MeanRunoff = 9,        // area-weighted mean ψ, 3 decimals
        UnitFlow = 10,         // mean ψ × q, L/s·ha, 2 decimals
        ExtraFlow = 11,        // flow from outside the drained area, L/s, 2 decimals
        DesignFlow = 12,       // L/s, 2 decimals
        Material = 13,         // pipe material, or "矩形明沟 n=…" / "梯形明沟 n=… m=…"
        Diameter = 14,         // pipe: prefix + nominal diameter (DN300); ditch: bottom width "%g"
        InnerDiameter = 15,    // pipe: diameter used, mm; ditch: "%g×%g" of width and water depth
        Slope = 16,            // ‰, 1 decimal
        Velocity = 17,         // m/s, 2 decimals
        Capacity = 18,         // L/s, 3 decimals
        Fall = 19,             // slope × length ÷ 1000, m, 3 decimals
        StartNode = 20,        // 起点: node name, blank for the row's default
        EndNode = 21,          // 终点: node name, blank for the row's default
        GroundStart = 22,      // ground level at the start, m, 3 decimals; optional input
        GroundEnd = 23,        // ground level at the end, m, 3 decimals; optional input
        InvertStart = 24,      // invert level at the start, m, 3 decimals
        InvertEnd = 25,        // invert level at the end, m, 3 decimals
        DepthStart = 26,       // burial depth (ground − invert) at the start, m, 3 decimals
        DepthEnd = 27,         // burial depth at the end, m, 3 decimals
    };
    static constexpr int kColumns = 28;
    // The columns of a single line without names or levels: 0 to 19, the layout of a data file
    // under 1.10.
    static constexpr int kLineColumns = 20;

    // The header texts of all columns (row 0 of the table and of the data file).
    static const QStringList &headers();
    // The column whose header text equals the text exactly; -1 when none.
    static int columnOfHeader(const QString &header);

    // The empty table: one blank data row, totals "0.00".
    SegmentTable();

    int rowCount() const { return int(m_rows.size()); }
    const QString &cell(int row, int column) const { return m_rows.at(row).at(column); }
    void setCell(int row, int column, const QString &text) { m_rows[row][column] = text; }
    const QStringList &row(int row) const { return m_rows.at(row); }
    // The data rows, each with its kColumns cells.
    const QList<QStringList> &rows() const { return m_rows; }
    bool isDataRow(int row) const { return row >= 0 && row < rowCount(); }

    // The table holds no segment: the number cell of its first data row is blank after trimming.
    // Every command tests emptiness this way.
    bool isEmpty() const;

    // Cuts or extends the table to n data rows (at least one); new rows are blank.
    void setRowCount(int n);
    // The data rows replaced whole; each row is cut or padded to kColumns cells, and no row at all
    // gives one blank row.
    void setRows(QList<QStringList> rows);
    // Appends a blank data row.
    void appendRow();
    // Blanks every cell of the row.
    void blankRow(int row);
    // Column 0 of every data row from its effective names: start + "-" + end. A row with default
    // names reads i + 1, "-", i + 2; a named row keeps its own.
    void renumber();

    // ----- node names -----
    // The effective names of the row: the cell, or the row's default ("i+1", "i+2") when blank.
    QString startNode(int row) const;
    QString endNode(int row) const;
    // Both name cells of the row are blank.
    bool hasDefaultNames(int row) const;
    // Every row carries default names.
    bool allDefaultNames() const;
    // Any ground level cell of any row is filled.
    bool hasLevels() const;

    // Removes the segment (the results become stale): the rows below move up by one in columns 1 to
    // 27 (names and levels move with their segment) and the last row goes; the only data row is
    // blanked instead (the empty table). Nothing for a row outside the table.
    void deleteRow(int row);
    // Swaps columns 1 to 27 with the row above (below), which makes the results stale; false, and
    // nothing changed, for the first (last) row, a row outside the table or an empty table.
    bool moveRowUp(int row);
    bool moveRowDown(int row);
    // Appends a row and moves rows row … last down by one in columns 1 to 27; the row itself keeps
    // its old cells until it is written. The results become stale.
    void openRowBefore(int row);
    // The empty table: one blank data row, the cleared totals "0.00" and "0.0000", no results.
    void clear();

    // The totals of the cells as they stand, as a run computes them: the sum of the lengths and the
    // area of the whole network (the sum of the own areas, carried down segment by segment at 4
    // decimals).
    // A cell that is not a number counts as 0. Loading shows them at once.
    void updateTotals();

    // ----- the results and whether they still hold -----
    // The columns a run writes (carried area, times, intensity, mean ψ, unit and design flow,
    // diameter used or ditch W×H, velocity, capacity, fall, invert levels and burial depths), and on a pipe
    // row also the diameter, which the initial run chooses. Slopes are inputs: a run only fills blank ones.
    static bool isResultColumn(int column);
    bool isResultCell(int row, int column) const;

    enum class Results {
        None,    // never computed, or cleared
        Current, // as the last run left them
        Stale,   // something that can alter a result changed since: staleReason() says what
    };
    Results results() const { return m_results; }
    const QString &staleReason() const { return m_staleReason; }
    // The kind of the last run: 复算 (true) or 初算.
    bool lastRunRecheck() const { return m_lastRunRecheck; }
    // The settings the last run used; none when unknown.
    const std::optional<LineSettings> &runSettings() const { return m_runSettings; }

    // A run (done or stopped) under these settings: its results are current.
    void markComputed(bool recheck, const LineSettings &used);
    // Current results become stale for this reason; stale ones keep their first reason.
    void markStale(const QString &reason);
    // The settings as they are now: current results computed under others become stale.
    void noteSettings(const LineSettings &now);
    // The state as a data file stored it.
    void setResultState(Results results, const QString &staleReason, bool recheck,
                        const std::optional<LineSettings> &used);

    // The two read-only totals below the table: total length (m, 2 decimals) and the area of the
    // whole line (ha, 4 decimals). Set by the network calculation, by updateTotals and by clearing.
    QString totalLength = QStringLiteral("0.00");
    QString totalArea = QStringLiteral("0.00");

    // The project's fields, kept with the line in its data file and printed in the book's header.
    ProjectInfo project;

private:
    void swapCells(int a, int b);
    // Column 0 of a row whose cells moved: a named row reads its names; a row with default names
    // takes its position's number unless its number cell is blank.
    void refreshNumber(int row);

    QList<QStringList> m_rows;
    Results m_results = Results::None;
    QString m_staleReason;
    bool m_lastRunRecheck = false;
    std::optional<LineSettings> m_runSettings;
};
