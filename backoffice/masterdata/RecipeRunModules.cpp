/*
 * Registers one window whose factory returns null while there is no DM, and otherwise passes it
 * the database, a clock and the caller's rights and tag.
 */
#include "MasterDataModules.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "FrmBaseCalCPMertic.h"
#include "Modules.h"

namespace zq::masterdata {

void registerRecipeRunModules()
{
    using zq::core::ModuleContext;
    zq::core::ModuleDispatcher::registerModule(TFrmBaseCalCPMertic::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        // Without golPub the system clock is used.
        const zq::Clock &clock = zq::core::golPub ? zq::core::golPub->clock() : zq::Clock::system();
        auto *w = new TFrmBaseCalCPMertic(zq::core::DM->DBCon, clock, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    });
}

} // namespace zq::masterdata
