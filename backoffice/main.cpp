#include "CanYinPublic.h"
#include "DM.h"
#include "FrmMain.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QTimer>

using namespace zq::core;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Several copies may run at once: the lock is taken, never tested.
    zq::SingleInstance instance(QStringLiteral("Tallydesk"));
    instance.tryAcquire();
    QApplication::setApplicationName(QStringLiteral("Tallydesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("餐饮管理后台"));
    QApplication::setQuitOnLastWindowClosed(false);

    DM = new TDM;
    TFrmMain main;
    if (!main.FormCreate())
        return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    main.show();
    main.FormShow();
    return app.exec();
}
