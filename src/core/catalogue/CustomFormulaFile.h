#pragma once

#include <QString>
#include <QStringList>

// The user's formula file 自定义暴雨强度公式.txt beside the program: one formula per line,
// fields separated by "|", "//" comment lines, and one deleted-formulas line "0|id|id…".
namespace CustomFormulaFile {

// The file name inside the program folder.
QString fileName();

// The file's lines: a UTF-8 or UTF-16 byte-order mark selects that encoding, otherwise GBK.
// Throws LanhengError when an existing file cannot be read.
QStringList readLines(const QString &path);

// Splits a line at "|" only; a field that begins with a double quote runs to its closing quote,
// a doubled quote inside standing for one. Blanks belong to the fields.
QStringList splitFields(const QString &line);

// A comment ("//" after leading blanks) or a blank line: it carries nothing.
bool isIgnorable(const QString &line);

} // namespace CustomFormulaFile
