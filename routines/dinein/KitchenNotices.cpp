/*
 * Reads a bill with its lines for display, and stores remarks that came up after ordering so that
 * the kitchen gets them. load only reads and may run long before send, so send does not rely on
 * what it returned: it locks the bill and the listed lines anew and compares their kinds with the
 * locked rows. The writes of send share one transaction, and each early return leaves it
 * uncommitted. Listed lines are marked in their own rows, while a remark without lines goes
 * through the print queue.
 */
#include "KitchenNotices.h"

#include "BillGuard.h"
#include "Db.h"
#include "KitchenQueue.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::dinein {

namespace {

// Column widths the texts must fit (PostgreSQL refuses longer ones).
constexpr int kRemarkLength = 255;     // XFMaster.MRemark, XFDetail.Remark
// Both limits are compared with QString::size(), which counts UTF-16 units. A character outside
// the basic plane counts as two here and as one in PostgreSQL, so the check is never laxer than
// the column.
constexpr int kTypeNameLength = 50;    // XFDetail.TypeName

NoticeResult refused(const QString &messageId)
{
    NoticeResult r;
    r.status = NoticeResult::Status::Refused;
    r.messageId = messageId;
    return r;
}

// The detail beside the fixed id names the step or table that failed, except where the guard or
// the queue supplies its own text.
NoticeResult dbError(const QString &error)
{
    NoticeResult r;
    r.status = NoticeResult::Status::DbError;
    r.messageId = QStringLiteral("1037");
    r.error = error;
    return r;
}

// Row mapper for the line query in load. Fields are found by name, so a name used here must also
// stand in that SELECT. A NULL flag or number reads as 0, hence false.
NoticeLine lineFrom(const QSqlQuery &q)
{
    NoticeLine l;
    l.id = q.value("Aut_ID").toLongLong();
    l.No = q.value("No").toInt();
    l.C_ID = q.value("C_ID").toString();
    l.C_Name = q.value("C_Name").toString();
    l.Unit = q.value("Unit").toString();
    l.JGWay = q.value("JGWay").toString();
    l.Remark = q.value("Remark").toString();
    l.TypeName = q.value("TypeName").toString();
    l.Amount = Money::fromDb(q.value("Amount"));
    l.isPrint = q.value("isPrint").toInt() != 0;
    l.isFinish = q.value("isFinish").toInt() != 0;
    l.PrintType = q.value("PrintType").toInt();
    l.B_ChuPinAut_ID = q.value("B_ChuPinAut_ID").toLongLong();
    return l;
}

} // namespace

QString NoticeData::messageId() const
{
    switch (status) {
    case Status::Ok: return QString();
    case Status::NoBill: return QStringLiteral("1403");
    case Status::Closed: return QStringLiteral("1404");
    case Status::DbError: break;
    }
    return QStringLiteral("1037");
}

// "1446" and "1449" are refusals too, so the status alone does not tell a lost race; the id
// decides.
bool NoticeResult::lostRace() const
{
    return status == Status::Refused && GuardedBill::isLostRace(messageId);
}

