#pragma once
#include <QString>

class QWidget;

namespace zq {
class SingleInstance;
}

namespace zq::widgets {

// A single-instance program's start. When another copy holds the lock, that copy
// is asked to come to the front; only when it does not answer is the user told
// "程序已运行". Returns true when this process may go on (it holds the lock).
bool startOnce(SingleInstance &instance);

// Brings the window to the front whenever a second start asks for it: shown
// (also from the notification area), restored when minimised, raised, activated.
void comeToFrontOnSecondStart(SingleInstance &instance, QWidget *window);
void bringToFront(QWidget *window);

} // namespace zq::widgets
