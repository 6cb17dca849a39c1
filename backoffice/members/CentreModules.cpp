#include "MemberModules.h"

#include "DM.h"
#include "FrmBaseRepCenter.h"
#include "Modules.h"

#include <QMdiSubWindow>

namespace zq::members {

namespace {

template <typename Window>
void registerCentre()
{
    using zq::core::DM;
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    ModuleDispatcher::registerModule(Window::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM)
            return nullptr;
        auto *w = new Window(DM->DBCon, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    }, [](QWidget *w) {
        // The centre keeps itself maximised inside the frame.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
}

} // namespace

void registerReportCentre()
{
    registerCentre<TFrmBaseRepCenterBook>();
    registerCentre<TFrmBaseRepCenterOpen>();
    registerCentre<TFrmBaseRepCenterCaiWu>();
    registerCentre<TFrmBaseRepCenterJYAnalyse>();
    registerCentre<TFrmBaseRepCenterVIP>();
}

} // namespace zq::members
