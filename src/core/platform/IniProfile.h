#pragma once

#include "GbkText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A Windows INI file read and written the way the Win32 profile-string functions do it, so that
// options.ini and 自定义管道.ini written by the Windows program read back unchanged and ours read
// there:
// - section and key names are compared without regard to case; the first section of a name and
//   the first key of a name in it win;
// - names and values are trimmed, and a value wrapped in one pair of double or single quotes
//   loses them (as GetPrivateProfileString does);
// - lines starting with ";" are comments, lines without "=" carry nothing; both are kept;
// - a write replaces the key's line in place or appends "key=value" after the last key of its
//   section, and appends a missing section at the end of the file; every other line is kept.
// A UTF-8 or UTF-16 file with a byte-order mark, and a UTF-8 file without one that holds non-ASCII
// text, is read in that encoding and written back in it; other bytes are GBK (GbkText). Lines end in CR LF
// when written. Lines that were not changed are written back with their original bytes, so text GBK cannot
// hold survives a save.
class IniProfile
{
public:
    // The program's INI files (settings, custom pipes, site) hold kilobytes; a file past this is
    // refused rather than read line by line into memory.
    static constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;

    static IniProfile fromBytes(const QByteArray &bytes);
    // A missing file gives an empty profile; an existing file that cannot be read or is larger
    // than kMaxFileBytes throws LanhengError naming the file.
    static IniProfile load(const QString &path);

    // The value, or the fallback when the section or key is missing.
    QString readString(const QString &section, const QString &key, const QString &fallback = {}) const;
    // GetPrivateProfileInt: the fallback for a missing key or an empty value; otherwise an optional
    // sign and the leading decimal digits ("12 px" → 12, "-3" → −3), and 0 for a value that does not
    // start with a number ("abc", "0x10" → 0). Values beyond the int range are clamped.
    int readInteger(const QString &section, const QString &key, int fallback) const;
    // readInteger ≠ 0.
    bool readBool(const QString &section, const QString &key, bool fallback) const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // Section names in file order, as written in the file; a name that occurs twice is listed
    // twice, as GetPrivateProfileSectionNames does.
    QStringList sectionNames() const;
    // Key names of the section in file order, each name once (its first spelling).
    QStringList keys(const QString &section) const;

    // Line breaks in names and values become blanks, so one write is always one line.
    // An empty section or key name throws LanhengError.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // "1" or "0"

    QByteArray toBytes() const;
    // Writes the file atomically; throws LanhengError when it cannot be written.
    void save(const QString &path) const;

private:
    enum class LineKind { Other, Comment, Section, Key };

    struct Line
    {
        QString text;
        QByteArray raw; // the bytes read, written back while the line is unchanged
        bool hasRaw = false;
        LineKind kind = LineKind::Other;
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed and unquoted
    };

    static Line parseLine(const QString &text);
    // Index of the header line of the first section of that name, or −1.
    qsizetype findSection(const QString &section) const;
    // End of the section that starts at header: the index of the next header or the line count.
    qsizetype sectionEnd(qsizetype header) const;
    // Index of the first key line of that name in the section, or −1.
    qsizetype findKey(const QString &section, const QString &key) const;

    QList<Line> m_lines;
    GbkText::FileEncoding m_encoding = GbkText::FileEncoding::Gbk;
};
