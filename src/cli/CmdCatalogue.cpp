// provinces, about: facts of the catalogue.

#include "CliCommands.h"
#include "CliContext.h"

#include "catalogue/CatalogueOpen.h"
#include "catalogue/RegionSelection.h"

int RunProvinces(CliContext &context, const QStringList &args)
{
    // No options are declared, so any option or extra word is a UsageError.
    CliArgs(args, {}, {}).expectPositional(0, QStringLiteral("provinces"));
    Session &session = context.session();
    // Built from the catalogue database together with the selection's custom contents, without
    // selecting anything.
    const NameList provinces = BuildProvinceList(session.database(), session.selection().customContents());
    for (const QString &province : provinces.values())
        PrintLine(province);
    return 0;
}

int RunAbout(CliContext &context, const QStringList &args)
{
    CliArgs(args, {}, {}).expectPositional(0, QStringLiteral("about"));
    const Session &session = context.session();
    // kCatalogueVersion is UTF-16 text, hence fromUtf16.
    PrintLine(QStringLiteral("版本：Ver") + QString::fromUtf16(kCatalogueVersion));
    PrintLine(QStringLiteral("公式总数：") + session.formulaCount());
    PrintLine(QStringLiteral("最后更新：") + session.lastUpdateText());
    return 0;
}
