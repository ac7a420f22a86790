// 澜衡: rainstorm intensity and rainwater drainage design.

#include "app/MessageHelpers.h"
#include "app/UnitStormCalc.h"
#include "platform/SiteSettings.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    const SiteSettings site = SiteSettings::load(SiteSettings::defaultPath());
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("澜衡 ") + site.webAddress);

    TFormStormCalc window;
    window.show();
    return app.exec();
}
