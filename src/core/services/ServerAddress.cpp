#include "ServerAddress.h"

#include "LanhengError.h"

namespace ServerAddress {

bool isConfigured(const QString &serverAddress)
{
    return !serverAddress.trimmed().isEmpty();
}

QUrl fromText(const QString &address)
{
    QString text = address.trimmed();
    // The check looks for "://" rather than a parsed scheme, so "host:8080" is not read as scheme
    // "host".
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    // Tolerant mode percent-encodes blanks and Chinese characters, as a browser would.
    const QUrl result(text, QUrl::TolerantMode);
    const QString scheme = result.scheme().toLower();
    if (!result.isValid() || result.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw LanhengError(QStringLiteral("地址“%1”无效，应是 http 或 https 地址").arg(address.trimmed()));
    return result;
}

QUrl url(const QString &serverAddress, const QString &path)
{
    if (!isConfigured(serverAddress))
        throw LanhengError(kNoServerMessage);
    QUrl result = fromText(serverAddress);
    QString base = result.path();
    // All trailing slashes are removed, so "/site//" joined with a path starting "/" yields a
    // single slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    result.setPath(base + path);
    return result;
}

} // namespace ServerAddress
