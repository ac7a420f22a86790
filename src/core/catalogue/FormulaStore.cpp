/*
 * Applies add, modify and delete to a custom formula Document by matching lines on their integer
 * id field. Modify and delete first remove every line of the id; add and modify then append the
 * new line, so a changed formula moves to the end. Deleting a catalogue id also lists it on the
 * deleted-formulas line that CustomFormulaFile::parse locates. Ignorable lines and lines without
 * an integer id are never matched or counted.
 */
#include "FormulaStore.h"

#include <QSet>

namespace FormulaStore {

namespace {

QSet<int> usedIds(const QStringList &lines)
{
    QSet<int> ids;
    for (const QString &line : lines) {
        int id = 0;
        if (!CustomFormulaFile::isIgnorable(line) && CustomFormulaFile::lineId(line, &id))
            ids.insert(id);
    }
    return ids;
}

void removeLinesOf(CustomFormulaFile::Document &document, int id)
{
    const QStringList lines = document.lines();
    // Walks from the end so each removal leaves the indices still to visit unchanged. `lines` is a
    // snapshot taken before any removal.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        int lineId = 0;
        if (!CustomFormulaFile::isIgnorable(lines.at(i)) && CustomFormulaFile::lineId(lines.at(i), &lineId) &&
            lineId == id)
            document.removeAt(i);
    }
}

} // namespace

int NextFreeId(const QStringList &lines)
{
    const QSet<int> used = usedIds(lines);
    // Example: with 50001 and 50002 in use, the result is 50003. An id below kFirstUserId is never
    // returned.
    int id = kFirstUserId;
    while (used.contains(id))
        ++id;
    return id;
}

int AddFormula(CustomFormulaFile::Document &document, const FormulaDraft &draft,
               const QStringList &otherLines)
{
    // One draft always yields one id, so first() has an element.
    return AddFormulas(document, {draft}, otherLines).first();
}

QList<int> AddFormulas(CustomFormulaFile::Document &document, const QList<FormulaDraft> &drafts,
                       const QStringList &otherLines)
{
    // Ids in otherLines count as taken, though nothing is written to those lines.
    QSet<int> used = usedIds(document.lines() + otherLines);
    QList<int> ids;
    int id = kFirstUserId;
    for (const FormulaDraft &draft : drafts) {
        // The search resumes from the previous id, and each new id joins `used`. With 50001 and
        // 50003 taken, two drafts get 50002 and 50004.
        while (used.contains(id))
            ++id;
        document.append(FormulaLine(QString::number(id), draft));
        used.insert(id);
        ids << id;
    }
    return ids;
}

void ModifyFormula(CustomFormulaFile::Document &document, int id, const FormulaDraft &draft)
{
    removeLinesOf(document, id);
    document.append(FormulaLine(QString::number(id), draft));
}

void DeleteFormula(CustomFormulaFile::Document &document, int id)
{
    removeLinesOf(document, id);
    // Ids from kCatalogueIdLimit up are only removed, never listed as deleted.
    if (id >= kCatalogueIdLimit)
        return;
    const QString idText = QString::number(id);
    // Parsed after the removal, so deletedLine indexes the current lines.
    const CustomFormulaFile::Contents contents = CustomFormulaFile::parse(document.lines());
    if (contents.deletedLine < 0) {
        document.append(QStringLiteral("0|") + idText);
        return;
    }
    // An id already listed is not added twice.
    if (contents.deletedIds.contains(idText))
        return;
    // The id becomes the line's last field, and the line is replaced where it stands.
    QStringList fields = CustomFormulaFile::splitFields(document.lines().at(contents.deletedLine));
    fields << idText;
    document.replace(contents.deletedLine, CustomFormulaFile::joinFields(fields));
}

} // namespace FormulaStore