KitchenNotices::KitchenNotices(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

NoticeData KitchenNotices::load(Db &db, const QString &billNo)
{
    NoticeData d;
    if (billNo.isEmpty()) {
        d.status = NoticeData::Status::NoBill;
        return d;
    }
    const auto bill = db.firstRow(
        QStringLiteral("SELECT Aut_ID, BNo, R_ID, X_ID, Remark, MRemark, isFinish FROM XFMaster WHERE BNo = ?"), {billNo});
    // No value means the query failed, an empty record means no bill has this number. In the first
    // case status keeps its initial DbError.
    if (!bill) {
        d.error = QStringLiteral("XFMaster: ") + db.lastError();
        return d;
    }
    if (bill->isEmpty()) {
        d.status = NoticeData::Status::NoBill;
        return d;
    }
    NoticeBill &b = d.bill;
    b.id = bill->value("Aut_ID").toLongLong();
    b.BNo = bill->value("BNo").toString();
    b.R_ID = bill->value("R_ID").toString();
    b.X_ID = bill->value("X_ID").toString();
    b.Remark = bill->value("Remark").toString();
    b.MRemark = bill->value("MRemark").toString();
    b.isFinish = bill->value("isFinish").toInt() != 0;
    QString error;
    d.lines = db.rows(QStringLiteral("SELECT Aut_ID, No, C_ID, C_Name, Unit, JGWay, Remark, TypeName, Amount, isPrint,"
                                     " isFinish, PrintType, B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = ?"
                                     " ORDER BY Aut_ID"),
                      {b.id}, lineFrom, &error);
    // An empty list is no sign of failure, as a bill may have no lines; only the error text tells.
    if (!error.isEmpty()) {
        d.error = QStringLiteral("XFDetail: ") + error;
        return d;
    }
    d.status = b.isFinish ? NoticeData::Status::Closed : NoticeData::Status::Ok;
    return d;
}

NoticeResult KitchenNotices::send(const NoticeRequest &request)
{
    // Texts that would not fit are refused before anything is written.
    if (request.billRemark.size() > kRemarkLength)
        return refused(QStringLiteral("1446"));
    QList<qint64> ids;
    for (const NoticeEntry &e : request.lines) {
        if (e.remark.size() > kRemarkLength || e.typeName.size() > kTypeNameLength)
            return refused(QStringLiteral("1446"));
        // A line listed twice is locked once: entries for 7, 9, 7 give the ids 7, 9.
        if (!ids.contains(e.lineId))
            ids << e.lineId;
    }

    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(QStringLiteral("begin: ") + m_db.lastError());
    const GuardedBill g = BillGuard::lockLines(m_db, request.billId, ids);
    if (!g.ok()) {
        if (g.outcome == GuardedBill::Outcome::DbError)
            return dbError(g.error);
        return refused(g.messageId());
    }
    // A line's kind stays as ordered here: a gift needs a manager (the follow
    // bill's "赠菜"), a notice only tells the kitchen.
    for (int i = 0; i < request.lines.size(); ++i) {
        // g.lines is read by position in ids, not in request.lines: with entries 7, 9, 7 the third
        // one looks at index 0. This needs the guard's rows in the order of ids. The loop ends
        // before the first write.
        const QString stored = g.lines.at(int(ids.indexOf(request.lines.at(i).lineId))).value("TypeName").toString();
        if (request.lines.at(i).typeName != stored)
            return refused(QStringLiteral("1449"));
    }
    // An empty remark is stored as well and clears the earlier one. The update precedes the queue
    // call, which gets the bill's id but not the text.
    if (!m_db.exec(QStringLiteral("UPDATE XFMaster SET MRemark = ? WHERE Aut_ID = ?"), {request.billRemark, g.id}))
        return dbError(QStringLiteral("XFMaster: ") + m_db.lastError());

    NoticeResult r;
    // With dishes on the list the lines carry the notice; a bill remark alone
    // goes out as one row of the queue.
    if (request.lines.isEmpty() && !request.billRemark.isEmpty()) {
        core::KitchenQueue queue(m_db, m_clock, m_options, m_operator);
        const core::KitchenQueue::Result q = queue.QueueRemarkNotice(g.id);
        if (!q.ok)
            return dbError(q.error);
        // The call can succeed without queuing a row; remarkQueued then stays false and the
        // transaction still commits.
        r.remarkQueued = q.queued;
    }
    for (const NoticeEntry &e : request.lines) {
        if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET PrintType = 1, Remark = ?, TypeName = ?"
                                      " WHERE Aut_ID = ? AND XFMasterAut_ID = ?"),
                       {e.remark, e.typeName, e.lineId, g.id}))
            return dbError(QStringLiteral("XFDetail: ") + m_db.lastError());
        ++r.linesMarked;
    }
    // A failed commit returns a fresh result, so the counts gathered in r are dropped with the
    // writes.
    if (!tx.commit())
        return dbError(QStringLiteral("commit: ") + m_db.lastError());
    r.status = NoticeResult::Status::Done;
    return r;
}

} // namespace zq::dinein
