// Cookboard: the kitchen and floor monitor. Several may run on one machine.
#include "BoxMessenger.h"
#include "Clock.h"
#include "DM.h"
#include "FrmMain.h"
#include "DbWaitCursor.h"
#include "MonitorSettings.h"
#include "QtChinese.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zq::core::BoxMessenger::useAsDefault();
    zq::widgets::installQtChinese(app);
    zq::widgets::installDbWaitCursor();
    QApplication::setApplicationName(QStringLiteral("Cookboard"));
    QApplication::setApplicationDisplayName(QStringLiteral("厨吧出品"));
    // "--settings <file>": a second station on this computer keeps its own settings.
    zq::monitor::MonitorSettings::useFile(zq::monitor::MonitorSettings::fileFromArguments(app.arguments()));

    zq::core::DM = new zq::core::TDM;
    int rc = 0;
    {
        zq::cookboard::TFrmMain frame(zq::core::DM->DBCon, zq::core::DM->OEMCon, zq::Clock::system());
        frame.showMaximized();
        if (frame.FormShow())
            rc = app.exec();
    }
    delete zq::core::DM;
    zq::core::DM = nullptr;
    return rc;
}
