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

// A question with OK and Cancel, Cancel the default; true for OK. The icon is the warning sign or
// the question mark. Headless, the text goes to stderr and the answer is the one set below
// (Cancel unless set).
bool askOkCancel(QWidget *parent, const QString &text, const QString &title, bool warningIcon);
void setHeadlessAnswer(bool ok);

} // namespace MessageHelpers
