// formula add|modify|delete|import: the user's formulas in the custom formula file, stored by the
// same core functions as the formula dialog.

#include "CliCommands.h"
#include "CliContext.h"

#include "LanhengError.h"
#include "catalogue/FormulaDraft.h"
#include "catalogue/StormFormula.h"
#include "platform/FileErrors.h"
#include "session/FormulaImport.h"

#include <QDir>
#include <QFile>

namespace {

// Every usage error of this command prints the whole text, one line per action.
const QString kUsage = QStringLiteral(
    "formula add --province P --city C --unit q|i-min|i-h --style 1|2 --log lg|ln --a1 A1 (--c C | --a1c "
    "A1C) --b B --n N\n"
    "       formula modify ID [同 add 的选项]\n"
    "       formula delete ID\n"
    "       formula import FILE.csv");

// CliArgs is built once with this set for all four actions, so delete and import must refuse these
// options themselves.
const QSet<QString> kDraftOptions = {QStringLiteral("--province"), QStringLiteral("--city"),
                                     QStringLiteral("--unit"),     QStringLiteral("--style"),
                                     QStringLiteral("--log"),      QStringLiteral("--a1"),
                                     QStringLiteral("--c"),        QStringLiteral("--a1c"),
                                     QStringLiteral("--b"),        QStringLiteral("--n")};

UsageError usage()
{
    return UsageError{QStringLiteral("用法：lanheng-cli ") + kUsage};
}

// Maps the option's word through ofWord. A missing option keeps `current`, and a negative result
// is a UsageError that lists the accepted words.
int selectorOf(const CliArgs &args, const QString &option, int (*ofWord)(const QString &),
               const QString &words, int current)
{
    if (!args.has(option))
        return current;
    const int value = ofWord(args.value(option));
    if (value < 0)
        throw UsageError{QStringLiteral("选项 %1 应为 %2：%3").arg(option, words, args.value(option))};
    return value;
}

// Applies the options given to the draft; a missing one keeps the draft's value.
void applyOptions(const CliArgs &args, FormulaDraft &draft)
{
    // The value falls back to the draft's own field, so modify keeps every value that the user
    // does not name.
    draft.province = args.value(QStringLiteral("--province"), draft.province);
    draft.city = args.value(QStringLiteral("--city"), draft.city);
    draft.unit = selectorOf(args, QStringLiteral("--unit"), FormulaUnitOfWord,
                            QStringLiteral("q、i-min 或 i-h"), draft.unit);
    draft.log =
        selectorOf(args, QStringLiteral("--log"), FormulaLogOfWord, QStringLiteral("lg 或 ln"), draft.log);
    // The second parameter box keeps its text when only the style changes, as in the dialog.
    QString second = draft.secondParameter();
    draft.style = selectorOf(args, QStringLiteral("--style"), FormulaStyleOfWord, QStringLiteral("1 或 2"),
                             draft.style);
    const bool hasC = args.has(QStringLiteral("--c"));
    const bool hasA1c = args.has(QStringLiteral("--a1c"));
    // The second parameter must fit the style in force after --style is applied: style one takes
    // --c, style two takes --a1c. For modify without --style, the stored style decides.
    if (hasC && hasA1c)
        throw UsageError{QStringLiteral("--c 与 --a1c 只能给出一个")};
    if (hasC && draft.style == FormulaDraft::StyleTwo)
        throw UsageError{QStringLiteral("样式二的公式用 --a1c，不用 --c")};
    if (hasA1c && draft.style == FormulaDraft::StyleOne)
        throw UsageError{QStringLiteral("样式一的公式用 --c，不用 --a1c")};
    if (hasC)
        second = args.value(QStringLiteral("--c"));
    if (hasA1c)
        second = args.value(QStringLiteral("--a1c"));
    // Written after the style is final, so the text lands in the parameter of that style.
    draft.setSecondParameter(second);
    draft.a1 = args.value(QStringLiteral("--a1"), draft.a1);
    draft.b = args.value(QStringLiteral("--b"), draft.b);
    draft.n = args.value(QStringLiteral("--n"), draft.n);
}

int idArgument(const CliArgs &args)
{
    args.expectPositional(2, kUsage);
    bool ok = false;
    // Base 10, so "0x10" is refused. Ids are positive, so 0 and negative numbers are refused too.
    const int id = args.positional().at(1).toInt(&ok, 10);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("公式编号应为正整数：%1").arg(args.positional().at(1))};
    return id;
}

