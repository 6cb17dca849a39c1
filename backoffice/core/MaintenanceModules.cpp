/*
 * Connects the backup and data maintenance windows to the module dispatcher and fills the hooks
 * through which the main and upgrade windows reach them. registerMaintenanceModules has to run
 * before tags 1003 and 1006 can open. The lambdas read DM and golPub when called, so these may be
 * created after registration.
 */
#include "AdminModules.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseDataBR.h"
#include "FrmBaseLearnAccount.h"
#include "FrmDataUpgrade.h"
#include "FrmMain.h"
#include "Modules.h"

#include <QDir>

using namespace zq::core;

namespace {
// Starts from the current site and overrides the folder and database name only where golPub has a
// non-empty value; the network flag is taken over whenever golPub exists.
zq::vault::Site siteOf()
{
    zq::vault::Site s = zq::vault::Site::current();
    if (golPub) {
        if (!golPub->AppPath.isEmpty())
            s.appDir = golPub->AppPath;
        s.network = golPub->NetEdition;
        if (!golPub->DatabaseName.isEmpty())
            s.databaseName = golPub->DatabaseName;
    }
    return s;
}
} // namespace

void registerMaintenanceModules()
{
    ModuleDispatcher::registerModule(1003, [](const ModuleContext &ctx) -> QWidget * {
        auto *w = new TFrmBaseDataBR(ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->Site = siteOf();
        // This window also opens without a data module and then gets a null connection.
        w->Live = DM ? &DM->DBCon : nullptr;
        return w;
    });
    ModuleDispatcher::registerModule(1006, [](const ModuleContext &ctx) -> QWidget * {
        // Both objects are dereferenced below; a null result makes the dispatcher open nothing.
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmDataUpgrade(DM->DBCon, DM->OEMCon, golPub->clock(), ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->Site = siteOf();
        return w;
    });
    TFrmDataUpgrade::reloadOptions = [] {
        if (golPub)
            golPub->LoadOptions();
    };
    TFrmMain::clearAccount = [] {
        if (DM)
            zq::vault::clearWithMessages(DM->DBCon, false);
    };
    TFrmMain::repairOlderDatabase = [](QWidget *owner) {
        if (!DM || !golPub)
            return;
        TFrmDataUpgrade dlg(DM->DBCon, DM->OEMCon, golPub->clock(), owner);
        dlg.Site = siteOf();
        dlg.exec();
    };
    TFrmMain::learnAccountChooser = [](QWidget *owner) {
        TFrmBaseLearnAccount dlg(owner);
        dlg.Site = siteOf();
        // Overrides the name siteOf supplied, so this dialog works with the sample database.
        dlg.Site.databaseName = QStringLiteral("VaskDBSample");
        dlg.exec();
    };
}
