/*
 * Loads a dine-in bill for display and carries out the edits made on it: header, single lines, set
 * meals, discounts and clearing the table. The methods that write open a Transaction, lock through
 * BillGuard, work from the records that lock returned, update, write a log row and commit;
 * changeKind hands this work to LineTakeOff. Refusals come before the first write. Besides Done a
 * caller has to handle Refused with a message id, NeedsAuthorisation when a reason must be
 * supplied, and DbError. saveLine and deleteLine queue their kitchen tickets inside the same
 * transaction as the line change.
 */
#include "TableBill.h"

#include "BillAmounts.h"
#include "BillGuard.h"
#include "CheckoutService.h"
#include "Clock.h"
#include "Db.h"
#include "EventLog.h"
#include "KitchenQueue.h"
#include "LineTakeOff.h"
#include "Options.h"
#include "OrderEntry.h"
#include "TableStates.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace zq::dinein {

namespace {

using Status = TableBillResult::Status;

// TypeName of a normally ordered line; saveLine reprices only such lines, and lineKind looks into
// the amounts only for them.
const QString kOrdered = QStringLiteral("点单");

Money money(const QSqlRecord &r, const char *field)
{
    return Money::fromDb(r.value(QLatin1String(field)));
}

// Unlike dbError() this does not mark the transaction for rollback, so it must be returned before
// anything is written.
TableBillResult refused(const QString &messageId)
{
    TableBillResult r;
    r.status = Status::Refused;
    r.messageId = messageId;
    return r;
}

// lastError() is read before setRollbackOnly() runs, so the text is that of the statement that
// failed.
TableBillResult dbError(Db &db, const QString &what)
{
    TableBillResult r;
    r.status = Status::DbError;
    r.messageId = QStringLiteral("1037");
    r.error = what + QStringLiteral(": ") + db.lastError();
    db.setRollbackOnly();
    return r;
}

// A refusal of the guard, or its database error.
TableBillResult fromGuard(const GuardedBill &g)
{
    TableBillResult r;
    r.status = g.outcome == GuardedBill::Outcome::DbError ? Status::DbError : Status::Refused;
    r.messageId = g.messageId();
    r.error = g.error;
    return r;
}

TableBillResult done()
{
    TableBillResult r;
    r.status = Status::Done;
    return r;
}

// A null that still has the type LongLong, for clearing an integer column.
QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

QString quantityText(Money m)
{
    return m.toPlainString();
}

// The banquet marks of a ways text ("[A01][A02]"), which stay when the way changes.
QString banquetMarks(const QString &ways)
{
    QString marks;
    int from = 0;
    // Example: "spicy[A01]x[A02]" gives "[A01][A02]". An opening bracket without a closing one
    // ends the search and is not taken as a mark.
    for (;;) {
        const int s = ways.indexOf(QLatin1Char('['), from);
        if (s < 0)
            break;
        const int e = ways.indexOf(QLatin1Char(']'), s + 1);
        if (e < 0)
            break;
        marks += ways.mid(s, e - s + 1);
        from = e + 1;
    }
    return marks;
}

// The counterpart of banquetMarks(): "spicy[A01][A02]" gives "spicy". Each pass removes one closed
// mark, so the loop ends; an unclosed bracket stays in the text.
QString waysWithoutMarks(const QString &ways)
{
    QString rest = ways;
    for (;;) {
        const int s = rest.indexOf(QLatin1Char('['));
        const int e = s < 0 ? -1 : rest.indexOf(QLatin1Char(']'), s + 1);
        if (e < 0)
            break;
        rest.remove(s, e - s + 1);
    }
    return rest.trimmed();
}

} // namespace

bool TableBillView::closed() const
{
    return hasBill() && header.value(QStringLiteral("isFinish")).toInt() != 0;
}

qint64 TableBillView::billId() const
{
    return hasBill() ? header.value(QStringLiteral("Aut_ID")).toLongLong() : 0;
}

// Asks whether a field is set, not what it holds: setting a field to an empty text is a change. A
// field added to HeaderChanges must be added here and in saveHeader().
bool HeaderChanges::isEmpty() const
{
    return !X_ID && !Remark && !C_Name && !V_ID && !MNum && !CAut_ID && !tcB_EmployeeAut_ID && !disFAAut_ID;
}