// The formula of the id as the lists show it; a formula of a city that chooses by P and t is
// neither modified nor deleted.
Session::FoundFormula editableFormula(Session &session, int id)
{
    const std::optional<Session::FoundFormula> found = session.findFormula(id);
    if (!found)
        throw LanhengError(QStringLiteral("没有编号为%1的公式").arg(id));
    // Formulas of such a city are refused here, before any change is made.
    if (found->automaticCity)
        throw LanhengError(
            QStringLiteral("%1-%2按P-t自动选择公式，其公式不能修改或删除").arg(found->province, found->city));
    return *found;
}

int add(CliContext &context, const CliArgs &args)
{
    // Only the action word may be positional.
    args.expectPositional(1, kUsage);
    const QStringList required = {QStringLiteral("--province"), QStringLiteral("--city"),
                                  QStringLiteral("--unit"),     QStringLiteral("--style"),
                                  QStringLiteral("--log"),      QStringLiteral("--a1"),
                                  QStringLiteral("--b"),        QStringLiteral("--n")};
    for (const QString &option : required) {
        if (!args.has(option))
            throw UsageError{QStringLiteral("formula add 缺少选项 %1").arg(option)};
    }
    // One of the two is required; applyOptions then checks that it fits --style.
    if (!args.has(QStringLiteral("--c")) && !args.has(QStringLiteral("--a1c")))
        throw UsageError{QStringLiteral("formula add 缺少选项 --c 或 --a1c")};
    FormulaDraft draft;
    applyOptions(args, draft);
    // stdout gets only the id that storeFormula returns for the new formula.
    PrintLine(QString::number(context.session().storeFormula(draft)));
    return 0;
}

int modify(CliContext &context, const CliArgs &args)
{
    const int id = idArgument(args);
    Session &session = context.session();
    const Session::FoundFormula found = editableFormula(session, id);
    // The draft starts as the stored formula, so options that are not given leave its fields as
    // they are.
    FormulaDraft draft = DraftOfFormula(found.province, found.city, *found.formula);
    applyOptions(args, draft);
    // Only the draft side is trimmed. Naming a different province or city is refused rather than
    // moving the formula.
    if (draft.province.trimmed() != found.province || draft.city.trimmed() != found.city)
        throw LanhengError(QStringLiteral("公式%1属于%2-%3，修改时不能改变省/直辖市或市/地")
                               .arg(QString::number(id), found.province, found.city));
    // Passing the id stores over that formula instead of adding a new one.
    session.storeFormula(draft, QString::number(id));
    return 0;
}

int remove(CliContext &context, const CliArgs &args)
{
    const int id = idArgument(args);
    Session &session = context.session();
    // Throws for an unknown id or an automatic city before anything is deleted.
    editableFormula(session, id);
    session.deleteFormula(QString::number(id));
    return 0;
}

int importCsv(CliContext &context, const CliArgs &args)
{
    args.expectPositional(2, kUsage);
    const QString path = args.positional().at(1);
    // The encoding comes back through the pointer. Its note goes to stderr, so stdout carries only
    // the imported ids.
    GbkText::FileEncoding encoding = GbkText::FileEncoding::Utf8;
    const QList<FormulaDraft> drafts = ReadFormulaCsvFile(path, &encoding);
    PrintError(FormulaCsvEncodingNote(encoding));
    for (const int id : context.session().importFormulas(drafts))
        PrintLine(QString::number(id));
    return 0;
}

} // namespace

int RunFormula(CliContext &context, const QStringList &args)
{
    const CliArgs parsed(args, kDraftOptions, {});
    // With no words, value(0) is an empty string, which falls through to the usage error.
    const QString action = parsed.positional().value(0);
    if (action == QLatin1String("add"))
        return add(context, parsed);
    if (action == QLatin1String("modify"))
        return modify(context, parsed);
    if (action == QLatin1String("delete")) {
        // delete and import take no draft options; giving any of them makes the whole usage text
        // the error.
        if (std::any_of(kDraftOptions.cbegin(), kDraftOptions.cend(),
                        [&parsed](const QString &option) { return parsed.has(option); }))
            throw usage();
        return remove(context, parsed);
    }
    if (action == QLatin1String("import")) {
        if (std::any_of(kDraftOptions.cbegin(), kDraftOptions.cend(),
                        [&parsed](const QString &option) { return parsed.has(option); }))
            throw usage();
        return importCsv(context, parsed);
    }
    throw usage();
}
