#include "MessageHelpers.h"

#include <QMessageBox>

#include <cstdio>

namespace MessageHelpers {

namespace {
bool g_headless = false;
bool g_headlessAnswer = false;
int g_shown = 0;

void show(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QString &title)
{
    ++g_shown;
    if (g_headless) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}
} // namespace

void setHeadless(bool headless)
{
    g_headless = headless;
}

bool isHeadless()
{
    return g_headless;
}

int shownCount()
{
    return g_shown;
}

void showError(QWidget *parent, const QString &message)
{
    show(parent, QMessageBox::Critical, QStringLiteral("出错：") + message, QStringLiteral("错误"));
}

void showErrorWithTitle(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Critical, text, title);
}

void showInformation(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Information, text, QStringLiteral("提示"));
}

void showWarning(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Warning, text, title);
}

bool askOkCancel(QWidget *parent, const QString &text, const QString &title, bool warningIcon)
{
    ++g_shown;
    if (g_headless) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return g_headlessAnswer;
    }
    QMessageBox box(warningIcon ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void setHeadlessAnswer(bool ok)
{
    g_headlessAnswer = ok;
}

} // namespace MessageHelpers
