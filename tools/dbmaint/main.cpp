// Vaultkeep: the database maintenance tool.
#include "BoxMessenger.h"
#include "Clock.h"
#include "DbWaitCursor.h"
#include "Messenger.h"
#include "QtChinese.h"
#include "SecondStart.h"
#include "SingleInstance.h"
#include "VaultkeepForms.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zq::core::BoxMessenger::useAsDefault();
    zq::widgets::installDbWaitCursor();
    zq::widgets::installQtChinese(app);
    QApplication::setApplicationName(QStringLiteral("Vaultkeep"));
    // Lives outside the inner block, because comeToFrontOnSecondStart ties the window to it and
    // the window has to be gone first.
    auto instance = std::make_unique<zq::SingleInstance>(QStringLiteral("Vaultkeep"));
    if (!zq::widgets::startOnce(*instance))
        return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("服务器"));
    // The window lives in the notification area; only 系统 -> 关闭 ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Kept outside the inner block, whose end destroys the server window while app and instance
    // still exist.
    int rc = 0;
    {
        zq::dbmaint::TFrmServer server(zq::vault::Site::current(), zq::Clock::system());
        zq::widgets::comeToFrontOnSecondStart(*instance, &server);
        server.show();
        server.FormShow();
        // The loop also runs when FormShow returned false: the failure is reported and the window
        // stays up.
        rc = app.exec();
    }
    return rc;
}
