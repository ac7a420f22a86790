/*
 * Reads, edits and writes the user's formula file, and sorts its lines into formulas. Document
 * keeps the decoded lines with the encoding found when reading. It checks each new or changed line
 * against that encoding before the list changes, and turns the lines back into bytes for an atomic
 * save. joinFields writes fields that splitFields reads back unchanged. parse uses splitFields to
 * sort each line into a usable formula, the deleted-formulas line or a malformed line.
 */
#include "CustomFormulaFile.h"

#include "LanhengError.h"
#include "base/NumberText.h"
#include "platform/AtomicSave.h"
#include "platform/FileErrors.h"
#include "platform/GbkText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace CustomFormulaFile {

namespace {

// A control character other than the tab (a NUL byte, binary junk) or a character that could not
// be decoded: such a line is not the user's text.
bool hasForeignCharacters(const QString &line)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // 0xFFFD is the replacement character a failed decode leaves, and 0x7F is DEL.
        if ((u < 0x20 && u != u'\t') || u == 0x7F || u == 0xFFFD)
            return true;
    }
    return false;
}

bool readInteger(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // The value is written only on success; a null pointer makes this a bare test, which is how
    // parse uses it.
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace

QString fileName()
{
    return QStringLiteral("自定义暴雨强度公式.txt");
}

Document Document::read(const QString &path)
{
    const QFileInfo info(path);
    // Only a path that is neither there nor a symlink counts as missing and gives an empty GBK
    // document; a symlink whose target is gone still goes to the read.
    if (!info.exists() && !info.isSymLink())
        return {};
    return fromBytes(ReadFileWithin(path, kMaxFileBytes, QStringLiteral("自定义公式文件")));
}

Document Document::fromBytes(const QByteArray &bytes)
{
    Document document;
    document.m_lines = GbkText::splitFileLines(bytes, &document.m_encoding);
    return document;
}

QStringList Document::lines() const
{
    QStringList lines;
    lines.reserve(m_lines.size());
    for (const GbkText::FileLine &line : m_lines)
        lines << line.text;
    return lines;
}

void Document::checkEncodable(const QString &text) const
{
    if (!GbkText::canEncodeAs(text, m_encoding))
        throw LanhengError(QStringLiteral("“%1”中有自定义公式文件的编码（GBK）无法保存的字符").arg(text));
}

void Document::replace(qsizetype i, const QString &text)
{
    // The check runs before the list changes, so a throw leaves the document as it was.
    checkEncodable(text);
    // The line is built from its text alone, with its other members empty and false, unlike the
    // lines read from the file.
    m_lines[i] = {text, {}, false};
}

void Document::append(const QString &text)
{
    checkEncodable(text);
    m_lines.append({text, {}, false});
}

QByteArray Document::toBytes() const
{
    return GbkText::joinFileLines(m_lines, m_encoding);
}

void Document::save(const QString &path) const
{
    SaveFileAtomically(path, toBytes());
}

QStringList readLines(const QString &path)
{
    return Document::read(path).lines();
}

QStringList splitFields(const QString &line)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        field.clear();
        // Example: 1|"a|b"x|c gives 1, a|bx and c. An empty line gives one empty field, so a
        // caller's first() always finds a field. An unclosed quote runs to the end of the line.
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
            // Anything between the closing quote and the next separator belongs to the field.
            while (i < n && line.at(i) != QLatin1Char('|'))
                field += line.at(i++);
        } else {
            while (i < n && line.at(i) != QLatin1Char('|'))
                field += line.at(i++);
        }
        // A separator at the very end gives one more, empty field: a| gives a and an empty field.
        fields << field;
        if (i >= n)
            break;
        ++i; // the separator
    }
    return fields;
}

QString joinFields(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &field : fields) {
        // Example: the field "x is written as """x", which splitFields reads back as "x.
        if (field.contains(QLatin1Char('|')) || field.startsWith(QLatin1Char('"')))
            written << QLatin1Char('"') +
                           QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                           QLatin1Char('"');
        else
            written << field;
    }
    return written.join(QLatin1Char('|'));
}

bool isIgnorable(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//"));
}

bool lineId(const QString &line, int *id)
{
    return readInteger(splitFields(line).first(), id);
}

Contents parse(const QStringList &lines)
{
    Contents contents;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (isIgnorable(line))
            continue;
        // Blank and comment lines are skipped before this test, so they are never reported.
        // Reported numbers are 1-based (i + 1), while formulas and the deleted-formulas line keep
        // the 0-based index.
        if (hasForeignCharacters(line)) {
            contents.malformedLines << i + 1;
            continue;
        }
        QStringList fields = splitFields(line);
        // Only the exact text 0 marks the deleted-formulas line; its ids are kept as written,
        // untrimmed.
        if (fields.first().trimmed() == QLatin1String("0")) {
            // Only the first deleted-formulas line counts; later ones carry nothing.
            if (contents.deletedLine < 0) {
                contents.deletedLine = i;
                contents.deletedIds = fields.mid(1);
            }
            continue;
        }
        // The field count is tested first, so at(3) and the five parameter fields 4 to 8 always
        // exist for the later tests.
        if (fields.size() < 9 || !readInteger(fields.at(0), nullptr) || !readInteger(fields.at(3), nullptr) ||
            fields.at(1).trimmed().isEmpty() || fields.at(2).trimmed().isEmpty() ||
            std::any_of(fields.cbegin() + 4, fields.cbegin() + 9, IsNumberTextTooLong)) {
            contents.malformedLines << i + 1;
            continue;
        }
        contents.formulas.append({i, std::move(fields)});
    }
    return contents;
}

QString malformedLinesMessage(const QList<int> &lineNumbers, const QString &path)
{
    if (lineNumbers.isEmpty())
        return {};
    // Example: twelve bad lines give 1、2、…、10等共12, which is the first ten numbers and then the
    // total.
    const int shown = 10;
    QStringList numbers;
    for (int i = 0; i < lineNumbers.size() && i < shown; ++i)
        numbers << QString::number(lineNumbers.at(i));
    QString which = numbers.join(QStringLiteral("、"));
    if (lineNumbers.size() > shown)
        which += QStringLiteral("等共%1").arg(lineNumbers.size());
    const QString file = path.isEmpty()
                             ? QStringLiteral("自定义公式文件")
                             : QStringLiteral("自定义公式文件“%1”").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("%1第%2行的格式有误，已跳过。").arg(file, which);
}

} // namespace CustomFormulaFile
