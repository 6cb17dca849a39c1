#pragma once

class QCoreApplication;

namespace zq::widgets {

// Loads Qt's own Chinese texts into the application: the standard buttons of
// message boxes ("确定", "取消"), the file and print dialogs. False when Qt's
// translation files are not installed (package qt6-translations-l10n).
// Also makes Chinese the default locale (dates) and Qt's own file dialogs the
// ones shown. Every program's main calls it right after the application.
bool installQtChinese(QCoreApplication &app);

} // namespace zq::widgets
