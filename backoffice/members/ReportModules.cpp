/*
 * Sets the two TFrmMain hooks that open a report window and the report designer. Both take the
 * shared report runner, show an error and stop if it cannot be had, and otherwise run a window on
 * it until it is closed. The runner outlives the windows and is closed when the application quits.
 */
#include "DM.h"
#include "AppPaths.h"
#include "FrmAdminGate.h"
#include "FrmMain.h"
#include "FrmRepDesign.h"
#include "FrmRep.h"
#include "MemberModules.h"
#include "Messenger.h"
#include "ReportResultModel.h"

#include <QCoreApplication>

namespace zq::members {

void registerReportWindows()
{
    // The report connection goes before the program's database layer does.
    static bool hooked = false;
    // Connected once however often this runs. Without an application object the flag stays false,
    // so a later call can still connect.
    if (QCoreApplication *app = QCoreApplication::instance(); app && !hooked) {
        hooked = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { zq::reports::closeStationReportRunner(); });
    }
    // A report item of the main window opens its report window on the
    // program's read-only report connection.
    TFrmMain::openReport = [](const zq::core::ReportDef &def, QWidget *owner) {
        using zq::core::DM;
        if (!DM)
            return;
        QString error;
        zq::reports::ReportRunner *runner = zq::reports::stationReportRunner(&error);
        if (!runner) {
            zq::core::Messenger::current().error(QStringLiteral("报表【%1】：无法打开报表连接：%2").arg(def.RName, error),
                                                 def.RName);
            return;
        }
        // The station connection is optional for the window: it gets a null pointer while ConDit
        // is closed.
        auto *w = new TFrmRep(DM->DBCon, DM->ConDit.isOpen() ? &DM->ConDit : nullptr, *runner, owner);
        // The definition has to be copied in full before ShowReport.
        w->FrmName = def.FrmName;
        w->Tag = def.iTag;
        w->setWindowTitle(def.RName);
        w->RName = def.RName;
        w->RID = def.RID;
        w->SQL0 = def.SQL0;
        w->sDate = def.sDate;
        w->sWhere = def.sWhere;
        w->sOrder = def.sOrder;
        w->isProce = def.isProce;
        w->ShowReport();
        // Deleted as soon as ShowReport returns, so nothing may hold on to the window.
        delete w;
    };
    // The report designer: behind the administrator gate every time it opens.
    TFrmMain::openReportDesigner = [](QWidget *owner) {
        using zq::core::DM;
        // Confirm is not reached without DM, and a refusal ends here without a message.
        if (!DM || !TFrmUser1::Confirm(owner))
            return;
        QString error;
        zq::reports::ReportRunner *runner = zq::reports::stationReportRunner(&error);
        if (!runner) {
            zq::core::Messenger::current().error(QStringLiteral("无法打开报表连接：%1").arg(error),
                                                 QStringLiteral("报表设计"));
            return;
        }
        TFrmRepDesign w(DM->DBCon, DM->ConDit.isOpen() ? &DM->ConDit : nullptr, *runner,
                        zq::appFile(QStringLiteral("CYREP.RP")), owner);
        // The flag is added to the present state so that other state flags are kept.
        w.setWindowState(w.windowState() | Qt::WindowMaximized);
        w.exec();
    };
}

} // namespace zq::members
