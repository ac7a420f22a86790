// lanheng-cli: the calculations of 澜衡 without windows.
// lanheng-cli [--site FILE] [--catalogue FILE] [--program-folder DIR] COMMAND [ARGS…]

#include "CliCommands.h"
#include "CliContext.h"

#include "LanhengError.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

const CliCommandEntry kCommands[] = {
    {"provinces", RunProvinces, "provinces"},
    {"about", RunAbout, "about"},
    {"pipe", RunPipe,
     "pipe --material NAME --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) [--by-nominal]"},
    {"eval", RunEval, "eval 表达式"},
    {"ditch", RunDitch,
     "ditch --width B --roughness N --gradient I [--side-slope M] (--depth H | --flow Q [--unit "
     "L/s|m3/s|m3/h])"},
    {"cities", RunCities, "cities PROVINCE"},
    {"formulas", RunFormulas, "formulas PROVINCE CITY [--main-formula-only]"},
    {"intensity", RunIntensity, "intensity PROVINCE CITY -P P -t T [--formula K] [--main-formula-only]"},
    {"calc", RunCalc,
     "calc --mode 1|2|3 PROVINCE CITY [--formula K] [--main-formula-only] [-P …] [-t …] [-F …] [--psi …] "
     "[--k …] "
     "[--count …] [--slope …] [--hang-slope …] [--material NAME] [--by-inner] [--ditch-width …] "
     "[--ditch-roughness …] [--side-slope …]"},
    {"formula", RunFormula,
     "formula add|modify ID --province P --city C --unit q|i-min|i-h --style 1|2 --log lg|ln --a1 A1 (--c C "
     "| "
     "--a1c A1C) --b B --n N; formula delete ID; formula import FILE.csv"},
    {"network", RunNetwork,
     "network PROVINCE CITY DATAFILE [--recheck] [--t1 T] [--slope S] [--by-inner] [--formula K] "
     "[--main-formula-only] [--save FILE] [--book FILE.xlsx]"},
    {"update", RunUpdate, "update --check | update --install [--program-folder DIR]"},
};

// On stdout when asked for with --help, on stderr after a wrong command line.
void printUsage(void (*print)(const QString &) = PrintError)
{
    print(QStringLiteral(
        "用法：lanheng-cli [--site FILE] [--catalogue FILE] [--program-folder DIR] 命令 [参数…]"));
    print(QStringLiteral("命令："));
    for (const CliCommandEntry &entry : kCommands)
        print(QStringLiteral("  ") + QString::fromUtf8(entry.usage));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TerminationSignals::install();
    QLocale::setDefault(QLocale::c());
    QStringList args = app.arguments().mid(1);

    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        printUsage(PrintLine);
        return 0;
    }
    QString site, catalogue, programFolder;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        QString *target = option == QLatin1String("--site")             ? &site
                          : option == QLatin1String("--catalogue")      ? &catalogue
                          : option == QLatin1String("--program-folder") ? &programFolder
                                                                        : nullptr;
        if (!target || args.isEmpty()) {
            printUsage();
            return 2;
        }
        *target = args.takeFirst();
    }
    if (args.isEmpty()) {
        printUsage();
        return 2;
    }
    const QString name = args.takeFirst();
    for (const CliCommandEntry &entry : kCommands) {
        if (name != QLatin1String(entry.name))
            continue;
        try {
            CliContext context({site, programFolder, catalogue});
            return entry.run(context, args);
        } catch (const UsageError &e) {
            PrintError(e.message);
            return 2;
        } catch (const LanhengError &e) {
            PrintError(QStringLiteral("出错：") + e.message());
            return 1;
        }
    }
    printUsage();
    return 2;
}
