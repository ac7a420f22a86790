// The list reader of the data file on any line, and the writer: whatever items were read, written
// and read again they are the same items. Every line of the file begins with its column's header
// text; without it a list of one empty item would be written as an empty line, which reads back as
// no item at all.
#include "FuzzSupport.h"
#include "network/DetailDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList items = QStringList{QStringLiteral("管段编号")} +
                              DetailDataFile::splitList(QString::fromUtf8(FuzzInput(data, size)));
    const QString written = DetailDataFile::joinList(items);
    if (DetailDataFile::splitList(written) != items)
        FuzzFail("a written list read back as other items", written);
    return 0;
}
