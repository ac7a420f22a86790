#include "Session.h"

#include "LanhengError.h"
#include "ModeTable.h"
#include "calc/StormCalc.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/RegionSelection.h"
#include "platform/AppPaths.h"
#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

Session::Session(const SessionOptions &options)
    : m_options(options),
      m_site(SiteSettings::load(options.siteFile.isEmpty() ? SiteSettings::defaultPath() : options.siteFile)),
      m_programFolder(
          withSlash(options.programFolder.isEmpty() ? AppPaths::programFolder() : options.programFolder)),
      m_userFilesFolder(AppPaths::userFilesFolder(m_programFolder, &AppPaths::settingsFolder)),
      m_pipes{&m_db, m_userFilesFolder + CustomPipeFileName()},
      m_selection(std::make_unique<RegionSelection>(m_db)),
      m_calc(std::make_unique<StormCalc>(*m_selection, m_pipes))
{
}

Session::~Session()
{
    m_db.close();
    if (!m_catalogueFile.isEmpty()) {
        QFile::remove(m_catalogueFile);
        TerminationSignals::forget(m_catalogueFile);
    }
}

std::unique_ptr<Session> Session::open(const SessionOptions &options)
{
    auto session = std::make_unique<Session>(options);
    session->writeCatalogue();
    switch (session->openCatalogue()) {
    case CatalogueOpenStatus::Opened:
        break;
    case CatalogueOpenStatus::FileMissing:
        throw LanhengError(kCatalogueMissingMessage);
    case CatalogueOpenStatus::WrongVersion:
        throw LanhengError(
            QStringLiteral("公式数据库的版本不是%1，无法使用").arg(QString::fromUtf16(kCatalogueVersion)));
    }
    return session;
}

QString Session::customFormulaFile() const
{
    return m_userFilesFolder + CustomFormulaFile::fileName();
}

QString Session::customPipeFile() const
{
    return m_pipes.customPipeFile;
}

void Session::writeCatalogue()
{
    // Without its site settings the catalogue's key is unknown: say so instead of calling the
    // catalogue damaged.
    const QString siteFile = m_options.siteFile.isEmpty() ? SiteSettings::defaultPath() : m_options.siteFile;
    if (!QFileInfo::exists(siteFile))
        throw LanhengError(QStringLiteral("站点设置文件“%1”不存在，程序无法打开公式数据库")
                               .arg(QDir::toNativeSeparators(siteFile)));
    QByteArray bytes;
    if (m_options.catalogueSource.isEmpty()) {
        m_db.setDisplayName(QStringLiteral("程序内置的公式数据库"));
        QFile resource(m_options.builtInCatalogue);
        if (!resource.open(QIODevice::ReadOnly) || (bytes = resource.readAll()).isEmpty())
            throw LanhengError(kCatalogueMissingMessage);
    } else {
        const QString source = QDir::toNativeSeparators(m_options.catalogueSource);
        m_db.setDisplayName(source);
        QFile file(m_options.catalogueSource);
        if (!file.exists())
            throw LanhengError(QStringLiteral("公式数据库文件“%1”不存在").arg(source));
        if (!file.open(QIODevice::ReadOnly))
            throw LanhengError(
                QStringLiteral("无法读取公式数据库文件“%1”：%2").arg(source, file.errorString()));
        bytes = file.readAll();
    }
    m_catalogueFile = AppPaths::writeTemporaryFile(bytes);
    // A program ended by a signal leaves no copy of the catalogue behind.
    TerminationSignals::removeOnTermination(m_catalogueFile);
}

CatalogueOpenStatus Session::openCatalogue()
{
    m_facts = OpenCatalogueFile(m_db, m_catalogueFile, m_site.cataloguePassword);
    return m_facts.status;
}

void Session::closeCatalogue()
{
    m_db.close();
}

QStringList Session::pipeMaterials() const
{
    return LoadPipeMaterials(m_pipes);
}

void Session::loadCustomFormulas()
{
    const QString file = customFormulaFile();
    if (QFile::exists(file))
        m_selection->setCustomFormulaLines(CustomFormulaFile::readLines(file));
}

void Session::setReportMeasure(const ReportMeasure &measure)
{
    m_calc->measure = measure;
}

CalcOutcome Session::calculate(CalcInputs inputs)
{
    ModeTable::applyCaptions(inputs);
    CalcOutcome outcome = m_calc->MyCalcFuncMain(inputs);
    if (!outcome.spareItemText.isNull())
        m_selection->setSpareItem(outcome.spareItemText);
    else if (outcome.chosenFormulaIndex >= 0)
        m_selection->setFormulaIndex(outcome.chosenFormulaIndex);
    return outcome;
}
