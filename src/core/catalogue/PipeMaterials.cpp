/*
 * Reads pipe materials from the custom pipe files and from the catalogue's pipe table; a custom
 * section of a name takes the place of the catalogue row. ReadPipeMaterial finds the section with
 * CustomPipeSection, which searches customPipeFile before the other files, and reads it with
 * readCustomSection. Without a section it queries the catalogue. Load and query errors are
 * rethrown through materialError, so each message names the material. Diameters stay texts until
 * entries() turns them into numbers and checks them, and LoadPipeMaterials lists the catalogue
 * names before the names each custom file adds.
 */
#include "PipeMaterials.h"

#include "CatalogueDatabase.h"
#include "CustomFormulaFile.h"
#include "LanhengError.h"
#include "base/ManningRoughness.h"
#include "base/NumericHelpers.h"
#include "platform/IniProfile.h"

#include <QFile>

#include <optional>

namespace {

// Puts the material name before the cause, giving "管道参数有误：<material>：<cause>".
LanhengError materialError(const QString &material, const QString &cause)
{
    return LanhengError(QStringLiteral("管道参数有误：%1：%2").arg(material, cause));
}

PipeMaterial readCustomSection(const IniProfile &file, const QString &name)
{
    // A section the editor wrote has every key; one without a key or without diameters was damaged
    // by hand and must not pass for a material whose pipes are all too small. A missing roughness
    // counts as 0 and is refused by entries().
    for (const char *key : {"Diamter", "InnerDiamter", "Prefix", "PipeType"}) {
        if (!file.hasKey(name, QString::fromLatin1(key)))
            throw materialError(name, QStringLiteral("缺少键“%1”").arg(QString::fromLatin1(key)));
    }
    PipeMaterial material;
    material.name = name;
    material.nominalDiameters = SplitPipeList(file.readString(name, QStringLiteral("Diamter")));
    material.innerDiameters = SplitPipeList(file.readString(name, QStringLiteral("InnerDiamter")));
    material.prefix = file.readString(name, QStringLiteral("Prefix"));
    if (!ParseDecimal(file.readString(name, QStringLiteral("CrudeRadio")), &material.roughness))
        material.roughness = 0;
    material.type = file.readString(name, QStringLiteral("PipeType"));
    // Only the nominal list is checked here; an inner list of another length is refused later by
    // entries(), which pairs the two lists by position.
    if (material.nominalDiameters.isEmpty())
        throw materialError(name, QStringLiteral("没有管径"));
    return material;
}

} // namespace

QString PlasticPipeType()
{
    return QStringLiteral("塑料管");
}

QString ConcretePipeType()
{
    return QStringLiteral("混凝土管");
}

bool IsMetalPipeType(const QString &type)
{
    return type == QStringLiteral("铸铁管") || type == QStringLiteral("钢管");
}

bool IsPlasticPipeType(const QString &type)
{
    return type == PlasticPipeType();
}

bool IsRiserPipeType(const QString &type)
{
    return IsMetalPipeType(type) || IsPlasticPipeType(type);
}

QString CustomSectionType(const PipeSource &source, const QString &name, const QString &fileType)
{
    // Only 塑料管 can stand for a concrete material, and without a catalogue there is nothing to
    // compare with, so any other type, or no catalogue, keeps the file's type.
    if (fileType != PlasticPipeType() || !source.catalogue)
        return fileType;
    const CatalogueRows rows =
        source.catalogue->query(QStringLiteral("SELECT PipeType FROM pipe WHERE PipeName = ?"), {name});
    // Only the first row counts. A section typed 塑料管 whose catalogue row says 混凝土管 becomes 混凝土管,
    // and a name without a row keeps 塑料管.
    if (rows.hasRows() && rows.text(0, QStringLiteral("PipeType")) == ConcretePipeType())
        return ConcretePipeType();
    return fileType;
}

QList<PipeMaterial::Entry> PipeMaterial::entries() const
{
    // Entry k pairs nominal k with inner k, so lists of 5 and 4 texts cannot be paired; the
    // message gives both counts.
    if (nominalDiameters.size() != innerDiameters.size())
        throw materialError(name, QStringLiteral("管径和内径的个数不同（%1 / %2）")
                                      .arg(nominalDiameters.size())
                                      .arg(innerDiameters.size()));
    QList<Entry> list;
    list.reserve(nominalDiameters.size());
    for (qsizetype k = 0; k < nominalDiameters.size(); ++k) {
        Entry entry;
        if (!ParseInputNumber(nominalDiameters.at(k), &entry.nominal_mm) || entry.nominal_mm <= 0)
            throw materialError(
                name, QStringLiteral("第%1个管径“%2”不是有效的数值").arg(k + 1).arg(nominalDiameters.at(k)));
        if (!ParseInputNumber(innerDiameters.at(k), &entry.inner_mm) || entry.inner_mm <= 0)
            throw materialError(
                name, QStringLiteral("第%1个内径“%2”不是有效的数值").arg(k + 1).arg(innerDiameters.at(k)));
        // The searches take the first diameter that carries the flow: it must be the smallest, as
        // the pipe editor insists, also in a list edited by hand.
        if (k > 0 && !(entry.nominal_mm > list.last().nominal_mm))
            throw materialError(
                name, QStringLiteral("第%1个管径%2不大于前一个管径%3，管径须从小到大排列")
                          .arg(k + 1)
                          .arg(nominalDiameters.at(k).trimmed(), nominalDiameters.at(k - 1).trimmed()));
        // Only a checked entry is appended, so list.last() in the order check is always the
        // previous diameter. That check fails on equal values too: "200|300|300" stops at the
        // third entry because 300 is not greater than 300.
        list.append(entry);
    }
    // The roughness is judged only when there are entries, so a blank or unknown material, with
    // empty lists and roughness 0, gives an empty list and no error. !(roughness > 0) also refuses
    // the 0 that stands for a missing or unreadable value.
    if (!list.isEmpty() && !(roughness > 0))
        throw materialError(name, QStringLiteral("粗糙系数不是有效的数值"));
    if (!list.isEmpty() && !IsManningRoughness(roughness))
        throw materialError(
            name, QStringLiteral("粗糙系数n=%1不在%2～%3之间")
                      .arg(FormatG(roughness), FormatG(kMinManningRoughness), FormatG(kMaxManningRoughness)));
    return list;
}

