/*
 * Keeps an INI file as a list of lines, each holding its text, its read bytes and its parsed kind,
 * name and value. Reads scan the list linearly and take the first matching section and key. Writes
 * replace or insert lines built by parseLine, which carry no read bytes, so toBytes lets GbkText
 * encode only those lines, in the encoding detected at load.
 */
#include "IniProfile.h"

#include "AtomicSave.h"
#include "FileErrors.h"
#include "GbkText.h"
#include "LanhengError.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString singleLine(QString text)
{
    // Turning line breaks into blanks keeps one written entry on a single line.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

IniProfile::Line IniProfile::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char(';'))) {
        line.kind = LineKind::Comment;
        return line;
    }
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
        // A line such as [a]b] takes the name a]b from the last bracket. A lone [ with no closing
        // bracket stays an Other line that carries nothing.
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // An equals sign at position 0 leaves the key name empty, so the line carries nothing.
    if (equals <= 0)
        return line;
    line.name = trimmed.left(equals).trimmed();
    if (line.name.isEmpty())
        return line;
    line.kind = LineKind::Key;
    QString value = trimmed.mid(equals + 1).trimmed();
    // Quotes are stripped only when both ends match: "x y" gives x y, while "x' and a lone quote
    // stay as they are.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    line.value = value;
    return line;
}

IniProfile IniProfile::fromBytes(const QByteArray &bytes)
{
    IniProfile profile;
    // splitFileLines stores the detected encoding in m_encoding, and toBytes later writes the file
    // back in it.
    for (const GbkText::FileLine &read : GbkText::splitFileLines(bytes, &profile.m_encoding)) {
        Line line = parseLine(read.text);
        line.raw = read.raw;
        line.hasRaw = read.hasRaw;
        profile.m_lines << line;
    }
    return profile;
}

IniProfile IniProfile::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    return fromBytes(ReadFileWithin(path, kMaxFileBytes, QStringLiteral("文件")));
}

qsizetype IniProfile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).kind == LineKind::Section && sameName(m_lines.at(i).name, wanted))
            return i;
    }
    return -1;
}

qsizetype IniProfile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    // With a header at 3 and the next header at 7, the result is 7. Lines before the first header
    // belong to no section, so lookups never find them.
    while (i < m_lines.size() && m_lines.at(i).kind != LineKind::Section)
        ++i;
    return i;
}

qsizetype IniProfile::findKey(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const QString wanted = key.trimmed();
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == LineKind::Key && sameName(m_lines.at(i).name, wanted))
            return i;
    }
    return -1;
}

QString IniProfile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    const qsizetype i = findKey(section, key);
    return i < 0 ? fallback : m_lines.at(i).value;
}

int IniProfile::readInteger(const QString &section, const QString &key, int fallback) const
{
    const qsizetype index = findKey(section, key);
    if (index < 0 || m_lines.at(index).value.isEmpty())
        return fallback;
    const QString &value = m_lines.at(index).value;
    qsizetype i = 0;
    bool negative = false;
    if (value.at(0) == QLatin1Char('+') || value.at(0) == QLatin1Char('-')) {
        negative = value.at(0) == QLatin1Char('-');
        ++i;
    }
    // The limit is int max + 1, so the magnitude stops growing there and -2147483648 stays exact.
    // A value of 2147483650 is capped at 2147483648 and then clamped to 2147483647, and the digit
    // loop stops at the first non-digit.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < value.size() && value.at(i) >= QLatin1Char('0') && value.at(i) <= QLatin1Char('9'); ++i)
        magnitude = qMin(limit, magnitude * 10 + (value.at(i).unicode() - '0'));
    const qint64 result = negative ? -magnitude : magnitude;
    return int(
        qBound(qint64(std::numeric_limits<int>::min()), result, qint64(std::numeric_limits<int>::max())));
}

bool IniProfile::readBool(const QString &section, const QString &key, bool fallback) const
{
    // The fallback enters as 1 or 0, and any non-numeric value such as yes reads as 0, which is
    // false.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniProfile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniProfile::hasKey(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QStringList IniProfile::sectionNames() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind == LineKind::Section && !line.name.isEmpty())
            names << line.name;
    }
    return names;
}

QStringList IniProfile::keys(const QString &section) const
{
    QStringList names;
    const qsizetype header = findSection(section);
    if (header < 0)
        return names;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line &line = m_lines.at(i);
        // The case-insensitive check keeps the first spelling of a repeated key.
        if (line.kind == LineKind::Key && !names.contains(line.name, Qt::CaseInsensitive))
            names << line.name;
    }
    return names;
}

void IniProfile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = singleLine(section).trimmed();
    const QString keyName = singleLine(key).trimmed();
    if (sectionName.isEmpty() || keyName.isEmpty())
        throw LanhengError(QStringLiteral("INI 文件的节名和键名不能为空"));
    // Such a key would be read back as a comment, a section or another key.
    if (keyName.contains(QLatin1Char('=')) || keyName.startsWith(QLatin1Char(';')) ||
        keyName.startsWith(QLatin1Char('[')))
        throw LanhengError(QStringLiteral("INI 键名“%1”无效").arg(keyName));
    const QString valueText = singleLine(value);

    const qsizetype existing = findKey(sectionName, keyName);
    if (existing >= 0) {
        // The rebuilt line keeps the file's spelling of the key name but loses its spacing and
        // read bytes, so it is encoded anew on save.
        m_lines[existing] = parseLine(m_lines.at(existing).name + QLatin1Char('=') + valueText);
        return;
    }
    const Line keyLine = parseLine(keyName + QLatin1Char('=') + valueText);
    const qsizetype header = findSection(sectionName);
    if (header < 0) {
        // A missing section is appended at the end of the file together with its first key.
        m_lines << parseLine(QLatin1Char('[') + sectionName + QLatin1Char(']')) << keyLine;
        return;
    }
    // After the last key of the section, so that blank lines and comments that lead into the next
    // section stay with it.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == LineKind::Key)
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, keyLine);
}

void IniProfile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniProfile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniProfile::toBytes() const
{
    QList<GbkText::FileLine> lines;
    lines.reserve(m_lines.size());
    // Lines built by writeString carry no raw bytes, so joinFileLines encodes their text instead.
    for (const Line &line : m_lines)
        lines.append({line.text, line.raw, line.hasRaw});
    return GbkText::joinFileLines(lines, m_encoding);
}

void IniProfile::save(const QString &path) const
{
    SaveFileAtomically(path, toBytes());
}
