// lanheng-cli: the calculations of 澜衡 without windows.
// lanheng-cli [--site FILE] [--catalogue FILE] [--program-folder DIR] COMMAND [ARGS…]

#include "CliCommands.h"
#include "CliContext.h"

#include "LanhengError.h"
#include "base/ExceptionMessage.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

#include <memory>

namespace {

const CliCommandEntry kCommands[] = {
    {"provinces", RunProvinces, "provinces", "列出目录中的省份"},
    {"about", RunAbout, "about", "版本、公式总数与最后更新日期"},
    {"pipe", RunPipe,
     "pipe --material NAME --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) [--by-nominal]",
     "雨水管：给坡度求最小管径，或给管径求最小坡度"},
    {"eval", RunEval, "eval 表达式", "计算一个表达式（与公式计算串同一求值器）"},
    {"ditch", RunDitch,
     "ditch --width B --roughness N --gradient I [--side-slope M] (--depth H | --flow Q [--unit "
     "L/s|m3/s|m3/h])",
     "明沟：给水深求流量，或给流量求水深"},
    {"cities", RunCities, "cities PROVINCE", "列出一个省份的城市"},
    {"formulas", RunFormulas, "formulas PROVINCE CITY [--main-formula-only]", "列出一个城市的暴雨强度公式"},
    {"intensity", RunIntensity, "intensity PROVINCE CITY -P P -t T [--formula K] [--main-formula-only]",
     "暴雨强度 q（L/s·ha）与 i（mm/min）"},
    {"idf", RunIdf,
     "idf PROVINCE CITY [--formula K] [--main-formula-only] [--unit q|i-min|i-h] [--periods P,…] "
     "[--durations T,…]",
     "暴雨强度表：历时为行、重现期为列，按计算所用的公式选取"},
    {"storm", RunStorm,
     "storm PROVINCE CITY -P P --duration D --step S --peak R [--method average|sample] [--formula K] "
     "[--main-formula-only] [--csv FILE] [--swmm FILE]",
     "设计暴雨雨型（芝加哥雨型）：按计算所用的公式生成逐时段雨量表，可存 CSV 与 SWMM 雨量片段"},
    {"calc", RunCalc,
     "calc --mode 1|2|3 PROVINCE CITY [--formula K] [--main-formula-only] [-P …] [-t …] [-F …] [--psi …] "
     "[--k …] "
     "[--count …] [--slope …] [--hang-slope …] [--material NAME] [--by-nominal] [--ditch-width …] "
     "[--ditch-roughness …] [--side-slope …]",
     "方式 1–3 的整段计算，输出与结果栏相同的计算文字"},
    {"formula", RunFormula,
     "formula add|modify ID --province P --city C --unit q|i-min|i-h --style 1|2 --log lg|ln --a1 A1 (--c C "
     "| "
     "--a1c A1C) --b B --n N; formula delete ID; formula import FILE.csv",
     "自定义公式：新增、修改、删除、从 CSV 导入"},
    {"network", RunNetwork,
     "network PROVINCE CITY DATAFILE [--recheck] [--t1 T] [--slope S] [--by-nominal] [--formula K] "
     "[--main-formula-only] [--save FILE] [--book FILE.xlsx] [--check] [--cover M] [--keep-upstream-flow] "
     "[--sketch FILE] [--profile FILE [--path HEAD]] [--pdf FILE.pdf [--title TEXT]] "
     "[--swmm FILE.inp [--storm-P P] [--storm-duration D] [--storm-step S] [--peak R] "
     "[--storm-method average|sample]]",
     "室外详算：读数据文件，逐段计算，可存数据文件与导出计算书，可按 GB 50014-2021 校核，"
     "可画管网示意图、纵断面图（.svg、.png 或 .pdf）与 PDF 计算书，可导出 SWMM 模型"},
    {"picture", RunPicture, "picture PROVINCE CITY FILE [--formula K] [--main-formula-only]",
     "把一个城市的公式画成图片（.bmp、.jpg 或 .png，按扩展名），可贴入计算书"},
    {"update", RunUpdate, "update --check | update --install [--program-folder DIR]",
     "检查更新，或下载、校验签名并安装新版本"},
};

// What the exit status tells a script.
const char *const kExitStatuses[] = {
    "0  成功",
    "1  出错：输入、文件或目录有误，或没有算出结果（如“没有对应的公式”），信息在标准错误",
    "2  命令行有误：未知的命令或选项、缺少参数，同时打印用法",
    "3  network --check 发现“错误”级的校核结果（流量超过排水能力）；只有“注意”时仍为 0",
};

// On stdout when asked for with --help, on stderr after a wrong command line.
void printUsage(void (*print)(const QString &) = PrintError)
{
    print(QStringLiteral(
        "用法：lanheng-cli [--site FILE] [--catalogue FILE] [--program-folder DIR] 命令 [参数…]"));
    print(QStringLiteral("全局选项："));
    print(QStringLiteral("  --site FILE            使用这个 site.ini（默认取程序目录中的）"));
    print(QStringLiteral("  --catalogue FILE       使用这个公式目录数据库，而不是内置的"));
    print(QStringLiteral("  --program-folder DIR   把 DIR 当作程序目录（自定义公式与管材文件、res）"));
    print(QStringLiteral("  -h, --help             显示本说明"));
    print(QStringLiteral("命令："));
    for (const CliCommandEntry &entry : kCommands) {
        print(QStringLiteral("  ") + QString::fromUtf8(entry.usage));
        print(QStringLiteral("      ") + QString::fromUtf8(entry.summary));
    }
    print(QStringLiteral("退出状态："));
    for (const char *status : kExitStatuses)
        print(QStringLiteral("  ") + QString::fromUtf8(status));
    print(QStringLiteral("详见 docs/cli.md。"));
}

// The command word: the first argument after the global options and their values.
QByteArray commandWord(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--site" || word == "--catalogue" || word == "--program-folder")
            ++i;
        else
            return word;
    }
    return {};
}

// Whether the network command was asked for a drawing or the report.
bool drawsNetwork(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--sketch" || word == "--profile" || word == "--pdf")
            return true;
    }
    return false;
}

QtMessageHandler g_qtMessages = nullptr;

// Drawing offscreen needs no runtime folder: Qt's warnings about it (XDG_RUNTIME_DIR not set, as in
// a cron job or a service; a folder with the wrong permissions or owner, as under su or sudo) would
// only alarm on stderr. Every other message goes on as before.
void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")) &&
        (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         message.contains(QLatin1String("runtime directory"))))
        return;
    g_qtMessages(type, context, message);
}

// Only the picture command and the network's drawings draw text, which needs Qt Gui's fonts; they
// draw offscreen, so that they run without a display. Every other command stays without Qt Gui.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    const QByteArray command = commandWord(argc, argv);
    if (command != "picture" && !(command == "network" && drawsNetwork(argc, argv)))
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(withoutRuntimeFolderWarning);
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication &app = *application;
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
        } catch (...) {
            // LanhengError, and anything else (out of memory included): a message, never an abort.
            PrintError(QStringLiteral("出错：") + CurrentExceptionMessage());
            return 1;
        }
    }
    printUsage();
    return 2;
}
