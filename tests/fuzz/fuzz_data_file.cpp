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
    // GBK cannot hold every character; a cell that it cannot is written as GBK's replacement, so
    // only tables GBK can hold must come back exactly.
    bool encodable = true;
    for (const QStringList &row : table.rows()) {
        for (const QString &cell : row)
            encodable = encodable && GbkText::canEncode(cell);
    }
    SegmentTable reread;
    if (DetailDataFile::load(reread, DetailDataFile::bytes(table, QStringLiteral("www.example.cn"))) !=
        DetailDataFile::LoadResult::Loaded)
        FuzzFail("a saved table is not a data file");
    if (encodable && reread.rows() != table.rows())
        FuzzFail("a saved table loaded with other cells");
    return 0;
}
