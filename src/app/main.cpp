// 澜衡: rainstorm intensity and rainwater drainage design.
//   lanheng                      the program
//   lanheng --quit-after-start   runs the whole start-up, closes the window the normal way and
//                                exits; message boxes go to stderr and make the exit status 1

#include "app/MainWindow.h"
#include "base/ExceptionMessage.h"
#include "platform/SiteSettings.h"
#include "platform/TerminationSignals.h"
#include "widgets/MessageHelpers.h"
#include "widgets/QtTranslations.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

#include <cstdio>

namespace {

int runProgram(QApplication &app)
{
    const SiteSettings site = SiteSettings::load(SiteSettings::defaultPath());
    QApplication::setApplicationName(QStringLiteral("澜衡 ") + site.webAddress);
    QApplication::setDesktopFileName(QStringLiteral("cn.tarmon.lanheng"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/lanheng-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    const bool quitAfterStart = app.arguments().contains(QStringLiteral("--quit-after-start"));
    MessageHelpers::setHeadless(quitAfterStart);

    int status = 0;
    {
        MainWindow window;
        // A signal ends the program as closing the window does: settings saved, files removed.
        TerminationSignals::handleInEventLoop(&window, [&window] { window.close(); });
        if (quitAfterStart) {
            QObject::connect(&window, &MainWindow::startupFinished, &window, &QWidget::close,
                             Qt::QueuedConnection);
        }
        window.show();
        status = app.exec();
    }
    if (quitAfterStart && MessageHelpers::shownCount() > 0 && status == 0)
        status = 1;
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    QtTranslations::install(&app);
    try {
        return runProgram(app);
    } catch (...) {
        // The handlers of user actions catch their own errors; what still arrives here (out of
        // memory included) is reported rather than ending the program with an abort.
        const QString message = QStringLiteral("出错：") + CurrentExceptionMessage();
        std::fputs(message.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
        if (!MessageHelpers::isHeadless()) {
            try {
                MessageHelpers::showErrorWithTitle(nullptr, message, QStringLiteral("错误"));
            } catch (...) {
                // Nothing more can be shown; the message is on stderr.
            }
        }
        return 1;
    }
}
