#pragma once

#include "platform/IniProfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CatalogueDatabase;

// One pipe material. Diameters are in mm, kept as the texts of the catalogue or the custom pipe
// file; entry k of the nominal list belongs to entry k of the inner list. Lists keep their stored
// order: "the smallest diameter" of the searches is the first one in that order.
struct PipeMaterial
{
    QString name;
    QString type; // "塑料管", "铸铁管", "钢管" or "混凝土管": see the pipe types below
    QStringList nominalDiameters;
    QStringList innerDiameters;
    QString prefix;       // written before a diameter in reports: dn, DN, De …
    double roughness = 0; // Manning's n

    // One entry as numbers, mm.
    struct Entry
    {
        double nominal_mm = 0;
        double inner_mm = 0;
    };
    // Every entry as numbers. Throws LanhengError "管道参数有误：…" naming the material and the
    // fault when the lists differ in length, a diameter is not a positive number, the nominal
    // diameters do not strictly increase or, for a material with entries, the roughness is not a
    // Manning's n within kMinManningRoughness … kMaxManningRoughness: data a search cannot use, or
    // would use to pick a wrong pipe. These are the pipe editor's own checks.
    QList<Entry> entries() const;
};

// Pipe types. The type picks the velocity limit (metal 10 m/s, every other 5 m/s, GB 50014-2021
// 5.2.5), the minimum slope of the design check (plastic 2‰, every other 3‰, 5.2.10) and the riser
// rows of the roof modes, which exist for cast iron, steel and plastic only: concrete is no riser.
QString PlasticPipeType();
QString ConcretePipeType();
bool IsMetalPipeType(const QString &type);
bool IsPlasticPipeType(const QString &type);
// A type of the riser table; a blank type (a material only the custom file knows) is none either.
bool IsRiserPipeType(const QString &type);

// Where materials come from: the catalogue's `pipe` table and the custom pipe file, whose sections
// take the place of catalogue rows of the same name.
struct PipeSource
{
    const CatalogueDatabase *catalogue = nullptr; // may be null: the custom file alone
    QString customPipeFile;                       // the folder of user files + CustomPipeFileName()
    // Custom pipe files of the other place (a read-only program folder): read after customPipeFile,
    // never written.
    QStringList otherCustomPipeFiles;
};

// The custom pipe file that holds a section of the name: customPipeFile first, then the others;
// nothing when none does. Throws LanhengError when a file exists but cannot be read.
std::optional<IniProfile> CustomPipeSection(const PipeSource &source, const QString &name);

// The nominal diameter (mm) written in a diameter text such as "DN400" or "400": the material's
// prefix stripped when the text begins with it, otherwise every leading character that is not a
// digit. False when the rest is not a positive number ("x110y", "1.2.3", "-110", "DN0").
bool ReadDiameterText(const QString &text, const QString &prefix, double *nominal_mm);

// "自定义管道.ini", the file name inside the folder of user files.
QString CustomPipeFileName();

// A diameter list as stored: texts joined by "|"; an entry in double quotes may hold "|" (a doubled
// quote stands for one). An empty text is an empty list.
QStringList SplitPipeList(const QString &text);

// The material's data: the section of the custom pipe file when it has one of that name (names
// compared without regard to case, as the profile functions compare them), else the catalogue row
// of that `PipeName`; a blank name or a material in neither gives empty lists and texts and
// roughness 0. A missing or unreadable roughness in the file counts as 0 (entries() then refuses
// the material).
// A section written before concrete had a type of its own holds "塑料管" for a catalogue concrete
// material; it is read as "混凝土管" (see CustomSectionType).
// Throws LanhengError "管道参数有误：<material>：<cause>" when the custom file cannot be read, its
// section lacks one of the keys Diamter, InnerDiamter, Prefix and PipeType or has no diameters, or
// the catalogue query fails.
PipeMaterial ReadPipeMaterial(const PipeSource &source, const QString &name);

// The type of a custom section as the program uses it. Before concrete had a type of its own the
// catalogue filed its concrete materials under 塑料管, and the pipe editor saved that type with them;
// such a section (type 塑料管, named like a catalogue material of type 混凝土管) is concrete.
// Every other type is taken as written. Database errors propagate as LanhengError.
QString CustomSectionType(const PipeSource &source, const QString &name, const QString &fileType);

// The material names of the main window's list: the catalogue's `pipe` rows in stored order, then
// AddCustomPipes. Database errors propagate as LanhengError.
QStringList LoadPipeMaterials(const PipeSource &source);

// The names with the custom file's sections appended that are not listed yet (compared without
// regard to case), taken from the last section to the first. A missing file adds nothing; an
// unreadable one throws LanhengError. LoadPipeMaterials appends those of every custom file.
QStringList AddCustomPipes(const QString &customPipeFile, QStringList names);
