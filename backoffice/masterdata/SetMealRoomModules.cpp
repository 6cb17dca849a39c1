/*
 * Registers a list browser, its editor and a room window, each built on demand from the global DM.
 * The browser and the room window go to the module dispatcher under their tags, the editor to the
 * edit registry under its class name. Request data is copied into public fields after construction
 * and before the window is shown or run, so the constructors cannot rely on it.
 */
#include "MasterDataModules.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "EditLaunchers.h"
#include "FrmBaseCRoom.h"
#include "FrmBaseEditListTalCan.h"
#include "FrmBaseListTaoCan.h"
#include "Modules.h"
#include "SetMealService.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>

namespace zq::masterdata {

void registerSetMealRoomModules()
{
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;

    ModuleDispatcher::registerModule(TFrmBaseListTaoCan::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        auto *w = new TFrmBaseListTaoCan(zq::core::DM->DBCon, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->LayoutDb = &zq::core::DM->ConDit;
        // With no golPub the user counts as no administrator.
        w->IsAdmin = zq::core::golPub && zq::core::golPub->IsAdmin;
        return w;
    }, [](QWidget *w) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->show();
    });

    zq::core::EditFormRegistry::add(QStringLiteral("TFrmBaseEditListTalCan"), [](const zq::core::EditRequest &r) {
        if (!zq::core::DM)
            return false;
        // Watched by a QPointer, as closing the parent during exec may destroy the dialog; the
        // answer is then false.
        QPointer<TFrmBaseEditListTalCan> e = new TFrmBaseEditListTalCan(zq::core::DM->DBCon, r.parent);
        e->RightsMask = r.rightsMask;
        e->IsNew = r.isNew;
        e->RecordId = r.keyValue;
        e->TreeFkField = r.presetField;
        e->TreeFkValue = r.presetValue;
        // Without golPub these four fields keep the editor's own defaults.
        if (auto *pub = zq::core::golPub) {
            e->AppPath = pub->AppPath;
            e->ImgFile = pub->imgFile.isEmpty() ? QStringLiteral("img") : pub->imgFile;
            // Looked up at each opening: learning mode is on while something named sample exists
            // under AppPath.
            e->LearningMode = QFile::exists(pub->AppPath + QStringLiteral("/sample"));
            e->OperatorId = pub->OperatorId;
        }
        e->exec();
        const bool saved = e && e->Saved;
        delete e;
        return saved;
    });

    // Registered without a show function, and delete-on-close is not set here, unlike the browser
    // above.
    ModuleDispatcher::registerModule(TFrmBaseCRoom::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        auto *w = new TFrmBaseCRoom(zq::core::DM->DBCon, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    });
}

} // namespace zq::masterdata
