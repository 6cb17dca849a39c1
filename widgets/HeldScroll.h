#pragma once

class QAbstractButton;
class QScrollBar;

namespace zq::widgets {

// Makes button move bar by step (negative: up) once per click and again and
// again while it is held, as touch screens at the pass need.
void makeHeldScroll(QAbstractButton *button, QScrollBar *bar, int step);

} // namespace zq::widgets
