/*
 * Describes the browsers and editors of the smaller master tables as data, and loads, prefills and
 * saves their records. browser() gives the list for a module tag, and its editorNumber leads to
 * the matching descriptor in editor(). That descriptor then drives open() and newRecord(), which
 * take the table, key column and defaults from it. save() works on the loaded record set alone. A
 * new table therefore needs a case in both switches, with the same editor number.
 */
#include "OtherMasterData.h"

#include "BillNumbers.h"
#include "DataRoutines.h"
#include "Db.h"
#include "Rights.h"

#include <QSqlQuery>

namespace zq::masterdata {

using zq::core::DataRoutines;

namespace {

// Takes the descriptor by value and returns it completed, so a case can end with this call.
// fkField is the list's column that points to the department, and it differs between the lists.
BrowserDescriptor flatDepartmentTree(BrowserDescriptor d, const QString &fkField)
{
    d.treeTable = QStringLiteral("B_Department");
    d.treeCoded = false;
    d.treeCodeColumn = QStringLiteral("DepID");
    d.treeNameColumn = QStringLiteral("DepName");
    d.treeFkField = fkField;
    d.treeKeyField = QStringLiteral("DepName");
    d.nodeButtons = false;
    return d;
}

// Captions hold Chinese text and are decoded as UTF-8, while column names are plain ASCII. The
// kind is left at the default of EditField; of() and lookup() build on this and set more.
EditField text(const char *column, const char *caption, const QString &group = QString())
{
    EditField f;
    f.column = QLatin1String(column);
    f.caption = QString::fromUtf8(caption);
    f.group = group;
    return f;
}

EditField of(EditField::Kind kind, const char *column, const char *caption)
{
    EditField f = text(column, caption);
    f.kind = kind;
    return f;
}

EditField lookup(const char *column, const char *caption, const char *table, const char *name)
{
    EditField f = of(EditField::Lookup, column, caption);
    f.lookupTable = QLatin1String(table);
    f.lookupName = QLatin1String(name);
    return f;
}

// Fills the parts every editor has. The key caption is the same for all of them; the fields and
// the defaults for a new record are left to the caller.
EditorDescriptor editorOf(const char *formName, const char *caption, int number, const char *table,
                          const char *key, const char *name, const char *nameCaption)
{
    EditorDescriptor d;
    d.formName = QLatin1String(formName);
    d.caption = QString::fromUtf8(caption);
    d.number = number;
    d.table = QLatin1String(table);
    d.keyColumn = QLatin1String(key);
    d.keyCaption = QStringLiteral("编号");
    d.nameColumn = QLatin1String(name);
    d.nameCaption = QString::fromUtf8(nameCaption);
    return d;
}

} // namespace

BrowserDescriptor OtherMasterData::browser(int moduleTag)
{
    BrowserDescriptor d;
    d.moduleTag = moduleTag;
    switch (moduleTag) {
    case Vendors:
        d.formName = QStringLiteral("FrmBaseListVendor");
        d.caption = QStringLiteral("供货商");
        d.editorNumber = 1002;
        d.table = QStringLiteral("B_Vendor");
        d.listSelect = QStringLiteral("select * from B_Vendor");
        d.listOrder = QStringLiteral("V_ID");
        useVendorTypeTree(d);
        return d;
    case Kitchens:
        d.formName = QStringLiteral("FrmBaseListDepartMentChuPin");
        d.caption = QStringLiteral("出品部门");
        d.editorNumber = 1003;
        d.table = QStringLiteral("B_DepartMentChuPin");
        // The left join keeps kitchens that have no department. With two tables in the query, the
        // order column needs its M. prefix.
        d.listSelect = QStringLiteral("select M.*, D.DepName from B_DepartMentChuPin M left join B_Department D "
                                      "on M.B_DepartMentAut_ID = D.Aut_ID");
        d.listOrder = QStringLiteral("M.DepC_ID");
        d.findTables = {QStringLiteral("B_DepartMentChuPin")};
        return flatDepartmentTree(d, QStringLiteral("B_DepartMentAut_ID"));
    case Stores:
        d.formName = QStringLiteral("FrmBaseListStore");
        d.caption = QStringLiteral("仓库资料");
        d.editorNumber = 1006;
        d.table = QStringLiteral("B_Store");
        d.listSelect = QStringLiteral("select * from B_Store");
        d.listOrder = QStringLiteral("S_ID");
        return flatDepartmentTree(d, QStringLiteral("B_DepartMentAut_ID"));
    case Employees:
        d.formName = QStringLiteral("FrmBaseListEmployee");
        d.caption = QStringLiteral("员工资料");
        d.editorNumber = 1007;
        d.table = QStringLiteral("B_Employee");
        // Never the password hash: the list names its columns.
        d.listSelect = QStringLiteral("select E.Aut_ID, E.E_ID, E.E_Name, E.Sex, E.BirthDate, E.CarID, E.Tel, E.Addr, "
                                      "E.B_DepartMentChuPinAut_ID, E.isManger, E.isServer, E.isCS, E.isStop, E.Remark, "
                                      "E.isCard, E.ReadCard, D.DepName from B_Employee E left join B_Department D "
                                      "on E.B_DepartMentChuPinAut_ID = D.Aut_ID");
        d.listOrder = QStringLiteral("E.E_ID");
        d.findTables = {QStringLiteral("B_Employee")};
        return flatDepartmentTree(d, QStringLiteral("B_DepartMentChuPinAut_ID"));
    case Gifts:
        d.formName = QStringLiteral("FrmBaseListLW");
        d.caption = QStringLiteral("礼物定义");
        d.editorNumber = 1008;
        d.table = QStringLiteral("B_LW");
        d.listSelect = QStringLiteral("select * from B_LW");
        d.listOrder = QStringLiteral("L_ID");
        // Gift kinds have no table of their own. The tree reads B_LW itself and uses the text in
        // LType as code, name and key at once.
        d.treeTable = QStringLiteral("B_LW");
        d.treeCoded = false;
        d.treeCodeColumn = QStringLiteral("LType");
        d.treeNameColumn = QStringLiteral("LType");
        d.treeFkField = QStringLiteral("LType");
        d.treeKeyField = QStringLiteral("LType");
        d.nodeButtons = false;
        return d;
    case Departments:
        d.formName = QStringLiteral("FrmBaseListDepartMent");
        d.caption = QStringLiteral("部门资料");
        d.editorNumber = 1009;
        d.table = QStringLiteral("B_Department");
        d.listSelect = QStringLiteral("select * from B_Department");
        d.listOrder = QStringLiteral("DepID");
        // The tree panel is hidden: the list is never filtered by it.
        return d;
    default:
        break;
    }
    // An unknown tag gets a freshly built descriptor and not d, which already carries the tag.
    return BrowserDescriptor{};
}

// Vendors can be browsed by type or by area. This and useAreaTree() set the same seven fields, so
// the later call replaces the earlier one entirely; keep the two in step when adding a tree field.
void OtherMasterData::useVendorTypeTree(BrowserDescriptor &d)
{
    d.treeTable = QStringLiteral("B_VendorType");
    d.treeCoded = true;
    d.treeCodeColumn = QStringLiteral("ID");
    d.treeNameColumn = QStringLiteral("TName");
    d.treeFkField = QStringLiteral("B_VendorTypeAut_ID");
    d.treeKeyField = QStringLiteral("ID");
    d.nodeButtons = true;
}

// Differs from the type tree in its table, its name column and the vendor column it filters on,
// B_AreaAut_ID.
void OtherMasterData::useAreaTree(BrowserDescriptor &d)
{
    d.treeTable = QStringLiteral("B_Area");
    d.treeCoded = true;
    d.treeCodeColumn = QStringLiteral("ID");
    d.treeNameColumn = QStringLiteral("AName");
    d.treeFkField = QStringLiteral("B_AreaAut_ID");
    d.treeKeyField = QStringLiteral("ID");
    d.nodeButtons = true;
}

// Each case replaces d with the result of editorOf() and then adds its fields. An unknown number
// falls through to a descriptor with nothing set.
EditorDescriptor OtherMasterData::editor(int number)
{
    EditorDescriptor d;
    switch (number) {
    case 1002: {
        d = editorOf("FrmBaseEditListVendor", "供货商资料编辑", 1002, "B_Vendor", "V_ID", "V_Name", "名称");
        const QString own = QStringLiteral("自定义字段");
        const QString money = QStringLiteral("往来款");
        d.fields = {text("LName", "联系人"), text("Tel", "电话"), text("Fax", "传真"), text("Addr", "地址"),
                    lookup("B_VendorTypeAut_ID", "类别", "B_VendorType", "TName"),
                    lookup("B_AreaAut_ID", "地区", "B_Area", "AName"),
                    text("VUserMemo1", "自定义一", own), text("VUserMemo2", "自定义二", own),
                    text("VUserMemo3", "自定义三", own), text("Remark", "备注"), of(EditField::Check, "isStop", "停止使用")};
        // The three totals share every setting but column and caption, so another one needs only a
        // new entry here.
        const struct {
            const char *column, *caption;
        } totals[] = {{"orderTotal", "定金"}, {"BuyTotal", "消费总额"}, {"QianTotal", "应付总额"}};
        for (const auto &t : totals) {
            EditField f = of(EditField::Money, t.column, t.caption);
            f.group = money;
            // The totals are shown for reference and not typed in, hence read-only. They also
            // start hidden, as one group.
            f.readOnly = true;
            f.hidden = true;
            d.fields << f;
        }
        d.newDefaults = {{QStringLiteral("isStop"), 0}};
        break;
    }
    case 1003: {
        d = editorOf("FrmBaseEditListDepartMentChuPin", "出品部门资料编辑", 1003, "B_DepartMentChuPin", "DepC_ID",
                     "DepCName", "名称");
        // Built ahead of the list because of() has no parameter for hidden.
        EditField printer = of(EditField::Choice, "MPrint", "打印机");
        printer.hidden = true;
        d.fields = {lookup("B_DepartMentAut_ID", "所属部门", "B_Department", "DepName"),
                    lookup("B_StoreAut_ID", "默认仓库", "B_Store", "S_Name"), of(EditField::Check, "isStop", "停止使用"),
                    text("Remark", "备注"), printer};
        d.newDefaults = {{QStringLiteral("isStop"), 0}};
        break;
    }
    case 1006:
        d = editorOf("FrmBaseEditListStroe", "仓库资料编辑", 1006, "B_Store", "S_ID", "S_Name", "名称");
        // Stores set no newDefaults, so newRecord() fills in just the code and a preset, if one is
        // given.
        d.fields = {text("SAddr", "地址"), lookup("B_DepartMentAut_ID", "所属部门", "B_Department", "DepName"),
                    text("Remark", "备注")};
        break;
    case 1007: {
        d = editorOf("FrmBaseEditListEmployee", "员工资料编辑", 1007, "B_Employee", "E_ID", "E_Name", "姓名");
        EditField sex = of(EditField::Choice, "Sex", "性别");
        // The chosen text itself is the field's value, so the default further down must match one
        // of these two exactly.
        sex.choices = {QStringLiteral("男"), QStringLiteral("女")};
        d.fields = {sex, of(EditField::Date, "BirthDate", "出生年月"), text("CarID", "证件号"), text("Tel", "电话"),
                    text("Addr", "地址"), lookup("B_DepartMentChuPinAut_ID", "所属部门", "B_Department", "DepName"),
                    of(EditField::Check, "isManger", "经理"), of(EditField::Check, "isServer", "服务员"),
                    of(EditField::Check, "isCS", "厨师"), of(EditField::Check, "isStop", "停职"), text("Remark", "备注")};
        d.newDefaults = {{QStringLiteral("Sex"), QStringLiteral("女")}, {QStringLiteral("isManger"), 0},
                         {QStringLiteral("isServer"), 0}, {QStringLiteral("isCS"), 0}, {QStringLiteral("isStop"), 0}};
        break;
    }
    case 1008: {
        d = editorOf("FrmBaseEditListLW", "礼物定义", 1008, "B_LW", "L_ID", "L_Name", "礼物名称");
        EditField kind = of(EditField::Choice, "LType", "类别");
        // These texts are also what the gift tree groups by. Changing one here leaves stored gifts
        // under the old text, as a separate kind.
        kind.choices = {QStringLiteral("按消费金额"), QStringLiteral("按收款金额")};
        d.fields = {of(EditField::Money, "Price", "礼物价值"), kind, of(EditField::Money, "Total", "下限金额"),
                    of(EditField::Check, "isStop", "停用"), text("Remark", "备注")};
        d.newDefaults = {{QStringLiteral("LType"), QStringLiteral("按消费金额")}, {QStringLiteral("isStop"), 0},
                         {QStringLiteral("Price"), 0}, {QStringLiteral("Total"), 0}};
        break;
    }
    case 1009:
        d = editorOf("FrmBaseEditListDepartMent", "部门资料编辑", 1009, "B_Department", "DepID", "DepName", "部门名称");
        d.fields = {text("Remark", "备注")};
        break;
    default:
        break;
    }
    return d;
}

// Lists the kinds found in stored gifts, not the two choices of the editor, so a kind no gift uses
// is missing. Null and empty kinds are left out.
QStringList OtherMasterData::giftKinds(zq::Db &db)
{
    return db.rows(QStringLiteral("SELECT DISTINCT LType FROM B_LW WHERE LType IS NOT NULL AND LType <> '' ORDER BY LType"),
                   {}, [](const QSqlQuery &q) { return q.value(0).toString(); });
}

QList<QPair<qint64, QString>> OtherMasterData::lookupChoices(zq::Db &db, const QString &table, const QString &nameColumn)
{
    // Table and column names cannot be bound as parameters and go into the SQL as text, so both
    // columns are checked before the query is built. A failed check gives an empty list, the same
    // as a table without rows.
    if (!DataRoutines::columnOk(db, table, nameColumn) || !DataRoutines::columnOk(db, table, QStringLiteral("Aut_ID")))
        return {};
    const QStringList codes{QStringLiteral("ID"), QStringLiteral("DepID"), QStringLiteral("S_ID")};
    QString order = QStringLiteral("Aut_ID");
    // The first of these columns the table has decides the order. A table with ID is sorted by
    // "ID, Aut_ID"; one with none of them is sorted by Aut_ID alone. Aut_ID as second key gives
    // rows with equal codes a fixed order.
    for (const QString &c : codes)
        if (DataRoutines::columnOk(db, table, c)) {
            order = c + QStringLiteral(", Aut_ID");
            break;
        }
    return db.rows(QStringLiteral("SELECT Aut_ID, %1 FROM %2 ORDER BY %3").arg(nameColumn, table, order), {},
                   [](const QSqlQuery &q) { return qMakePair(q.value(0).toLongLong(), q.value(1).toString()); });
}

bool OtherMasterData::open(zq::Db &db, const EditorDescriptor &d, CachedRecordSet &rec, qint64 autId, QString *error)
{
    // The set is replaced as a whole because it is tied to one table. Changes still pending in the
    // old set are lost.
    rec = CachedRecordSet(d.table);
    return rec.load(db, QStringLiteral("Aut_ID"), autId ? QVariant(autId) : QVariant(), error);
}

QVariantMap OtherMasterData::newRecord(zq::Db &db, const zq::Clock &clock, const QString &operatorId,
                                       const EditorDescriptor &d, const QString &presetField, const QString &presetValue)
{
    // The preset goes in after the defaults and wins over them: a gift added under a tree node
    // takes that node's LType in place of the default kind.
    QVariantMap v = d.newDefaults;
    if (!presetField.isEmpty() && !presetValue.isEmpty() && DataRoutines::columnOk(db, d.table, presetField)) {
        // A tree of rows hands over the row's Aut_ID as text; the column is an integer.
        bool number = false;
        const qint64 id = presetValue.toLongLong(&number);
        // "12" for B_DepartMentAut_ID is stored as the number 12, while "12" for LType stays text.
        // A text that is no number is passed on unchanged even for an Aut_ID column.
        v.insert(presetField, presetField.endsWith(QLatin1String("Aut_ID"), Qt::CaseInsensitive) && number
                                  ? QVariant(id) : QVariant(presetValue));
    }
    const auto code = zq::core::BillNumbers::NextBillNumber(db, clock, d.table, d.keyColumn, 0, operatorId);
    // The code is inserted last, so it replaces a preset for the key column. When numbering fails
    // it is empty and the user has to type one.
    v.insert(d.keyColumn, code.ok ? code.number : QString());
    return v;
}

OtherMasterData::Save OtherMasterData::save(zq::Db &db, CachedRecordSet &rec, int rightsMask, QString *error)
{
    // The right is tested before anything else, so a missing right is reported even when the
    // record is empty.
    if (!(rightsMask & zq::core::Rights::Save))
        return Save::NoRight;
    if (rec.count() == 0)
        return Save::Failed;
    return rec.apply(db, error) ? Save::Saved : Save::Failed;
}

// A saved record gives an empty string, so callers can treat any text as a message to show.
QString OtherMasterData::messageOf(Save s)
{
    switch (s) {
    case Save::NoRight:
        return QStringLiteral("1064");
    case Save::Failed:
        return QStringLiteral("1030");
    case Save::Saved:
        break;
    }
    return {};
}

} // namespace zq::masterdata
