/*
 * Reads the server's update answer: it caps the size, cuts at the first "@@@@", splits into fields
 * and validates the version as a decimal number. IsNewerVersion compares two versions numerically.
 */
#include "UpdateDescription.h"

#include "LanhengError.h"
#include "base/NumericHelpers.h"

namespace {

// Throws for any text ParseDecimal rejects. The message quotes at most 40 characters.
double versionNumber(const QString &text)
{
    double value = 0;
    if (!ParseDecimal(text, &value))
        throw LanhengError(QStringLiteral("更新信息中的版本号“%1”不是有效的数值").arg(text.left(40)));
    return value;
}

} // namespace

UpdateDescription UpdateDescription::parse(const QByteArray &answer)
{
    if (answer.size() > kMaxAnswerBytes)
        throw LanhengError(QStringLiteral("更新信息过长（%1 字节）").arg(answer.size()));
    const QString text = QString::fromUtf8(answer);
    const qsizetype end = text.indexOf(QLatin1String("@@@@"));
    // Whatever follows the end mark (a server may append page markup) is not read.
    if (end < 0)
        throw LanhengError(QStringLiteral("更新信息无效：缺少结束标记“@@@@”"));
    QString body = text.left(end);
    body.replace(QLatin1String("\r\n"), QLatin1String("|"));
    const QStringList fields = body.split(QLatin1Char('|'));
    if (fields.size() < 2)
        throw LanhengError(QStringLiteral("更新信息无效：缺少升级包地址"));

    UpdateDescription description;
    description.version = fields.at(0).trimmed();
    // Called only to validate the version; the number is discarded.
    versionNumber(description.version);
    description.packageAddress = fields.at(1).trimmed();
    // Every field from the third on is kept, empty ones included.
    description.whatIsNew = fields.mid(2);
    return description;
}

bool IsNewerVersion(const QString &latest, const QString &own)
{
    // The comparison is numeric: "2.13" is 2.13, which is below 2.2, so "2.2" counts as newer than
    // the program's "2.13".
    return versionNumber(own) < versionNumber(latest);
}
