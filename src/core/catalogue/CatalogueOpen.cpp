#include "CatalogueOpen.h"

#include "CatalogueDatabase.h"
#include "CustomFormulaFile.h"
#include "LanhengError.h"
#include "PinyinInitials.h"

#include <QFileInfo>

CatalogueOpenResult OpenCatalogueFile(CatalogueDatabase &db, const QString &path, const QString &password)
{
    CatalogueOpenResult result;
    if (!QFileInfo(path).isFile()) {
        result.status = CatalogueOpenStatus::FileMissing;
        return result;
    }
    db.open(path, password);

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

NameList BuildProvinceList(const CatalogueDatabase &db, const QStringList &customFormulaLines)
{
    NameList provinces;
    const CatalogueRows rows =
        db.query(QStringLiteral("SELECT DISTINCT province FROM storm WHERE hide IS NULL OR hide = ''"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString province = rows.text(i, QStringLiteral("province")).trimmed();
        provinces.add(PinyinInitials(province), province);
    }
    for (const QString &line : customFormulaLines) {
        if (CustomFormulaFile::isIgnorable(line))
            continue;
        const QStringList fields = CustomFormulaFile::splitFields(line);
        if (fields.first().trimmed() == QLatin1String("0"))
            continue;
        if (fields.size() < 2)
            throw LanhengError(QStringLiteral("自定义公式文件中的行格式有误：%1").arg(line));
        const QString province = fields.at(1).trimmed();
        provinces.add(PinyinInitials(province), province);
    }
    return provinces;
}
