#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Text files without a byte-order mark are shared with Windows users, whose ANSI code page is GBK
// (code page 936). Every conversion to or from those bytes goes through here.
namespace GbkText {

// GBK bytes of the text; a character GBK cannot represent becomes "?".
QByteArray encode(const QString &text);
// Text of GBK bytes.
QString decode(const QByteArray &bytes);
// Whether GBK holds every character of the text, so that encode() loses nothing.
bool canEncode(const QString &text);

// The encoding of a text file as it is read and written back.
enum class FileEncoding {
    Gbk,        // no mark: GBK
    Utf8,       // no mark, valid UTF-8 holding non-ASCII text (what modern editors save)
    Utf8Bom,    // EF BB BF
    Utf16LeBom, // FF FE
    Utf16BeBom, // FE FF
};

// A byte-order mark decides; without one, bytes that are valid UTF-8 and hold at least one
// non-ASCII character are UTF-8, anything else is GBK.
FileEncoding detectEncoding(const QByteArray &bytes);
// The mark a file of that encoding starts with (empty for GBK and UTF-8 without a mark).
QByteArray byteOrderMark(FileEncoding encoding);
// Text in that encoding, without the mark; GBK turns what it cannot hold into "?".
QByteArray encodeAs(const QString &text, FileEncoding encoding);
// The text of bytes without their mark.
QString decodeAs(const QByteArray &bytes, FileEncoding encoding);
// Whether the encoding holds every character of the text.
bool canEncodeAs(const QString &text, FileEncoding encoding);

// Text of a file's bytes as detectEncoding() reads them.
QString decodeWithBom(const QByteArray &bytes);

// One line of a text file: its text and, for GBK and UTF-8 files, the bytes it was read from, so
// that a line nobody changed is written back byte for byte (also bytes that do not decode).
struct FileLine
{
    QString text;
    QByteArray raw;
    bool hasRaw = false;
};

// The lines of a file's bytes, split at CR LF, LF or CR; a final line break ends the last line
// and adds none.
QList<FileLine> splitFileLines(const QByteArray &bytes, FileEncoding *encoding);
// The file's bytes: the mark, then every line (its read bytes while it has them) ending in CR LF.
QByteArray joinFileLines(const QList<FileLine> &lines, FileEncoding encoding);

} // namespace GbkText
