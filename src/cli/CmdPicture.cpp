// picture: the printed formula of a city as a picture file, as the window's 保存公式图片 draws it.

#include "CliCommands.h"
#include "CliContext.h"
#include "CliSelection.h"

#include "FormulaPicture.h"
#include "LanhengError.h"
#include "catalogue/FormulaText.h"
#include "catalogue/RegionSelection.h"

using namespace CliSelection;

// Selects the region and formula in the same order as the other commands, then saves the built
// formula text as a picture.
int RunPicture(CliContext &context, const QStringList &args)
{
    const QString usage = QStringLiteral("picture PROVINCE CITY FILE [--formula K] [--main-formula-only]");
    const QString mainFormulaOnly = QStringLiteral("--main-formula-only");
    // --formula takes a value, while --main-formula-only is a flag.
    const CliArgs parsed(args, {QStringLiteral("--formula")}, {mainFormulaOnly});
    parsed.expectPositional(3, usage);
    const int k = formulaNumber(parsed);

    RegionSelection &selection = context.session().selection();
    selectRegion(selection, parsed.positional().at(0), parsed.positional().at(1));
    applyMainFormulaOnly(selection, parsed.has(mainFormulaOnly));
    printMessages(selection);
    selectFormulaItem(context.session(), k, parsed.has(QStringLiteral("--formula")));
    // This is null when item k is not a formula, and that case is reported as an error instead of
    // saving a blank picture.
    StormFormula *formula = selection.selectedFormula();
    if (!formula)
        throw LanhengError(QStringLiteral("第%1项不是一个公式，没有公式图片").arg(k));
    const QString file = parsed.positional().at(2);
    FormulaPicture::save(BuildFormulaText(*formula), file);
    // The file name is echoed on stdout only after the save returns.
    PrintLine(file);
    return 0;
}
