/*
 * Registers three usage windows from a small table that pairs each module tag with a function
 * building the window. The classes differ but share a base, so one factory can fill in rights and
 * tag, and one show function serves them all.
 */
#include "MasterDataModules.h"

#include "DM.h"
#include "FrmBaseStoreChuPinBOM.h"
#include "Modules.h"

#include <QMdiSubWindow>

namespace zq::masterdata {

void registerStockUsageModules()
{
    using zq::core::ModuleContext;
    const struct {
        int tag;
        // A plain function pointer: the lambdas below capture nothing and spell out the base
        // return type, without which they would not convert to it.
        TFrmBaseStoreUsage *(*make)(zq::Db &, QWidget *);
    } windows[] = {
        {9005, [](zq::Db &db, QWidget *owner) -> TFrmBaseStoreUsage * { return new TFrmBaseStoreChuPinBOM(db, owner); }},
        {9006, [](zq::Db &db, QWidget *owner) -> TFrmBaseStoreUsage * {
             return new TFrmBaseStoreChuPinDepartmentBOM(db, owner);
         }},
        {9007, [](zq::Db &db, QWidget *owner) -> TFrmBaseStoreUsage * { return new TFrmBaseStoreChuPinAnalyse(db, owner); }},
    };
    for (const auto &w : windows) {
        // Copied because the table is local and gone when the factory runs.
        auto make = w.make;
        zq::core::ModuleDispatcher::registerModule(
            w.tag,
            [make](const ModuleContext &ctx) -> QWidget * {
                if (!zq::core::DM)
                    return nullptr;
                TFrmBaseStoreUsage *f = make(zq::core::DM->DBCon, ctx.owner);
                f->setAttribute(Qt::WA_DeleteOnClose, true);
                f->RightsMask = ctx.rightsMask;
                f->Tag = ctx.tag;
                return f;
            },
            [](QWidget *w) {
                // Maximised on every activation.
                if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                    sub->showMaximized();
                else
                    w->show();
                w->activateWindow();
            });
    }
}

} // namespace zq::masterdata
