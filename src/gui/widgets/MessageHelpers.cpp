#include "MessageHelpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <cstdio>

namespace MessageHelpers {

namespace {
bool g_headless = false;
bool g_headlessAnswer = false;
SaveAnswer g_headlessSaveAnswer = SaveAnswer::Cancel;
int g_shown = 0;

// A box as narrow as a short text ("保存成功") leaves the window manager no room for its title next
// to the title bar's icon and buttons: the box is made at least that wide. QMessageBox sizes
// itself from its layout when shown, so the width goes in as a spacer.
void fitTitle(QMessageBox &box)
{
    auto *layout = qobject_cast<QGridLayout *>(box.layout());
    if (!layout)
        return;
    const int width = minimumBoxWidth(box.windowTitle());
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(),
                    0, 1, layout->columnCount());
}

void show(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QString &title)
{
    ++g_shown;
    if (g_headless) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    fitTitle(box);
    box.exec();
}
} // namespace

int minimumBoxWidth(const QString &title)
{
    // The title bar's icon and its three buttons take about 150 pixels on common desktops.
    return std::max(240, QFontMetrics(QApplication::font()).horizontalAdvance(title) + 150);
}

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

void showInformationWithTitle(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Information, text, title);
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
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // A wrong click must not delete or overwrite anything: Enter answers Cancel.
    box.setDefaultButton(QMessageBox::Cancel);
    fitTitle(box);
    return box.exec() == QMessageBox::Ok;
}

void setHeadlessAnswer(bool ok)
{
    g_headlessAnswer = ok;
}

SaveAnswer askSaveDiscardCancel(QWidget *parent, const QString &text, const QString &title)
{
    ++g_shown;
    if (g_headless) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return g_headlessSaveAnswer;
    }
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::Cancel;
    }
}

void setHeadlessSaveAnswer(SaveAnswer answer)
{
    g_headlessSaveAnswer = answer;
}

} // namespace MessageHelpers
