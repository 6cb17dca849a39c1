#pragma once
// For tests that drive windows: acting on a modal window once it comes up,
// finding a button by its text.
#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPushButton>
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

// Runs act on the next visible modal window other than skip (looking every
// 10 ms); gives up after five seconds.
inline void onNextModal(std::function<void(QWidget *)> act, QWidget *skip = nullptr)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, skip] {
        QWidget *m = QApplication::activeModalWidget();
        const bool found = m && m != skip && m->isVisible();
        if (found || clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (found)
                act(m);
        }
    });
    timer->start(10);
}

// The first of buttons whose text is text (a caption broken onto lines to fit
// its button counts as one line); nullptr when none.
inline QPushButton *buttonNamed(const QList<QPushButton *> &buttons, const QString &text)
{
    for (QPushButton *b : buttons)
        if (b->text() == text || QString(b->text()).remove(QLatin1Char('\n')) == text)
            return b;
    return nullptr;
}

} // namespace zqtest
