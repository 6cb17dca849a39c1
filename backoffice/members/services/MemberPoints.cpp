/*
 * Keeps the members' points rule with its levels, and books manual changes to a client's points.
 * Rule, Levels and Plans supply what an editor shows, and SaveRule writes the rule and levels back
 * together, taking plan names and discounts afresh from disFA. Adjust changes a client's total and
 * adds the matching B_ClientRecordUse row in one transaction, and Adjustments lists those rows.
 * SaveRule and Adjust check their input before opening a transaction and answer with a message
 * number, "1029" being success. No state is held between calls.
 */
#include "MemberPoints.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::members {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Furthest an adjustment's number may run ahead of the clock. The loop in Adjust includes both
// ends, so it tries up to 3601 numbers.
constexpr int kMaxSecondsMoved = 3600;

} // namespace

// An empty table is no error and gives a default rule; nullopt means the query failed. The row
// with the lowest Aut_ID is read, the same one SaveRule finds with MIN and updates.
std::optional<PointsRule> MemberPoints::Rule(Db &db, QString *error)
{
    const auto row = db.firstRow(QStringLiteral("SELECT Total, Record FROM B_ClientRecordRule ORDER BY Aut_ID LIMIT 1"));
    if (!row) {
        setError(error, QStringLiteral("B_ClientRecordRule: ") + db.lastError());
        return std::nullopt;
    }
    if (row->isEmpty())
        return PointsRule{};
    return PointsRule{Money::fromDb(row->value(0)), Money::fromDb(row->value(1))};
}

