// provinces, about: facts of the catalogue.

#include "CliCommands.h"
#include "CliContext.h"

#include "catalogue/CatalogueOpen.h"

int RunProvinces(CliContext &context, const QStringList &args)
{
    CliArgs(args, {}, {}).expectPositional(0, QStringLiteral("provinces"));
    const NameList provinces = BuildProvinceList(context.catalogue(), context.customFormulaLines());
    for (const QString &province : provinces.values())
        PrintLine(province);
    return 0;
}

int RunAbout(CliContext &context, const QStringList &args)
{
    CliArgs(args, {}, {}).expectPositional(0, QStringLiteral("about"));
    const CatalogueOpenResult &facts = context.catalogueFacts();
    PrintLine(QStringLiteral("版本：Ver") + QString::fromUtf16(kCatalogueVersion));
    PrintLine(QStringLiteral("公式总数：") + facts.formulaCount);
    PrintLine(QStringLiteral("最后更新：") + facts.lastUpdateText);
    return 0;
}
