/*
 * Reads the embedded resource STORM whole; returns empty bytes when it cannot be opened.
 */
#include "BuiltInCatalogue.h"

#include <QFile>

QByteArray BuiltInCatalogueBytes()
{
    QFile resource(QStringLiteral(":/STORM"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}
