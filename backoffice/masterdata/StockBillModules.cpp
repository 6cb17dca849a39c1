/*
 * Walks the table of stock-bill kinds and registers a list window and an editor for each, so one
 * pair of classes serves every kind. The kind number picks what the list window shows, and the
 * editor number does the same for the editor.
 */
#include "MasterDataModules.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "EditLaunchers.h"
#include "FrmBaseBill.h"
#include "FrmBaseEditBill.h"
#include "Modules.h"
#include "StockBillKinds.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace zq::masterdata {

void registerStockBillModules()
{
    using zq::core::ModuleContext;
    for (const zq::stock::StockBillKind &k : zq::stock::StockBillKinds::all()) {
        // Copied out of k because the lambdas run long after the loop has ended.
        const int kind = k.kind;
        zq::core::ModuleDispatcher::registerModule(k.moduleTag, [kind](const ModuleContext &ctx) -> QWidget * {
            if (!zq::core::DM)
                return nullptr;
            auto *w = new TFrmBaseBill(zq::core::DM->DBCon, kind, ctx.owner);
            w->setAttribute(Qt::WA_DeleteOnClose, true);
            w->RightsMask = ctx.rightsMask;
            w->Tag = ctx.tag;
            w->LayoutDb = &zq::core::DM->ConDit;
            w->IsAdmin = zq::core::golPub && zq::core::golPub->IsAdmin;
            return w;
        }, [](QWidget *w) {
            // ShowBillList takes the place of show for a bill list and follows the maximising, if
            // there is a sub-window.
            auto *list = qobject_cast<TFrmBaseBill *>(w);
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                sub->showMaximized();
            if (list)
                list->ShowBillList();
            else
                w->show();
        });
        const int number = k.editorNumber;
        zq::core::EditFormRegistry::add(k.editorClass, [number](const zq::core::EditRequest &r) {
            if (!zq::core::DM)
                return false;
            QPointer<TFrmBaseEditBill> e = new TFrmBaseEditBill(zq::core::DM->DBCon, number, r.parent);
            e->RightsMask = r.rightsMask;
            e->IsNew = r.isNew;
            // The bill's key arrives in presetValue; keyValue is not read here.
            e->BillKey = r.presetValue;
            e->ShowBillEditor();
            // The editor may be gone by now, which counts as not saved.
            const bool saved = e && e->Saved;
            delete e;
            return saved;
        });
    }
}

} // namespace zq::masterdata
