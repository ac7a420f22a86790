#pragma once

class QCoreApplication;

// Qt's own texts (the file dialogs, the standard buttons of message boxes, the context menus of
// edit boxes) in Chinese, as every other text of the window.
namespace QtTranslations {

// Installs qtbase_zh_CN from Qt's translations folder on the application; false when the file is
// missing (Qt then speaks English, nothing else changes).
bool install(QCoreApplication *app);

} // namespace QtTranslations
