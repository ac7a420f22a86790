// The data file reader on any bytes, 1.00 files included: a table, "not a data file" or a damaged
// file refused, and a loaded table saves and loads again to the same cells.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "platform/GbkText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SegmentTable table;
    try {
        if (DetailDataFile::load(table, FuzzInput(data, size)) != DetailDataFile::LoadResult::Loaded)
            return 0;
    } catch (const LanhengError &) {
        // A damaged file is refused whole; the table must not have changed.
        if (!table.isEmpty() || table.rowCount() != 1)
            FuzzFail("a refused file changed the table");
        return 0;
    }
    if (table.rowCount() < 1)
        FuzzFail("a loaded table without a row");
    // A table GBK cannot hold is written in UTF-8 behind its mark; only text no encoding holds
    // (a lone surrogate from a UTF-16 file) may come back otherwise.
    bool encodable = true;
    for (const QStringList &row : table.rows()) {
        for (const QString &cell : row)
            encodable = encodable && GbkText::canEncodeAs(cell, GbkText::FileEncoding::Utf8Bom);
    }
    SegmentTable reread;
    if (DetailDataFile::load(reread, DetailDataFile::bytes(table, QStringLiteral("www.example.cn"))) !=
        DetailDataFile::LoadResult::Loaded)
        FuzzFail("a saved table is not a data file");
    if (encodable && reread.rows() != table.rows())
        FuzzFail("a saved table loaded with other cells");
    return 0;
}
