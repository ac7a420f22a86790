#pragma once

#include "CustomFormulaFile.h"
#include "NameList.h"

#include <QString>
#include <QStringList>

class CatalogueDatabase;

// The catalogue version this program reads; any other ends the program.
inline constexpr char16_t kCatalogueVersion[] = u"2.13";

enum class CatalogueOpenStatus { Opened, FileMissing, WrongVersion };

struct CatalogueOpenResult
{
    CatalogueOpenStatus status = CatalogueOpenStatus::Opened;
    QString formulaCount;   // rows of storm, hidden ones included, as decimal text
    QString lastUpdateText; // second row of options
};

// Message and title shown when the catalogue file is missing.
inline const QString kCatalogueMissingMessage = QStringLiteral("程序文件损坏，请重新下载新程序文件！");
inline const QString kCatalogueMissingTitle = QStringLiteral("信息");

// Opens the catalogue file and reads its facts. A missing file or another version is a status;
// a connection that cannot be opened throws LanhengError.
CatalogueOpenResult OpenCatalogueFile(CatalogueDatabase &db, const QString &path, const QString &password);
// The same for the bytes of a catalogue file, opened in memory; no bytes count as a missing file.
CatalogueOpenResult OpenCatalogueBytes(CatalogueDatabase &db, const QByteArray &bytes,
                                       const QString &password);

// The provinces of the visible formulas and of the user's usable formula lines, trimmed, each named
// by its pinyin initials. Throws LanhengError when the catalogue cannot be queried.
NameList BuildProvinceList(const CatalogueDatabase &db, const CustomFormulaFile::Contents &custom);
