#pragma once

#include "platform/GbkText.h"

#include <QList>
#include <QString>
#include <QStringList>

// The user's formula file 自定义暴雨强度公式.txt in the user-files folder: one formula per line,
// fields separated by "|", "//" comment lines, and one deleted-formulas line "0|id|id…".
namespace CustomFormulaFile {

// The file name inside the user-files folder.
QString fileName();

// A formula line takes about 80 bytes: this is room for 50 000 formulas, and keeps the line list of
// a hostile file within a few hundred megabytes.
inline constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;

// The file as it was read, edited line by line and written back whole: in the encoding it was read
// in (a new file: GBK), lines ending in CR LF, and every line nobody changed with its own bytes.
class Document
{
public:
    // A missing file is an empty GBK document. Throws LanhengError naming the file when the path
    // exists but cannot be read as a file (a folder, no permission) or is larger than kMaxFileBytes.
    static Document read(const QString &path);
    static Document fromBytes(const QByteArray &bytes);

    QStringList lines() const;
    qsizetype size() const { return m_lines.size(); }
    GbkText::FileEncoding encoding() const { return m_encoding; }

    void removeAt(qsizetype i) { m_lines.removeAt(i); }
    // A new or changed line. Throws LanhengError when the file's encoding cannot hold its text, so
    // that what is written always reads back equal.
    void replace(qsizetype i, const QString &text);
    void append(const QString &text);

    QByteArray toBytes() const;
    // Replaces the file atomically; throws LanhengError when it cannot be written.
    void save(const QString &path) const;

private:
    void checkEncodable(const QString &text) const;

    QList<GbkText::FileLine> m_lines;
    GbkText::FileEncoding m_encoding = GbkText::FileEncoding::Gbk;
};

// The file's lines (Document::read). Throws LanhengError when an existing path cannot be read.
QStringList readLines(const QString &path);

// Splits a line at "|" only; a field that begins with a double quote runs to its closing quote,
// a doubled quote inside standing for one. Blanks belong to the fields.
QStringList splitFields(const QString &line);
// The fields joined by "|"; a field that holds "|" or begins with a double quote is written quoted,
// so that splitFields gives it back unchanged.
QString joinFields(const QStringList &fields);

// A comment ("//" after leading blanks) or a blank line: it carries nothing.
bool isIgnorable(const QString &line);

// The decimal integer of a line's first field (trimmed), as the ids are compared; false when it is
// not one.
bool lineId(const QString &line, int *id);

// What the lines carry for the selection of formulas.
struct Contents
{
    struct Formula
    {
        int line = 0;       // index into the lines
        QStringList fields; // at least nine
    };
    QList<Formula> formulas; // the usable formula lines, in file order
    int deletedLine = -1;    // the deleted-formulas line: the first whose first field is "0"
    QStringList deletedIds;  // its further fields
    // 1-based numbers of the lines that cannot be used: a control character (a NUL byte, binary
    // junk), fewer than nine fields, an id or a type that is not an integer, an empty province
    // or city, a parameter (a1, c, a1c, b, n) longer than kMaxNumberTextLength. They are ignored and stay in
    // the file as they are.
    QList<int> malformedLines;
};
Contents parse(const QStringList &lines);

// The one message that names the lines that were skipped; empty when there is none. A path is
// named when the user's formulas come from more than one file.
QString malformedLinesMessage(const QList<int> &lineNumbers, const QString &path = QString());

} // namespace CustomFormulaFile
