#include "CatalogueOpen.h"

#include "CatalogueDatabase.h"
#include "PinyinInitials.h"

#include <QFileInfo>

namespace {

// The facts of an open catalogue; another version closes it again.
CatalogueOpenResult readFacts(CatalogueDatabase &db)
{
    CatalogueOpenResult result;
    const CatalogueRows options = db.query(QStringLiteral("SELECT value FROM options ORDER BY rowid"));
    if (!options.hasRows() ||
        options.text(0, QStringLiteral("value")) != QString::fromUtf16(kCatalogueVersion)) {
        db.close();
        result.status = CatalogueOpenStatus::WrongVersion;
        return result;
    }
    // With a single row the cursor cannot move on, so that row's value is taken again.
    result.lastUpdateText = options.text(options.size() > 1 ? 1 : 0, QStringLiteral("value"));

    const CatalogueRows count = db.query(QStringLiteral("SELECT count(*) AS n FROM storm"));
    result.formulaCount = QString::number(count.integer(0, QStringLiteral("n")));
    return result;
}

} // namespace

CatalogueOpenResult OpenCatalogueFile(CatalogueDatabase &db, const QString &path, const QString &password)
{
    if (!QFileInfo(path).isFile()) {
        CatalogueOpenResult result;
        result.status = CatalogueOpenStatus::FileMissing;
        return result;
    }
    db.open(path, password);
    return readFacts(db);
}

CatalogueOpenResult OpenCatalogueBytes(CatalogueDatabase &db, const QByteArray &bytes,
                                       const QString &password)
{
    // Empty bytes are an empty database file: reading its facts names the damage.
    db.openInMemory(bytes, password);
    return readFacts(db);
}

NameList BuildProvinceList(const CatalogueDatabase &db, const CustomFormulaFile::Contents &custom)
{
    NameList provinces;
    const CatalogueRows rows =
        db.query(QStringLiteral("SELECT DISTINCT province FROM storm WHERE hide IS NULL OR hide = ''"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString province = rows.text(i, QStringLiteral("province")).trimmed();
        provinces.add(PinyinInitials(province), province);
    }
    for (const CustomFormulaFile::Contents::Formula &line : custom.formulas) {
        const QString province = line.fields.at(1).trimmed();
        provinces.add(PinyinInitials(province), province);
    }
    return provinces;
}
