/*
 * Turns a module tag into a window, program or document after looking up the operator's rights.
 * OpenModule gets the mask, logs the opening and calls openForm, which finds the tag's kind in a
 * fixed table and its factory in a registry filled by registerModule. The kind decides between a
 * modal dialog, a single window in the MDI area, a separate window and an external start.
 * Registry, open windows, frame and hooks are shared by all dispatchers, while database and
 * operator belong to one. Registration and setFrame should come before the first opening.
 */
#include "Modules.h"

#include "AppPaths.h"
#include "CanYinPublic.h"
#include "FrmBase.h"
#include "FrmBaseVIPSK.h"
#include "Launcher.h"
#include "MessageDialog.h"
#include "Messages.h"
#include "Messenger.h"
#include "Options.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <QUrl>

namespace zq::core {

namespace {

using K = ModuleKind;

// The dispatch table: every module tag the back office knows.
const ModuleInfo kModules[] = {
    {1001, "系统参数", "TFrmBaseSysOption", K::Modal},
    {1003, "数据操作", "TFrmBaseDataBR", K::Modal},
    {1004, "权限控制", "TFrmRight", K::Child},
    {1005, "事件日志", "TFrmBaseSysLog", K::Child},
    {1006, "数据维护", "TFrmDataUpgrade", K::Modal},
    {1007, "修改口令", "TFrmPwd", K::Modal},
    {1901, "万年历", "TFrmCDate", K::Child},
    {1902, "计算器", "", K::Program},
    {1903, "报表工具", "", K::Program},
    {2001, "供货商", "TFrmBaseListVendor", K::Child},
    {2003, "出品部门", "TFrmBaseListDepartMentChuPin", K::Child},
    {2004, "出品资料", "TFrmBaseListChuPin", K::Child},
    {2005, "套餐资料", "TFrmBaseListTaoCan", K::Child},
    {2006, "出品备注", "TFrmBaseJGWay", K::Modal},
    {2007, "仓库资料", "TFrmBaseListStore", K::Child},
    {2008, "部门资料", "TFrmBaseListDepartMent", K::Child},
    {2101, "其他设置", "TFrmBaseQTSet", K::Modal},
    {2102, "房台设置", "TFrmBaseCRoom", K::Modal},
    {2103, "单据备注", "TFrmBaseRemarkBill", K::Modal},
    {2104, "员工资料", "TFrmBaseListEmployee", K::Child},
    {2105, "礼物定义", "TFrmBaseListLW", K::Child},
    {2901, "关于", "TFrmAbout", K::Modal},
    {2902, "官方网站", "", K::Document},
    {2903, "帮助文档", "", K::Document},
    {3001, "配送申购", "TFrmBaseBillSGD", K::BillList},
    {3002, "采购订单", "TFrmBaseBillCGDD", K::BillList},
    {3003, "购货入库", "TFrmBaseBillYSRK", K::BillList},
    {3004, "退货出库", "TFrmBaseBillTHCK", K::BillList},
    {3005, "货品报损", "TFrmBaseBillHPBS", K::BillList},
    {3006, "货品盘点", "TFrmBaseBillHPPD", K::BillList},
    {3101, "接待预订", "TFrmBaseRoom", K::Child},
    {3102, "点菜收银", "TFrmBaseRoomPos", K::Child},
    {3103, "出品沽清", "TFrmBaseGQChuPin", K::Modal},
    {3104, "时价调整", "TFrmBaseSJTiaoZheng", K::Modal},
    {3105, "收银金额统计", "TFrmBaseGathCollect", K::ChildNoRedrawHold},
    {3106, "限量销售", "TFrmBaseXLSale", K::Modal},
    {3107, "出品提成维护", "TFrmBaseTCWeiHu", K::Modal},
    {3108, "营业开市", "TFrmBaseYYKS", K::Modal},
    {3109, "收银员当班", "TFrmBasePosClass", K::Modal},
    {4001, "部门调拨", "TFrmBaseBillBMDB", K::BillList},
    {4002, "部门退货", "TFrmBaseBillBMTH", K::BillList},
    {4101, "预订分析报表", "TFrmBaseRepCenterBook", K::Child},
    {4102, "点菜收银分析报表", "TFrmBaseRepCenterOpen", K::Child},
    {4103, "财务分析报表", "TFrmBaseRepCenterCaiWu", K::Child},
    {4104, "营业情况", "TFrmBaseRepCenterJYAnalyse", K::Child},
    {4105, "会员分析报表", "TFrmBaseRepCenterVIP", K::Child},
    {5001, "仓库调拨", "TFrmBaseBillCKDB", K::BillList},
    {5003, "仓库库存", "TFrmBaseStoreSum", K::Child},
    {5101, "折扣方案", "TFrmBaseDisFA", K::Modal},
    {5102, "每日特价", "TFrmBaseMRTJ", K::Modal},
    {5103, "现金券管理", "TFrmBaseTicket", K::Modal},
    {6101, "客户档案", "TFrmBaseClient", K::Child},
    {6103, "挂账管理", "TFrmBaseGuaZhang", K::Child},
    {6104, "酒水寄放", "TFrmBaseFSCF", K::Child},
    {6105, "积分规则", "TFrmBaseClientRecordRule", K::Modal},
    {6106, "单据核查", "TFrmBaseOpenBillCollect", K::ChildNoRedrawHold},
    {6107, "批量制会员卡", "TFrmBaseCreateVIP", K::Modal},
    {6108, "储值卡设置", "TFrmBaseVIPMoneySet", K::Modal},
    {6109, "储值卡充值", "TFrmBaseVIPMoneyCZ", K::Modal},
    {6110, "储值卡查询", "TFrmBaseVIPMoneyFind", K::Modal},
    {6111, "积分处理", "TFrmBaseVIPRecordUse", K::Modal},
    {7101, "吧厨出品", "TFrmBaseCBChuPin", K::Window},
    {7102, "地哩传菜", "TFrmBaseDLChuanCai", K::Window},
    {9001, "货品库存量", "TFrmBaseStoreTotalSum", K::ChildNoRedrawHold},
    {9002, "货品进出历史", "TFrmBaseStoreInOutHistory", K::ChildNoRedrawHold},
    {9003, "厨部领料单", "TFrmBaseBillLX", K::BillList},
    {9004, "厨部退料单", "TFrmBaseBillTL", K::BillList},
    {9005, "出品用料报表", "TFrmBaseStoreChuPinBOM", K::ChildNoRedrawHold},
    {9006, "出品部门用料情况", "TFrmBaseStoreChuPinDepartmentBOM", K::ChildNoRedrawHold},
    {9007, "综合分析报表", "TFrmBaseStoreChuPinAnalyse", K::ChildNoRedrawHold},
    {9008, "核算点菜用料", "TFrmBaseCalCPMertic", K::Modal},
};

// create builds the window; show is optional and replaces the plain show() of windows that are not
// modal.
struct Registration {
    ModuleFactory create;
    std::function<void(QWidget *)> show;
};

// A static inside a function exists from its first use, so registering does not depend on the
// initialisation order of source files.
QHash<int, Registration> &registry()
{
    static QHash<int, Registration> r;
    return r;
}

// The global form variables of the single-instance windows, by tag.
QHash<int, QPointer<QWidget>> &openWindows()
{
    // Entries are not removed on closing: the QPointer turns null when the window is destroyed,
    // and the tag then counts as closed.
    static QHash<int, QPointer<QWidget>> w;
    return w;
}

// Guarded pointers, so a destroyed main window or MDI area reads as null instead of dangling.
QPointer<QWidget> s_frame;
QPointer<QMdiArea> s_mdi;
QString s_homePage;

// A desktop calculator found on the search path.
bool startCalculator()
{
    // The order is the preference. The first program found decides the result, even when it fails
    // to start.
    for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return QProcess::startDetached(path, {});
    }
    return false;
}

void bringToFront(QWidget *w)
{
    // A window in the MDI area is the child of its subwindow frame, so the frame has to be
    // restored and activated, not the window itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        if (s_mdi)
            s_mdi->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

// This and the hooks below are defaults that can be replaced at run time. Callers in this code
// test showMessage and eventLog first, so an empty function turns them off.
std::function<bool(const QString &, bool)> ModuleDispatcher::showMessage =
    [](const QString &id, bool withConfirm) {
        return MessageDialog::showMessageById(id, withConfirm, QApplication::activeWindow());
    };

// The member card swipe dialog (a shared window) shows its numbered messages
// the way the back office shows its own.
static const bool s_swipeMessages = [] {
    // Looks up showMessage at each call, so a later replacement is used here too.
    zq::dinein::TFrmBaseVIPSK::numberedHook() = [](const QString &id, QWidget *) {
        if (ModuleDispatcher::showMessage)
            ModuleDispatcher::showMessage(id, false);
    };
    // The value has no meaning; it gives the static an initialiser, which runs the lambda once at
    // start-up.
    return true;
}();
std::function<void(const ModuleLogEntry &)> ModuleDispatcher::eventLog = [](const ModuleLogEntry &) {};
// Without golPub nobody counts as administrator.
std::function<bool(QWidget *)> ModuleDispatcher::adminGate = [](QWidget *) { return golPub && golPub->IsAdmin; };
std::function<QWidget *()> ModuleDispatcher::menuDesignerFactory;
std::function<bool(const QString &)> ModuleDispatcher::openDocument = [](const QString &target) {
    return zq::Launcher::openDocument(target);
};
std::function<bool(const QString &)> ModuleDispatcher::startProgram = [](const QString &name) {
    // The name "calc" stands for whichever desktop calculator is installed; other names go to the
    // launcher unchanged.
    return name == QLatin1String("calc") ? startCalculator() : zq::Launcher::startProgram(name);
};

ModuleDispatcher::ModuleDispatcher(zq::Db &db, const QString &operatorId, bool isAdmin,
                                   const QString &operatorName)
    : m_db(db), m_operatorId(operatorId), m_isAdmin(isAdmin), m_operatorName(operatorName)
{
}

// Besides returning the mask, this writes event 89002 when the lookup sets byRow, so each call can
// add a log entry.
int ModuleDispatcher::GetRightsMask(int tag)
{
    const Rights::ModuleRights r = Rights::moduleRights(m_db, m_operatorId, tag);
    if (r.byRow && eventLog)
        eventLog({r.moduleTag, -1, r.moduleName, QString(), QStringLiteral("89002")});
    return r.mask;
}

// The parameter showMessage hides the static hook of the same name, hence the qualified name in
// the body.
bool ModuleDispatcher::HasRight(int needed, int mask, bool showMessage)
{
    if (Rights::covers(needed, mask))
        return true;
    if (showMessage && ModuleDispatcher::showMessage)
        ModuleDispatcher::showMessage(QStringLiteral("1064"), false);
    return false;
}

void ModuleDispatcher::OpenModule(int tag)
{
    // A zero mask refuses the module before ModuleTag changes and before event 89001 is logged.
    // That event records the request: openForm may still open nothing.
    const int mask = GetRightsMask(tag);
    if (mask == 0) {
        if (showMessage)
            showMessage(QStringLiteral("1064"), false);
        return;
    }
    ModuleTag = tag;
    const QString name = Rights::moduleName(m_db, tag);
    if (eventLog)
        eventLog({tag, -1, name, m_operatorName, QStringLiteral("89001")});
    openForm(tag, mask, name);
}

// Makes no rights check of its own, so callers must have obtained a mask that is not zero. An
// empty caption falls back to the table's, and page is handed to the factory.
void ModuleDispatcher::openForm(int tag, int mask, const QString &caption, int page)
{
    const ModuleInfo *info = moduleInfo(tag);
    if (!info)
        return;   // a tag outside the table opens nothing
    const QString shownCaption = caption.isEmpty() ? QString::fromUtf8(info->caption) : caption;

    // Programs and documents need no factory and finish here; the other kinds go on to the
    // registry.
    switch (info->kind) {
    case ModuleKind::Program:
        if (tag == 1902)
            startProgram(QStringLiteral("calc"));
        else if (tag == 1903)
            startProgram(QStringLiteral("Ledgerlens"));
        return;
    case ModuleKind::Document:
        if (tag == 2902) {
            // Only a web address: the branding file must not start local programs.
            const QUrl url(s_homePage.trimmed(), QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            if (url.isValid() && !url.host().isEmpty()
                && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
                openDocument(url.toString());
        } else if (tag == 2903) {
            const QString help = zq::appFile(QStringLiteral("hlp.chm"));
            // A missing help file is passed over without a message.
            if (QFileInfo::exists(help))
                openDocument(help);
        }
        return;
    default:
        break;
    }

    // The check may call openForm again, but for tag 1001, so it cannot recurse further.
    if (tag == 3102 && !CheckDefaultSchemes())
        return;

    // A tag in the table without a factory gets a message, unlike an unknown tag, which returned
    // silently above.
    auto reg = registry().constFind(tag);
    if (reg == registry().constEnd() || !reg->create) {
        Messenger::current().info(notAvailableText(shownCaption));
        return;
    }
    // Inserting into a QHash can invalidate the iterator, so the entry is copied before the
    // factory runs.
    const Registration entry = *reg;   // a factory may register others while it runs
    ModuleContext ctx;
    ctx.tag = tag;
    ctx.rightsMask = mask;
    ctx.page = page;
    ctx.owner = s_frame;

    if (info->kind == ModuleKind::Modal) {
        // Modal modules are built anew at each opening. The QPointer notices if the dialog is
        // destroyed while exec() runs.
        QPointer<QWidget> w = entry.create(ctx);
        if (!w)
            return;
        if (auto *dlg = qobject_cast<QDialog *>(w.data()))
            dlg->exec();
        else
            w->show();
        // Deletes a dialog that still exists after exec(). A plain widget was merely shown and is
        // still in use, so it is left alone.
        if (w && qobject_cast<QDialog *>(w.data()))
            delete w.data();
        return;
    }

    // One window per tag: a second request raises the open one, which keeps the mask and page it
    // was created with.
    if (QWidget *open = openWindows().value(tag)) {
        bringToFront(open);
        return;
    }
    // Holds back repainting of the frame while a window is built and placed. Every path from here
    // must reach the release at the end, so do not add an early return.
    const bool holdRedraw = info->kind != ModuleKind::ChildNoRedrawHold && s_frame;
    if (holdRedraw)
        s_frame->setUpdatesEnabled(false);
    // These windows are created without a parent: the MDI area adopts them below, or they stay
    // top-level.
    ctx.owner = nullptr;
    QWidget *w = entry.create(ctx);
    // A factory may return null; the block is then skipped, but the redraw hold is still released.
    if (w) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        openWindows().insert(tag, w);
        if (info->kind != ModuleKind::Window && s_mdi) {
            QMdiSubWindow *sub = s_mdi->addSubWindow(w);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            // A transparent icon takes the place of the default one in the subwindow's title bar.
            QPixmap blank(16, 16);
            blank.fill(Qt::transparent);
            sub->setWindowIcon(QIcon(blank));
            // The show function may close the window, so the subwindow is tested again before each
            // later use.
            QPointer<QMdiSubWindow> guard(sub);
            // The frame goes with its window whichever way the window is closed.
            QObject::connect(w, &QObject::destroyed, sub, [guard] {
                if (guard)
                    guard->close();
            });
            if (entry.show)
                entry.show(w);
            // Covers both a missing show function and one that left the frame hidden.
            if (guard && guard->isHidden())
                guard->show();
            if (guard)
                s_mdi->setActiveSubWindow(guard);
        } else {
            // A child module also lands in this branch when no MDI area is set; having no parent,
            // it is a top-level window without the flag.
            if (info->kind == ModuleKind::Window)
                w->setWindowFlag(Qt::Window, true);
            if (entry.show)
                entry.show(w);
            else
                w->show();
            w->raise();
            w->activateWindow();
        }
    }
    // The frame is tested again because it may have been destroyed meanwhile; update() then asks
    // for the repaint that was held back.
    if (holdRedraw && s_frame) {
        s_frame->setUpdatesEnabled(true);
        s_frame->update();
    }
}

// True only if the defaults are already set. Otherwise it opens the system options and returns
// false even if the user sets them there, so the module must be requested again.
bool ModuleDispatcher::CheckDefaultSchemes()
{
    if (OptionsLoader::defaultsSet(m_db))
        return true;
    if (showMessage)
        showMessage(QStringLiteral("1122"), false);
    // The options module has its own right: an operator without it sees message 1122, then 1064,
    // and no dialog.
    const int optionsMask = GetRightsMask(1001);
    if (optionsMask == 0) {
        if (showMessage)
            showMessage(QStringLiteral("1064"), false);
        return false;
    }
    // Page 3 reaches the factory through the context; the empty caption selects the one from the
    // table.
    openForm(1001, optionsMask, QString(), 3);
    return false;
}

bool ModuleDispatcher::GetReportRight(int iTag)
{
    return Rights::reportRight(m_db, m_operatorId, iTag);
}

// Bypasses tags, rights and the list of open windows: each call asks the factory for a window,
// which frees itself on closing.
void ModuleDispatcher::OpenMenuDesigner()
{
    if (!menuDesignerFactory) {
        Messenger::current().info(notAvailableText(QStringLiteral("菜单设计")));
        return;
    }
    if (QWidget *w = menuDesignerFactory()) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->raise();
    }
}

// Gives 2 to the power n within limits: 0 gives 1, 5 gives 32, any negative n gives 2, and 40 is
// cut to 30 and gives 1073741824.
int ModuleDispatcher::PowerOfTwo(int n)
{
    if (n == 0)
        return 1;
    if (n < 0)
        return 2;
    if (n > 30)
        n = 30;   // stays within an int
    return 1 << n;
}

// The pointer refers to the static table, so it stays valid and must not be freed; null means an
// unknown tag.
const ModuleInfo *ModuleDispatcher::moduleInfo(int tag)
{
    for (const ModuleInfo &m : kModules)
        if (m.tag == tag)
            return &m;
    return nullptr;
}

QList<ModuleInfo> ModuleDispatcher::moduleTable()
{
    return QList<ModuleInfo>(std::begin(kModules), std::end(kModules));
}

// A second registration for a tag replaces the first. The tag must also be in the table, or
// openForm returns before it looks here.
void ModuleDispatcher::registerModule(int tag, ModuleFactory create, std::function<void(QWidget *)> show)
{
    registry().insert(tag, {std::move(create), std::move(show)});
}

// Affects later openings; a window already open stays open.
void ModuleDispatcher::unregisterModule(int tag)
{
    registry().remove(tag);
}

bool ModuleDispatcher::isRegistered(int tag)
{
    return registry().contains(tag);
}

QWidget *ModuleDispatcher::openWindow(int tag)
{
    // A tag that was never opened gives a default QPointer, so it reads as null just like a closed
    // window.
    return openWindows().value(tag);
}

QWidget *ModuleDispatcher::frame()
{
    return s_frame.data();
}

// Without a frame, dialogs get no owner and redraw is not held; without an MDI area, child modules
// open as separate windows.
void ModuleDispatcher::setFrame(QWidget *mainWindow, QMdiArea *mdiArea)
{
    s_frame = mainWindow;
    s_mdi = mdiArea;
}

void ModuleDispatcher::setHomePage(const QString &http)
{
    // Stored unchecked; the address is tested when module 2902 is opened.
    s_homePage = http;
}

QString ModuleDispatcher::notAvailableText(const QString &caption)
{
    return QStringLiteral("“%1”模块尚未提供，暂时不能使用。").arg(caption);
}

} // namespace zq::core
