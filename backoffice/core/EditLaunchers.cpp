/*
 * Opens editor windows by number without depending on the form classes. A fixed table maps the
 * number to a class name, and a registry maps that name to a runner supplied by the form's module.
 * Each launcher settles the rights mask first, then fills a request, logs the opening and starts
 * the runner, whose result goes back to the caller. Runners must be registered before a launcher
 * needs them.
 */
#include "EditLaunchers.h"

#include "FrmBaseTypeContent.h"
#include "MenuModel.h"
#include "Messages.h"
#include "Messenger.h"

#include <QHash>

namespace zq::core {

namespace {

// A function-local static is built on first use, so registrations made during static
// initialisation of other source files find a ready map.
QHash<QString, EditFormRunner> &registry()
{
    static QHash<QString, EditFormRunner> map;
    return map;
}

void refuseRights()
{
    Messenger::current().info(Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1064")));
}

// Takes the request by value, so that number, class name and caption can be filled in from the
// table entry without changing the caller's copy. A missing runner shows a message and counts as
// not saved.
bool runForm(const EditLaunchers::Entry &e, EditRequest req)
{
    const EditFormRunner runner = EditFormRegistry::find(e.className);
    if (!runner) {
        Messenger::current().info(QStringLiteral("“%1”窗口尚未提供（%2）").arg(e.caption, e.className));
        return false;
    }
    req.number = e.number;
    req.className = e.className;
    req.caption = e.caption;
    return runner(req);
}

// Returns a pointer into the list, so the list must outlive it; the two tables here are static and
// never changed after they are built.
const EditLaunchers::Entry *entryOf(const QList<EditLaunchers::Entry> &list, int number)
{
    for (const EditLaunchers::Entry &e : list)
        if (e.number == number)
            return &e;
    return nullptr;
}

EditRequest request(const EditLaunchers::Context &ctx, int mask, bool isNew, const QString &presetField,
                    const QString &presetValue)
{
    EditRequest req;
    req.rightsMask = mask;
    req.isNew = isNew;
    req.presetField = presetField;
    req.presetValue = presetValue;
    req.parent = ctx.parent;
    return req;
}

// Logs the opening under the module name of logTag (the entry's caption, or the
// number, when B_Model has none), then runs the entry's form; no entry: false.
bool logAndRun(const EditLaunchers::Context &ctx, const EditLaunchers::Entry *e, int logTag, int number,
               const EditRequest &req)
{
    // Logged before the form starts, so the log records the opening even when the user cancels,
    // the form is not registered or the number has no entry.
    if (ctx.logOpen && ctx.db)
        ctx.logOpen(moduleName(*ctx.db, logTag, e ? e->caption : QString::number(number)));
    return e && runForm(*e, req);
}

} // namespace

void EditFormRegistry::add(const QString &className, EditFormRunner runner)
{
    // A second registration under the same class name replaces the first.
    registry().insert(className, std::move(runner));
}

void EditFormRegistry::remove(const QString &className)
{
    registry().remove(className);
}

EditFormRunner EditFormRegistry::find(const QString &className)
{
    // An unknown name gives an empty function, which runForm detects with its test before calling.
    return registry().value(className);
}

const QList<EditLaunchers::Entry> &EditLaunchers::editForms()
{
    // The module tag equals the number for these editors, unlike most of the bill editors below.
    static const QList<Entry> list{
        {1002, QStringLiteral("TFrmBaseEditListVendor"), QStringLiteral("供货商资料编辑"), 1002},
        {1003, QStringLiteral("TFrmBaseEditListDepartMentChuPin"), QStringLiteral("出品部门资料编辑"), 1003},
        {1004, QStringLiteral("TFrmBaseEditListChuPin"), QStringLiteral("出品资料编辑"), 1004},
        {1005, QStringLiteral("TFrmBaseEditListTalCan"), QStringLiteral("套餐资料编辑"), 1005},
        {1006, QStringLiteral("TFrmBaseEditListStroe"), QStringLiteral("仓库资料编辑"), 1006},
        {1007, QStringLiteral("TFrmBaseEditListEmployee"), QStringLiteral("员工资料编辑"), 1007},
        {1008, QStringLiteral("TFrmBaseEditListLW"), QStringLiteral("礼物定义"), 1008},
        {1009, QStringLiteral("TFrmBaseEditListDepartMent"), QStringLiteral("部门资料编辑"), 1009},
    };
    return list;
}

const QList<EditLaunchers::Entry> &EditLaunchers::billForms()
{
    // moduleTag: the bill browser of the same kind.
    static const QList<Entry> list{
        {2001, QStringLiteral("TFrmBaseEditBillSGD"), QStringLiteral("配送申购"), 3001},
        {2002, QStringLiteral("TFrmBaseEditBillCGDD"), QStringLiteral("采购订单"), 3002},
        {2003, QStringLiteral("TFrmBaseEditBillYSRK"), QStringLiteral("购货入库"), 3003},
        {2004, QStringLiteral("TFrmBaseEditBillTHCK"), QStringLiteral("退货出库"), 3004},
        {2005, QStringLiteral("TFrmBaseEditBillCKDB"), QStringLiteral("仓库调拨"), 5001},
        {2006, QStringLiteral("TFrmBaseEditBillHPBS"), QStringLiteral("货品报损"), 3005},
        {2007, QStringLiteral("TFrmBaseEditBillHPPD"), QStringLiteral("货品盘点"), 3006},
        {4001, QStringLiteral("TFrmBaseEditBillBMDB"), QStringLiteral("部门调拨"), 4001},
        {4002, QStringLiteral("TFrmBaseEditBillBMTH"), QStringLiteral("部门退货"), 4002},
        {9003, QStringLiteral("TFrmBaseEditBillLX"), QStringLiteral("厨部领料单"), 9003},
        {9004, QStringLiteral("TFrmBaseEditBillTL"), QStringLiteral("厨部退料单"), 9004},
    };
    return list;
}

const EditLaunchers::Entry *EditLaunchers::editForm(int number)
{
    return entryOf(editForms(), number);
}

const EditLaunchers::Entry *EditLaunchers::billForm(int number)
{
    return entryOf(billForms(), number);
}

bool EditLaunchers::openEditForm(const Context &ctx, int number, const QString &keyValue, bool isNew,
                                 const QString &presetField, const QString &presetValue, int rightsMask)
{
    int mask = rightsMask;
    // A mask other than 0 from the caller is used as it is; the operator's rights are asked for
    // only when it is 0. For number 1004 with mask 0, rightsFor(1004) decides.
    if (mask == 0 && ctx.rightsFor)
        mask = ctx.rightsFor(number);
    if (mask == 0) {
        refuseRights();
        return false;
    }
    // Set after the rights test, so a refused opening leaves the last module tag alone. The number
    // is not looked up yet, so one outside the table is recorded too.
    if (ctx.setModuleTag)
        ctx.setModuleTag(number);
    EditRequest req = request(ctx, mask, isNew, presetField, presetValue);
    req.keyValue = keyValue;
    return logAndRun(ctx, editForm(number), number, number, req);
}

bool EditLaunchers::openBillEditForm(const Context &ctx, int number, const QString &keyField, bool isNew,
                                     const QString &presetField, const QString &presetValue, int rightsMask)
{
    const Entry *e = billForm(number);
    int mask = rightsMask;
    // Here the operator's rights replace the given mask even when it is not 0. Bill 2005, for
    // example, is tested with the rights of module 5001, and a result of 0 refuses it.
    if (e && ctx.rightsFor)
        mask = ctx.rightsFor(e->moduleTag);
    // A number without an entry skips the refusal: it is logged under the number itself, and
    // logAndRun then returns false.
    if (e && mask == 0) {
        refuseRights();
        return false;
    }
    EditRequest req = request(ctx, mask, isNew, presetField, presetValue);
    req.keyField = keyField;
    return logAndRun(ctx, e, e ? e->moduleTag : number, number, req);
}

void EditLaunchers::openCategoryEditor(Db &db, QTreeWidget *tree, const QString &table, const QString &code,
                                       bool isNew, QWidget *parent)
{
    TFrmBaseTypeContent::open(db, tree, table, code, isNew, parent);
}

} // namespace zq::core
