/*
 * Reads, checks and saves pipe materials. ReadPipeMaterialTexts takes a material's texts from the
 * user's custom section when one exists, and otherwise from the catalogue's pipe table.
 * CheckPipeMaterial tests typed texts in a fixed order and reports only the first fault, with its
 * field and row. SaveCustomPipe runs that check and, only when it passes, writes the trimmed texts
 * into the user's file under a lock. JoinPipeList writes a list of diameters as one "|"-separated
 * value.
 */
#include "CustomPipeFile.h"

#include "CatalogueDatabase.h"
#include "LanhengError.h"
#include "base/ManningRoughness.h"
#include "base/NumericHelpers.h"
#include "platform/FileEditLock.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"

#include <QFile>

#include <algorithm>
#include <iterator>

namespace {

PipeMaterialCheck fault(PipeMaterialCheck::Field field, int row, const QString &message)
{
    // Row is -1 for a fault that belongs to the whole material: the name, the rows or the
    // roughness.
    PipeMaterialCheck check;
    check.field = field;
    check.row = row;
    check.message = message;
    return check;
}

// Why a typed diameter or roughness cannot be used: empty when it is a positive number within
// kMaxInputMagnitude; otherwise the end of the message, after the quoted text.
QString positiveNumberFault(const QString &text, double *value)
{
    double read = 0;
    // Written as !(read > 0) so that a NaN also fails. The sign is tested before the size, so a
    // negative number is reported as not positive whatever its size.
    if (!ParseDecimal(text, &read) || !(read > 0))
        return QStringLiteral("不是有效的正数");
    if (!ParseInputNumber(text, &read))
        return QStringLiteral("过大，不能用于计算");
    *value = read;
    return QString();
}

// A typed text quoted in a message: a long one is cut, so that a pasted column of digits does not
// fill the box.
QString quoted(const QString &text)
{
    constexpr qsizetype kShown = 12;
    // Example: a 20-character text shows its first 12 characters followed by an ellipsis.
    return QStringLiteral("“%1”").arg(text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text);
}

QString trimmed(const QString &text)
{
    // A plain function that std::transform in SaveCustomPipe can take.
    return text.trimmed();
}

} // namespace

QStringList PipeTypeNames()
{
    return {PlasticPipeType(), QStringLiteral("铸铁管"), QStringLiteral("钢管"), ConcretePipeType()};
}

std::optional<PipeMaterialTexts> ReadPipeMaterialTexts(const PipeSource &source, const QString &name)
{
    // A blank name finds nothing, without either source being looked at.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    // A custom section of this name wins over a catalogue row of the same name; its type comes
    // from CustomSectionType, given the section's stored PipeType.
    if (const std::optional<IniProfile> custom = CustomPipeSection(source, name)) {
        const IniProfile &file = *custom;
        PipeMaterialTexts texts;
        texts.name = name;
        texts.nominalDiameters = SplitPipeList(file.readString(name, QStringLiteral("Diamter")));
        texts.innerDiameters = SplitPipeList(file.readString(name, QStringLiteral("InnerDiamter")));
        texts.prefix = file.readString(name, QStringLiteral("Prefix"));
        texts.roughness = file.readString(name, QStringLiteral("CrudeRadio"));
        texts.type = CustomSectionType(source, name, file.readString(name, QStringLiteral("PipeType")));
        return texts;
    }
    if (!source.catalogue)
        return std::nullopt;
    // The name is bound as a parameter and matched exactly; only the first row found is used.
    const CatalogueRows rows = source.catalogue->query(
        QStringLiteral(
            "SELECT PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio FROM pipe WHERE PipeName = ?"),
        {name});
    if (!rows.hasRows())
        return std::nullopt;
    PipeMaterialTexts texts;
    texts.name = name;
    texts.type = rows.text(0, QStringLiteral("PipeType"));
    texts.nominalDiameters = SplitPipeList(rows.text(0, QStringLiteral("Diamter")));
    texts.innerDiameters = SplitPipeList(rows.text(0, QStringLiteral("InnerDiamter")));
    texts.prefix = rows.text(0, QStringLiteral("Prefix"));
    // A real column: its shortest text (0.013, not 0.013000000000000001).
    const QVariant roughness = rows.value(0, QStringLiteral("CrudeRadio"));
    // A roughness stored as text is passed on as it is.
    texts.roughness =
        roughness.typeId() == QMetaType::Double ? FormatG(roughness.toDouble()) : roughness.toString();
    return texts;
}

