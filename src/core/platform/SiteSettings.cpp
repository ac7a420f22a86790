/*
 * Reads site.ini as simple key=value lines. Only the five known keys are kept, and everything else
 * is ignored. A file that cannot be opened gives empty settings instead of an error.
 */
#include "SiteSettings.h"

#include "AppPaths.h"

#include <QFile>

SiteSettings SiteSettings::load(const QString &path)
{
    SiteSettings settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    // site.ini is written by the build in UTF-8; one key=value per line under [site].
    const QString text = QString::fromUtf8(file.readAll());
    // Each line is trimmed, so files with CR LF line ends read the same as files with LF.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips blank lines, section headers, lines that start with ';' and lines without '='.
        // Keys are read from every section, not only [site].
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char(';')) ||
            eq < 0)
            continue;
        // Keys are compared in lower case. The value is everything after the first '=', so a value
        // may itself contain '='. When a key appears twice, the later line wins.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("webaddress"))
            settings.webAddress = value;
        else if (key == QLatin1String("serveraddress"))
            settings.serverAddress = value;
        else if (key == QLatin1String("groupaddress"))
            settings.groupAddress = value;
        else if (key == QLatin1String("cataloguepassword"))
            settings.cataloguePassword = value;
        else if (key == QLatin1String("updatepublickey"))
            settings.updatePublicKey = value;
    }
    return settings;
}

QString SiteSettings::defaultPath()
{
    return AppPaths::programFolder() + QStringLiteral("site.ini");
}
