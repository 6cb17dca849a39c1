#include "DbWaitCursor.h"
#include "Db.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace zq::widgets {

void installDbWaitCursor()
{
    zq::Db::setWaitNotifier([](bool waiting) {
        // Connections of worker threads wait without touching the screen.
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

} // namespace zq::widgets
