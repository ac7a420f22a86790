#include "GbkText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace GbkText {

namespace {

const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kUtf16LeMark = QByteArrayLiteral("\xFF\xFE");
const QByteArray kUtf16BeMark = QByteArrayLiteral("\xFE\xFF");

bool isUtf16(FileEncoding encoding)
{
    return encoding == FileEncoding::Utf16LeBom || encoding == FileEncoding::Utf16BeBom;
}

// Splits bytes at CR LF, LF or CR. The bytes of a line break never occur inside a GBK or UTF-8
// character, so splitting before decoding is safe.
QList<QByteArray> splitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines << bytes.mid(start, i - start);
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

// The same for text. Not with a regular expression: it matches nothing in text that is not valid
// UTF-16 (a lone surrogate of a damaged file), which would make the whole file one line.
QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

} // namespace

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    QByteArray whole = encoder.encode(text);
    if (!encoder.hasError())
        return whole;
    // Encode character by character so that an unmappable one becomes exactly one "?".
    encoder = QStringEncoder("GBK");
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray piece = encoder.encode(QStringView(text).mid(i, len));
        if (encoder.hasError() || piece.isEmpty()) {
            encoder = QStringEncoder("GBK");
            piece = QByteArrayLiteral("?");
        }
        out += piece;
        i += len - 1;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

bool canEncode(const QString &text)
{
    return decode(encode(text)) == text;
}

FileEncoding detectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return FileEncoding::Utf8Bom;
    if (bytes.startsWith(kUtf16LeMark))
        return FileEncoding::Utf16LeBom;
    if (bytes.startsWith(kUtf16BeMark))
        return FileEncoding::Utf16BeBom;
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return FileEncoding::Gbk;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? FileEncoding::Gbk : FileEncoding::Utf8;
}

QByteArray byteOrderMark(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Gbk:
    case FileEncoding::Utf8:
        return {};
    case FileEncoding::Utf8Bom:
        return kUtf8Mark;
    case FileEncoding::Utf16LeBom:
        return kUtf16LeMark;
    case FileEncoding::Utf16BeBom:
        return kUtf16BeMark;
    }
    return {};
}

QByteArray encodeAs(const QString &text, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Gbk:
        return encode(text);
    case FileEncoding::Utf8:
    case FileEncoding::Utf8Bom:
        return text.toUtf8();
    case FileEncoding::Utf16LeBom: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return encoder.encode(text);
    }
    case FileEncoding::Utf16BeBom: {
        QStringEncoder encoder(QStringEncoder::Utf16BE);
        return encoder.encode(text);
    }
    }
    return {};
}

QString decodeAs(const QByteArray &bytes, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Gbk:
        return decode(bytes);
    case FileEncoding::Utf8:
    case FileEncoding::Utf8Bom:
        return QString::fromUtf8(bytes);
    case FileEncoding::Utf16LeBom: {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(bytes);
    }
    case FileEncoding::Utf16BeBom: {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(bytes);
    }
    }
    return {};
}

bool canEncodeAs(const QString &text, FileEncoding encoding)
{
    return encoding == FileEncoding::Gbk ? canEncode(text)
                                         : decodeAs(encodeAs(text, encoding), encoding) == text;
}

QString decodeWithBom(const QByteArray &bytes)
{
    const FileEncoding encoding = detectEncoding(bytes);
    return decodeAs(bytes.mid(byteOrderMark(encoding).size()), encoding);
}

QList<FileLine> splitFileLines(const QByteArray &bytes, FileEncoding *encoding)
{
    const FileEncoding detected = detectEncoding(bytes);
    if (encoding)
        *encoding = detected;
    const QByteArray body = bytes.mid(byteOrderMark(detected).size());
    QList<FileLine> lines;
    if (isUtf16(detected)) {
        // UTF-16 cannot be split as bytes; it holds every character, so re-encoding loses nothing.
        for (const QString &text : splitTextLines(decodeAs(body, detected)))
            lines.append({text, {}, false});
        return lines;
    }
    for (const QByteArray &raw : splitByteLines(body))
        lines.append({decodeAs(raw, detected), raw, true});
    return lines;
}

QByteArray joinFileLines(const QList<FileLine> &lines, FileEncoding encoding)
{
    QByteArray bytes = byteOrderMark(encoding);
    const QByteArray lineEnd = encodeAs(QStringLiteral("\r\n"), encoding);
    for (const FileLine &line : lines) {
        bytes += line.hasRaw ? line.raw : encodeAs(line.text, encoding);
        bytes += lineEnd;
    }
    // A file without a mark whose first line now begins with the bytes of one (junk kept as it was
    // read, once the lines above it are gone) would read back as UTF-16 or UTF-8 and lose every line:
    // an empty first line keeps its encoding. The files written here ignore empty lines.
    if (byteOrderMark(encoding).isEmpty() &&
        (bytes.startsWith(kUtf8Mark) || bytes.startsWith(kUtf16LeMark) || bytes.startsWith(kUtf16BeMark)))
        bytes.prepend(lineEnd);
    return bytes;
}

} // namespace GbkText
