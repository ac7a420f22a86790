/*
 * Holds one working session: the catalogue database, the site settings, the folders for user
 * files, the pipe store, the region selection and the storm calculation built on them.
 * Construction only sets up folders and objects; open() then loads the catalogue bytes and opens
 * them with the site's key, throwing LanhengError when that fails. Custom formulas are read from
 * the user-files folder and from up to two other folders, then merged into one set of lines for
 * the selection. Each edit takes a file lock, rewrites the file, then reloads the formulas,
 * refills the provinces and reselects. calculate() is the route for main calculations, so the
 * formula or spare item it chose is mirrored in the selection.
 */
#include "Session.h"

#include "LanhengError.h"
#include "ModeTable.h"
#include "calc/FormulaCheck.h"
#include "calc/StormCalc.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/FormulaStore.h"
#include "catalogue/RegionSelection.h"
#include "platform/AppPaths.h"
#include "platform/FileEditLock.h"
#include "platform/FileReplace.h"
#include "platform/Leftovers.h"
#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Paths are built by appending file names directly to folders, so every folder must end with '/';
// "C:/x" becomes "C:/x/".
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A symbolic link counts even when its target is gone, since QFileInfo::exists follows the link
// and would report a dangling one as absent.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Compares absolute, cleaned paths, so "a/./b" and "a/b/" match; symbolic links are not resolved.
bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// A program folder that became read-only (a copy on a share, an installed folder) still holds the
// user's files: they are read from there, and changes go to the settings folder. Files left in the
// settings folder while the program folder was read-only are read as well.
QStringList otherUserFolders(const QString &programFolder, const QString &userFilesFolder)
{
    // Yields zero to two folders: the program and settings folders, minus the one that is the
    // user-files folder, and without repeating a folder given twice.
    QStringList folders;
    for (const QString &folder : {programFolder, AppPaths::settingsFolderPath()}) {
        if (!sameFolder(folder, userFilesFolder) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QStringList existingFiles(const QStringList &folders, const QString &fileName)
{
    QStringList files;
    for (const QString &folder : folders) {
        if (exists(folder + fileName))
            files << folder + fileName;
    }
    return files;
}

// Ignorable lines and lines without a readable id are skipped; the first line whose id equals id
// answers true.
bool holdsId(const QStringList &lines, int id)
{
    for (const QString &line : lines) {
        int lineId = 0;
        if (!CustomFormulaFile::isIgnorable(line) && CustomFormulaFile::lineId(line, &lineId) && lineId == id)
            return true;
    }
    return false;
}

} // namespace

// m_userFilesFolder depends on m_programFolder, and m_pipes, m_selection and m_calc each take
// objects built before them in this list, so their declaration order must follow it.
Session::Session(const SessionOptions &options)
    : m_options(options),
      m_site(SiteSettings::load(options.siteFile.isEmpty() ? SiteSettings::defaultPath() : options.siteFile)),
      m_programFolder(
          withSlash(options.programFolder.isEmpty() ? AppPaths::programFolder() : options.programFolder)),
      m_userFilesFolder(
          AppPaths::userFilesFolder(m_programFolder, &AppPaths::settingsFolder, options.canWriteIn)),
      m_otherUserFolders(otherUserFolders(m_programFolder, m_userFilesFolder)),
      m_pipes{&m_db, m_userFilesFolder + CustomPipeFileName(),
              existingFiles(m_otherUserFolders, CustomPipeFileName())},
      m_selection(std::make_unique<RegionSelection>(m_db)),
      m_calc(std::make_unique<StormCalc>(*m_selection, m_pipes))
{
    // What killed runs of this program left behind goes now; the work of a run still going stays.
    Leftovers::removeStaleAtStart(m_programFolder);
    // A notice is written only for a folder that holds a formula or pipe file and cannot be
    // written. Each such file gets its own sentence, and all are joined with "；".
    QStringList notices;
    for (const QString &folder : std::as_const(m_otherUserFolders)) {
        const QString formulas = folder + CustomFormulaFile::fileName();
        const QString pipes = folder + CustomPipeFileName();
        if (!(exists(formulas) || exists(pipes)) || canWriteIn(folder))
            continue;
        if (exists(formulas))
            notices << QStringLiteral(
                           "自定义公式文件“%1”是只读的，其中的公式照常列出，新的公式和修改保存在“%2”")
                           .arg(QDir::toNativeSeparators(formulas),
                                QDir::toNativeSeparators(customFormulaFile()));
        if (exists(pipes))
            notices << QStringLiteral("自定义管道文件“%1”是只读的，其中的管材照常列出，修改保存在“%2”")
                           .arg(QDir::toNativeSeparators(pipes), QDir::toNativeSeparators(customPipeFile()));
    }
    m_readOnlyNotice = notices.join(QStringLiteral("；"));
}

bool Session::canWriteIn(const QString &folder) const
{
    // A check given in the options takes precedence over the file-system test.
    return m_options.canWriteIn ? m_options.canWriteIn(folder) : FileReplace::canWriteIn(folder);
}

Session::~Session()
{
    m_db.close();
}

std::unique_ptr<Session> Session::open(const SessionOptions &options)
{
    // The catalogue is loaded and opened before the session is returned. Any failure throws, and
    // the unique_ptr then destroys the half-opened session.
    auto session = std::make_unique<Session>(options);
    session->loadCatalogue();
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

// Lists the other folders first and the user-files file last, whether or not each exists;
// loadCustomFormulas merges them in this order.
QStringList Session::customFormulaFiles() const
{
    QStringList files;
    for (const QString &folder : m_otherUserFolders)
        files << folder + CustomFormulaFile::fileName();
    return files << customFormulaFile();
}

// Only files that exist are read. The lines are passed to FormulaStore when adding, so the
// formulas kept in the other folders are taken into account.
QStringList Session::otherFormulaLines() const
{
    QStringList lines;
    for (const QString &folder : m_otherUserFolders) {
        const QString file = folder + CustomFormulaFile::fileName();
        if (exists(file))
            lines << CustomFormulaFile::readLines(file);
    }
    return lines;
}

void Session::loadCatalogue()
{
    // Without its site settings the catalogue's key is unknown: say so instead of calling the
    // catalogue damaged.
    const QString siteFile = m_options.siteFile.isEmpty() ? SiteSettings::defaultPath() : m_options.siteFile;
    if (!QFileInfo::exists(siteFile))
        throw LanhengError(QStringLiteral("站点设置文件“%1”不存在，程序无法打开公式数据库")
                               .arg(QDir::toNativeSeparators(siteFile)));
    // The built-in resource must open and give at least one byte, or it counts as missing. An
    // external file distinguishes a missing file from an unreadable one, and its empty content is
    // not refused here.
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
    m_catalogueBytes = bytes;
    m_catalogueLoaded = true;
}

CatalogueOpenStatus Session::openCatalogue()
{
    // The key comes from the site settings loaded at construction; the returned facts are kept and
    // their status decides open().
    m_facts = OpenCatalogueBytes(m_db, m_catalogueBytes, m_site.cataloguePassword);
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

// With no existing file, the selection keeps whatever lines it had and no message is returned.
// With exactly one file, its lines go in as they are.
QString Session::loadCustomFormulas()
{
    QList<std::pair<QString, QStringList>> files;
    for (const QString &file : customFormulaFiles()) {
        if (exists(file))
            files.append({file, CustomFormulaFile::readLines(file)});
    }
    if (files.isEmpty())
        return {};
    if (files.size() == 1) {
        m_selection->setCustomFormulaLines(files.first().second);
        return CustomFormulaFile::malformedLinesMessage(m_selection->customContents().malformedLines);
    }
    // Only the first deleted-formulas line counts, so the files' deleted ids are gathered into one.
    QStringList deletedIds;
    QStringList lines;
    QStringList skipped;
    // Each file's own "0" lines (the deleted-formulas lines) are dropped and its ids collected.
    // For example, "0" lines holding 12 and 12, 15 become one line holding 12 and 15, prepended so
    // that it is the first such line.
    for (const auto &[file, fileLines] : std::as_const(files)) {
        const CustomFormulaFile::Contents contents = CustomFormulaFile::parse(fileLines);
        for (const QString &id : contents.deletedIds) {
            if (!deletedIds.contains(id))
                deletedIds << id;
        }
        for (const QString &line : fileLines) {
            if (CustomFormulaFile::isIgnorable(line) ||
                CustomFormulaFile::splitFields(line).first().trimmed() != QLatin1String("0"))
                lines << line;
        }
        // Messages about malformed lines name their file and are joined one per line.
        if (const QString message = CustomFormulaFile::malformedLinesMessage(contents.malformedLines, file);
            !message.isEmpty())
            skipped << message;
    }
    if (!deletedIds.isEmpty())
        lines.prepend(CustomFormulaFile::joinFields(QStringList{QStringLiteral("0")} + deletedIds));
    m_selection->setCustomFormulaLines(lines);
    return skipped.join(QLatin1Char('\n'));
}

namespace {

// where prefixes the fault text, so an import can name the draft by its number.
void checkDraft(const FormulaDraft &draft, const QString &where = QString())
{
    if (const std::optional<DraftFault> fault = CheckFormulaDraft(draft))
        throw LanhengError(where + fault->problem);
}

// Accepts only a positive decimal integer after trimming; "0", "-3" and "abc" all throw.
int formulaId(const QString &text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok, 10);
    if (!ok || id <= 0)
        throw LanhengError(QStringLiteral("公式编号“%1”有误").arg(text));
    return id;
}

} // namespace

// A null modifiedId adds a formula. Any other text, even an empty one, goes through formulaId and
// modifies that id, so an empty one throws.
int Session::storeFormula(const FormulaDraft &input, const QString &modifiedId)
{
    const FormulaDraft draft = input.trimmed();
    // The draft is checked before the lock is taken, so a bad draft leaves the file untouched.
    checkDraft(draft);
    const QString file = customFormulaFile();
    // Read, edit and replace under one lock, so that another program's change is never lost.
    const FileEditLock lock(file);
    CustomFormulaFile::Document document = CustomFormulaFile::Document::read(file);
    int id = 0;
    if (modifiedId.isNull()) {
        id = FormulaStore::AddFormula(document, draft, otherFormulaLines());
    } else {
        id = formulaId(modifiedId);
        FormulaStore::ModifyFormula(document, id, draft);
    }
    document.save(file);
    // The reload and refill run while the lock is still held, since it lives until the function
    // returns.
    loadCustomFormulas();
    m_selection->fillProvinces();
    selectStored(draft.province, draft.city, id);
    return id;
}

QList<int> Session::importFormulas(const QList<FormulaDraft> &inputs)
{
    QList<FormulaDraft> drafts;
    // Every draft is checked before the file is opened, so one bad draft throws with its 1-based
    // number and nothing is written.
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        drafts << inputs.at(i).trimmed();
        checkDraft(drafts.last(), QStringLiteral("第%1条公式：").arg(i + 1));
    }
    const QString file = customFormulaFile();
    const FileEditLock lock(file);
    CustomFormulaFile::Document document = CustomFormulaFile::Document::read(file);
    const QList<int> ids = FormulaStore::AddFormulas(document, drafts, otherFormulaLines());
    document.save(file);
    loadCustomFormulas();
    m_selection->fillProvinces();
    // The last imported formula is selected; with no drafts nothing is selected.
    if (!drafts.isEmpty())
        selectStored(drafts.last().province, drafts.last().city, ids.last());
    return ids;
}

void Session::deleteFormula(const QString &idText)
{
    const int id = formulaId(idText);
    const QString province = m_selection->selectedProvinceText();
    const QString file = customFormulaFile();
    // A user's formula kept in the other place goes from there too; a catalogue id is hidden by the
    // deleted-formulas line of the file written here, whatever the other files hold.
    QStringList elsewhere;
    // Only ids at or above the catalogue limit can live in the other files. If any writable-check
    // fails, the throw comes before any file has changed.
    if (id >= FormulaStore::kCatalogueIdLimit) {
        for (const QString &folder : std::as_const(m_otherUserFolders)) {
            const QString other = folder + CustomFormulaFile::fileName();
            if (!exists(other) || !holdsId(CustomFormulaFile::readLines(other), id))
                continue;
            if (!canWriteIn(folder))
                throw LanhengError(QStringLiteral("公式%1保存在只读的文件“%2”中，无法删除")
                                       .arg(QString::number(id), QDir::toNativeSeparators(other)));
            elsewhere << other;
        }
    }
    // Each other file is edited under its own lock, released before the next one and before the
    // user-files file is locked.
    for (const QString &other : std::as_const(elsewhere)) {
        const FileEditLock otherLock(other);
        CustomFormulaFile::Document document = CustomFormulaFile::Document::read(other);
        FormulaStore::DeleteFormula(document, id);
        document.save(other);
    }
    const FileEditLock lock(file);
    CustomFormulaFile::Document document = CustomFormulaFile::Document::read(file);
    FormulaStore::DeleteFormula(document, id);
    document.save(file);
    loadCustomFormulas();
    m_selection->fillProvinces();
    // The province is found again by its text, since the refill rebuilds the list; a province that
    // disappeared gives -1 and leaves the default selection.
    const int p = int(m_selection->provinceItems().indexOf(province));
    if (p > 0) // the first is selected already
        m_selection->selectProvince(p);
}

// Stops quietly at the first level that cannot be found: the province, the city, then a formula
// item whose id text matches.
void Session::selectStored(const QString &province, const QString &city, int id)
{
    RegionSelection &s = *m_selection;
    const int p = int(s.provinceItems().indexOf(province));
    if (p < 0)
        return;
    s.selectProvince(p);
    const int c = int(s.cityItems().indexOf(city));
    if (c < 0)
        return;
    s.selectCity(c);
    const QString idText = QString::number(id);
    const QList<RegionSelection::FormulaItem> &items = s.formulaItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).formula && items.at(i).formula->id == idText) {
            s.selectFormula(i);
            return;
        }
    }
}

