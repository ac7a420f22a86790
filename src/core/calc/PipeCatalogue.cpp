/*
 * Finds pipe materials and their specifications in two sources: an optional custom INI file and
 * the catalogue's pipe table. ReadPipeSpec uses the custom file's section named after the material
 * when there is one, and otherwise the first matching database row. LoadPipeMaterials lists the
 * database names in row order, and AddCustomPipes appends custom sections not yet listed.
 */
#include "PipeCatalogue.h"

#include "calc/NumericHelpers.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CustomFormulaFile.h"
#include "platform/IniProfile.h"

#include <QFile>

QString CustomPipeFileName()
{
    return QStringLiteral("自定义管道.ini");
}

QStringList SplitPipeList(const QString &text)
{
    // The pipe editor quotes an entry with blanks, quotes or "|" the way the formula file does.
    return text.isEmpty() ? QStringList() : CustomFormulaFile::splitFields(text);
}

PipeSpec ReadPipeSpec(const PipeSource &source, const QString &name)
{
    PipeSpec spec;
    spec.name = name;
    // A blank name, no file name or a missing file skips the custom file.
    if (!name.trimmed().isEmpty() && !source.customPipeFile.isEmpty() &&
        QFile::exists(source.customPipeFile)) {
        const IniProfile file = IniProfile::load(source.customPipeFile);
        if (file.hasSection(name)) {
            // The keys are the column names of the pipe table, and the lists are split like the
            // custom formula file's fields.
            spec.nominalDiameters = SplitPipeList(file.readString(name, QStringLiteral("Diamter")));
            spec.innerDiameters = SplitPipeList(file.readString(name, QStringLiteral("InnerDiamter")));
            spec.prefix = file.readString(name, QStringLiteral("Prefix"));
            // A roughness that does not read becomes 0 instead of failing.
            if (!ParseDecimal(file.readString(name, QStringLiteral("CrudeRadio")), &spec.roughness))
                spec.roughness = 0;
            spec.type = file.readString(name, QStringLiteral("PipeType"));
            // A custom section takes precedence over a database row of the same name.
            return spec;
        }
    }
    // With no catalogue or no matching row, the spec carries only its name.
    if (!source.catalogue)
        return spec;
    const CatalogueRows rows = source.catalogue->query(
        QStringLiteral(
            "SELECT PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio FROM pipe WHERE PipeName = ?"),
        {name});
    if (!rows.hasRows())
        return spec;
    // Only the first row is used when the name occurs more than once.
    spec.type = rows.text(0, QStringLiteral("PipeType"));
    spec.nominalDiameters = SplitPipeList(rows.text(0, QStringLiteral("Diamter")));
    spec.innerDiameters = SplitPipeList(rows.text(0, QStringLiteral("InnerDiamter")));
    spec.prefix = rows.text(0, QStringLiteral("Prefix"));
    spec.roughness = rows.real(0, QStringLiteral("CrudeRadio"));
    return spec;
}

QStringList LoadPipeMaterials(const PipeSource &source)
{
    QStringList names;
    if (source.catalogue) {
        const CatalogueRows rows =
            source.catalogue->query(QStringLiteral("SELECT PipeName FROM pipe ORDER BY rowid"));
        for (qsizetype i = 0; i < rows.size(); ++i)
            names << rows.text(i, QStringLiteral("PipeName"));
    }
    return AddCustomPipes(source.customPipeFile, names);
}

QStringList AddCustomPipes(const QString &customPipeFile, QStringList names)
{
    if (customPipeFile.isEmpty() || !QFile::exists(customPipeFile))
        return names;
    const QStringList sections = IniProfile::load(customPipeFile).sectionNames();
    // Sections are walked from last to first, so custom pipes are appended in reverse file order.
    // A name already listed, compared case-insensitively, is not added again, whether it is a
    // database pipe or an earlier section.
    for (auto it = sections.crbegin(); it != sections.crend(); ++it) {
        if (!names.contains(*it, Qt::CaseInsensitive))
            names << *it;
    }
    return names;
}