bool ReadDiameterText(const QString &text, const QString &prefix, double *nominal_mm)
{
    QString rest = text.trimmed();
    // The prefix match is case-sensitive: with prefix "DN", "DN400" loses the prefix and gives
    // 400, while "dn400" or "De110" goes through the digit skip and gives 400 or 110.
    if (!prefix.isEmpty() && rest.startsWith(prefix)) {
        rest = rest.mid(prefix.size());
    } else {
        // A sign after letters is refused as well: in "DN-110" k stops at 3 on '1' and finds '-'
        // just before it.
        qsizetype k = 0;
        while (k < rest.size() && !(rest.at(k) >= QLatin1Char('0') && rest.at(k) <= QLatin1Char('9')))
            ++k;
        // "-110" is no diameter: the sign must not be skipped like a prefix.
        if (k > 0 && rest.at(k - 1) == QLatin1Char('-'))
            return false;
        rest = rest.mid(k);
    }
    // This applies after a stripped prefix too, so "DN0" gives 0 and is refused.
    return ParseDecimal(rest, nominal_mm) && *nominal_mm > 0;
}

QString CustomPipeFileName()
{
    return QStringLiteral("自定义管道.ini");
}

// An empty text gives no entries without reaching splitFields, so a material without diameters has
// empty lists.
QStringList SplitPipeList(const QString &text)
{
    // The pipe editor quotes an entry with blanks, quotes or "|" the way the formula file does.
    return text.isEmpty() ? QStringList() : CustomFormulaFile::splitFields(text);
}

PipeMaterial ReadPipeMaterial(const PipeSource &source, const QString &name)
{
    PipeMaterial material;
    material.name = name;
    // No material chosen: nothing to look up.
    if (name.trimmed().isEmpty())
        return material;
    std::optional<IniProfile> custom;
    try {
        custom = CustomPipeSection(source, name);
    } catch (const LanhengError &e) {
        throw materialError(name, e.message());
    }
    // readCustomSection runs outside both try blocks because it already throws through
    // materialError, and a second wrap would name the material twice.
    if (custom)
        material = readCustomSection(*custom, name);
    try {
        if (custom) {
            // A custom section supplies every field; the catalogue is consulted only to correct
            // its type.
            material.type = CustomSectionType(source, name, material.type);
            return material;
        }
        // With neither a section nor a catalogue, the material has its name and nothing else.
        if (!source.catalogue)
            return material;
        const CatalogueRows rows = source.catalogue->query(
            QStringLiteral(
                "SELECT PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio FROM pipe WHERE PipeName = ?"),
            {name});
        if (!rows.hasRows())
            return material;
        material.type = rows.text(0, QStringLiteral("PipeType"));
        material.nominalDiameters = SplitPipeList(rows.text(0, QStringLiteral("Diamter")));
        material.innerDiameters = SplitPipeList(rows.text(0, QStringLiteral("InnerDiamter")));
        material.prefix = rows.text(0, QStringLiteral("Prefix"));
        material.roughness = rows.real(0, QStringLiteral("CrudeRadio"));
        return material;
    } catch (const LanhengError &e) {
        throw materialError(name, e.message());
    }
}

std::optional<IniProfile> CustomPipeSection(const PipeSource &source, const QString &name)
{
    // customPipeFile comes first, so its section wins over a section of the same name in the other
    // files. Empty paths and missing files are skipped, and the whole file is returned for the
    // caller to read the section from.
    for (const QString &path : QStringList{source.customPipeFile} + source.otherCustomPipeFiles) {
        if (path.isEmpty() || !QFile::exists(path))
            continue;
        IniProfile file = IniProfile::load(path);
        if (file.hasSection(name))
            return file;
    }
    return std::nullopt;
}

QStringList LoadPipeMaterials(const PipeSource &source)
{
    QStringList names;
    if (source.catalogue) {
        // rowid order keeps the catalogue's stored order.
        const CatalogueRows rows =
            source.catalogue->query(QStringLiteral("SELECT PipeName FROM pipe ORDER BY rowid"));
        for (qsizetype i = 0; i < rows.size(); ++i)
            names << rows.text(i, QStringLiteral("PipeName"));
    }
    // The user's file adds its names before the other files do, so a name that both define is
    // listed once, at the place the user's file gives it.
    names = AddCustomPipes(source.customPipeFile, names);
    for (const QString &other : source.otherCustomPipeFiles)
        names = AddCustomPipes(other, names);
    return names;
}

QStringList AddCustomPipes(const QString &customPipeFile, QStringList names)
{
    if (customPipeFile.isEmpty() || !QFile::exists(customPipeFile))
        return names;
    const QStringList sections = IniProfile::load(customPipeFile).sectionNames();
    // Sections are taken last to first, so new sections A, B, C are appended as C, B, A. A name
    // already listed in any case ("pe" after "PE") is not added again.
    for (auto it = sections.crbegin(); it != sections.crend(); ++it) {
        if (!names.contains(*it, Qt::CaseInsensitive))
            names << *it;
    }
    return names;
}
