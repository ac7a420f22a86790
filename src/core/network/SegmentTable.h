#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The segment table of the detailed line: one drainage line of pipe and ditch segments, row 0 the
// most upstream one, each receiving everything the row above carries. Every cell is text: numbers
// are written rounded (FormatRounded) and every later reader takes the written text back, so the
// rounded value is the value later steps use. Units: lengths in m, areas in ha, times in min,
// intensities and unit flows in L/s·ha, flows in L/s, slopes in ‰, pipe diameters in mm, ditch
// widths and depths in m.
//
// Rows here are the data rows, counted from 0; the header texts are separate. Column 0 is
// positional: data row i reads "i+1-i+2" (1-2, 2-3, …) once the row editor has written a row, and
// the row operations never move it.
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
    };
    static constexpr int kColumns = 20;

    // The header texts of columns 0 to 19 (row 0 of the table and of the data file).
    static const QStringList &headers();
    // The column whose header text equals the text exactly; -1 when none.
    static int columnOfHeader(const QString &header);

    // The empty table: one blank data row, totals "0.00".
    SegmentTable();

    int rowCount() const { return int(m_rows.size()); }
    const QString &cell(int row, int column) const { return m_rows.at(row).at(column); }
    void setCell(int row, int column, const QString &text) { m_rows[row][column] = text; }
    const QStringList &row(int row) const { return m_rows.at(row); }
    // The data rows, each with its 20 cells.
    const QList<QStringList> &rows() const { return m_rows; }
    bool isDataRow(int row) const { return row >= 0 && row < rowCount(); }

    // The table holds no segment: the number cell of its first data row is blank after trimming.
    // Every command tests emptiness this way.
    bool isEmpty() const;

    // Cuts or extends the table to n data rows (at least one); new rows are blank.
    void setRowCount(int n);
    // The data rows replaced whole; each row is cut or padded to 20 cells, and no row at all gives
    // one blank row.
    void setRows(QList<QStringList> rows);
    // Appends a blank data row.
    void appendRow();
    // Blanks every cell of the row.
    void blankRow(int row);
    // Column 0 of every data row: row i reads i + 1, "-", i + 2.
    void renumber();

    // Removes the segment: the rows below move up by one in columns 1 to 19 and the last row goes;
    // the only data row is blanked instead (the empty table). Nothing for a row outside the table.
    void deleteRow(int row);
    // Swaps columns 1 to 19 with the row above (below); false, and nothing changed, for the first
    // (last) row, a row outside the table or an empty table.
    bool moveRowUp(int row);
    bool moveRowDown(int row);
    // Appends a row and moves rows row … last down by one in columns 1 to 19; the row itself keeps
    // its old cells until it is written.
    void openRowBefore(int row);
    // The empty table: one blank data row and the cleared totals "0.00" and "0.0000".
    void clear();

    // The two read-only totals below the table: total length (m, 2 decimals) and the area of the
    // whole line (ha, 4 decimals). Set by the network calculation and by clearing only.
    QString totalLength = QStringLiteral("0.00");
    QString totalArea = QStringLiteral("0.00");

private:
    void swapCells(int a, int b);

    QList<QStringList> m_rows;
};
