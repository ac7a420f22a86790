/*
 * Shared helpers of the lanheng-cli subcommands. CliArgs sorts a command's words into value
 * options, flags and positional words, and throws UsageError for a missing value or an unknown
 * option. CliContext opens its Session only on the first session() call and prints the load
 * notices once at that point. FlowUnitSlot turns a unit name into its position in FlowUnitNames,
 * and the print functions write UTF-8 lines to stdout or stderr.
 */
#include "CliContext.h"

#include "tools/PipeTool.h"

#include <cstdio>

CliArgs::CliArgs(const QStringList &args, const QSet<QString> &valueOptions, const QSet<QString> &flags)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (valueOptions.contains(arg)) {
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("选项 %1 缺少数值").arg(arg)};
            m_values.insert(arg, args.at(++i));
        } else if (flags.contains(arg)) {
            m_flags.insert(arg);
        } else if (arg.startsWith(QLatin1String("--")) ||
                   (arg.size() == 2 && arg.startsWith(QLatin1Char('-')) && !arg.at(1).isDigit() &&
                    arg.at(1) != QLatin1Char('.'))) {
            throw UsageError{QStringLiteral("未知的选项：%1").arg(arg)};
        } else {
            m_positional << arg;
        }
    }
}

void CliArgs::expectPositional(qsizetype n, const QString &usage) const
{
    if (m_positional.size() != n)
        throw UsageError{QStringLiteral("用法：lanheng-cli %1").arg(usage)};
}

CliContext::CliContext(const SessionOptions &options) : m_options(options) {}

Session &CliContext::session()
{
    if (!m_session) {
        m_session = Session::open(m_options);
        // Lines of the custom formula file that cannot be used are named once and skipped.
        const QString skipped = m_session->loadCustomFormulas();
        if (!skipped.isEmpty())
            PrintError(skipped);
        // A user file in a read-only folder is still read; say once where changes go instead.
        if (!m_session->readOnlyNotice().isEmpty())
            PrintError(m_session->readOnlyNotice());
    }
    return *m_session;
}

int FlowUnitSlot(const QString &unit)
{
    const int slot = int(FlowUnitNames().indexOf(unit));
    if (slot < 0)
        throw UsageError{QStringLiteral("未知的流量单位：%1（可用 L/s、m3/s、m3/h）").arg(unit)};
    return slot;
}

void PrintLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void PrintError(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}
