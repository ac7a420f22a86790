#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SegmentTable;

// The data file of the detailed line (.txt): the segment table column by column, cell texts as
// they stand. Line 1 is the header "室外详细计算文件，版本号1.10，" followed by the maker's web
// address; lines 2 to 21 hold columns 0 to 19, each the list of the column's cells from its header
// text down. Written in GBK with CR LF after every line; read honouring a UTF-8 or UTF-16
// byte-order mark and any of CR, LF or CR LF. Columns are matched by their header text, so a
// line of a column the table does not know is skipped; the layout 1.00 lacks the extra-flow column,
// which loads as zeros.
namespace DetailDataFile {

// "室外详算数据.txt": the name proposed in the save dialog.
QString proposedName();
// The chosen name with its extension (what follows the last point of the file name) replaced by
// ".txt", added when there is none.
QString targetPath(const QString &chosen);

// Messages: saving an empty table, and a file that is not a data file.
QString emptyTableMessage();
QString notDataFileMessage();

// A list of items joined by ",": an item that holds a character from U+0000 to U+0020, a double
// quote or a comma goes between double quotes with its quotes doubled; others, empty ones
// included, are written bare.
QString joinList(const QStringList &items);
// A list read back: blanks and control characters before an item are skipped; an item is a quoted
// string (a doubled quote stands for one; an unclosed one runs to the end) or a run of characters
// above U+0020 up to a comma or blank; blanks after it are skipped and a comma starts the next
// item; a comma right at the end adds one empty item.
QStringList splitList(const QString &line);

// The file's text (lines ended by CR LF) and its GBK bytes.
QString text(const SegmentTable &table, const QString &webAddress);
QByteArray bytes(const SegmentTable &table, const QString &webAddress);

// Writes the table to path, replacing the file whole or not at all. Throws LanhengError with
// emptyTableMessage() for an empty table and with a message naming the file and the system's
// reason when it cannot be written.
void save(const SegmentTable &table, const QString &path, const QString &webAddress);

enum class LoadResult {
    Loaded,
    NotDataFile, // line 1 lacks "室外详细计算文件": the table is unchanged
};

// Reads a file's bytes into the table. Every line whose first item is a header text sets the
// table's row count to its number of items less the header and fills that column; a column the
// file has no line for keeps its cells, cut or extended. A file without any data row leaves the
// empty table. The totals are not touched.
LoadResult load(SegmentTable &table, const QByteArray &bytes);
// The same from a file; throws LanhengError naming the file and the system's reason when it
// cannot be read, and then leaves the table unchanged.
LoadResult loadFile(SegmentTable &table, const QString &path);

} // namespace DetailDataFile
