#pragma once

#include "CustomFormulaFile.h"
#include "FormulaDraft.h"

#include <QList>

// The id rules of adding, changing and deleting formulas, applied to the custom formula file's lines.
// Lines whose first field is not an integer (written by hand) are left where they are and take no
// part; every line an edit does not concern keeps its bytes.
namespace FormulaStore {

// Ids of the user's own formulas start here; catalogue ids are below 50000.
inline constexpr int kFirstUserId = 50001;
inline constexpr int kCatalogueIdLimit = 50000;

// The smallest integer above 50000 that no line uses as its id.
int NextFreeId(const QStringList &lines);

// Appends the draft's line with the next free id; returns the id. otherLines are the lines of the
// user's formula files in other places (a read-only program folder): their ids are taken too.
int AddFormula(CustomFormulaFile::Document &document, const FormulaDraft &draft,
               const QStringList &otherLines = {});
// Adds the drafts in order, each with the next free id; returns the ids.
QList<int> AddFormulas(CustomFormulaFile::Document &document, const QList<FormulaDraft> &drafts,
                       const QStringList &otherLines = {});
// Removes every line with the id and appends the draft's line with it: a catalogue formula changed by
// the user (id below 50000) or the user's own.
void ModifyFormula(CustomFormulaFile::Document &document, int id, const FormulaDraft &draft);
// Removes every line with the id; a catalogue id is then listed on the deleted-formulas line, which
// is appended as "0|id" when the file has none.
void DeleteFormula(CustomFormulaFile::Document &document, int id);

} // namespace FormulaStore
