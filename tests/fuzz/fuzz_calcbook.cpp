// The workbook writer fed with hostile cell texts: control characters, lone surrogates, markup,
// huge texts. The book is written or refused with a message, and every XML part of a written book
// is well-formed.
//
// Input: lines of cells separated by tabs; the first line holds the five header texts and the
// four project fields. An input starting with an odd byte is read as UTF-16, so that texts can
// hold lone surrogates; otherwise as UTF-8.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "network/CalcBook.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QXmlStreamReader>

namespace {

QString decode(const QByteArray &bytes)
{
    if (bytes.isEmpty() || (bytes.at(0) & 1) == 0)
        return QString::fromUtf8(bytes);
    return QString(reinterpret_cast<const QChar *>(bytes.constData() + 1), (bytes.size() - 1) / 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray bookTemplate = [] {
        ZipWriter writer;
        writer.addFolder(QStringLiteral(LANHENG_CALCBOOK_TEMPLATE_DIR));
        return writer.finish();
    }();
    const QStringList lines = decode(FuzzInput(data, size)).split(QLatin1Char('\n'));
    const QStringList head = lines.value(0).split(QLatin1Char('\t'));
    CalcBookData book;
    book.header = {head.value(0), head.value(1),
                   head.value(2), head.value(3),
                   head.value(4), {head.value(5), head.value(6), head.value(7), head.value(8)}};
    for (qsizetype i = 1; i < lines.size(); ++i)
        book.rows.append(lines.at(i).split(QLatin1Char('\t')));

    QByteArray workbook;
    try {
        workbook = BuildCalcBook(book, bookTemplate);
    } catch (const LanhengError &error) {
        if (!IsCalcBookEmpty(book.rows))
            FuzzFail("a book with segments was refused", error.message());
        return 0;
    }
    const ZipReader reader(workbook, QStringLiteral("book.xlsx"));
    for (qint64 i = 0; i < reader.entryCount(); ++i) {
        const ZipEntryInfo entry = reader.entry(i);
        if (!entry.name.endsWith(QLatin1String(".xml")) && !entry.name.endsWith(QLatin1String(".rels")))
            continue;
        QXmlStreamReader xml(reader.readAll(i, 64 << 20));
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            FuzzFail("a part of the book is not well-formed XML",
                     entry.name + QStringLiteral(": ") + xml.errorString());
    }
    return 0;
}
