// The yardstick of the start-up comparison: the least a Qt Widgets program does to show a window of
// the main window's size with one Chinese label, paint it once and quit. Built a second time as
// lanheng-minimal-catalogue, which first does what the program cannot defer: SQLCipher opening the
// built-in catalogue in memory and reading its facts and provinces.

#ifdef LANHENG_MINIMAL_CATALOGUE
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"
#include "platform/SiteSettings.h"

#include <QFile>
#endif

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

// Ends the program after its first paint, as `lanheng --quit-after-start` ends after its start-up.
class QuitAfterPaint : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        QTimer::singleShot(0, window(), &QWidget::close);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef LANHENG_MINIMAL_CATALOGUE
    CatalogueDatabase db;
    QFile catalogue(QStringLiteral(":/STORM"));
    if (!catalogue.open(QIODevice::ReadOnly))
        return 1;
    const SiteSettings site = SiteSettings::load(SiteSettings::defaultPath());
    if (OpenCatalogueBytes(db, catalogue.readAll(), site.cataloguePassword).status !=
            CatalogueOpenStatus::Opened ||
        BuildProvinceList(db, {}).isEmpty())
        return 1;
#endif
    QMainWindow window;
    window.setCentralWidget(new QuitAfterPaint(QStringLiteral("澜衡 暴雨强度公式"), &window));
    window.resize(459, 623);
    window.show();
    return app.exec();
}