TableBillService::TableBillService(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

bool TableBillService::isSetHead(const QSqlRecord &line)
{
    return line.value(QStringLiteral("isTaoCan")).toInt() == 1;
}

// A member points to its set meal through B_TaoCanAut_ID; NULL reads as 0 and means the line
// stands alone.
bool TableBillService::isSetMember(const QSqlRecord &line)
{
    return !isSetHead(line) && line.value(QStringLiteral("B_TaoCanAut_ID")).toLongLong() != 0;
}

// isPrint is set by release(); once it is set the kitchen may know of the line, so deleting it
// takes a reason.
bool TableBillService::deleteNeedsAuthorisation(const QSqlRecord &line)
{
    return line.value(QStringLiteral("isPrint")).toInt() != 0;
}

// An unknown table leaves billNo empty, and load() then returns the view without a bill and
// without an error.
TableBillView TableBillService::loadByTable(const QString &tableCode)
{
    TableBillView v;
    v.tableCode = tableCode;
    const auto room = m_db.firstRow(QStringLiteral("SELECT BNo, iType FROM B_CRoom WHERE R_ID = ?"), {tableCode});
    if (!room) {
        v.error = QStringLiteral("B_CRoom: ") + m_db.lastError();
        return v;
    }
    if (!room->isEmpty()) {
        v.billNo = room->value(0).toString();
        v.tableState = room->value(1).toInt();
    }
    return load(v);
}

TableBillView TableBillService::loadByBillNo(const QString &billNo, const QString &tableCode)
{
    TableBillView v;
    v.tableCode = tableCode;
    v.billNo = billNo;
    return load(v);
}

// Each stage returns what it has so far: no bill number, no header found, or a header with its
// lines and tables. Callers must look at error to tell a missing bill from a failed read.
TableBillView TableBillService::load(TableBillView v)
{
    if (v.billNo.isEmpty())
        return v;
    const auto head = m_db.firstRow(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = ?"), {v.billNo});
    if (!head) {
        v.error = QStringLiteral("XFMaster: ") + m_db.lastError();
        return v;
    }
    v.header = *head;
    if (!v.hasBill())
        return v;
    // A table code given by the caller wins; the bill's own R_ID only fills the gap.
    if (v.tableCode.isEmpty())
        v.tableCode = v.header.value(QStringLiteral("R_ID")).toString();
    const qint64 id = v.billId();
    if (!m_db.eachRow(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {id},
                      [&v](const QSqlQuery &q) { v.lines << q.record(); })
        || !m_db.eachRow(QStringLiteral("SELECT * FROM XFRoom WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {id},
                         [&v](const QSqlQuery &q) { v.tables << q.record(); }))
        v.error = QStringLiteral("XFDetail: ") + m_db.lastError();
    return v;
}

// An unknown id and a database error both return nullopt; only the second one writes *error, so a
// caller that needs the difference passes an empty string in.
std::optional<HeaderClient> TableBillService::client(qint64 id, QString *error)
{
    const auto row = m_db.firstRow(
        QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client WHERE Aut_ID = ?"), {id});
    if (!row) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    if (row->isEmpty())
        return std::nullopt;
    HeaderClient c;
    c.id = row->value(0).toLongLong();
    c.code = row->value(1).toString();
    c.name = row->value(2).toString();
    c.employeeId = row->value(3);
    c.planId = row->value(4);
    return c;
}

// A line deleted meanwhile comes back as an empty record with no error.
LineEditorData TableBillService::lineEditorData(qint64 lineId)
{
    LineEditorData d;
    const auto line = m_db.firstRow(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = ?"), {lineId});
    if (!line) {
        d.error = m_db.lastError();
        return d;
    }
    d.line = *line;
    if (d.line.isEmpty())
        return d;
    // For a head line B_ChuPinAut_ID holds the set meal's id (setMembers() matches it with
    // B_TaoCanAut_ID), not a dish's, so units are looked up only for the other lines.
    if (!isSetHead(d.line)) {
        const auto dish = m_db.firstRow(QStringLiteral("SELECT Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3"
                                                       " FROM B_ChuPin WHERE Aut_ID = ?"),
                                        {d.line.value(QStringLiteral("B_ChuPinAut_ID"))});
        if (!dish) {
            d.error = m_db.lastError();
            return d;
        }
        // Units and prices are appended together, so equal indexes belong together: with only
        // Unit2 empty, units[1] is Unit3 and unitPrices[1] is UPrice3.
        for (int i = 0; i < 3 && !dish->isEmpty(); ++i) {
            if (dish->value(i).toString().isEmpty())
                continue;
            d.units << dish->value(i).toString();
            d.unitPrices << Money::fromDb(dish->value(3 + i));
        }
    }
    if (!m_db.eachRow(QStringLiteral("SELECT DISTINCT JGWay FROM B_JGWay WHERE JGWay <> '' ORDER BY JGWay"), {},
                      [&d](const QSqlQuery &q) { d.ways << q.value(0).toString(); })
        || !m_db.eachRow(QStringLiteral("SELECT Aut_ID, E_Name FROM B_Employee ORDER BY E_ID"), {},
                         [&d](const QSqlQuery &q) { d.employees << qMakePair(q.value(0).toLongLong(), q.value(1).toString()); }))
        d.error = m_db.lastError();
    return d;
}

QString TableBillService::wayOf(const QSqlRecord &line)
{
    return waysWithoutMarks(line.value(QStringLiteral("JGWay")).toString());
}

// Accepts 0 to 1000000 with blanks around it; empty text, negative numbers, decimals and overflow
// all give nullopt.
std::optional<qint64> TableBillService::parseGuests(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > 1000000)
        return std::nullopt;
    return n;
}

// Recomputes the bill's amounts from its lines without touching the database. guests is a
// parameter, not read from h, so a number typed but not yet saved counts. Each record in lines
// needs Total and JPrice, and h the rate, waiver, minimum and Pay columns.
LiveTotals TableBillService::liveTotals(const QSqlRecord &h, qint64 guests, const QList<QSqlRecord> &lines)
{
    Money L, J;
    for (const QSqlRecord &l : lines) {
        L += money(l, "Total");
        J += money(l, "JPrice");
    }
    const core::bill::Charges c = core::bill::charges({.lineTotal = L,
                                                       .processing = J,
                                                       .serviceRate = money(h, "serverRate"),
                                                       .teaPerGuest = money(h, "TeaRate"),
                                                       .guests = guests,
                                                       .waiveServer = h.value(QStringLiteral("isMServer")).toInt() != 0,
                                                       .waiveTea = h.value(QStringLiteral("isMTea")).toInt() != 0,
                                                       .waiveProcessing = h.value(QStringLiteral("isMJG")).toInt() != 0});
    const Money N = c.service + c.processing + c.tea + L;
    // The minimum is compared with what was consumed, then the deposit comes off.
    const core::bill::Due due =
        core::bill::minimumAndDeposit(N, N, money(h, "ZDXFMoney"), money(h, "Pay"),
                                      h.value(QStringLiteral("isMZDXF")).toInt() != 0, Money(), core::RoundingMode::None);
    LiveTotals t;
    t.JGMoney = c.processing;
    t.ServerMoney = c.service;
    t.TeaMoney = c.tea;
    t.Total = due.net;
    return t;
}

// An empty HeaderChanges still refreshes the four money columns, since those are always part of
// the UPDATE.
TableBillResult TableBillService::saveHeader(qint64 billId, const HeaderChanges &ch)
{
    std::optional<qint64> guests;
    if (ch.MNum) {
        guests = parseGuests(*ch.MNum);
        if (!guests)
            return refused(QStringLiteral("1450"));
    }
    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    const GuardedBill g = BillGuard::lockBill(m_db, billId);
    if (!g.ok())
        return fromGuard(g);
    QList<QSqlRecord> lines;
    // Read after the bill is locked, so the totals are worked out from the lines as they are under
    // the lock. Only the two columns liveTotals() reads are fetched.
    if (!m_db.eachRow(QStringLiteral("SELECT Total, JPrice FROM XFDetail WHERE XFMasterAut_ID = ?"), {billId},
                      [&lines](const QSqlQuery &q) { lines << q.record(); }))
        return dbError(m_db, QStringLiteral("XFDetail"));
    const LiveTotals t =
        liveTotals(g.bill, guests.value_or(g.bill.value(QStringLiteral("MNum")).toLongLong()), lines);

    // Only what this window changed: checkout at another station may have set a
    // member, plan or mode on the same bill meanwhile.
    QStringList sets;
    QVariantList values;
    // Adds a column and its value in step, which keeps the placeholders and the bound values in
    // the same order. Column names come from literals here, never from input.
    auto set = [&](const char *column, const QVariant &value) {
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        values << value;
    };
    if (ch.X_ID)
        set("X_ID", *ch.X_ID);
    if (ch.Remark)
        set("Remark", *ch.Remark);
    if (guests)
        set("MNum", *guests);
    if (ch.C_Name)
        set("C_Name", *ch.C_Name);
    if (ch.CAut_ID)
        set("CAut_ID", *ch.CAut_ID);
    if (ch.V_ID)
        set("V_ID", *ch.V_ID);
    // An optional that holds a null clears the column; an empty optional leaves it untouched.
    if (ch.tcB_EmployeeAut_ID)
        set("tcB_EmployeeAut_ID", ch.tcB_EmployeeAut_ID->isNull() ? nullInt() : *ch.tcB_EmployeeAut_ID);
    if (ch.disFAAut_ID)
        set("disFAAut_ID", ch.disFAAut_ID->isNull() ? nullInt() : *ch.disFAAut_ID);
    set("JGMoney", t.JGMoney.toDb());
    set("ServerMoney", t.ServerMoney.toDb());
    set("TeaMoney", t.TeaMoney.toDb());
    set("Total", t.Total.toDb());
    // Has to be last: the id belongs to the placeholder in the WHERE clause.
    values << billId;
    if (!m_db.exec(QStringLiteral("UPDATE XFMaster SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))), values))
        return dbError(m_db, QStringLiteral("XFMaster"));
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, QStringLiteral("保存账单"),
                                     QStringLiteral("保存主单信息，应收金额 %1").arg(t.Total.toString())))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    return done();
}

// Sets isPrint and logs it; no ticket is queued here. From then on deleteNeedsAuthorisation() is
// true for the line.
TableBillResult TableBillService::release(qint64 billId, qint64 lineId)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    const GuardedBill g = BillGuard::lockLines(m_db, billId, {lineId});
    if (!g.ok())
        return fromGuard(g);
    const QSqlRecord &line = g.lines.first();
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET isPrint = 1 WHERE Aut_ID = ?"), {lineId}))
        return dbError(m_db, QStringLiteral("XFDetail"));
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, QStringLiteral("厨房打印"),
                                     QStringLiteral("%1 %2%3")
                                         .arg(line.value(QStringLiteral("C_Name")).toString(),
                                              quantityText(money(line, "Amount")),
                                              line.value(QStringLiteral("Unit")).toString())))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    return done();
}

// Deleting takes up to two calls: if anything was released and no reason came, the first returns
// NeedsAuthorisation with nothing changed, and the caller repeats it with a reason. A set meal's
// head takes its members along.
TableBillResult TableBillService::deleteLine(qint64 billId, qint64 lineId, const QString &reason)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    GuardedBill g = BillGuard::lockLines(m_db, billId, {lineId});
    if (!g.ok())
        return fromGuard(g);
    // A copy, not a reference, because g is replaced when the members are locked too.
    const QSqlRecord line = g.lines.first();
    // A member can go only together with its head.
    if (isSetMember(line))
        return refused(QStringLiteral("1143"));

    QList<qint64> ids{lineId};
    if (isSetHead(line)) {
        if (!setMembers(billId, line, &ids))
            return dbError(m_db, QStringLiteral("XFDetail"));
        if (ids.size() > 1) {
            // The second lock covers head and members, and its g.lines replaces the single line,
            // so the checks below see the whole set.
            g = BillGuard::lockLines(m_db, billId, ids);
            if (!g.ok())
                return fromGuard(g);
        }
    }

    // One released member is enough to require a reason for the whole set, even if the head itself
    // was not released.
    bool released = false;
    for (const QSqlRecord &l : std::as_const(g.lines))
        released = released || deleteNeedsAuthorisation(l);
    if (released && reason.trimmed().isEmpty()) {
        TableBillResult r;
        r.status = Status::NeedsAuthorisation;
        return r;
    }

    TableBillResult r = done();
    if (released && m_options.ZFZHCB) {
        core::KitchenQueue queue(m_db, m_clock, m_options, m_operator);
        // Runs before the DELETE, while the rows named to the queue by Aut_ID still exist.
        for (const QSqlRecord &l : std::as_const(g.lines)) {
            // A head line names the set meal, not a dish: the kitchen cooks its members.
            if (!deleteNeedsAuthorisation(l) || isSetHead(l))
                continue;
            const Money ordered = money(l, "Amount");
            // Example: 5 ordered, TuiAmount 1 and FeiAmount 1 leave 3 to cancel. SongAmount is not
            // subtracted, so gift dishes are still cancelled. At 0 the kitchen has nothing left to
            // be told.
            const Money left = ordered - money(l, "TuiAmount") - money(l, "FeiAmount");
            if (left <= Money())
                continue;
            const auto q = queue.QueueKitchenChange(l.value(QStringLiteral("Aut_ID")).toLongLong(), ordered, left,
                                                    QStringLiteral("作废"));
            if (!q.ok) {
                // dbError() supplies the rollback and the message id; its text is then replaced by
                // the queue's own.
                TableBillResult failed = dbError(m_db, QStringLiteral("S_PrintList"));
                failed.error = q.error;
                return failed;
            }
            if (q.queued)
                ++r.ticketsQueued;
        }
    }

    QStringList marks;
    QVariantList params{billId};
    for (qint64 id : std::as_const(ids)) {
        marks << QStringLiteral("?");
        params << id;
    }
    // The bill id is the first parameter and also a condition, so an id from another bill would
    // not be deleted.
    if (!m_db.exec(QStringLiteral("DELETE FROM XFDetail WHERE XFMasterAut_ID = ? AND Aut_ID IN (%1)")
                       .arg(marks.join(QLatin1Char(','))),
                   params))
        return dbError(m_db, QStringLiteral("XFDetail"));
    QString log = QStringLiteral("删除 %1 %2%3")
                      .arg(line.value(QStringLiteral("C_Name")).toString(), quantityText(money(line, "Amount")),
                           line.value(QStringLiteral("Unit")).toString());
    if (ids.size() > 1)
        log += QStringLiteral("（连同套餐明细 %1 项）").arg(ids.size() - 1);
    if (released)
        log += QStringLiteral("，已下厨");
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, QStringLiteral("取消删除"), log,
                                     reason))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    r.linesDeleted = int(ids.size());
    return r;
}

