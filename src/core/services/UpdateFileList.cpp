/*
 * Reads release file lists and judges paths from lists or archives. parse decodes and keeps the
 * trimmed non-empty lines. safeRelativePath normalizes separators and refuses any path that could
 * name something outside a folder. isInside confirms, after links are resolved, that an existing
 * path lies under a canonical root. samePath applies the platform's case rules.
 */
#include "UpdateFileList.h"

#include "platform/GbkText.h"

#include <QFile>
#include <QFileInfo>

namespace UpdateFileList {

QStringList parse(const QByteArray &bytes)
{
    QStringList lines;
    const QString text = GbkText::decodeWithBom(bytes);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // trimmed also removes a trailing CR, so CR LF lists split correctly on "\n" alone.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

QStringList builtIn()
{
    QFile file(QStringLiteral(":/UpdateINI"));
    // A missing resource gives an empty list instead of an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QString safeRelativePath(const QString &path, QString *reason)
{
    const auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    QString text = path;
    // Backslashes are converted first so every check below covers both separators. For example,
    // "bin\\..\\x" becomes "bin/../x" and is refused.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty())
        return refuse(QStringLiteral("路径为空"));
    if (text.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("绝对路径"));
    // This refuses any colon, not only a drive letter such as "C:".
    if (text.contains(QLatin1Char(':')))
        return refuse(QStringLiteral("含有驱动器号或冒号"));
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refuse(QStringLiteral("含有控制字符"));
    }
    // Splitting on "/" exposes empty parts from "a//b" or a trailing "/", which are refused as
    // irregular.
    for (const QString &part : text.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return refuse(QStringLiteral("路径越出程序文件夹"));
        if (part.isEmpty() || part == QLatin1String("."))
            return refuse(QStringLiteral("路径不规范"));
    }
    return text;
}

bool isInside(const QString &path, const QString &canonicalRoot)
{
    // canonicalFilePath is empty for a path that does not exist, so such a path is never inside.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() &&
           (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
}

bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace UpdateFileList