// Levels come lowest points first, with Aut_ID settling ties so the order is stable. A NULL plan
// reads as planId 0, which SaveRule refuses with "1103" until a plan is chosen.
std::optional<QVector<PointLevel>> MemberPoints::Levels(Db &db, QString *error)
{
    QVector<PointLevel> out;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, Record, disFAAut_ID, disName, discount, Remark"
                                   " FROM B_ClientRecordRuleDetail ORDER BY Record, Aut_ID"),
                    {}, [&out](const QSqlQuery &q) {
                        out.append({q.value(0).toLongLong(), Money::fromDb(q.value(1)), q.value(2).toLongLong(),
                                    q.value(3).toString(), Money::fromDb(q.value(4)), q.value(5).toString()});
                    })) {
        setError(error, QStringLiteral("B_ClientRecordRuleDetail: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

std::optional<QVector<PlanChoice>> MemberPoints::Plans(Db &db, QString *error)
{
    QVector<PlanChoice> out;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, disName, discount FROM disFA ORDER BY Aut_ID"), {},
                    [&out](const QSqlQuery &q) {
                        out.append({q.value(0).toLongLong(), q.value(1).toString(), Money::fromDb(q.value(2))});
                    })) {
        setError(error, QStringLiteral("disFA: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

// Works in a fixed order: checks, rule, deletions, then levels. badRow is -1 unless one particular
// level is at fault. The ids of inserted levels are not handed back, so reload with Levels before
// saving again; the same list would insert its id 0 levels a second time.
QString MemberPoints::SaveRule(Db &db, const PointsRule &rule, const QVector<PointLevel> &levels,
                               const QList<qint64> &deleted, int *badRow, QString *error)
{
    if (badRow)
        *badRow = -1;
    // With no level at all the answer is also "1102", but badRow stays -1 because there is no row
    // to point at.
    if (levels.isEmpty())
        return QStringLiteral("1102");
    for (int i = 0; i < levels.size(); ++i) {
        // Tests whether points were entered, not their value, so a typed 0 passes. Points are
        // looked at first: a level lacking both points and plan gives "1102", not "1103".
        const char *refusal = !levels[i].points ? "1102" : levels[i].planId == 0 ? "1103" : nullptr;
        if (refusal) {
            if (badRow)
                *badRow = i;
            return QString::fromLatin1(refusal);
        }
    }
    // Zero is accepted for both amounts. A negative one is refused before the transaction opens,
    // and error is not written.
    if (rule.total.sign() < 0 || rule.points.sign() < 0)
        return QStringLiteral("1030");
    Transaction tx(db);
    auto fail = [&](const QString &table) {
        setError(error, table + QStringLiteral(": ") + db.lastError());
        return QStringLiteral("1030");
    };
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // MIN over an empty table still returns one row holding NULL. So a null value means there is
    // no rule yet and leads to the INSERT, while a missing result means the query failed.
    const auto first = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM B_ClientRecordRule"));
    if (!first)
        return fail(QStringLiteral("B_ClientRecordRule"));
    const bool ruleOk = first->isNull()
        ? db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (?, ?)"),
                  {rule.total.toDb(), rule.points.toDb()})
        : db.exec(QStringLiteral("UPDATE B_ClientRecordRule SET Total = ?, Record = ? WHERE Aut_ID = ?"),
                  {rule.total.toDb(), rule.points.toDb(), *first});
    if (!ruleOk)
        return fail(QStringLiteral("B_ClientRecordRule"));
    for (qint64 id : deleted) {
        if (!db.exec(QStringLiteral("DELETE FROM B_ClientRecordRuleDetail WHERE Aut_ID = ?"), {id}))
            return fail(QStringLiteral("B_ClientRecordRuleDetail"));
    }
    for (const PointLevel &l : levels) {
        // The plan's name and discount as the plan has them now; a plan gone
        // meanwhile refuses the save.
        const auto plan = db.firstRow(QStringLiteral("SELECT disName, discount FROM disFA WHERE Aut_ID = ?"), {l.planId});
        if (!plan)
            return fail(QStringLiteral("disFA"));
        // The query itself succeeded, so lastError has nothing to say about this; the text names
        // the plan instead. Returning here leaves the rule and the earlier levels uncommitted too.
        if (plan->isEmpty()) {
            if (error)
                *error = QStringLiteral("disFA: no plan %1").arg(l.planId);
            return QStringLiteral("1030");
        }
        // The order fits both statements, with the id added as the sixth value for the UPDATE. The
        // planName and discount inside the level passed in are ignored.
        const QVariantList values{l.points->toDb(), l.planId, plan->value(0), plan->value(1), l.remark};
        const bool ok = l.id == 0
            ? db.exec(QStringLiteral("INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID, disName, discount, Remark)"
                                     " VALUES (?, ?, ?, ?, ?)"),
                      values)
            : db.exec(QStringLiteral("UPDATE B_ClientRecordRuleDetail SET Record = ?, disFAAut_ID = ?, disName = ?,"
                                     " discount = ?, Remark = ? WHERE Aut_ID = ?"),
                      values + QVariantList{l.id});
        if (!ok)
            return fail(QStringLiteral("B_ClientRecordRuleDetail"));
    }
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return QStringLiteral("1029");
}

bool MemberPoints::DeleteLevel(Db &db, qint64 levelId, QString *error)
{
    if (!db.exec(QStringLiteral("DELETE FROM B_ClientRecordRuleDetail WHERE Aut_ID = ?"), {levelId})) {
        setError(error, QStringLiteral("B_ClientRecordRuleDetail: ") + db.lastError());
        return false;
    }
    return true;
}

// Has a resolution of one second: two adjustments made at 14:07:09 both get a number ending in
// 140709. Adjust resolves that clash.
QString MemberPoints::adjustmentNumber(const QDateTime &when)
{
    return QLatin1Char('R') + when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Oldest entry first. A client without adjustments gives an empty list; nullopt is kept for a
// failed query.
std::optional<QVector<PointsAdjustment>> MemberPoints::Adjustments(Db &db, qint64 clientId, QString *error)
{
    QVector<PointsAdjustment> out;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, XYNo, XYDate, UseRecord, XYContent, Operator FROM B_ClientRecordUse"
                                   " WHERE CAut_ID = ? ORDER BY Aut_ID"),
                    {clientId}, [&out](const QSqlQuery &q) {
                        out.append({q.value(0).toLongLong(), q.value(1).toString(), dates::dateFromDb(q.value(2)),
                                    Money::fromDb(q.value(3)), q.value(4).toString(), q.value(5).toString()});
                    })) {
        setError(error, QStringLiteral("B_ClientRecordUse: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

// Text checks come first, so bad input never takes the lock on the client. number and pointsAfter
// can already be filled when a later step fails; use them only when ok() is true.
MemberPoints::AdjustResult MemberPoints::Adjust(Db &db, const Clock &clock, qint64 clientId, const QString &pointsText,
                                                const QString &reason, const QString &operatorName)
{
    AdjustResult r;
    bool whole = false;
    // Spaces around the number are allowed. "-50" is accepted, while "12.5" or an empty box leaves
    // whole false and gives "1686".
    const qint64 points = pointsText.trimmed().toLongLong(&whole);
    if (!whole) {
        r.messageId = QStringLiteral("1686");
        return r;
    }
    if (points == 0) {
        r.messageId = QStringLiteral("1189");
        return r;
    }
    if (reason.trimmed().isEmpty()) {
        r.messageId = QStringLiteral("1190");
        return r;
    }
    auto fail = [&](const QString &table) {
        r.messageId = QStringLiteral("1030");
        // Keeps a more exact text set just before the call, as for an unknown client or when no
        // number is free.
        if (r.error.isEmpty())
            r.error = table + QStringLiteral(": ") + db.lastError();
        return r;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // The row is read with the dialect's locking clause because the new total is computed here,
    // not in SQL. Without a lock, +20 and +30 booked together on 100 could both read 100, and the
    // later write would leave 130 instead of 150.
    const auto total = db.firstRow(QStringLiteral("SELECT RecordTotal FROM B_Client WHERE Aut_ID = ?")
                                       + db.dialect().forUpdate(),
                                   {clientId});
    if (!total)
        return fail(QStringLiteral("B_Client"));
    if (total->isEmpty()) {
        r.error = QStringLiteral("B_Client: no client %1").arg(clientId);
        return fail(QStringLiteral("B_Client"));
    }
    // A total of 120 with "-50" becomes 70. No lower limit is applied, so "-200" gives -80.
    r.pointsAfter = Money::fromDb(total->value(0)) + Money::fromInt(points);
    if (!db.exec(QStringLiteral("UPDATE B_Client SET RecordTotal = ? WHERE Aut_ID = ?"), {r.pointsAfter.toDb(), clientId}))
        return fail(QStringLiteral("B_Client"));
    // Read once, so XYDate keeps the day the adjustment was made. Only t moves on: a clash at
    // 23:59:59 puts the next day in the number but not in XYDate.
    const QDateTime now = clock.now();
    QDateTime t = now;
    for (int moved = 0; moved <= kMaxSecondsMoved && r.number.isEmpty(); ++moved, t = t.addSecs(1)) {
        QSqlQuery q;
        // A number already taken is not an error here: the statement inserts nothing and returns
        // no row, and the transaction stays usable for the next try. A plain INSERT would fail on
        // the duplicate and end the whole adjustment.
        if (!db.exec(QStringLiteral("INSERT INTO B_ClientRecordUse (XYNo, XYDate, CAut_ID, UseRecord, XYContent, Operator)"
                                    " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (XYNo) WHERE XYNo <> '' DO NOTHING"
                                    " RETURNING Aut_ID"),
                     {adjustmentNumber(t), dates::toDb(now.date()), clientId, Money::fromInt(points).toDb(), reason,
                      operatorName},
                     &q))
            return fail(QStringLiteral("B_ClientRecordUse"));
        // A returned row means the insert happened. Setting number is also what ends the loop.
        if (q.next())
            r.number = adjustmentNumber(t);
    }
    // Reached when every second in the range was taken. The total updated above is not committed
    // either, so points never change without their adjustment row.
    if (r.number.isEmpty()) {
        r.error = QStringLiteral("B_ClientRecordUse: no free number");
        return fail(QStringLiteral("B_ClientRecordUse"));
    }
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    // Set only after the commit, so ok() cannot be true for an adjustment that was not stored.
    r.messageId = QStringLiteral("1029");
    return r;
}

} // namespace zq::members
