/*
 * Optional parts of the program are loaded as plug-ins by base name and kept for the program's
 * life. searchFolders gives the places to look, either the test override or the default pair.
 * instance tries each folder in order, checks the loaded root object against the interface id, and
 * caches it under the base name. Any failure becomes a LanhengError that carries missingMessage.
 */
#include "PluginLoader.h"

#include "LanhengError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

#include <cstdio>

namespace {

QStringList g_folders; // set by tests; empty: the default
// Holds only plug-ins that loaded and passed the interface check. A failure is not cached, so the
// next call searches again and throws again.
QHash<QString, QObject *> g_loaded;

QString fileNameOf(const QString &baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".dll");
#else
    return baseName + QStringLiteral(".so");
#endif
}

} // namespace

namespace PluginLoader {

QString missingMessage(const QString &component, const QString &baseName)
{
    return QStringLiteral("组件“%1”（%2）缺失，请重新安装").arg(component, baseName);
}

QStringList searchFolders()
{
    if (!g_folders.isEmpty())
        return g_folders;
    const QString beside = QCoreApplication::applicationDirPath();
    // With the executable in /opt/x/bin the second folder is /opt/x/lib/lanheng. cleanPath removes
    // the "..".
    return {beside, QDir::cleanPath(beside + QStringLiteral("/../lib/lanheng"))};
}

void setSearchFolders(const QStringList &folders)
{
    g_folders = folders;
}

QObject *instance(const QString &baseName, const QString &component, const char *iid)
{
    // The cache is checked before the search folders, so setSearchFolders has no effect on a
    // plug-in that is already loaded.
    if (QObject *loaded = g_loaded.value(baseName))
        return loaded;
    for (const QString &folder : searchFolders()) {
        const QString path = QDir(folder).filePath(fileNameOf(baseName));
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        QObject *root = loader.instance();
        // qt_metacast with the interface id is non-null only when the root object declares that
        // interface. The cast in load relies on this check.
        if (root && root->qt_metacast(iid)) {
            g_loaded.insert(baseName, root);
            return root;
        }
        // The reason (a damaged file, a library of its own missing) for whoever reads stderr; the
        // user is told only to reinstall.
        std::fprintf(stderr, "%s: %s\n", qPrintable(QDir::toNativeSeparators(path)),
                     qPrintable(root ? QStringLiteral("not the expected plug-in") : loader.errorString()));
        // The first folder that holds the file decides the result. A damaged file there is not
        // skipped in favour of a copy in a later folder.
        break;
    }
    throw LanhengError(missingMessage(component, baseName));
}

} // namespace PluginLoader
