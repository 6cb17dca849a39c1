/*
 * Opens a cashier's shift at a station, adds up its bills and payments, and ends it with the
 * totals and the lines of a ticket. Start inserts the shift row and leaves it to unique indexes to
 * refuse a second open one. Handover locks, reads, sums through Figures and updates inside one
 * transaction, so the stored total matches the bills at that moment. Load, OpenShiftOf and
 * Handover share loadWhere and shiftFrom. TicketLines formats a row and its figures without
 * touching the database.
 */
#include "ShiftHandover.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace zq::core {

namespace {

// shiftFrom reads these columns by name, so their order is free, but a field added there needs its
// column here too.
const QString kShiftColumns = QStringLiteral(
    "Aut_ID, U_ID, UName, ClassName, PosID, BDate, EDate, InMoney, BeginDate, EndDate, GathTotal, isFinish");

ShiftRow shiftFrom(const QSqlRecord &r)
{
    ShiftRow s;
    s.id = r.value(QStringLiteral("Aut_ID")).toInt();
    s.userId = r.value(QStringLiteral("U_ID")).toInt();
    s.userName = r.value(QStringLiteral("UName")).toString();
    s.className = r.value(QStringLiteral("ClassName")).toString();
    s.posId = r.value(QStringLiteral("PosID")).toString();
    s.bDate = dates::fromDb(r.value(QStringLiteral("BDate")));
    s.eDate = dates::fromDb(r.value(QStringLiteral("EDate")));
    s.inMoney = Money::fromDb(r.value(QStringLiteral("InMoney")));
    s.beginDate = dates::fromDb(r.value(QStringLiteral("BeginDate")));
    s.endDate = dates::fromDb(r.value(QStringLiteral("EndDate")));
    // An empty GathTotal leaves the field unset, so a shift without a stored total stays distinct
    // from one whose total is 0.
    const QVariant gath = r.value(QStringLiteral("GathTotal"));
    if (!gath.isNull() && !gath.toString().isEmpty())
        s.gathTotal = Money::fromDb(gath);
    s.finished = r.value(QStringLiteral("isFinish")).toInt() != 0;
    return s;
}

// Returns nothing in two cases: a failed query writes the error text, while a missing row leaves
// error untouched, and Handover tells them apart by that. The where text goes directly behind
// WHERE, so it may carry an ORDER BY, and the lock clause has to come last.
std::optional<ShiftRow> loadWhere(Db &db, const QString &where, const QVariantList &params, QString *error,
                                  bool lock = false)
{
    const auto row = db.firstRow(QStringLiteral("SELECT ") + kShiftColumns + QStringLiteral(" FROM S_PosClass WHERE ")
                                     + where + (lock ? db.dialect().forUpdate() : QString()),
                                 params);
    if (!row) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    if (row->isEmpty())
        return std::nullopt;
    return shiftFrom(*row);
}

// An invalid time prints as empty text, which leaves just the label on the ticket line.
QString dateTimeText(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

std::optional<Money> ShiftFigures::storedTakings() const
{
    // A shift without bills has no total at all, so Handover stores NULL for it; bills that add up
    // to zero give 0 instead.
    if (billCount == 0)
        return std::nullopt;
    return takings;
}

QStringList ShiftFigures::memoLines() const
{
    const std::optional<Money> stored = storedTakings();
    QStringList lines;
    lines << QStringLiteral("收单总数:  ") + QString::number(billCount)
          << QStringLiteral("收单总额:  ") + (stored ? stored->toPlainString() : QString())
          << QStringLiteral(" ")
          << QStringLiteral("------收款明细------");
    for (const ShiftPayLine &l : payLines)
        lines << l.name + QStringLiteral(":    ") + l.amount.toPlainString();
    return lines;
}

std::optional<ShiftRow> ShiftHandover::Load(Db &db, int shiftId, QString *error)
{
    return loadWhere(db, QStringLiteral("Aut_ID = ?"), {shiftId}, error);
}

std::optional<ShiftRow> ShiftHandover::OpenShiftOf(Db &db, const QString &operatorId, QString *error)
{
    bool isNumber = false;
    const qint64 uid = operatorId.trimmed().toLongLong(&isNumber);
    // Text that is not a number gives no shift and no error, just like an operator without an open
    // shift.
    if (!isNumber)
        return std::nullopt;
    return loadWhere(db, QStringLiteral("isFinish = 0 AND U_ID = ? ORDER BY Aut_ID"), {uid}, error);
}

std::optional<ShiftFigures> ShiftHandover::Figures(Db &db, int shiftId, QString *error)
{
    auto failed = [&] {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    };
    ShiftFigures f;
    // Every bill of the shift, whatever its state now.
    const auto sums = db.firstRow(QStringLiteral("SELECT COUNT(*), SUM(COALESCE(GathTotal, 0) - COALESCE(Return, 0)),"
                                                 " SUM(COALESCE(Return, 0)) FROM XFMaster WHERE ClassID = ?"),
                                  {shiftId});
    if (!sums)
        return failed();
    f.billCount = sums->value(0).toInt();
    f.takings = Money::fromDb(sums->value(1));
    f.change = Money::fromDb(sums->value(2));

    // Payment ways of the normal bills; ways a bill did not use hold 0.
    const bool ok = db.eachRow(
        QStringLiteral("SELECT P.P_ID, P.PName, SUM(P.YTotal) FROM XFPayList P"
                       " JOIN XFMaster M ON M.Aut_ID = P.XFMasterAut_ID"
                       " WHERE M.ClassID = ? AND M.KType = 0 AND P.YTotal IS NOT NULL AND P.YTotal <> 0"
                       " GROUP BY P.P_ID, P.PName"),
        {shiftId}, [&](const QSqlQuery &q) {
            f.payLines.append({q.value(0).toString(), q.value(1).toString(), Money::fromDb(q.value(2))});
        });
    if (!ok)
        return failed();
    // Ordered here rather than by the server, whose collation may put codes in
    // another order than the payment-way list.
    std::sort(f.payLines.begin(), f.payLines.end(), [](const ShiftPayLine &a, const ShiftPayLine &b) {
        return a.wayId != b.wayId ? a.wayId < b.wayId : a.name < b.name;
    });
    // The change went back from the drawer: taken off the first way.
    if (!f.payLines.isEmpty())
        f.payLines.first().amount -= f.change;
    return f;
}

ShiftHandover::StartResult ShiftHandover::Start(Db &db, const Clock &clock, const StartRequest &request)
{
    StartResult r;
    // Fills the shared result and returns a copy, so an error text has to be put into r before the
    // call.
    auto refuse = [&](StartStatus s, const char *id) {
        r.status = s;
        r.messageId = QString::fromLatin1(id);
        return r;
    };
    if (request.businessShiftId == 0)
        return refuse(StartStatus::NoBusinessShift, "1152");
    const QString typed = request.amountText.trimmed();
    const std::optional<Money> amount = typed.isEmpty() ? std::nullopt : Money::parse(typed);
    // Empty text, text that does not parse and negative amounts are refused; 0 is accepted.
    if (!amount || amount->sign() < 0)
        return refuse(StartStatus::BadAmount, "1153");
    bool isNumber = false;
    const qint64 uid = request.operatorId.trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        r.error = QStringLiteral("operator number '%1' is not a number").arg(request.operatorId);
        return refuse(StartStatus::DbError, "1155");
    }

    const auto bc = db.firstRow(QStringLiteral("SELECT B_Name, BeginDate, EndDate FROM B_BC WHERE Aut_ID = ?"),
                                {request.businessShiftId});
    if (!bc) {
        r.error = db.lastError();
        return refuse(StartStatus::DbError, "1155");
    }
    // The chosen business shift no longer exists, which gets the same answer as choosing none.
    if (bc->isEmpty())
        return refuse(StartStatus::NoBusinessShift, "1152");

    // One statement: a second open shift of the station or of the cashier meets
    // a unique index and inserts nothing, also when both start at one moment.
    QSqlQuery q;
    if (!db.exec(QStringLiteral("INSERT INTO S_PosClass (U_ID, UName, ClassName, PosID, BDate, EDate, InMoney,"
                                " BeginDate, isFinish) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"
                                " ON CONFLICT DO NOTHING RETURNING Aut_ID"),
                 {uid, request.operatorName, bc->value(0).toString(), request.stationId,
                  dates::toDb(dates::fromDb(bc->value(1))), dates::toDb(dates::fromDb(bc->value(2))), amount->toDb(),
                  dates::toDb(clock.now())},
                 &q)) {
        r.error = db.lastError();
        return refuse(StartStatus::DbError, "1155");
    }
    // With DO NOTHING a conflict is not an error: the statement succeeds but RETURNING yields no
    // row. That is how a busy station or cashier is told from a database failure.
    if (!q.next())
        return refuse(StartStatus::Busy, "1159");
    r.shiftId = q.value(0).toInt();
    // The id is read first, because finish releases the result set.
    q.finish();
    r.status = StartStatus::Started;
    return r;
}

ShiftHandover::HandoverResult ShiftHandover::Handover(Db &db, const Clock &clock, int shiftId,
                                                      const QString &stationId)
{
    HandoverResult r;
    auto dbFail = [&](const QString &what) {
        r.status = HandoverStatus::DbError;
        r.messageId = QStringLiteral("1157");
        r.error = what + QStringLiteral(": ") + db.lastError();
        return r;
    };

    // The order of steps matters: first keep bills from changing, then lock the shift row, then
    // add up, then mark it finished. Adding up before the lock could miss a bill that is committed
    // in between.
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin"));
    // A close in flight stamps its bill before it commits: wait for it, and keep
    // new ones out until the shift is ended, so GathTotal holds every bill the
    // shift took. SQLite's write transaction already holds the whole file.
    if (db.engine() == Engine::PostgreSQL && !db.execRaw(QStringLiteral("LOCK TABLE XFMaster IN SHARE MODE")))
        return dbFail(QStringLiteral("XFMaster"));

    QString error;
    const std::optional<ShiftRow> row = loadWhere(db, QStringLiteral("Aut_ID = ?"), {shiftId}, &error, true);
    if (!row) {
        if (!error.isEmpty())
            return dbFail(QStringLiteral("S_PosClass"));
        r.status = HandoverStatus::NotFound;
        return r;
    }
    // Filled before the checks, so the two refusals that follow still show the caller the stored
    // shift.
    r.shift = *row;
    if (row->finished) {
        r.status = HandoverStatus::AlreadyHandedOver;
        return r;
    }
    if (row->posId != stationId) {
        r.status = HandoverStatus::WrongStation;
        r.messageId = QStringLiteral("1160");
        return r;
    }

    // Runs on the same db inside the open transaction, so it sees the bills held still by the lock
    // above.
    const std::optional<ShiftFigures> figures = Figures(db, shiftId, &error);
    if (!figures)
        return dbFail(QStringLiteral("XFMaster"));
    const QDateTime now = clock.now();
    const std::optional<Money> takings = figures->storedTakings();
    QSqlQuery q;
    // The isFinish condition repeats the check made above within the write itself, so a shift that
    // is already ended is not given a second total or end time; the row count reveals that case.
    if (!db.exec(QStringLiteral("UPDATE S_PosClass SET isFinish = 1, GathTotal = ?, EndDate = ?"
                                " WHERE Aut_ID = ? AND isFinish = 0"),
                 {takings ? takings->toDb() : QVariant(), dates::toDb(now), shiftId}, &q))
        return dbFail(QStringLiteral("S_PosClass"));
    if (q.numRowsAffected() != 1) {
        r.status = HandoverStatus::AlreadyHandedOver;
        return r;
    }
    if (!tx.commit())
        return dbFail(QStringLiteral("commit"));

    r.status = HandoverStatus::HandedOver;
    r.figures = *figures;
    // The row was read before the update, so the new values are set here by hand instead of
    // loading it again.
    r.shift.finished = true;
    r.shift.gathTotal = takings;
    // Milliseconds are dropped: 14:05:09.730 becomes 14:05:09.
    r.shift.endDate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return r;
}

QStringList ShiftHandover::TicketLines(const ShiftRow &shift, const ShiftFigures &figures,
                                       const QDateTime &handedOverAt)
{
    QStringList lines;
    lines << QStringLiteral("班 次 号:") + QString::number(shift.id)
          << QStringLiteral("当班机器:") + shift.posId
          << QStringLiteral("当班时间:") + dateTimeText(shift.beginDate)
          << QStringLiteral("交班时间:") + dateTimeText(handedOverAt)
          << QStringLiteral("当班金额:") + shift.inMoney.toPlainString()
          << QStringLiteral("应交金额:") + figures.amountDue(shift.inMoney).toPlainString()
          << QStringLiteral("-------------------");
    lines << figures.memoLines();
    return lines;
}

QStringList ShiftHandover::TicketLines(const ShiftRow &shift, const ShiftFigures &figures,
                                       const QDateTime &handedOverAt, const QString &operatorId,
                                       const QString &operatorName)
{
    QStringList lines = TicketLines(shift, figures, handedOverAt);
    // Position 1 puts the cashier directly below the shift number, which relies on the shorter
    // overload starting with that single line.
    lines.insert(1, QStringLiteral("收 银 员:[") + operatorId + QStringLiteral("]") + operatorName);
    return lines;
}

} // namespace zq::core
