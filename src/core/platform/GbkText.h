#pragma once

#include <QByteArray>
#include <QString>

// Text files without a byte-order mark are shared with Windows users, whose ANSI code page is GBK
// (code page 936). Every conversion to or from those bytes goes through here.
namespace GbkText {

// GBK bytes of the text; a character GBK cannot represent becomes "?".
QByteArray encode(const QString &text);
// Text of GBK bytes.
QString decode(const QByteArray &bytes);
// Text of a file's bytes: a UTF-8 or UTF-16 byte-order mark decides, otherwise GBK.
QString decodeWithBom(const QByteArray &bytes);

} // namespace GbkText