PipeMaterialCheck CheckPipeMaterial(const PipeMaterialTexts &material, const QStringList &reservedNames)
{
    using F = PipeMaterialCheck::Field;
    const QString name = material.name.trimmed();
    // The tests run in this order, and the first fault ends the check: the name, then each row's
    // nominal and inner diameter and their order, then the roughness.
    if (name.isEmpty())
        return fault(F::Name, -1, QStringLiteral("请输入管道材质的名称"));
    // reservedNames is compared with the trimmed name, case-sensitively.
    if (reservedNames.contains(name))
        return fault(F::Name, -1, QStringLiteral("“%1”不能用作管道材质的名称").arg(name));
    // The file is GBK: a name it cannot hold would be saved under another name.
    if (GbkText::decode(GbkText::encode(name)) != name)
        return fault(F::Name, -1, QStringLiteral("管道材质的名称“%1”含有无法保存的字符").arg(name));

    // A row exists while either list still has an entry; a missing entry reads as empty and fails
    // as not a positive number. Example: three nominal and two inner diameters fail on the third
    // inner diameter, at row 2.
    const qsizetype rows = qMax(material.nominalDiameters.size(), material.innerDiameters.size());
    if (rows == 0)
        return fault(F::Rows, -1, QStringLiteral("请至少输入一行管径"));
    double previous = 0;
    for (qsizetype k = 0; k < rows; ++k) {
        const int row = int(k);
        const QString nominalText = material.nominalDiameters.value(k);
        const QString innerText = material.innerDiameters.value(k);
        double nominal = 0, inner = 0;
        if (const QString problem = positiveNumberFault(nominalText, &nominal); !problem.isEmpty())
            return fault(F::Nominal, row,
                         QStringLiteral("第%1行的管径").arg(row + 1) + quoted(nominalText) + problem);
        if (const QString problem = positiveNumberFault(innerText, &inner); !problem.isEmpty())
            return fault(F::Inner, row,
                         QStringLiteral("第%1行的计算内径").arg(row + 1) + quoted(innerText) + problem);
        // The searches take the first diameter that carries the flow: it must be the smallest.
        if (k > 0 && !(nominal > previous))
            return fault(F::Nominal, row,
                         QStringLiteral("第%1行的管径%2不大于上一行的管径%3，管径须从小到大排列")
                             .arg(row + 1)
                             .arg(nominalText.trimmed(), material.nominalDiameters.at(k - 1).trimmed()));
        previous = nominal;
    }
    double roughness = 0;
    if (const QString problem = positiveNumberFault(material.roughness, &roughness); !problem.isEmpty())
        return fault(F::Roughness, -1, QStringLiteral("粗糙系数n") + quoted(material.roughness) + problem);
    // The range test follows the positivity test, so a zero or negative n gets the not-positive
    // message.
    if (!IsManningRoughness(roughness))
        return fault(F::Roughness, -1,
                     QStringLiteral("粗糙系数n") + quoted(material.roughness) +
                         QStringLiteral("应在%1～%2之间")
                             .arg(FormatG(kMinManningRoughness), FormatG(kMaxManningRoughness)));
    // The default check is returned when every test passes.
    return {};
}

QString JoinPipeList(const QStringList &texts)
{
    // A list of one empty entry is written as two quote marks rather than as nothing; an empty
    // list gives an empty text.
    if (texts.size() == 1 && texts.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString &text : texts) {
        bool needsQuotes = false;
        for (const QChar ch : text) {
            // Any blank or control character (up to 0x20), a quote or a separator makes the entry
            // quoted. Example: 1 2 becomes "1 2", a"b becomes "a""b", and 300 stays as it is.
            if (ch.unicode() <= 0x20 || ch == QLatin1Char('"') || ch == QLatin1Char('|')) {
                needsQuotes = true;
                break;
            }
        }
        if (needsQuotes) {
            QString inner = text;
            inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            quoted << text;
        }
    }
    return quoted.join(QLatin1Char('|'));
}

PipeMaterialCheck SaveCustomPipe(const QString &customPipeFile, const PipeMaterialTexts &material,
                                 const QStringList &reservedNames)
{
    // The check comes first: a material that fails writes nothing, and its fault is returned.
    const PipeMaterialCheck check = CheckPipeMaterial(material, reservedNames);
    if (!check.ok())
        return check;
    // The diameters and the section name are stored trimmed; the type is written as given.
    QStringList nominal, inner;
    std::transform(material.nominalDiameters.cbegin(), material.nominalDiameters.cend(),
                   std::back_inserter(nominal), trimmed);
    std::transform(material.innerDiameters.cbegin(), material.innerDiameters.cend(),
                   std::back_inserter(inner), trimmed);
    const QString section = material.name.trimmed();
    // Read, edit and replace under one lock, so that another program's change is never lost.
    const FileEditLock lock(customPipeFile);
    IniProfile file = IniProfile::load(customPipeFile);
    file.writeString(section, QStringLiteral("Diamter"), JoinPipeList(nominal));
    file.writeString(section, QStringLiteral("InnerDiamter"), JoinPipeList(inner));
    file.writeString(section, QStringLiteral("Prefix"), material.prefix.trimmed());
    file.writeString(section, QStringLiteral("CrudeRadio"), material.roughness.trimmed());
    file.writeString(section, QStringLiteral("PipeType"), material.type);
    file.save(customPipeFile);
    return check;
}
