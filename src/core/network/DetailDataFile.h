#pragma once

#include "network/LineSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class SegmentTable;

// The data file of the detailed line (.txt): the segment table column by column, cell texts as
// they stand. Line 1 is the header "室外详细计算文件，版本号1.10，" followed by the maker's web
// address; lines 2 to 21 hold columns 0 to 19, each the list of the column's cells from its header
// text down. A table with node names or ground levels writes "版本号1.20" and the lines of columns
// 20 to 27 after them; an older reader skips those lines. Written in GBK (UTF-8 with its mark when GBK cannot
// hold a cell) with CR LF after every line; read honouring a UTF-8 or UTF-16 byte-order mark and any of CR,
// LF or CR LF. Columns are matched by their header text, so a line of a column the table does not know is
// skipped; the layout 1.00 lacks the extra-flow column, which loads as zeros.
//
// After the columns the window writes lines that name no column, so older readers skip them:
// the settings of the line (省/直辖市, 市/地, 暴雨强度公式, 总公式优先, 地面集水时间t1(分钟),
// 默认坡度(‰), 按内径计算, and for a network file or settings other than the defaults 最小覆土m and
// 下游设计流量不小于上游), the project's fields (工程名称, 编制单位, 设计, 校核), whether the
// results are current (计算结果: 未计算, 有效, or 已过期 and the reason) and the last run's kind
// (计算方式: 初算 or 复算). Flags are "1" or "0".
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
// The same; *separated tells whether every item was followed by a comma or the end of the line
// (false when a blank or control character split a bare item).
QStringList splitListChecked(const QString &line, bool *separated);

// The file's text (lines ended by CR LF) and its bytes: GBK while GBK holds every character, else
// UTF-8 behind its byte-order mark, so that no cell is written as "?". With settings, the lines of
// the settings, the project and the results follow the columns.
QString text(const SegmentTable &table, const QString &webAddress, const LineSettings *settings = nullptr);
QByteArray bytes(const SegmentTable &table, const QString &webAddress,
                 const LineSettings *settings = nullptr);

// Writes the table to path, replacing the file whole or not at all. Throws LanhengError with
// emptyTableMessage() for an empty table and with a message naming the file and the system's
// reason when it cannot be written.
void save(const SegmentTable &table, const QString &path, const QString &webAddress,
          const LineSettings *settings = nullptr);

enum class LoadResult {
    Loaded,
    NotDataFile, // line 1 lacks "室外详细计算文件": the table is unchanged
};

// Reads a file's bytes into the table. Every line whose first item is a header text sets the
// table's row count to its number of items less the header and fills that column; a column the
// file has no line for keeps its cells, cut or extended. A file without any data row leaves the
// empty table. The totals are those of the loaded cells.
//
// The settings the file names go to *settings (none for a file without them, which then keeps the
// caller's); the project's fields, when the file has them, replace the table's. The results take
// the file's state; a file without it holds current results when any segment has a capacity, and
// the settings they were computed under are the file's (unknown without them).
//
// A damaged file is refused whole with LanhengError naming the line, the table unchanged: a line
// holding a control character other than a tab, a line where a blank or control character splits
// a bare cell, and column lines that disagree in their number of items.
LoadResult load(SegmentTable &table, const QByteArray &bytes,
                std::optional<LineSettings> *settings = nullptr);
// The same from a file; throws LanhengError naming the file and the system's reason when it
// cannot be read, and then leaves the table unchanged.
LoadResult loadFile(SegmentTable &table, const QString &path,
                    std::optional<LineSettings> *settings = nullptr);

} // namespace DetailDataFile
