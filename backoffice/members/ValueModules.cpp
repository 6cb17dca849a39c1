/*
 * Connects the stored value, points and charge account forms to their callers. Modules registered
 * with the dispatcher are created on the heap and returned to it, while the dialogs opened
 * directly live on the stack and run to their end. In both cases the rights mask and tag are set
 * before the form is shown, and nothing opens without DM.
 */
#include "MemberModules.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "FrmGuaZhang.h"
#include "FrmRecord.h"
#include "FrmVIPMoney.h"
#include "InputDialogs.h"
#include "Modules.h"

#include <QMdiSubWindow>

namespace zq::members {

namespace {

// Factory for the dispatcher: creates the form, sets its mask and tag, and returns it unshown, or
// null without DM.
template <typename Form>
QWidget *modal(const core::ModuleContext &ctx)
{
    if (!core::DM)
        return nullptr;
    auto *w = new Form(core::DM->DBCon, ctx.owner);
    w->RightsMask = ctx.rightsMask;
    w->Tag = ctx.tag;
    return w;
}

// Runs an entry dialog for one client and reports whether it saved. The parameter list must fit
// the InputDialogs hooks, which take its address.
template <typename Entry>
bool showEntry(QWidget *parent, int entryId, int clientId, const QString &code, const QString &name, int mask)
{
    if (!core::DM)
        return false;
    Entry f(core::DM->DBCon, parent);
    f.RightsMask = mask;
    f.Tag = Entry::PrintTag;
    f.EntryId = entryId;
    f.ClientId = clientId;
    f.ClientCode = code;
    f.ClientName = name;
    f.exec();
    return f.Saved;
}

} // namespace

void openRechargeDialog(QWidget *parent, int rightsMask)
{
    if (!core::DM)
        return;
    TFrmBaseVIPMoneyCZ f(core::DM->DBCon, parent);
    f.RightsMask = rightsMask;
    // The form gets the same tag that it is registered under.
    f.Tag = TFrmBaseVIPMoneyCZ::ModuleTag;
    f.exec();
}

void openEnquiryDialog(QWidget *parent, int rightsMask)
{
    if (!core::DM)
        return;
    TFrmBaseVIPMoneyFind f(core::DM->DBCon, parent);
    f.RightsMask = rightsMask;
    f.Tag = TFrmBaseVIPMoneyFind::ModuleTag;
    f.exec();
}

void registerValueModules()
{
    using core::ModuleDispatcher;
    ModuleDispatcher::registerModule(TFrmBaseVIPMoneyCZ::ModuleTag, &modal<TFrmBaseVIPMoneyCZ>);
    ModuleDispatcher::registerModule(TFrmBaseVIPMoneyFind::ModuleTag, &modal<TFrmBaseVIPMoneyFind>);
    ModuleDispatcher::registerModule(TFrmBaseVIPMoneySet::ModuleTag, &modal<TFrmBaseVIPMoneySet>);
    ModuleDispatcher::registerModule(TFrmBaseClientRecordRule::ModuleTag, &modal<TFrmBaseClientRecordRule>);
    ModuleDispatcher::registerModule(TFrmBaseVIPRecordUse::ModuleTag, &modal<TFrmBaseVIPRecordUse>);
    ModuleDispatcher::registerModule(
        TFrmBaseGuaZhang::ModuleTag,
        [](const core::ModuleContext &ctx) -> QWidget * {
            if (!core::DM)
                return nullptr;
            auto *w = new TFrmBaseGuaZhang(core::DM->DBCon, ctx.owner);
            w->RightsMask = ctx.rightsMask;
            w->Tag = ctx.tag;
            return w;
        },
        [](QWidget *w) {
            // Inside an MDI area the surrounding subwindow has to be maximised, not the form in
            // it; without such a parent the form itself is.
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                sub->showMaximized();
            else
                w->showMaximized();
        });
    dinein::InputDialogs::repaymentDialog = &showEntry<TFrmBaseHuikuan>;
    dinein::InputDialogs::adjustmentDialog = &showEntry<TFrmBaseTiaoZheng>;
}

} // namespace zq::members
