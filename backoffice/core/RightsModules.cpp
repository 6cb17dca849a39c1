/*
 * Registers a factory for tag 1004 that hands back the window in the global FrmRight while one is
 * set, and a routine that shows it.
 */
#include "AdminModules.h"
#include "DM.h"
#include "FrmRight.h"
#include "Modules.h"

using namespace zq::core;

// The rights editor (1004): one window, maximised in the main window's work area.
void registerRightsModules()
{
    ModuleDispatcher::registerModule(1004, [](const ModuleContext &c) -> QWidget * {
        if (!DM)
            return nullptr;
        if (FrmRight)
            return FrmRight;
        auto *w = new TFrmRight(c.owner);
        w->ModuleRights = c.rightsMask;
        w->Tag = c.tag;
        FrmRight = w;
        return w;
    }, [](QWidget *w) {
        // Inside a container, the container is maximised rather than the window it holds.
        if (QWidget *sub = w->parentWidget())
            sub->showMaximized();
        else
            w->showMaximized();
    });
}
