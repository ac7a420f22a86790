#include "FormulaImport.h"

#include "LanhengError.h"
#include "calc/FormulaCheck.h"
#include "catalogue/CsvReader.h"

#include <QHash>

namespace {

const QStringList kRequired = {QStringLiteral("province"), QStringLiteral("city"), QStringLiteral("unit"),
                               QStringLiteral("style"),    QStringLiteral("log"),  QStringLiteral("a1"),
                               QStringLiteral("b"),        QStringLiteral("n")};
const QStringList kParameters = {QStringLiteral("c"), QStringLiteral("a1c")};

bool isBlank(const QStringList &record)
{
    return std::all_of(record.cbegin(), record.cend(),
                       [](const QString &f) { return f.trimmed().isEmpty(); });
}

} // namespace

QList<FormulaDraft> ReadFormulaCsv(const QByteArray &bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.mid(3);
    const QList<QStringList> records = ParseCsv(QString::fromUtf8(body));
    if (records.isEmpty())
        throw LanhengError(QStringLiteral("CSV文件是空的，第1行应为列名"));

    QHash<QString, qsizetype> columns;
    QStringList unknown;
    const QStringList &header = records.first();
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed().toLower();
        if (!kRequired.contains(name) && !kParameters.contains(name))
            unknown << header.at(i).trimmed();
        else
            columns.insert(name, i);
    }
    QStringList missing;
    for (const QString &name : kRequired) {
        if (!columns.contains(name))
            missing << name;
    }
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
        const QString where = QStringLiteral("CSV文件第%1行：").arg(r + 1);
        auto field = [&record, &columns](const QString &name) {
            const qsizetype i = columns.value(name, -1);
            return i >= 0 && i < record.size() ? record.at(i).trimmed() : QString();
        };
        FormulaDraft draft;
        draft.province = field(QStringLiteral("province"));
        draft.city = field(QStringLiteral("city"));
        draft.unit = FormulaUnitOfWord(field(QStringLiteral("unit")));
        draft.style = FormulaStyleOfWord(field(QStringLiteral("style")));
        draft.log = FormulaLogOfWord(field(QStringLiteral("log")));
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
            throw LanhengError(
                where + DraftFieldProblem(fault->field, SkeletonOf(draft.unit, draft.style, draft.log)));
        drafts << draft;
    }
    return drafts;
}
