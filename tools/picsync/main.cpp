// Picferry: one picture synchronisation three seconds after start, invisibly,
// with an icon in the notification area while it runs.
#include "AppPaths.h"
#include "PictureSync.h"
#include "QtChinese.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zq::widgets::installQtChinese(app);
    QApplication::setApplicationName(QStringLiteral("Picferry"));
    QApplication::setApplicationDisplayName(QStringLiteral("图片传输"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start while one runs ends at once, without a word.
    zq::SingleInstance lock(QStringLiteral("Boatframe"));
    if (!lock.tryAcquire())
        return 0;

    QSystemTrayIcon tray;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.setIcon(app.style()->standardIcon(QStyle::SP_DriveNetIcon));
        tray.setToolTip(QStringLiteral("图片传输"));
        tray.show();
    }
    int rc = 0;
    QTimer::singleShot(3000, &app, [&] {
        zq::picsync::Setup setup;
        setup.appDir = zq::appDir();
        setup.lockName.clear();
        const auto outcome = zq::picsync::runOnce(setup);
        rc = outcome == zq::picsync::Outcome::Done || outcome == zq::picsync::Outcome::AlreadyRunning ? 0 : 1;
        tray.hide();
        QApplication::quit();
    });
    app.exec();
    return rc;
}
