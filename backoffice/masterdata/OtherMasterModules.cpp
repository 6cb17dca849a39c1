/*
 * Registers six list browsers, three set-up windows and six record editors through three
 * templates, one for each way of opening. The browser and set-up templates take the module tag
 * from the class and return a new widget, or null while there is no DM. The editor template is
 * keyed by a class name, runs the dialog modally and returns its Saved flag. A class fits a
 * template if it has the constructor and public fields that the template fills.
 */
#include "MasterDataModules.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "EditLaunchers.h"
#include "FrmOtherMasterEdits.h"
#include "FrmOtherMasterLists.h"
#include "FrmSetupLists.h"
#include "Modules.h"
#include "OtherMasterData.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace zq::masterdata {

namespace {

template <typename Browser>
void registerBrowser()
{
    using zq::core::ModuleContext;
    zq::core::ModuleDispatcher::registerModule(Browser::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        // Owner and database come from the call and from DM at opening time, so nothing is
        // captured.
        auto *w = new Browser(zq::core::DM->DBCon, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->LayoutDb = &zq::core::DM->ConDit;
        w->IsAdmin = zq::core::golPub && zq::core::golPub->IsAdmin;
        return w;
    }, [](QWidget *w) {
        // Inside an MDI area the parent is the sub-window, and that is what has to be maximised;
        // elsewhere the widget is shown by itself.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->show();
    });
}

// Unlike registerBrowser, this passes no show function and sets neither delete-on-close, LayoutDb
// nor IsAdmin.
template <typename Window>
void registerSetup()
{
    using zq::core::ModuleContext;
    zq::core::ModuleDispatcher::registerModule(Window::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        auto *w = new Window(zq::core::DM->DBCon, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    });
}

template <typename Editor>
void registerEditor(const char *className)
{
    zq::core::EditFormRegistry::add(QLatin1String(className), [](const zq::core::EditRequest &r) {
        if (!zq::core::DM)
            return false;
        // QPointer, because the parent may take the dialog down during exec; that counts as not
        // saved.
        QPointer<Editor> e = new Editor(zq::core::DM->DBCon, r.parent);
        e->RightsMask = r.rightsMask;
        e->IsNew = r.isNew;
        e->RecordId = r.keyValue;
        e->TreeFkField = r.presetField;
        e->TreeFkValue = r.presetValue;
        if (auto *pub = zq::core::golPub)
            e->OperatorId = pub->OperatorId;
        e->exec();
        const bool saved = e && e->Saved;
        delete e;
        return saved;
    });
}

} // namespace

void registerOtherMasterModules()
{
    registerBrowser<TFrmBaseListVendor>();
    registerBrowser<TFrmBaseListDepartMentChuPin>();
    registerBrowser<TFrmBaseListStore>();
    registerBrowser<TFrmBaseListEmployee>();
    registerBrowser<TFrmBaseListLW>();
    registerBrowser<TFrmBaseListDepartMent>();
    registerSetup<TFrmBaseQTSet>();
    registerSetup<TFrmBaseJGWay>();
    registerSetup<TFrmBaseRemarkBill>();
    // The string is the lookup key and must match what callers ask for, letter by letter; the
    // compiler does not compare it with the template argument.
    registerEditor<TFrmBaseEditListVendor>("TFrmBaseEditListVendor");
    registerEditor<TFrmBaseEditListDepartMentChuPin>("TFrmBaseEditListDepartMentChuPin");
    registerEditor<TFrmBaseEditListStroe>("TFrmBaseEditListStroe");
    registerEditor<TFrmBaseEditListEmployee>("TFrmBaseEditListEmployee");
    registerEditor<TFrmBaseEditListLW>("TFrmBaseEditListLW");
    registerEditor<TFrmBaseEditListDepartMent>("TFrmBaseEditListDepartMent");
}

} // namespace zq::masterdata
