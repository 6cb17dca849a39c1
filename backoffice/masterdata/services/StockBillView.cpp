/*
 * Describes the stock bill kinds, computes the sums of their lines, and reads, saves, deletes and
 * posts the bills. A fixed table of forms is built once and searched by kind, editor number or
 * module tag. Lines and headers travel as maps keyed by column name: fillStockLine and
 * recalcStockLine prepare a line, StockBillStore::save writes it, and load brings it back under
 * the same spelling of the keys. The column lists drive both the SQL and that spelling, so a
 * change to them affects reading and writing. Save, remove and post each work inside a transaction
 * and report through a Result.
 */
#include "StockBillView.h"

#include "Money.h"

namespace zq::masterdata {

namespace {

// Builds a lookup field with a code box unless code is empty. The hint is the label without its
// full-width colon: "供货商：" gives "供货商". Labels are read as UTF-8 because they are Chinese; the
// column and table names are plain ASCII.
StockHeaderField party(const char *label, const char *column, const char *table, const char *name,
                       const char *code, const char *findId, bool required, bool oneClick = false)
{
    StockHeaderField f;
    f.label = QString::fromUtf8(label);
    f.column = QLatin1String(column);
    f.table = QLatin1String(table);
    f.nameColumn = QLatin1String(name);
    f.codeColumn = QLatin1String(code);
    f.findId = QLatin1String(findId);
    f.required = required;
    f.hint = f.label;
    f.hint.remove(QStringLiteral("："));
    f.oneClick = oneClick;
    return f;
}

StockHeaderField vendor(bool req) { return party("供货商：", "B_VendorAut_ID", "B_Vendor", "V_Name", "V_ID", "B_Vendor", req); }
// With code false both the code column and the find id are empty, which leaves a lookup by name
// without a code box.
StockHeaderField dep(const char *label, bool req, const char *column = "B_DepmentAut_ID", bool code = true)
{
    return party(label, column, "B_DepartMent", "DepName", code ? "DepID" : "", code ? "B_Department" : "", req);
}
StockHeaderField store(const char *label, const char *column = "B_StoreAut_ID")
{
    return party(label, column, "B_Store", "S_Name", "S_ID", "B_Store", true);
}
StockHeaderField employee(bool req, bool oneClick = false)
{
    return party("经办人：", "B_EmployeeAut_ID", "B_Employee", "E_Name", "E_ID", "B_Employee", req, oneClick);
}
StockHeaderField kitchen(const char *label, bool req, bool oneClick)
{
    return party(label, "B_DepMentChuPinAut_ID", "B_DepartMentChuPin", "DepCName", "DepC_ID", "B_DepartMentChuPin",
                 req, oneClick);
}
// The table stays empty, and that is what makes isDate() true. The field is not required.
StockHeaderField dueDate()
{
    StockHeaderField f;
    f.label = QStringLiteral("完成日期：");
    f.column = QStringLiteral("DDate");
    return f;
}

// The suffix completes both class names: "SGD" gives "TFrmBaseBillSGD" and "TFrmBaseEditBillSGD".
// The kitchen flag is derived from the kind, so a new kitchen kind must be added to the test here
// as well as to buildForms.
StockBillForm form(int kind, const char *caption, int module, int editor, int io, const char *suffix)
{
    StockBillForm f;
    f.kind = kind;
    f.caption = QString::fromUtf8(caption);
    f.moduleTag = module;
    f.editorNumber = editor;
    f.ioType = io;
    f.browserClass = QStringLiteral("TFrmBaseBill") + QLatin1String(suffix);
    f.editorClass = QStringLiteral("TFrmBaseEditBill") + QLatin1String(suffix);
    f.kitchen = kind == 10 || kind == 11;
    return f;
}

void tree(StockBillForm &f, const char *caption, const char *table, const char *name, const char *code, const char *fk)
{
    f.treeCaption = QString::fromUtf8(caption);
    f.treeTable = QLatin1String(table);
    f.treeNameColumn = QLatin1String(name);
    f.treeCodeColumn = QLatin1String(code);
    f.treeFkField = QLatin1String(fk);
}

// One block per kind, each setting the numbers, the browser's party tree and the header fields.
// Kinds run from 0 to 8, then 10 and 11; there is no form for 9. The lookups return the first
// match, so kind, editor number and module tag must each stay unique in the list.
QList<StockBillForm> buildForms()
{
    QList<StockBillForm> all;
    {
        auto f = form(0, "配送申购", 3001, 2001, 0, "SGD");
        tree(f, "申购部门", "B_DepartMentChuPin", "DepCName", "DepC_ID", "B_DepMentChuPinAut_ID");
        f.fields = {kitchen("出品部门：", false, false), dep("所属部门：", false, "B_DepmentAut_ID", false),
                    employee(false), dueDate()};
        all << f;
    }
    {
        auto f = form(1, "采购订单", 3002, 2002, 0, "CGDD");
        tree(f, "供货商", "B_Vendor", "V_Name", "V_ID", "B_VendorAut_ID");
        f.fields = {vendor(true), dep("采购部门：", true), employee(true), dueDate()};
        all << f;
    }
    {
        auto f = form(2, "购货入库", 3003, 2003, 1, "YSRK");
        tree(f, "仓库", "B_Store", "S_Name", "S_ID", "B_StoreAut_ID");
        f.fields = {vendor(true), dep("采购部门：", true), employee(true), store("入库仓库：")};
        all << f;
    }
    {
        auto f = form(3, "退货出库", 3004, 2004, -1, "THCK");
        tree(f, "仓库", "B_Store", "S_Name", "S_ID", "B_StoreAut_ID");
        f.fields = {vendor(true), dep("退货部门：", true), store("退货仓库："), employee(false)};
        all << f;
    }
    {
        auto f = form(4, "仓库调拨", 5001, 2005, 0, "CKDB");
        tree(f, "类别", "B_Store", "S_Name", "S_ID", "B_StoreAut_ID");
        f.fields = {store("出库仓库："), store("入库仓库：", "B_StoreAut_ID_O"), employee(true)};
        all << f;
    }
    {
        auto f = form(5, "部门调拨", 4001, 4001, 0, "BMDB");
        tree(f, "类别", "B_DepartMent", "DepName", "DepID", "B_DepmentAut_ID");
        // Two department and store pairs share one header here. The second department column ends
        // in the digit 0 (B_DepmentAut_ID_0), the second store column in the letter O
        // (B_StoreAut_ID_O); mixing them up names a column that is not in the header list.
        f.fields = {dep("调入部门：", true, "B_DepmentAut_ID", false), store("调入仓库："),
                    dep("调出部门：", true, "B_DepmentAut_ID_0", false), store("调出仓库：", "B_StoreAut_ID_O"),
                    employee(true)};
        all << f;
    }
    {
        auto f = form(6, "部门退货", 4002, 4002, 0, "BMTH");
        tree(f, "部门", "B_DepartMent", "DepName", "DepID", "B_DepmentAut_ID");
        // The employee stays required; only the hint is emptied, on a copy, so the other kinds
        // keep theirs.
        auto e = employee(true);
        e.hint.clear();
        f.fields = {dep("退货部门：", true), store("退库仓库："), e};
        all << f;
    }
    {
        auto f = form(7, "货品报损", 3005, 2006, -1, "HPBS");
        tree(f, "仓库", "B_Store", "S_Name", "S_ID", "B_StoreAut_ID");
        f.fields = {store("报损仓库："), dep("报损部门：", true), employee(true)};
        all << f;
    }
    {
        auto f = form(8, "货品盘点", 3006, 2007, 1, "HPPD");
        tree(f, "仓库", "B_Store", "S_Name", "S_ID", "B_StoreAut_ID");
        f.fields = {store("盘点仓库："), dep("盘点部门：", true), employee(true)};
        all << f;
    }
    {
        auto f = form(10, "厨部领料单", 9003, 9003, -1, "LX");
        tree(f, "领料部门", "B_DepartMentChuPin", "DepCName", "DepC_ID", "B_DepMentChuPinAut_ID");
        f.fields = {kitchen("领料厨部：", true, true), store("出料仓库："), store("入料仓库：", "B_StoreAut_ID_O"),
                    employee(true, true)};
        all << f;
    }
    {
        auto f = form(11, "厨部退料单", 9004, 9004, -1, "TL");
        tree(f, "出品部门", "B_DepartMentChuPin", "DepCName", "DepC_ID", "B_DepMentChuPinAut_ID");
        f.fields = {kitchen("退料厨房：", true, true), store("退料仓库："), store("入料仓库：", "B_StoreAut_ID_O"),
                    employee(true, true)};
        all << f;
    }
    return all;
}

Money num(const QVariantMap &line, const QString &field)
{
    return Money::fromDb(line.value(field));
}

// Stores the amount as text from toString(4), not as a Money, so computed fields share one format
// and can be read again by num or bound as they are.
void put(QVariantMap &line, const QString &field, Money m)
{
    line.insert(field, m.toString(4));
}

} // namespace

const QList<StockBillForm> &stockBillForms()
{
    // Built on the first call and kept until the program ends, so the pointers returned by the
    // three lookups below stay valid and need no owner.
    static const QList<StockBillForm> all = buildForms();
    return all;
}

// Returns null for a kind without a form, such as 9, so the caller must test the pointer.
const StockBillForm *stockFormOfKind(int kind)
{
    for (const auto &f : stockBillForms())
        if (f.kind == kind)
            return &f;
    return nullptr;
}

// Editor numbers and module tags are separate series that coincide for some kinds: 4001 finds kind
// 5 either way, while 2003 is an editor number and 3003 the module tag of the same kind 2.
const StockBillForm *stockFormOfEditor(int editorNumber)
{
    for (const auto &f : stockBillForms())
        if (f.editorNumber == editorNumber)
            return &f;
    return nullptr;
}

const StockBillForm *stockFormOfModule(int moduleTag)
{
    for (const auto &f : stockBillForms())
        if (f.moduleTag == moduleTag)
            return &f;
    return nullptr;
}

// insertLines writes exactly these columns besides BNo and BillType. As save replaces the lines of
// an existing bill, a BillDetail column left out here does not survive an edit.
const QStringList &stockLineColumns()
{
    static const QStringList c{
        "B_GoodsAut_ID", "G_ID", "G_Name", "Unit_1", "Rate_1", "UPrice_1", "Amount_1", "Total_1",
        "Unit_2", "Rate_2", "UPrice_2", "Amount_2", "Total_2", "Unit_3", "Rate_3", "UPrice_3", "Amount_3",
        "Total_3", "Amount", "YTotal", "disCount", "Total", "Remark", "BUserMemo1", "BUserMemo2", "BUserMemo3",
        "Cal1", "Cal2", "Cal3", "SDate", "PH", "OAmount"};
    return c;
}

// Used for the spelling of the keys on reading. What save writes is the shorter list in
// writtenHeader.
const QStringList &stockHeaderColumns()
{
    static const QStringList c{
        "Aut_ID", "BNo", "BillNo", "BDate", "Operator", "SheMan", "RedMan", "MRemark", "B_VendorAut_ID",
        "B_DepmentAut_ID", "B_DepMentChuPinAut_ID", "B_StoreAut_ID", "B_StoreAut_ID_O", "DDate",
        "B_EmployeeAut_ID", "BillType", "isRed", "isShenHe", "isPrint", "B_DepmentAut_ID_0", "IOType"};
    return c;
}

// Works on one changed field, whose name is matched without regard to case. Example: Amount_1 = 2
// at UPrice_1 = 5 and Amount_2 = 1 at UPrice_2 = 60 with Rate_2 = 12 give Total_1 = 10, Total_2 =
// 60, Amount = 2 + 1 * 12 = 14 and YTotal = Total = 70. Setting disCount to 0.9 afterwards makes
// Total 63 and leaves YTotal at 70.
void recalcStockLine(QVariantMap &line, const QString &field, int billKind)
{
    const QString f = field;
    if (f.compare(QLatin1String("disCount"), Qt::CaseInsensitive) == 0
        || f.compare(QLatin1String("YTotal"), Qt::CaseInsensitive) == 0) {
        const QVariant d = line.value(QStringLiteral("disCount"));
        // Only a missing or blank discount means full price; an entered 0 is taken as it is and
        // makes Total 0.
        const Money rate = d.isNull() || d.toString().trimmed().isEmpty() ? Money::fromInt(1) : Money::fromDb(d);
        put(line, QStringLiteral("Total"), num(line, QStringLiteral("YTotal")).mul(rate));
        return;
    }
    if (billKind == 8)
        return;
    // The rates are not triggers: a changed Rate_2 or Rate_3 reaches Amount with the next change
    // of a quantity or price.
    static const QStringList triggers{"Amount_1", "Amount_2", "Amount_3", "UPrice_1", "UPrice_2", "UPrice_3"};
    bool hit = false;
    for (const QString &t : triggers)
        hit = hit || t.compare(f, Qt::CaseInsensitive) == 0;
    if (!hit)
        return;
    Money sum;
    // Amount is counted in the first unit, so Amount_1 goes in unconverted and Rate_1 is not read;
    // the loop adds units 2 and 3 times their rates.
    Money amount = num(line, QStringLiteral("Amount_1"));
    for (int u = 1; u <= 3; ++u) {
        const QString n = QString::number(u);
        const Money t = num(line, "Amount_" + n).mul(num(line, "UPrice_" + n));
        put(line, "Total_" + n, t);
        sum += t;
        if (u > 1)
            amount += num(line, "Amount_" + n).mul(num(line, "Rate_" + n));
    }
    put(line, QStringLiteral("Amount"), amount);
    put(line, QStringLiteral("YTotal"), sum);
    put(line, QStringLiteral("Total"), sum);
}

void fillStockLine(QVariantMap &line, const QVariantMap &goods, const QString &q1, const QString &q2, const QString &q3)
{
    // Matches the keys without regard to case, since a goods row may carry lower-case names from
    // the database. A column that is not there yields an invalid QVariant.
    auto g = [&](const char *c) {
        for (auto it = goods.begin(); it != goods.end(); ++it)
            if (it.key().compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    const Money price = Money::fromDb(g("Price"));
    line.insert(QStringLiteral("B_GoodsAut_ID"), g("Aut_ID"));
    line.insert(QStringLiteral("G_ID"), g("C_ID"));
    line.insert(QStringLiteral("G_Name"), g("C_Name"));
    line.insert(QStringLiteral("Unit_1"), g("Unit1"));
    line.insert(QStringLiteral("Rate_1"), QStringLiteral("1"));
    put(line, QStringLiteral("UPrice_1"), price);
    line.insert(QStringLiteral("Amount_1"), q1);
    const QString qs[] = {q2, q3};
    for (int u = 2; u <= 3; ++u) {
        const QString n = QString::number(u);
        const QString unit = g(qPrintable("Unit" + n)).toString().trimmed();
        // A goods row without this unit leaves the line's fields for it untouched and ignores the
        // quantity passed for it, so the line should not arrive with values of another goods row.
        if (unit.isEmpty())
            continue;
        const Money rate = Money::fromDb(g(qPrintable("Rate" + n)));
        line.insert("Unit_" + n, unit);
        put(line, "Rate_" + n, rate);
        put(line, "UPrice_" + n, price.mul(rate));
        line.insert("Amount_" + n, qs[u - 2]);
    }
    // Amount_1 stands for any quantity or price field, as one trigger recomputes the whole line.
    // Kind 0 is passed so that the first sums are also worked out for a line meant for a
    // stock-take.
    recalcStockLine(line, QStringLiteral("Amount_1"), 0);
}

} // namespace zq::masterdata

#include "BillNumbers.h"
#include "Db.h"
#include "Procedures.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::masterdata {

namespace {

// Canonical spelling of a column read back (PostgreSQL folds to lower case).
QString canonical(const QString &name, const QStringList &known)
{
    // A name that is not in the list comes back as read, so extra table columns still reach the
    // map. "b_vendoraut_id" becomes "B_VendorAut_ID".
    for (const QString &k : known)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return name;
}

// QVariantMap keys are case-sensitive: without the canonical names, a lookup of "BNo" would miss a
// column returned as "bno".
QVariantMap rowOf(const QSqlRecord &r, const QStringList &known)
{
    QVariantMap m;
    for (int i = 0; i < r.count(); ++i)
        m.insert(canonical(r.fieldName(i), known), r.value(i));
    return m;
}

bool flag(const QVariantMap &m, const char *c)
{
    return m.value(QLatin1String(c)).toInt() != 0;
}

// Empty text is bound as NULL, because an empty string is not a valid value for a numeric or date
// column. A zero passes through unchanged.
QVariant dbValue(const QVariant &v)
{
    if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QVariant();
    return v;
}

// Leaves out Aut_ID, SheMan, RedMan and the three state flags, so saving an edited header cannot
// change whether a bill is audited, reversed or printed. BNo is missing because save binds it
// separately.
const QStringList &writtenHeader()
{
    static const QStringList c{"BillNo", "BDate", "Operator", "MRemark", "B_VendorAut_ID", "B_DepmentAut_ID",
                               "B_DepMentChuPinAut_ID", "B_StoreAut_ID", "B_StoreAut_ID_O", "DDate",
                               "B_EmployeeAut_ID", "BillType", "B_DepmentAut_ID_0", "IOType"};
    return c;
}

// The statement is built once and run per line; columns, marks and bound values follow the same
// order. Number and kind come from the arguments, not from the line's own BNo and BillType. It
// stops at the first failing line, so the caller must hold a transaction to undo the earlier ones.
bool insertLines(Db &db, const QString &bno, int kind, const QList<QVariantMap> &lines)
{
    const QStringList &cols = stockLineColumns();
    QString sql = QStringLiteral("INSERT INTO BillDetail (BNo, BillType");
    QString marks = QStringLiteral("?, ?");
    for (const QString &c : cols) {
        sql += ", " + c;
        marks += QStringLiteral(", ?");
    }
    sql += ") VALUES (" + marks + ")";
    for (const QVariantMap &l : lines) {
        QVariantList p{bno, kind};
        for (const QString &c : cols)
            p << dbValue(l.value(c));
        if (!db.exec(sql, p))
            return false;
    }
    return true;
}

} // namespace

bool StockBillStore::load(Db &db, const QString &bno, QVariantMap &header, QList<QVariantMap> &lines, QString *error)
{
    header.clear();
    lines.clear();
    const auto r = db.firstRow(QStringLiteral("SELECT * FROM BillMaster WHERE BNo = ?"), {bno});
    if (!r || r->isEmpty()) {
        if (error)
            *error = r ? QString() : db.lastError();
        return false;
    }
    header = rowOf(*r, stockHeaderColumns());
    QStringList known = stockLineColumns();
    // These three are read from the table but are not editor columns; they are added so that their
    // keys get the usual spelling too.
    known << QStringLiteral("Aut_ID") << QStringLiteral("BNo") << QStringLiteral("BillType");
    return db.eachRow(QStringLiteral("SELECT * FROM BillDetail WHERE BNo = ? ORDER BY Aut_ID"), {bno},
                      [&](const QSqlQuery &q) { lines << rowOf(q.record(), known); });
}

StockBillStore::Result StockBillStore::save(Db &db, const Clock &clock, const QString &operatorId,
                                            QVariantMap &header, QList<QVariantMap> &lines)
{
    Result res;
    const int kind = header.value(QStringLiteral("BillType")).toInt();
    QString bno = header.value(QStringLiteral("BNo")).toString();
    // A bill that drew its number but was not stored, for example because it had no lines, still
    // has no Aut_ID. It counts as new on the next save and is inserted under the number it already
    // holds, without drawing another.
    const bool isNew = bno == QLatin1String("999999999") || header.value(QStringLiteral("Aut_ID")).isNull();
    if (isNew) {
        // Runs from the end because removeAt shifts the later lines down. A missing or non-numeric
        // goods id converts to 0 and is dropped as well.
        for (int i = lines.size() - 1; i >= 0; --i)
            if (lines[i].value(QStringLiteral("B_GoodsAut_ID")).toLongLong() == 0)
                lines.removeAt(i);
    }
    // Draws from the rule of the kind, such as "BillMaster2" for kind 2. An empty return means no
    // number; the callers then tell NoNumber from DbError by whether res.error was filled.
    const auto draw = [&]() {
        const auto n = zq::core::BillNumbers::NextBillNumber(db, clock, QStringLiteral("BillMaster%1").arg(kind),
                                                             QStringLiteral("BNo"), 1, operatorId);
        if (!n.ok)
            res.error = n.error;
        return n.ok ? n.number : QString();
    };
    if (bno == QLatin1String("999999999")) {
        bno = draw();
        if (bno.isEmpty()) {
            res.outcome = res.error.isEmpty() ? Outcome::NoNumber : Outcome::DbError;
            return res;
        }
        // Written back into the caller's header at once, so the number is kept even when the save
        // ends early below.
        header.insert(QStringLiteral("BNo"), bno);
    }
    // Also holds for an existing bill: saving it with no lines leaves the stored ones as they are.
    if (lines.isEmpty()) {
        res.outcome = Outcome::NoLines;
        res.number = bno;
        return res;
    }
    const QStringList &cols = writtenHeader();
    // Only a number that is already taken leads to another round; success and the other failures
    // return from within the loop.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Transaction tx(db);
        bool ok = tx.isActive();
        if (ok && isNew) {
            // A number another station stored meanwhile is drawn again.
            const auto taken = db.scalar(QStringLiteral("SELECT COUNT(*) FROM BillMaster WHERE BNo = ?"), {bno});
            if (!taken) {
                ok = false;
            } else if (taken->toInt() > 0) {
                // The transaction is ended before the next number is drawn, so the draw is not
                // part of the work being undone.
                tx.rollback();
                bno = draw();
                if (bno.isEmpty()) {
                    res.outcome = res.error.isEmpty() ? Outcome::NoNumber : Outcome::DbError;
                    return res;
                }
                header.insert(QStringLiteral("BNo"), bno);
                continue;
            }
            QString sql = QStringLiteral("INSERT INTO BillMaster (BNo");
            QString marks = QStringLiteral("?");
            QVariantList p{bno};
            for (const QString &c : cols) {
                sql += ", " + c;
                marks += QStringLiteral(", ?");
                p << dbValue(header.value(c));
            }
            ok = db.exec(sql + ") VALUES (" + marks + ")", p);
        } else if (ok) {
            const auto stored = db.firstRow(
                QStringLiteral("SELECT isShenHe, isRed, isPrint FROM BillMaster WHERE BNo = ?"), {bno});
            if (!stored || stored->isEmpty()) {
                res.outcome = stored ? Outcome::Missing : Outcome::DbError;
                res.error = stored ? QString() : db.lastError();
                return res;
            }
            // Tests the flags just read from the table, in the order of the SELECT, and not those
            // in header, which may be out of date since the bill was loaded.
            if (stored->value(0).toInt() || stored->value(1).toInt() || stored->value(2).toInt()) {
                res.outcome = Outcome::StateChanged;
                return res;
            }
            QString sql = QStringLiteral("UPDATE BillMaster SET ");
            QVariantList p;
            for (const QString &c : cols) {
                sql += (p.isEmpty() ? "" : ", ") + c + " = ?";
                p << dbValue(header.value(c));
            }
            // The number is bound last because its mark stands in the WHERE clause, after the SET
            // columns.
            p << bno;
            // The lines are replaced, not compared: the old rows go and the current ones are
            // inserted as new rows, without their former Aut_ID. Both steps share the transaction
            // with the header update, so a failed insert does not cost the bill its old lines.
            ok = db.exec(sql + QStringLiteral(" WHERE BNo = ?"), p)
                && db.exec(QStringLiteral("DELETE FROM BillDetail WHERE BNo = ?"), {bno});
        }
        ok = ok && insertLines(db, bno, kind, lines) && tx.commit();
        if (!ok) {
            // Read before the rollback, which could replace the connection's last error.
            res.error = db.lastError();
            tx.rollback();
            res.outcome = Outcome::DbError;
            return res;
        }
        res.number = bno;
        return res;
    }
    // Reached when five numbers in a row were already taken; the error then names the column
    // instead of carrying database text.
    res.outcome = Outcome::DbError;
    res.error = QStringLiteral("BNo");
    return res;
}

// Decides by the flags stored in the table. Unlike save, it does not look at isPrint, so a printed
// bill can still be deleted. A bill that is both audited and reversed is reported as Audited, as
// that test comes first.
StockBillStore::Result StockBillStore::remove(Db &db, const QString &bno)
{
    Result res;
    Transaction tx(db);
    const auto stored = db.firstRow(QStringLiteral("SELECT isShenHe, isRed FROM BillMaster WHERE BNo = ?"), {bno});
    if (!tx.isActive() || !stored || stored->isEmpty()) {
        const bool missing = stored && stored->isEmpty();
        res.error = missing ? QString() : db.lastError();
        res.outcome = missing ? Outcome::Missing : Outcome::DbError;
        return res;
    }
    if (stored->value(0).toInt()) {
        res.outcome = Outcome::Audited;
        return res;
    }
    if (stored->value(1).toInt()) {
        res.outcome = Outcome::Reversed;
        return res;
    }
    if (!db.exec(QStringLiteral("DELETE FROM BillDetail WHERE BNo = ?"), {bno})
        || !db.exec(QStringLiteral("DELETE FROM BillMaster WHERE BNo = ?"), {bno}) || !tx.commit()) {
        res.error = db.lastError();
        res.outcome = Outcome::DbError;
    }
    return res;
}

// The kitchen flag selects the procedure and should come from the bill's StockBillForm. The
// outcome is either Ok or DbError; the procedure's own error text is preferred over the
// connection's last error.
StockBillStore::Result StockBillStore::post(Db &db, const QString &bno, const QString &operatorName, int mode,
                                            bool kitchen, QString *refusal)
{
    Result res;
    const QString name = kitchen ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum");
    Transaction tx(db);
    QString error;
    const bool ok = tx.isActive() && Procedures::call(db, name, {bno, operatorName, mode}, &error);
    if (!ok || !tx.commit()) {
        tx.rollback();
        res.outcome = Outcome::DbError;
        res.error = error.isEmpty() ? db.lastError() : error;
        return res;
    }
    if (refusal)
        refusal->clear();
    return res;
}

} // namespace zq::masterdata