// Appends to *ids without clearing it; callers put the head's id in first.
bool TableBillService::setMembers(qint64 billId, const QSqlRecord &head, QList<qint64> *ids)
{
    // Its members follow it under its TNo, up to the next head line: TNo
    // counts within one order, so another order may reuse it.
    const qint64 headId = head.value(QStringLiteral("Aut_ID")).toLongLong();
    // Example: head 10 with members 11 and 12, then head 20 with the same TNo and set meal and
    // member 21. For head 10 the NOT EXISTS drops 21, because head 20 lies between.
    return m_db.eachRow(QStringLiteral("SELECT Aut_ID FROM XFDetail WHERE XFMasterAut_ID = ? AND Aut_ID > ?"
                                       " AND isTaoCan = 0 AND TNo = ? AND B_TaoCanAut_ID = ?"
                                       " AND NOT EXISTS (SELECT 1 FROM XFDetail H WHERE H.XFMasterAut_ID = ?"
                                       " AND H.isTaoCan = 1 AND H.Aut_ID > ? AND H.Aut_ID < XFDetail.Aut_ID)"
                                       " ORDER BY Aut_ID"),
                        {billId, headId, head.value(QStringLiteral("TNo")), head.value(QStringLiteral("B_ChuPinAut_ID")),
                         billId, headId},
                        [ids](const QSqlQuery &q) { *ids << q.value(0).toLongLong(); });
}

