/*
 * Builds a fixed table of stock bill kinds once and answers every lookup from it. Small helpers
 * turn literals into header fields, a second layer joins those fields with numbers and names into
 * one kind, and the finished list is kept for the life of the program. The finders walk that list
 * in order and hand out pointers into it, so callers share the same read-only entries. Table,
 * column and procedure names are compared without regard to case, because the literals themselves
 * differ in it, as in B_DepartMent and B_Department.
 */
#include "StockBillKinds.h"

namespace zq::stock {

namespace {

// Labels are decoded as UTF-8 because they hold Chinese text, while identifiers are plain Latin-1.
// An empty table makes the field a date box, and an empty codeColumn means it has no code box.
StockHeaderField lookup(const char *label, const char *column, const char *table, const char *nameColumn,
                        const char *codeColumn, const char *findId, bool required, bool oneClick = false)
{
    StockHeaderField f;
    f.label = QString::fromUtf8(label);
    f.column = QString::fromLatin1(column);
    f.table = QString::fromLatin1(table);
    f.nameColumn = QString::fromLatin1(nameColumn);
    f.codeColumn = QString::fromLatin1(codeColumn);
    f.findId = QString::fromLatin1(findId);
    f.required = required;
    // The hint is the label without its colon.
    f.hint = f.label;
    // Both the full-width colon (U+FF1A) and the ASCII one are recognised, and a single one is
    // removed: "供货商：" gives the hint "供货商". A label without a colon is kept whole.
    if (f.hint.endsWith(QChar(0xFF1A)) || f.hint.endsWith(QLatin1Char(':')))
        f.hint.chop(1);
    f.oneClick = oneClick;
    return f;
}

// The empty table is what makes isDate() true, which also keeps the field out of knownLookup(). A
// date is never required.
StockHeaderField dateBox(const char *label, const char *column)
{
    return lookup(label, column, "", "", "", "", false);
}

// The parties every kind draws on.
StockHeaderField kitchen(const char *label, bool required, bool oneClick = false)
{
    return lookup(label, "B_DepMentChuPinAut_ID", "B_DepartMentChuPin", "DepCName", "DepC_ID", "B_DepartMentChuPin",
                  required, oneClick);
}
StockHeaderField vendor(bool required)
{
    return lookup("供货商：", "B_VendorAut_ID", "B_Vendor", "V_Name", "V_ID", "B_Vendor", required);
}
// With codeBox false both the code column and the find id are left empty, so the field has neither
// a code box nor a find dialog. A bill naming two departments must pass another column for the
// second, since field() returns the first match.
StockHeaderField department(const char *label, bool required, bool codeBox = true, const char *column = "B_DepmentAut_ID")
{
    return lookup(label, column, "B_DepartMent", "DepName", codeBox ? "DepID" : "", codeBox ? "B_Department" : "",
                  required);
}
// A store is required on every bill that has one. The column is a parameter because a transfer
// holds two stores in one bill.
StockHeaderField store(const char *label, const char *column = "B_StoreAut_ID")
{
    return lookup(label, column, "B_Store", "S_Name", "S_ID", "B_Store", true);
}
StockHeaderField employee(bool required, bool oneClick = false)
{
    return lookup("经办人：", "B_EmployeeAut_ID", "B_Employee", "E_Name", "E_ID", "B_Employee", required, oneClick);
}

// The suffix completes both window class names: "YSRK" gives TFrmBaseBillYSRK and
// TFrmBaseEditBillYSRK.
StockBillKind kind(int k, const char *caption, const char *suffix, int moduleTag, int editorNumber, int ioType,
                   const char *treeCaption, const char *treeTable, const char *treeName, const char *treeCode,
                   const char *treeFk, QList<StockHeaderField> fields)
{
    StockBillKind d;
    d.kind = k;
    d.caption = QString::fromUtf8(caption);
    d.browserClass = QStringLiteral("TFrmBaseBill") + QLatin1String(suffix);
    d.moduleTag = moduleTag;
    d.editorClass = QStringLiteral("TFrmBaseEditBill") + QLatin1String(suffix);
    d.editorNumber = editorNumber;
    d.ioType = ioType;
    // Kinds 10 and 11 post through their own procedure, and servedBy() relies on this choice.
    d.procedure = (k == 10 || k == 11) ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum");
    d.treeCaption = QString::fromUtf8(treeCaption);
    d.treeTable = QString::fromLatin1(treeTable);
    d.treeNameColumn = QString::fromLatin1(treeName);
    d.treeCodeColumn = QString::fromLatin1(treeCode);
    d.treeFkField = QString::fromLatin1(treeFk);
    d.fields = std::move(fields);
    return d;
}

// There is no kind 9, so from there on a kind's number is not its position: kind 10 stands at
// index 9. Search by number instead of indexing.
QList<StockBillKind> makeKinds()
{
    const char *kitchens = "B_DepartMentChuPin";
    const char *stores = "B_Store";
    QList<StockBillKind> k;
    k << kind(0, "配送申购", "SGD", 3001, 2001, 0, "申购部门", kitchens, "DepCName", "DepC_ID", "B_DepMentChuPinAut_ID",
              {kitchen("出品部门：", false), department("所属部门：", false, false), employee(false),
               dateBox("完成日期：", "DDate")});
    k << kind(1, "采购订单", "CGDD", 3002, 2002, 0, "供货商", "B_Vendor", "V_Name", "V_ID", "B_VendorAut_ID",
              {vendor(true), department("采购部门：", true), employee(true), dateBox("完成日期：", "DDate")});
    k << kind(2, "购货入库", "YSRK", 3003, 2003, 1, "仓库", stores, "S_Name", "S_ID", "B_StoreAut_ID",
              {vendor(true), department("采购部门：", true), employee(true), store("入库仓库：")});
    k << kind(3, "退货出库", "THCK", 3004, 2004, -1, "仓库", stores, "S_Name", "S_ID", "B_StoreAut_ID",
              {vendor(true), department("退货部门：", true), store("退货仓库："), employee(false)});
    k << kind(4, "仓库调拨", "CKDB", 5001, 2005, 0, "类别", stores, "S_Name", "S_ID", "B_StoreAut_ID",
              {store("出库仓库："), store("入库仓库：", "B_StoreAut_ID_O"), employee(true)});
    // Here the plain store column holds the receiving store and B_StoreAut_ID_O the issuing one,
    // the reverse of kind 4. The column name alone does not tell the direction.
    k << kind(5, "部门调拨", "BMDB", 4001, 4001, 0, "类别", "B_Department", "DepName", "DepID", "B_DepmentAut_ID",
              {department("调入部门：", true, false), store("调入仓库："),
               department("调出部门：", true, false, "B_DepmentAut_ID_0"), store("调出仓库：", "B_StoreAut_ID_O"),
               employee(true)});
    // The employee stays required here, but with an empty hint.
    StockHeaderField silentEmployee = employee(true);
    silentEmployee.hint.clear();
    k << kind(6, "部门退货", "BMTH", 4002, 4002, 0, "部门", "B_DepartMent", "DepName", "DepID", "B_DepmentAut_ID",
              {department("退货部门：", true), store("退库仓库："), silentEmployee});
    k << kind(7, "货品报损", "HPBS", 3005, 2006, -1, "仓库", stores, "S_Name", "S_ID", "B_StoreAut_ID",
              {store("报损仓库："), department("报损部门：", true), employee(true)});
    k << kind(8, "货品盘点", "HPPD", 3006, 2007, 1, "仓库", stores, "S_Name", "S_ID", "B_StoreAut_ID",
              {store("盘点仓库："), department("盘点部门：", true), employee(true)});
    k << kind(10, "厨部领料单", "LX", 9003, 9003, -1, "领料部门", kitchens, "DepCName", "DepC_ID",
              "B_DepMentChuPinAut_ID",
              {kitchen("领料厨部：", true, true), store("出料仓库："), store("入料仓库：", "B_StoreAut_ID_O"),
               employee(true, true)});
    k << kind(11, "厨部退料单", "TL", 9004, 9004, -1, "出品部门", kitchens, "DepCName", "DepC_ID",
              "B_DepMentChuPinAut_ID",
              {kitchen("退料厨房：", true, true), store("退料仓库："), store("入料仓库：", "B_StoreAut_ID_O"),
               employee(true, true)});
    return k;
}

} // namespace

// The pointer leads into this kind's own field list, so it must not outlive the kind.
const StockHeaderField *StockBillKind::field(const QString &column) const
{
    for (const StockHeaderField &f : fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The list is built on the first call and never changed afterwards, so pointers from the finders
// stay valid.
const QList<StockBillKind> &StockBillKinds::all()
{
    static const QList<StockBillKind> kinds = makeKinds();
    return kinds;
}

const StockBillKind *StockBillKinds::byKind(int k)
{
    for (const StockBillKind &d : all())
        if (d.kind == k)
            return &d;
    return nullptr;
}

const StockBillKind *StockBillKinds::byModuleTag(int tag)
{
    for (const StockBillKind &d : all())
        if (d.moduleTag == tag)
            return &d;
    return nullptr;
}

// Editor numbers and module tags are separate series that can coincide: kind 5 has 4001 for both,
// while kind 7 has 2006 and 3005.
const StockBillKind *StockBillKinds::byEditorNumber(int editorNumber)
{
    for (const StockBillKind &d : all())
        if (d.editorNumber == editorNumber)
            return &d;
    return nullptr;
}

// An unknown kind is served by no procedure, so kind 9 gives false for any name.
bool StockBillKinds::servedBy(const QString &procedure, int k)
{
    const StockBillKind *d = byKind(k);
    return d && d->procedure.compare(procedure, Qt::CaseInsensitive) == 0;
}

// Table and column must match within the same tree or field. ("b_store", "s_id") is accepted
// through the tree of kind 2, but ("B_Store", "B_StoreAut_ID") is refused, as only name and code
// columns count.
bool StockBillKinds::knownLookup(const QString &table, const QString &column)
{
    for (const StockBillKind &d : all()) {
        if (d.treeTable.compare(table, Qt::CaseInsensitive) == 0
            && (column.compare(d.treeNameColumn, Qt::CaseInsensitive) == 0
                || column.compare(d.treeCodeColumn, Qt::CaseInsensitive) == 0))
            return true;
        // Date boxes are skipped so that an empty table name cannot match them, and an empty code
        // column is passed over so that an empty column name cannot match a field without a code
        // box.
        for (const StockHeaderField &f : d.fields)
            if (!f.isDate() && f.table.compare(table, Qt::CaseInsensitive) == 0
                && (column.compare(f.nameColumn, Qt::CaseInsensitive) == 0
                    || (!f.codeColumn.isEmpty() && column.compare(f.codeColumn, Qt::CaseInsensitive) == 0)))
                return true;
    }
    return false;
}

} // namespace zq::stock