std::optional<Session::FoundFormula> Session::findFormula(int id) const
{
    const CustomFormulaFile::Contents &custom = m_selection->customContents();
    FoundFormula found;
    // Scans from the last custom formula back, so a later line with the same id wins; the loop
    // ends as soon as one is found.
    for (qsizetype i = custom.formulas.size() - 1; i >= 0 && !found.formula; --i) {
        const CustomFormulaFile::Contents::Formula &line = custom.formulas.at(i);
        int lineId = 0;
        if (!CustomFormulaFile::lineId(m_selection->CustomFormulaLines().at(line.line), &lineId) ||
            lineId != id)
            continue;
        found.province = line.fields.at(1).trimmed();
        found.city = line.fields.at(2).trimmed();
        found.formula = std::make_shared<StormFormula>(
            StormFormula::fromCustomLine(m_selection->CustomFormulaLines().at(line.line)));
    }
    // The catalogue is consulted only when no custom line holds the id and the id is not among the
    // deleted ids; rows marked hidden are excluded by the query.
    if (!found.formula && !custom.deletedIds.contains(QString::number(id))) {
        const CatalogueRows rows = m_db.query(
            QStringLiteral("SELECT * FROM storm WHERE id = ? AND (hide IS NULL OR hide = '')"), {id});
        if (rows.hasRows()) {
            found.province = rows.text(0, QStringLiteral("province")).trimmed();
            found.city = rows.text(0, QStringLiteral("city")).trimmed();
            found.formula = std::make_shared<StormFormula>(StormFormula::fromStormRow(rows, 0));
        }
    }
    if (!found.formula)
        return std::nullopt;
    // automaticCity tells whether the formula's city and province appear in the autocity table,
    // compared after trimming.
    found.automaticCity =
        m_db.query(QStringLiteral("SELECT * FROM autocity WHERE trim(city) = ? AND trim(province) = ?"),
                   {found.city, found.province})
            .hasRows();
    return found;
}

void Session::setReportMeasure(const ReportMeasure &measure)
{
    m_calc->measure = measure;
}

CalcOutcome Session::calculate(CalcInputs inputs)
{
    // The inputs are copied, and captions are applied first so that balloons name t and the slope
    // as the mode and material require.
    ModeTable::applyCaptions(inputs);
    CalcOutcome outcome = m_calc->calculate(inputs);
    // A spare item text takes precedence over a chosen formula index. With neither, the selection
    // is left unchanged.
    if (!outcome.spareItemText.isNull())
        m_selection->setSpareItem(outcome.spareItemText);
    else if (outcome.chosenFormulaIndex >= 0)
        m_selection->setFormulaIndex(outcome.chosenFormulaIndex);
    return outcome;
}
