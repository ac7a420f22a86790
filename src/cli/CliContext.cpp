#include "CliContext.h"

#include "LanhengError.h"
#include "catalogue/BuiltInCatalogue.h"
#include "catalogue/CustomFormulaFile.h"
#include "platform/AppPaths.h"

#include <QFile>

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
        } else if (arg.startsWith(QLatin1String("--")) || (arg.size() == 2 && arg.startsWith(QLatin1Char('-'))
                                                           && !arg.at(1).isDigit() && arg.at(1) != QLatin1Char('.'))) {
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

CliContext::CliContext(const QString &siteFile, const QString &catalogueFile, const QString &programFolder)
    : m_site(SiteSettings::load(siteFile.isEmpty() ? SiteSettings::defaultPath() : siteFile)),
      m_catalogueFile(catalogueFile),
      m_programFolder(programFolder.isEmpty() ? AppPaths::programFolder() : programFolder)
{
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
}

CliContext::~CliContext()
{
    m_db.reset();
    if (m_catalogueIsTemporary)
        QFile::remove(m_catalogueFile);
}

CatalogueDatabase &CliContext::catalogue()
{
    if (m_db)
        return *m_db;
    if (m_catalogueFile.isEmpty()) {
        m_catalogueFile = AppPaths::writeTemporaryFile(BuiltInCatalogueBytes());
        m_catalogueIsTemporary = true;
    }
    auto db = std::make_unique<CatalogueDatabase>();
    m_facts = OpenCatalogueFile(*db, m_catalogueFile, m_site.cataloguePassword);
    if (m_facts.status == CatalogueOpenStatus::FileMissing)
        throw LanhengError(kCatalogueMissingMessage);
    if (m_facts.status == CatalogueOpenStatus::WrongVersion)
        throw LanhengError(QStringLiteral("公式数据库的版本不是%1，无法使用").arg(QString::fromUtf16(kCatalogueVersion)));
    m_db = std::move(db);
    return *m_db;
}

const CatalogueOpenResult &CliContext::catalogueFacts()
{
    catalogue();
    return m_facts;
}

QStringList CliContext::customFormulaLines() const
{
    const QString path = m_programFolder + CustomFormulaFile::fileName();
    return QFile::exists(path) ? CustomFormulaFile::readLines(path) : QStringList();
}

int FlowUnitSlot(const QString &unit)
{
    const QStringList units{QStringLiteral("L/s"), QStringLiteral("m3/s"), QStringLiteral("m3/h")};
    const int slot = int(units.indexOf(unit));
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
