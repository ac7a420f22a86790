/*
 * Reads formula CSV bytes into FormulaDrafts. The encoding is detected and the text decoded,
 * ParseCsv splits it into records, and the header row is mapped to column indexes. Each later
 * non-blank row becomes a draft: its fields are looked up by column name, the unit, style and log
 * words are converted, and the draft is checked with CheckFormulaDraft. The first fault anywhere
 * throws LanhengError, so the caller gets every row or none.
 */
#include "FormulaImport.h"

#include "LanhengError.h"
#include "calc/FormulaCheck.h"
#include "catalogue/CsvReader.h"
#include "platform/FileErrors.h"

#include <optional>

#include <QHash>

namespace {

// Header names are trimmed and lowercased before they are compared with these, so "Province "
// matches "province". All eight must be present.
const QStringList kRequired = {QStringLiteral("province"), QStringLiteral("city"), QStringLiteral("unit"),
                               QStringLiteral("style"),    QStringLiteral("log"),  QStringLiteral("a1"),
                               QStringLiteral("b"),        QStringLiteral("n")};
// At least one of these two must be present. Which one a row uses depends on that row's style.
const QStringList kParameters = {QStringLiteral("c"), QStringLiteral("a1c")};

// Marks that reorder text on screen: a name holding one shows differently from what is stored.
std::optional<char32_t> bidiControl(const QString &text)
{
    // Returns the first code point in U+202A–U+202E or U+2066–U+2069, so the error can name it;
    // U+202E is shown as "202E".
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return c;
    }
    return std::nullopt;
}

bool isBlank(const QStringList &record)
{
    // An empty record counts as blank too, because all_of is true over no fields.
    return std::all_of(record.cbegin(), record.cend(),
                       [](const QString &f) { return f.trimmed().isEmpty(); });
}

} // namespace

QString FormulaCsvEncodingNote(GbkText::FileEncoding encoding)
{
    switch (encoding) {
    case GbkText::FileEncoding::Gbk:
        return QStringLiteral("按GBK编码读取CSV文件");
    case GbkText::FileEncoding::Utf8:
        return QStringLiteral("按UTF-8编码读取CSV文件");
    case GbkText::FileEncoding::Utf8Bom:
        return QStringLiteral("按UTF-8（带BOM）编码读取CSV文件");
    case GbkText::FileEncoding::Utf16LeBom:
        return QStringLiteral("按UTF-16 LE编码读取CSV文件");
    case GbkText::FileEncoding::Utf16BeBom:
        return QStringLiteral("按UTF-16 BE编码读取CSV文件");
    }
    // Reached only for a value outside the listed enumerators; it gives an empty note.
    return QString();
}

