// The custom formula file on any bytes, with the id rules applied to it: after a delete no usable
// line carries the id, and an added formula takes a free id above the catalogue's and reads back.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/FormulaDraft.h"
#include "catalogue/FormulaStore.h"
#include "catalogue/StormFormula.h"

namespace {

bool usesId(const CustomFormulaFile::Contents &contents, const QStringList &lines, int id)
{
    for (const auto &formula : contents.formulas) {
        int lineId = 0;
        if (CustomFormulaFile::lineId(lines.at(formula.line), &lineId) && lineId == id)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CustomFormulaFile::Document document = CustomFormulaFile::Document::fromBytes(FuzzInput(data, size));
    QStringList lines = document.lines();
    const CustomFormulaFile::Contents contents = CustomFormulaFile::parse(lines);
    CustomFormulaFile::malformedLinesMessage(contents.malformedLines);
    for (const auto &formula : contents.formulas) {
        try {
            StormFormula::fromCustomLine(lines.at(formula.line));
        } catch (const LanhengError &) {
            FuzzFail("a usable line was refused", lines.at(formula.line));
        }
    }

    if (!contents.formulas.isEmpty()) {
        int id = 0;
        if (CustomFormulaFile::lineId(lines.at(contents.formulas.first().line), &id)) {
            try {
                FormulaStore::DeleteFormula(document, id);
                lines = document.lines();
                if (usesId(CustomFormulaFile::parse(lines), lines, id))
                    FuzzFail("a deleted id is still used", QString::number(id));
            } catch (const LanhengError &) {
                // A line that the file's encoding cannot hold again (a GBK reading of bytes that
                // do not encode back): the delete is refused with its message, as an add is.
            }
        }
    }

    FormulaDraft draft;
    draft.province = QStringLiteral("江苏省");
    draft.city = QStringLiteral("南京市");
    draft.a1 = QStringLiteral("10.716");
    draft.c = QStringLiteral("0.837");
    draft.b = QStringLiteral("32.9");
    draft.n = QStringLiteral("1.011");
    const int free = FormulaStore::NextFreeId(document.lines());
    if (free <= FormulaStore::kCatalogueIdLimit)
        FuzzFail("a free id within the catalogue's", QString::number(free));
    try {
        const int added = FormulaStore::AddFormula(document, draft);
        if (added != free)
            FuzzFail("the added formula did not take the free id", QString::number(added));
        const CustomFormulaFile::Document reread = CustomFormulaFile::Document::fromBytes(document.toBytes());
        const QStringList rereadLines = reread.lines();
        if (!usesId(CustomFormulaFile::parse(rereadLines), rereadLines, added))
            FuzzFail("the added formula did not read back", QString::number(added));
    } catch (const LanhengError &) {
        // The file's encoding cannot hold the new line (a UTF-16 or UTF-8 file holds everything,
        // GBK holds these names): only a refusal with a message is allowed.
    }
    return 0;
}
