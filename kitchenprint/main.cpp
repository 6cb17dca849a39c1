// Galleyjet: the kitchen ticket print server.
#include "Clock.h"
#include "DbWaitCursor.h"
#include "DM.h"
#include "FrmServer.h"
#include "BoxMessenger.h"
#include "Messenger.h"
#include "QtChinese.h"
#include "SecondStart.h"
#include "SingleInstance.h"
#include "SpoolerWatch.h"
#include "TicketPrinter.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zq::core::BoxMessenger::useAsDefault();
    zq::widgets::installDbWaitCursor();
    zq::widgets::installQtChinese(app);
    QApplication::setApplicationName(QStringLiteral("Galleyjet"));
    // Held through a pointer so that releaseInstance can give up the single-instance hold while
    // the server is still running, before main returns.
    auto instance = std::make_unique<zq::SingleInstance>(QStringLiteral("Galleyjet"));
    // A start that is turned away ends here with code 0, before the data module or the server
    // exists.
    if (!zq::widgets::startOnce(*instance))
        return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("打印服务器"));
    // The window lives hidden in the notification area.
    QApplication::setQuitOnLastWindowClosed(false);

    zq::core::DM = new zq::core::TDM;
    zq::kitchenprint::CupsSpoolerWatch spooler;
    zq::kitchenprint::ReportTicketPrinter printer;
    // The inner block destroys the server before DM is deleted, because the server is built on
    // DM's connection. The spooler watch and printer are declared outside it, so they outlive the
    // server too.
    int rc = 0;
    {
        zq::kitchenprint::TFrmServer server(zq::core::DM->DBCon, zq::Clock::system(), spooler, printer);
        server.releaseInstance = [&instance] { instance.reset(); };
        zq::widgets::comeToFrontOnSecondStart(*instance, &server);
        server.show();
        if (!server.FormShow())
            return 0;
        // With quitting on the last closed window switched off, this action is what ends
        // app.exec().
        QObject::connect(server.N8, &QAction::triggered, &app, &QCoreApplication::quit);
        rc = app.exec();
    }
    delete zq::core::DM;
    zq::core::DM = nullptr;
    return rc;
}
