#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zqtest {

// Runs action on the first modal window of type T that comes up (looking every
// 10 ms until one does).
template <typename T>
void whenModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

} // namespace zqtest