// Works in stages on local values that start as the stored ones: unit and price, quantity, set
// members, way and surcharge, salesperson, total. Every refusal comes before the first UPDATE.
// Fields a line may not change (a set meal's price, a member's quantity) keep the stored value,
// whatever was typed.
TableBillResult TableBillService::saveLine(const LineEdit &e)
{
    Money amount;
    if (parseQuantity(e.amount, &amount) != QuantityCheck::Ok)
        return refused(QStringLiteral("1453"));
    // Not judged yet: a price that cannot be read matters only if the line allows a typed price.
    const std::optional<Money> typedPrice = Money::parse(e.salePrice.trimmed());

    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    GuardedBill g = BillGuard::lockLines(m_db, e.billId, {e.lineId});
    if (!g.ok())
        return fromGuard(g);
    // Copied because g may be locked again with the members; line also remains the record of the
    // old values, for the comparisons and the log.
    const QSqlRecord line = g.lines.first();
    const bool setLine = isSetHead(line) || isSetMember(line);
    const bool ordered = line.value(QStringLiteral("TypeName")).toString() == kOrdered;
    // Unit and price belong to an ordered dish line; a set meal keeps its make-up.
    const bool priced = ordered && !setLine;
    // The quantity too, and a set meal's is its head's: the members follow it.
    const bool counted = ordered && !isSetMember(line);

    QString unit = line.value(QStringLiteral("Unit")).toString();
    Money storedAmount = money(line, "Amount");
    Money price = money(line, "SPrice");
    if (priced) {
        if (e.unit != unit) {
            const auto dish = m_db.firstRow(QStringLiteral("SELECT Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3"
                                                           " FROM B_ChuPin WHERE Aut_ID = ?"),
                                            {line.value(QStringLiteral("B_ChuPinAut_ID"))});
            if (!dish)
                return dbError(m_db, QStringLiteral("B_ChuPin"));
            int which = -1;
            for (int i = 0; i < 3 && !dish->isEmpty(); ++i)
                if (!e.unit.isEmpty() && dish->value(i).toString() == e.unit)
                    which = i;
            if (which < 0)
                return refused(QStringLiteral("1455"));
            unit = e.unit;
            price = Money::fromDb(dish->value(3 + which));
        }
        // The typed price counts only when it differs from the stored one, so an untouched price
        // field does not undo a change of unit. Stored 30, new unit at 18: typed 30 gives 18,
        // typed 25 gives 25.
        if (line.value(QStringLiteral("isPrice")).toInt() != 0 && !e.salePrice.trimmed().isEmpty()) {
            if (!typedPrice || *typedPrice < Money())
                return refused(QStringLiteral("1454"));
            if (*typedPrice != money(line, "SPrice"))
                price = *typedPrice;
        }
    }
    if (counted) {
        const Money takenOff = money(line, "SongAmount") + money(line, "TuiAmount") + money(line, "FeiAmount");
        // With SongAmount 1 and TuiAmount 1 the quantity may go down to 2 but not to 1. An
        // unchanged quantity passes even if it is already below that limit.
        if (amount != storedAmount && amount < takenOff)
            return refused(QStringLiteral("1453"));
        storedAmount = amount;
    }

    // A set meal's members in proportion to its quantity (from a to b; a taken
    // as 1 when it was 0), each kept above what was taken off it.
    QList<QPair<QSqlRecord, Money>> members;
    if (isSetHead(line) && storedAmount != money(line, "Amount")) {
        QList<qint64> ids{e.lineId};
        if (!setMembers(e.billId, line, &ids))
            return dbError(m_db, QStringLiteral("XFDetail"));
        if (ids.size() > 1) {
            g = BillGuard::lockLines(m_db, e.billId, ids);
            if (!g.ok())
                return fromGuard(g);
        }
        // Example: head from 2 to 3, member 4: 4 * 3 / 2 = 6. Multiplying before dividing avoids
        // rounding an uneven ratio such as 1 / 3 first. A stored 0 would make the division
        // impossible, hence the 1.
        const Money before = money(line, "Amount").isZero() ? Money::fromInt(1) : money(line, "Amount");
        // Starts at 1 to pass over the head, which has to be the first record; for a head without
        // members the loop does not run.
        for (qsizetype i = 1; i < g.lines.size(); ++i) {
            const QSqlRecord &m = g.lines.at(i);
            const std::optional<Money> scaled = money(m, "Amount").mul(storedAmount).div(before);
            const Money takenOff = money(m, "SongAmount") + money(m, "TuiAmount") + money(m, "FeiAmount");
            if (!scaled || *scaled < takenOff)
                return refused(QStringLiteral("1453"));
            members.append({m, *scaled});
        }
    }

    // The way: its surcharge per dish times the quantity; banquet marks stay.
    QString ways = line.value(QStringLiteral("JGWay")).toString();
    Money jPrice = money(line, "JPrice");
    const QString oldWay = waysWithoutMarks(ways);
    const bool wayChanged = e.way.trimmed() != oldWay;
    // JPrice depends on both way and quantity, so either change recalculates it: surcharge 2 on 3
    // dishes gives 6.
    if (wayChanged || storedAmount != money(line, "Amount")) {
        const QString way = e.way.trimmed();
        if (way.isEmpty()) {
            jPrice = Money();
        } else {
            const auto surcharge = m_db.scalar(QStringLiteral("SELECT JPrice FROM B_JGWay WHERE JGWay = ? ORDER BY Aut_ID"),
                                               {way});
            // An empty optional is a database error, while an invalid QVariant further down means
            // no such way.
            if (!surcharge)
                return dbError(m_db, QStringLiteral("B_JGWay"));
            if (surcharge->isValid())
                jPrice = storedAmount.mul(Money::fromDb(*surcharge));
            else if (wayChanged)
                return refused(QStringLiteral("1456"));
            // else: a combination of ways from order entry, kept as priced then
        }
        // The typed way goes first and the marks follow; waysWithoutMarks() takes the two apart
        // again at the next edit.
        ways = way.isEmpty() ? banquetMarks(ways) : way + banquetMarks(ways);
    }

    QVariant salesperson = line.value(QStringLiteral("tcEAut_ID"));
    QString salesName = line.value(QStringLiteral("TCEName")).toString();
    // NULL reads as 0, so a line without a salesperson and a choice of 0 count as unchanged.
    if (e.salesperson != salesperson.toLongLong()) {
        if (e.salesperson == 0) {
            salesperson = nullInt();
            salesName.clear();
        } else {
            const auto name = m_db.scalar(QStringLiteral("SELECT E_Name FROM B_Employee WHERE Aut_ID = ?"), {e.salesperson});
            if (!name)
                return dbError(m_db, QStringLiteral("B_Employee"));
            if (!name->isValid())
                return refused(QStringLiteral("1457"));
            salesperson = e.salesperson;
            salesName = name->toString();
        }
    }

    Money total = money(line, "Total");
    // Head lines are recalculated too, members keep their Total. JPrice is not added, since
    // liveTotals() sums it separately. Example: factor 0.9, price 20, amount 5 with 1 returned:
    // 0.9 * 20 * 4 = 72, plus AddPrice.
    if (ordered && !isSetMember(line)) {
        const Money billable =
            storedAmount - money(line, "SongAmount") - money(line, "TuiAmount") - money(line, "FeiAmount");
        total = core::bill::mul3(core::bill::factorOf(line.value(QStringLiteral("disCount"))), price, billable)
            + money(line, "AddPrice");
    }

    // All these columns are written each time; those that did not change get their stored value
    // back.
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET Unit = ?, Amount = ?, SPrice = ?, JGWay = ?, JPrice = ?,"
                                  " tcEAut_ID = ?, TCEName = ?, Remark = ?, Total = ? WHERE Aut_ID = ?"),
                   {unit, storedAmount.toDb(), price.toDb(), ways, jPrice.toDb(), salesperson, salesName, e.remark,
                    total.toDb(), e.lineId}))
        return dbError(m_db, QStringLiteral("XFDetail"));
    // Members change in Amount only; their price and Total stay.
    for (const auto &[member, scaled] : std::as_const(members))
        if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET Amount = ? WHERE Aut_ID = ?"),
                       {scaled.toDb(), member.value(QStringLiteral("Aut_ID"))}))
            return dbError(m_db, QStringLiteral("XFDetail"));

    // More dishes on lines whose kitchen tickets were made go to the kitchen as
    // newly ordered ones would. A line still waiting for its tickets (or held
    // back) needs nothing: its tickets will carry the new quantity.
    TableBillResult r = done();
    // A head is left out because the kitchen cooks its members. For an edited member the quantity
    // is the stored one, so its increase is 0 and nothing is queued.
    QList<QPair<QSqlRecord, Money>> raised = members;
    if (!isSetHead(line))
        raised.prepend({line, storedAmount});
    core::KitchenQueue queue(m_db, m_clock, m_options, m_operator);
    for (const auto &[l, after] : std::as_const(raised)) {
        const Money increase = after - money(l, "Amount");
        if (increase.sign() <= 0 || l.value(QStringLiteral("isPrint")).toInt() == 0
            || l.value(QStringLiteral("PrintType")).toInt() < 2)
            continue;
        const auto q = queue.QueueKitchenAddition(l.value(QStringLiteral("Aut_ID")).toLongLong(), increase);
        if (!q.ok) {
            TableBillResult failed = dbError(m_db, QStringLiteral("S_PrintList"));
            failed.error = q.error;
            return failed;
        }
        r.ticketsQueued += q.rowsQueued;
    }
    // line still holds the values from before the UPDATE, which gives the left side of each arrow.
    const QString log = QStringLiteral("%1：%2%3 → %4%5，售价 %6 → %7，做法 %8")
                            .arg(line.value(QStringLiteral("C_Name")).toString(), quantityText(money(line, "Amount")),
                                 line.value(QStringLiteral("Unit")).toString(), quantityText(storedAmount), unit,
                                 money(line, "SPrice").toString(), price.toString(), ways);
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, QStringLiteral("修改出品"), log))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    return r;
}

