#include "CustomFormulaFile.h"

#include "LanhengError.h"
#include "platform/FileErrors.h"
#include "platform/GbkText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace CustomFormulaFile {

QString fileName()
{
    return QStringLiteral("自定义暴雨强度公式.txt");
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(path, file);
    QString text = GbkText::decodeWithBom(file.readAll());
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList splitFields(const QString &line)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        field.clear();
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
        fields << field;
        if (i >= n)
            break;
        ++i; // the separator
    }
    return fields;
}

bool isIgnorable(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//"));
}

} // namespace CustomFormulaFile
