/*
 * Implements the windows plug-in interface. Each call builds its dialog on the stack, runs it
 * modally and lets it be destroyed on return.
 */
#include "WindowsPluginObject.h"

#include "services/UpdateDialog.h"
#include "tools/DesignStormWindow.h"
#include "tools/IntensityCurvesWindow.h"

void WindowsPluginObject::execIntensityCurves(Session &session, QWidget *parent)
{
    IntensityCurvesWindow form(session, parent);
    form.exec();
}

void WindowsPluginObject::execDesignStorm(Session &session, const QString &repeatYear, QWidget *parent)
{
    DesignStormWindow form(session, repeatYear, parent);
    form.exec();
}

bool WindowsPluginObject::execUpdate(const SiteSettings &site, const QString &programFolder, QWidget *parent)
{
    // Created for this check (which runs as it is created) and destroyed after it.
    UpdateDialog form(site, programFolder, parent);
    // The dialog may decide while being created that there is nothing to show. isInstalled() is
    // read either way.
    if (form.isToBeShown())
        form.exec();
    return form.isInstalled();
}