// The factor is a multiplier from 0 to 1 inclusive, not a percentage taken off, and is stored in
// disCount. The reason is checked last, so authorisation is asked for only when factor and memo
// are already good.
TableBillResult TableBillService::discountLine(qint64 billId, qint64 lineId, const QString &factorText, const QString &memo,
                                        const QString &reason)
{
    const std::optional<Money> factor = Money::parse(factorText.trimmed());
    if (!factor || *factor < Money() || *factor > Money::fromInt(1))
        return refused(QStringLiteral("1452"));
    if (memo.trimmed().isEmpty())
        return refused(QStringLiteral("1066"));
    if (reason.trimmed().isEmpty()) {
        TableBillResult r;
        r.status = Status::NeedsAuthorisation;
        return r;
    }
    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    const GuardedBill g = BillGuard::lockLines(m_db, billId, {lineId});
    if (!g.ok())
        return fromGuard(g);
    const QSqlRecord &line = g.lines.first();
    // Only the quantities and the price are filled in; the factor is passed beside them, because
    // the line's stored disCount is about to be replaced.
    core::BillLine l;
    l.amount = money(line, "Amount");
    l.song = money(line, "SongAmount");
    l.tui = money(line, "TuiAmount");
    l.fei = money(line, "FeiAmount");
    l.sPrice = money(line, "SPrice");
    const Money total = CheckoutService::DiscountedTotal(l, *factor);
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET disMemo = ?, isTJ = 1, disCount = ?, Total = ? WHERE Aut_ID = ?"),
                   {memo.trimmed(), factor->toDb(), total.toDb(), lineId}))
        return dbError(m_db, QStringLiteral("XFDetail"));
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, QStringLiteral("指定折扣"),
                                     QStringLiteral("%1 折扣 %2，金额 %3 → %4：%5")
                                         .arg(line.value(QStringLiteral("C_Name")).toString(), factor->toPlainString(),
                                              money(line, "Total").toString(), total.toString(), memo.trimmed()),
                                     reason))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    return done();
}

