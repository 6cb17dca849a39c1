/*
 * Registers three stock view forms with the module dispatcher under the numbers 5003, 9001 and
 * 9002. Each registration pairs a function that builds the form from the module context with one
 * that maximizes it and calls the form's own Show method. No form is built while the shared data
 * module DM is null.
 */
#include "MasterDataModules.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseStoreSum.h"
#include "FrmBaseStoreViews.h"
#include "Modules.h"

#include <QMdiSubWindow>

namespace zq::masterdata {

namespace {

void showMaximized(QWidget *w)
{
    // Only the frame of an MDI child is maximized; a widget with any other parent keeps its size.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->showMaximized();
}

template <typename Form>
Form *make(const zq::core::ModuleContext &ctx)
{
    // DM is dereferenced here, so callers must test it first.
    auto *w = new Form(zq::core::DM->DBCon, ctx.owner);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->RightsMask = ctx.rightsMask;
    w->Tag = ctx.tag;
    return w;
}

} // namespace

void registerStockViewModules()
{
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    ModuleDispatcher::registerModule(5003, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        auto *w = make<TFrmBaseStoreSum>(ctx);
        w->LayoutDb = &zq::core::DM->ConDit;
        w->IsAdmin = zq::core::golPub && zq::core::golPub->IsAdmin;
        return w;
    }, [](QWidget *w) {
        showMaximized(w);
        // ShowStoreSum() stands in for show() here; the other two modules call show() first.
        if (auto *f = qobject_cast<TFrmBaseStoreSum *>(w))
            f->ShowStoreSum();
        else
            w->show();
    });
    ModuleDispatcher::registerModule(9001, [](const ModuleContext &ctx) -> QWidget * {
        return zq::core::DM ? make<TFrmBaseStoreTotalSum>(ctx) : nullptr;
    }, [](QWidget *w) {
        showMaximized(w);
        w->show();
        if (auto *f = qobject_cast<TFrmBaseStoreTotalSum *>(w))
            f->ShowStoreTotalSum();
    });
    ModuleDispatcher::registerModule(9002, [](const ModuleContext &ctx) -> QWidget * {
        return zq::core::DM ? make<TFrmBaseStoreInOutHistory>(ctx) : nullptr;
    }, [](QWidget *w) {
        showMaximized(w);
        w->show();
        if (auto *f = qobject_cast<TFrmBaseStoreInOutHistory *>(w))
            f->ShowHistory();
    });
}

} // namespace zq::masterdata
