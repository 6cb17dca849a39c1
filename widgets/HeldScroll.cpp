/*
 * Scrolls a bar through the repeated clicks of a held button.
 */
#include "HeldScroll.h"

#include <QAbstractButton>
#include <QScrollBar>

namespace zq::widgets {

void makeHeldScroll(QAbstractButton *button, QScrollBar *bar, int step)
{
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(300);
    button->setAutoRepeatInterval(60);
    // With bar as context the connection ends when bar is destroyed; setValue() stops at the
    // range's ends.
    QObject::connect(button, &QAbstractButton::clicked, bar, [bar, step] { bar->setValue(bar->value() + step); });
}

} // namespace zq::widgets
