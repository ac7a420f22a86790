#pragma once

#include "app/WindowsPlugin.h"

// The root object of lanheng-windows: the chart windows and the update window, linked into the
// plug-in only.
class WindowsPluginObject : public QObject, public WindowsPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LanhengWindowsPlugin_iid)
    Q_INTERFACES(WindowsPlugin)

public:
    void execIntensityCurves(Session &session, QWidget *parent) override;
    void execDesignStorm(Session &session, const QString &repeatYear, QWidget *parent) override;
    bool execUpdate(const SiteSettings &site, const QString &programFolder, QWidget *parent) override;
};
