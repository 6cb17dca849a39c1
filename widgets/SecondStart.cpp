/*
 * Covers both sides of a second start: the later process signals the running one, whose window
 * then comes forward.
 */
#include "SecondStart.h"

#include "Messenger.h"
#include "SingleInstance.h"

#include <QPointer>
#include <QWidget>

namespace zq::widgets {

bool startOnce(SingleInstance &instance)
{
    if (instance.tryAcquire())
        return true;
    if (!SingleInstance::notifyRunning(instance.programName()))
        zq::core::Messenger::current().info(QStringLiteral("程序已运行"));
    return false;
}

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    // Clears just the minimised bit, so a maximised window returns maximised.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void comeToFrontOnSecondStart(SingleInstance &instance, QWidget *window)
{
    // Becomes null once the window is destroyed, which bringToFront() accepts.
    QPointer<QWidget> w(window);
    QObject::connect(&instance, &SingleInstance::activationRequested, window, [w] { bringToFront(w); });
}

} // namespace zq::widgets