QList<FormulaDraft> ReadFormulaCsv(const QByteArray &bytes, GbkText::FileEncoding *encoding)
{
    // Excel saves CSV in the ANSI code page (GBK) or, as "Unicode text", in UTF-16 with a mark.
    const GbkText::FileEncoding read = GbkText::detectEncoding(bytes);
    // The encoding is stored before parsing, so the caller has it even when the import then
    // throws.
    if (encoding)
        *encoding = read;
    const QList<QStringList> records = ParseCsv(GbkText::decodeAs(bytes, read));
    if (records.isEmpty())
        throw LanhengError(QStringLiteral("CSV文件是空的，第1行应为列名"));

    QHash<QString, qsizetype> columns;
    QStringList unknown;
    const QStringList &header = records.first();
    // A duplicate throws at once. Unknown names are collected in their original case so that all
    // missing and unknown columns are reported in one message; "C" and "c" together count as a
    // duplicate.
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed().toLower();
        if (!kRequired.contains(name) && !kParameters.contains(name))
            unknown << header.at(i).trimmed();
        else if (columns.contains(name))
            throw LanhengError(QStringLiteral("CSV文件第1行：列 %1 出现了两次").arg(name));
        else
            columns.insert(name, i);
    }
    QStringList missing;
    for (const QString &name : kRequired) {
        if (!columns.contains(name))
            missing << name;
    }
    // Missing both parameter columns is reported as the single item "c/a1c".
    if (!columns.contains(kParameters.at(0)) && !columns.contains(kParameters.at(1)))
        missing << QStringLiteral("c/a1c");
    if (!missing.isEmpty() || !unknown.isEmpty()) {
        QStringList parts;
        if (!missing.isEmpty())
            parts << QStringLiteral("缺少列：%1").arg(missing.join(QStringLiteral("、")));
        if (!unknown.isEmpty())
            parts << QStringLiteral("未知的列：%1").arg(unknown.join(QStringLiteral("、")));
        throw LanhengError(QStringLiteral("CSV文件第1行：") + parts.join(QStringLiteral("；")));
    }

    QList<FormulaDraft> drafts;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &record = records.at(r);
        if (isBlank(record))
            continue;
        // Record r is shown as row r + 1, so the header is row 1 and the first formula row is row
        // 2.
        const QString where = QStringLiteral("CSV文件第%1行：").arg(r + 1);
        auto field = [&record, &columns](const QString &name) {
            // A column absent from the header, or a row shorter than the header, gives an empty
            // field, not an error.
            const qsizetype i = columns.value(name, -1);
            return i >= 0 && i < record.size() ? record.at(i).trimmed() : QString();
        };
        FormulaDraft draft;
        draft.province = field(QStringLiteral("province"));
        draft.city = field(QStringLiteral("city"));
        for (const QString &column : {QStringLiteral("province"), QStringLiteral("city")}) {
            if (const std::optional<char32_t> c = bidiControl(field(column)))
                throw LanhengError(where + QStringLiteral("%1 列含有改变文字方向的控制字符 U+%2，请删去")
                                               .arg(column, QString::number(uint(*c), 16).toUpper()));
        }
        draft.unit = FormulaUnitOfWord(field(QStringLiteral("unit")));
        draft.style = FormulaStyleOfWord(field(QStringLiteral("style")));
        draft.log = FormulaLogOfWord(field(QStringLiteral("log")));
        // The conversions return a negative value for a word they do not know; the three results
        // are tested in the order unit, style, log.
        if (draft.unit < 0)
            throw LanhengError(where + QStringLiteral("unit 应为 q、i-min 或 i-h"));
        if (draft.style < 0)
            throw LanhengError(where + QStringLiteral("style 应为 1 或 2"));
        if (draft.log < 0)
            throw LanhengError(where + QStringLiteral("log 应为 lg 或 ln"));
        draft.a1 = field(QStringLiteral("a1"));
        draft.c = field(QStringLiteral("c"));
        draft.a1c = field(QStringLiteral("a1c"));
        // The parameter of the other style must not carry a value that would be dropped silently.
        const QString other =
            draft.style == FormulaDraft::StyleTwo ? QStringLiteral("c") : QStringLiteral("a1c");
        if (!field(other).isEmpty())
            throw LanhengError(where + QStringLiteral("样式%1的公式不用 %2 列")
                                           .arg(draft.style == FormulaDraft::StyleTwo ? QStringLiteral("二")
                                                                                      : QStringLiteral("一"),
                                                other));
        draft.setSecondParameter(draft.secondParameter());
        draft.b = field(QStringLiteral("b"));
        draft.n = field(QStringLiteral("n"));
        if (const std::optional<DraftFault> fault = CheckFormulaDraft(draft))
            throw LanhengError(where + fault->problem);
        drafts << draft;
    }
    // A file whose rows are all blank also ends here.
    if (drafts.isEmpty())
        throw LanhengError(QStringLiteral("CSV文件只有列名，没有公式行"));
    return drafts;
}

QList<FormulaDraft> ReadFormulaCsvFile(const QString &path, GbkText::FileEncoding *encoding)
{
    // The file is read with the size cap first, so an oversized or unreadable file fails before
    // anything is decoded.
    return ReadFormulaCsv(ReadFileWithin(path, kMaxFormulaCsvBytes, QStringLiteral("CSV文件")), encoding);
}
