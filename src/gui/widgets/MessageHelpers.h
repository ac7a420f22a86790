#pragma once

#include <QString>

class QWidget;

// The program's message boxes. When headless (the start-up check run), each box's text is written
// to stderr instead and counted, so a run without a screen reports what a user would have seen.
namespace MessageHelpers {

void setHeadless(bool headless);
bool isHeadless();
int shownCount();

// "出错：" + message, title "错误", error icon.
void showError(QWidget *parent, const QString &message);
// A box with the given text, title and error icon.
void showErrorWithTitle(QWidget *parent, const QString &text, const QString &title);
// A plain information box titled "提示".
void showInformation(QWidget *parent, const QString &text);
// A warning box.
void showWarning(QWidget *parent, const QString &text, const QString &title);
// An information box with the given title.
void showInformationWithTitle(QWidget *parent, const QString &text, const QString &title);
// A question with OK and Cancel (the question icon, or the warning icon), Cancel the default; true
// for OK. Headless, the question is written to stderr and answered as setHeadlessAnswer says
// (Cancel unless told otherwise).
bool askOkCancel(QWidget *parent, const QString &text, const QString &title, bool warningIcon = false);
void setHeadlessAnswer(bool ok);
// The least width of a box, in pixels, that leaves its title uncut in the title bar.
int minimumBoxWidth(const QString &title);

// A question before unsaved work is dropped: 保存, 不保存 and 取消, 取消 the default and the answer of
// Esc and the close button. Headless, it is answered as setHeadlessSaveAnswer says (取消 unless told
// otherwise).
enum class SaveAnswer { Save, Discard, Cancel };
SaveAnswer askSaveDiscardCancel(QWidget *parent, const QString &text, const QString &title);
void setHeadlessSaveAnswer(SaveAnswer answer);

} // namespace MessageHelpers
