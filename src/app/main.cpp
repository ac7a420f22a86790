// 澜衡: rainstorm intensity and rainwater drainage design.
//   lanheng                      the program
//   lanheng --quit-after-start   runs the whole start-up, closes the window the normal way and
//                                exits; message boxes go to stderr and make the exit status 1
//   lanheng --quit-after-start --open-curves
//                                also opens 工具 → 暴雨强度曲线 once started, prints the window's
//                                title and closes it: the check that the charts plug-in loads

#include "app/MainWindow.h"
#include "base/ExceptionMessage.h"
#include "platform/SiteSettings.h"
#include "platform/TerminationSignals.h"
#include "widgets/MessageHelpers.h"
#include "widgets/QtTranslations.h"
#include "widgets/WindowIcon.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

// Triggers the curves menu and closes the curve window as soon as it is shown, its title printed.
// A missing plug-in shows its message instead (on stderr, headless).
void openCurvesForCheck(MainWindow &window)
{
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &window, [&window] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->parentWidget() == &window) {
            std::printf("%s\n", dialog->windowTitle().toUtf8().constData());
            std::fflush(stdout);
            dialog->reject();
        }
    });
    closer.start(20);
    if (auto *action = window.findChild<QAction *>(QStringLiteral("menu_IntensityCurves")))
        action->trigger();
}

int runProgram(QApplication &app)
{
    const SiteSettings site = SiteSettings::load(SiteSettings::defaultPath());
    QApplication::setApplicationName(QStringLiteral("澜衡 ") + site.webAddress);
    QApplication::setDesktopFileName(QStringLiteral("cn.tarmon.lanheng"));
    QApplication::setWindowIcon(
        LazyPngIcon(QStringLiteral(":/icons/lanheng-%1.png"), {16, 24, 32, 48, 64, 128, 256}));

    const bool quitAfterStart = app.arguments().contains(QStringLiteral("--quit-after-start"));
    MessageHelpers::setHeadless(quitAfterStart);

    int status = 0;
    {
        MainWindow window;
        // A signal ends the program as closing the window does: settings saved, files removed.
        TerminationSignals::handleInEventLoop(&window, [&window] { window.close(); });
        if (quitAfterStart) {
            const bool openCurves = app.arguments().contains(QStringLiteral("--open-curves"));
            QObject::connect(
                &window, &MainWindow::startupFinished, &window,
                [&window, openCurves] {
                    if (openCurves)
                        openCurvesForCheck(window);
                    window.close();
                },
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
