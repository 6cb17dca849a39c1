/*
 * Gathers the master-data registrations behind one call: registerMasterDataModules runs six
 * sibling functions, then adds a browser window and an editor of its own. No window is built at
 * that point. Each registration hands over lambdas that do the work when a window is asked for,
 * which is why they test the global DM themselves. The browser's lambda returns a widget filled
 * from the context, while the editor's runs the dialog to its end and reports whether it saved.
 */
#include "MasterDataModules.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "EditLaunchers.h"
#include "FrmBaseEditListChuPin.h"
#include "FrmBaseListChuPin.h"
#include "Modules.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>

namespace zq::masterdata {

void registerMasterDataModules()
{
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    registerSetMealRoomModules();
    registerOtherMasterModules();
    registerStockBillModules();
    registerRecipeRunModules();
    registerStockViewModules();
    registerStockUsageModules();
    ModuleDispatcher::registerModule(TFrmBaseListChuPin::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        auto *w = new TFrmBaseListChuPin(zq::core::DM->DBCon, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        // The window keeps a pointer into DM, so DM must outlive it.
        w->LayoutDb = &zq::core::DM->ConDit;
        w->IsAdmin = zq::core::golPub && zq::core::golPub->IsAdmin;
        return w;
    }, [](QWidget *w) {
        // Kept maximised in the main window's work area.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->show();
    });

    zq::core::EditFormRegistry::add(QStringLiteral("TFrmBaseEditListChuPin"), [](const zq::core::EditRequest &r) {
        if (!zq::core::DM)
            return false;
        // The dialog can be destroyed with its parent while exec runs; the QPointer then turns
        // null, the result is false and the delete does nothing.
        QPointer<TFrmBaseEditListChuPin> e = new TFrmBaseEditListChuPin(zq::core::DM->DBCon, r.parent);
        e->RightsMask = r.rightsMask;
        e->IsNew = r.isNew;
        e->RecordId = r.keyValue;
        e->TreeFkField = r.presetField;
        e->TreeFkValue = r.presetValue;
        if (auto *pub = zq::core::golPub) {
            e->AppPath = pub->AppPath;
            e->ImgFile = pub->imgFile.isEmpty() ? QStringLiteral("img") : pub->imgFile;
            e->LearningMode = QFile::exists(pub->AppPath + QStringLiteral("/sample"));
            e->OperatorId = pub->OperatorId;
        }
        e->exec();
        const bool saved = e && e->Saved;
        delete e;
        return saved;
    });
}

} // namespace zq::masterdata
