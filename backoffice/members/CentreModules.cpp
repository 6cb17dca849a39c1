/*
 * Registers five report-centre windows with the module dispatcher; one template supplies the
 * create and show functions for each. Two hooks set on TFrmBaseRepCenter hide the main window's
 * navigation panel or bring it back to the state of its check box, looking the main window up each
 * time they run.
 */
#include "MemberModules.h"

#include "DM.h"
#include "FrmBaseRepCenter.h"
#include "FrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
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
        // The mask and tag are set after construction, so a window's constructor cannot rely on
        // them.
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
    // The frame is the program's main window, found when the hooks run.
    auto frame = []() -> TFrmMain * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<TFrmMain *>(w))
                return main;
        // With no main window open the result is null, and both hooks then do nothing.
        return nullptr;
    };
    TFrmBaseRepCenter::hideNavPanel = [frame] {
        if (TFrmMain *main = frame())
            main->ShowNavPanel(false);
    };
    TFrmBaseRepCenter::restoreNavPanel = [frame] {
        if (TFrmMain *main = frame())
            main->ShowNavPanel(main->bsSkinCheckRadioBox1->isChecked());
    };
    registerCentre<TFrmBaseRepCenterBook>();
    registerCentre<TFrmBaseRepCenterOpen>();
    registerCentre<TFrmBaseRepCenterCaiWu>();
    registerCentre<TFrmBaseRepCenterJYAnalyse>();
    registerCentre<TFrmBaseRepCenterVIP>();
}

} // namespace zq::members
