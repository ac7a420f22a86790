#pragma once

#include "PipeMaterials.h"

#include <QString>
#include <QStringList>

#include <optional>

// The pipe editor's side of 自定义管道.ini: a material as the texts the editor shows, read from the
// file or the catalogue, checked and written back as one section.

// One material as texts, as the file or the catalogue holds them. The defaults are the editor's
// before a material is loaded.
struct PipeMaterialTexts
{
    QString name;
    QStringList nominalDiameters; // mm, one per grid row
    QStringList innerDiameters;   // mm, the calculation diameters of the same rows
    QString prefix = QStringLiteral("dn");
    QString roughness = QStringLiteral("0.010"); // Manning's n, the upper value for plastic pipes
    QString type = QStringLiteral("塑料管");
};

// The entries of the editor's type list, in order.
QStringList PipeTypeNames();

// The texts of the named material: the section of the custom pipe file when it has one of that
// name, else the catalogue row of that `PipeName`; nothing when neither has it or the name is
// blank. A damaged section is read as it stands (missing keys give empty texts), so that the
// editor can mend it; a concrete material saved with the old type 塑料管 shows 混凝土管
// (CustomSectionType). Throws LanhengError when the file cannot be read or the query fails.
std::optional<PipeMaterialTexts> ReadPipeMaterialTexts(const PipeSource &source, const QString &name);

// Why a material may not be saved: the first fault, in the order the fields are checked.
struct PipeMaterialCheck
{
    enum Field {
        None,      // the material can be saved
        Name,      // blank, a reserved name, or characters the file cannot hold
        Rows,      // no diameter rows
        Nominal,   // the nominal diameter of `row`: not a positive number, or not above the row before
        Inner,     // the inner diameter of `row`: not a positive number
        Roughness, // not a positive number
    };
    Field field = None;
    int row = -1;    // 0-based grid row of a diameter fault
    QString message; // names the row and the field
    bool ok() const { return field == None; }
};

// The editor's save check. A material that fails it would make every pipe search for it fail:
// the searches take the first nominal diameter that carries the flow, so the diameters must
// increase, and every diameter and the roughness must be positive numbers no greater than
// kMaxInputMagnitude (a long text is quoted cut short in the message). reservedNames are names
// that the material list gives to something else (the ditch entries of modes 3 and 4).
PipeMaterialCheck CheckPipeMaterial(const PipeMaterialTexts &material, const QStringList &reservedNames = {});

// A diameter list as the file stores it: the texts joined by "|". A text with a blank or a control
// character, a double quote or "|" is written in double quotes, inner quotes doubled; a list of one
// empty text is written as two double quotes.
QString JoinPipeList(const QStringList &texts);

// Checks the material and, when it passes, writes its section (keys Diamter, InnerDiamter, Prefix,
// CrudeRadio, PipeType) into the custom pipe file, creating the file when missing and keeping its
// other lines. The name and the texts are written trimmed. Returns the check; nothing is written
// when it fails. Throws LanhengError when the file cannot be read or written.
PipeMaterialCheck SaveCustomPipe(const QString &customPipeFile, const PipeMaterialTexts &material,
                                 const QStringList &reservedNames = {});
