#pragma once

class QCoreApplication;

namespace zq::widgets {

// Loads Qt's own Chinese texts into the application: the standard buttons of
// message boxes ("确定", "取消"), the file and print dialogs. False when Qt's
// translation files are not installed (package qt6-translations-l10n).
bool installQtChinese(QCoreApplication &app);

} // namespace zq::widgets
