/*
 * Hooks the window of tag 1001 and the menu designer into the dispatcher; both lambdas read the
 * global DM when called, not when registered, and return nullptr while it is unset.
 */
#include "AdminModules.h"

#include "AppPaths.h"
#include "DM.h"
#include "FrmBaseMenuDesign.h"
#include "FrmBaseSysOption.h"
#include "Modules.h"

using zq::core::DM;
using zq::core::ModuleContext;
using zq::core::ModuleDispatcher;

void registerOptionModules()
{
    ModuleDispatcher::registerModule(1001, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM)
            return nullptr;
        return new TFrmBaseSysOption(DM->DBCon, ctx.rightsMask, ctx.tag, ctx.page, ctx.owner);
    });
    ModuleDispatcher::menuDesignerFactory = []() -> QWidget * {
        if (!DM)
            return nullptr;
        return new TFrmBaseMenuDesign(DM->DBCon, zq::appDir());
    };
}
