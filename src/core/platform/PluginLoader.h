#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The parts of the program that the first screen does not need (the online services, the file
// exports with their zip and signature libraries, the chart windows) live in plug-ins loaded on
// first use, so that the program starts with Qt Core, Gui and Widgets and SQLCipher alone. A plug-in
// that is missing or cannot be loaded stops only the action that needs it, with a clear message.
namespace PluginLoader {

// "组件“曲线图与升级窗口”（lanheng-windows）缺失，请重新安装".
QString missingMessage(const QString &component, const QString &baseName);

// The folders searched, in this order: the executable's own folder (a build tree, a folder as on
// Windows), then ../lib/lanheng/ beside it (an installed program), as the program finds its data.
QStringList searchFolders();
// Searches these folders instead; an empty list restores the default. For tests.
void setSearchFolders(const QStringList &folders);

// The plug-in's root object implementing iid, loaded once and kept for the program's life. Throws
// LanhengError(missingMessage(...)) when no folder holds the file, when it cannot be loaded (a
// damaged file, a missing library of its own) or when it is not the expected plug-in.
QObject *instance(const QString &baseName, const QString &component, const char *iid);

// instance() cast to the plug-in's interface (declared with Q_DECLARE_INTERFACE).
template <typename Interface> Interface &load(const QString &baseName, const QString &component)
{
    return *qobject_cast<Interface *>(instance(baseName, component, qobject_interface_iid<Interface *>()));
}

} // namespace PluginLoader
