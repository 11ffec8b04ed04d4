#pragma once

// Qt's own texts (the standard buttons of message boxes and dialogs, the date pickers'
// calendar, the context menus of text boxes) in Simplified Chinese, like the rest of the
// windows, whatever the system's language.

namespace qttranslation {

// Installs Qt's Simplified Chinese translation (qtbase_zh_CN from Qt's translations
// folder) into the application, once. False when it cannot be loaded: Qt's texts then
// stay English. Call after the QApplication exists, before windows are made.
bool useChineseQtTexts();

} // namespace qttranslation