// The first read is made without a lock and only answers the easy cases: same kind, unknown kind,
// missing reason. LineTakeOff::Apply does the change. Gift and return are the only targets, so a
// line cannot be set back to ordered this way.
TableBillResult TableBillService::changeKind(qint64 billId, qint64 lineId, const QString &kind, const QString &reason)
{
    const auto row = m_db.firstRow(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = ?"), {lineId});
    if (!row)
        return dbError(m_db, QStringLiteral("XFDetail"));
    // A line gone meanwhile is LineTakeOff's to report, under the lock.
    const QString current = row->isEmpty() ? QString() : lineKind(*row);
    if (kind == current)
        return done();
    if (kind != lineKindGift() && kind != lineKindReturned())
        return refused(QStringLiteral("1451"));
    if (reason.trimmed().isEmpty()) {
        TableBillResult r;
        r.status = Status::NeedsAuthorisation;
        return r;
    }
    TakeOffRequest q;
    q.billId = billId;
    q.lineId = lineId;
    q.kind = kind == lineKindGift() ? TakeOffKind::Gift : TakeOffKind::Return;
    q.reason = reason;
    q.operatorName = m_operator;
    const TakeOffResult t = LineTakeOff::Apply(m_db, m_clock, m_options, q);
    TableBillResult r;
    switch (t.status) {
    case TakeOffResult::Status::Done:
    case TakeOffResult::Status::Unchanged:
        r.status = Status::Done;
        break;
    case TakeOffResult::Status::Refused:
        r.status = Status::Refused;
        break;
    case TakeOffResult::Status::DbError:
        r.status = Status::DbError;
        break;
    }
    r.messageId = t.messageId;
    r.error = t.error;
    r.ticketsQueued = t.ticketQueued ? 1 : 0;
    return r;
}

// An ordered line is shown as gift or returned once nothing is left of it. Amount 3 with
// SongAmount 3 is a gift; SongAmount 1 and TuiAmount 2 is returned, because a return outweighs a
// gift; FeiAmount 3 alone stays ordered.
QString TableBillService::lineKind(const QSqlRecord &line)
{
    const QString stored = line.value(QStringLiteral("TypeName")).toString();
    if (stored != kOrdered)
        return stored;
    const Money song = money(line, "SongAmount");
    const Money tui = money(line, "TuiAmount");
    const Money left = money(line, "Amount") - song - tui - money(line, "FeiAmount");
    if (left > Money() || (song.isZero() && tui.isZero()))
        return stored;
    return tui > Money() ? lineKindReturned() : lineKindGift();
}

QString lineKindReturned()
{
    return QStringLiteral("退单");
}

TableBillResult TableBillService::clearTable(const QString &billNo)
{
    if (billNo.isEmpty())
        return refused(QStringLiteral("1087"));
    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    const GuardedBill g = BillGuard::lockBillByNo(m_db, billNo, BillGuard::Want::Closed);
    // The guard was asked for a closed bill. An open one gets its own message, 1088, so this case
    // is tested before the general !g.ok().
    if (g.outcome == GuardedBill::Outcome::Open)
        return refused(QStringLiteral("1088"));
    if (!g.ok())
        return fromGuard(g);
    // Table code and bill number come from the locked bill, not from the caller.
    const core::TableStateResult s =
        core::TableStates::SetTableState(m_db, m_clock, g.tableCode, core::OpRelease, 0, g.billNo);
    if (!s.ok()) {
        TableBillResult r = dbError(m_db, QStringLiteral("B_CRoom"));
        r.error = s.error;
        return r;
    }
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, QStringLiteral("清台"),
                                     QStringLiteral("清台 %1").arg(g.tableCode)))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    return done();
}

} // namespace zq::dinein
