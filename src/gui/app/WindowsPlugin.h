#pragma once

#include "platform/PluginLoader.h"

#include <QObject>

class QWidget;
class Session;
struct SiteSettings;

// What the main window asks of the windows plug-in (lanheng-windows): the windows with Qt Charts
// (the intensity curves, the design storm) and the update window with the online services. Loaded
// when one of them is first opened; errors arrive as LanhengError.
class WindowsPlugin
{
public:
    virtual ~WindowsPlugin() = default;

    // The intensity curves window, shown modally.
    virtual void execIntensityCurves(Session &session, QWidget *parent) = 0;
    // The design storm window for the return period, shown modally.
    virtual void execDesignStorm(Session &session, const QString &repeatYear, QWidget *parent) = 0;
    // The update window: checks at once and shows itself when there is something to show. True
    // when the new program has been installed and started, so that this one should end.
    virtual bool execUpdate(const SiteSettings &site, const QString &programFolder, QWidget *parent) = 0;

    // The plug-in, loaded on first use. Throws LanhengError when it is missing.
    static WindowsPlugin &load();
};

#define LanhengWindowsPlugin_iid "cn.tarmon.lanheng.WindowsPlugin/1"
Q_DECLARE_INTERFACE(WindowsPlugin, LanhengWindowsPlugin_iid)

inline WindowsPlugin &WindowsPlugin::load()
{
    return PluginLoader::load<WindowsPlugin>(QStringLiteral("lanheng-windows"),
                                             QStringLiteral("曲线图与升级窗口"));
}
