/*
 * Sets how much of a bill line is given away, returned or voided, and carries out what follows:
 * zeroed prices, a log row and word to the kitchen. The kind selects one row of a text table with
 * the column, the log wording and the ticket word, so the three kinds share one path through
 * Apply. Apply locks, decides on the locked line, writes, queues and commits, in that order and in
 * one transaction. Requested and stored quantities are totals, not steps; the change ticket gets
 * the difference.
 */
#include "LineTakeOff.h"

#include "BillGuard.h"
#include "Db.h"
#include "EventLog.h"
#include "KitchenQueue.h"
#include "Options.h"

#include <QSqlRecord>

namespace zq::dinein {

namespace {

// column is plain ASCII and goes into the SQL text itself, since a column name cannot be bound as
// a parameter. The other texts are read as UTF-8.
struct KindText {
    const char *column;
    const char *logKind;   // S_Log sType
    const char *logWord;   // "... 赠送数量为: "
    const char *ticketWord;
};

// Indexed by the enum's value, so the rows must stay in the order Gift, Return, Void. The gift's
// ticket word is empty because Apply queues nothing for gifts.
const KindText &textOf(TakeOffKind kind)
{
    static const KindText texts[] = {
        {"SongAmount", "赠送", " 赠送数量为: ", ""},
        {"TuiAmount", "退菜", " 退菜数量为: ", "退菜"},
        {"FeiAmount", "作废", " 作废数量为: ", "作废"},
    };
    return texts[int(kind)];
}

Money field(const QSqlRecord &r, const char *name)
{
    return Money::fromDb(r.value(QLatin1String(name)));
}

} // namespace

QString LineTakeOff::columnName(TakeOffKind kind)
{
    return QLatin1String(textOf(kind).column);
}

// The kind's own stored quantity is not subtracted, because the new value replaces it. With amount
// 5, song 1, tui 2 and fei 0, a return may be set to at most 5 - 1 - 0 = 4, which is 2 more than
// stored.
Money LineTakeOff::maximum(Money amount, Money song, Money tui, Money fei, TakeOffKind kind)
{
    Money others;
    switch (kind) {
    case TakeOffKind::Gift: others = tui + fei; break;
    case TakeOffKind::Return: others = song + fei; break;
    case TakeOffKind::Void: others = song + tui; break;
    }
    const Money max = amount - others;
    return max.sign() < 0 ? Money() : max;
}

TakeOffResult LineTakeOff::Apply(Db &db, const Clock &clock, const core::Options &options,
                                 const TakeOffRequest &request)
{
    TakeOffResult r;
    const KindText &t = textOf(request.kind);
    // Keeps an error text that is already set, since the guard and the queue report their own;
    // db.lastError() is read only when there is none. The result is a copy of r, so before and
    // after stay filled in once they are known.
    auto dbFail = [&r, &db](const QString &what) {
        r.status = TakeOffResult::Status::DbError;
        r.messageId = QStringLiteral("1037");
        if (r.error.isEmpty())
            r.error = what + QStringLiteral(": ") + db.lastError();
        db.setRollbackOnly();
        return r;
    };
    auto refuse = [&r](const QString &messageId) {
        r.status = TakeOffResult::Status::Refused;
        r.messageId = messageId;
        return r;
    };

    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin"));
    const GuardedBill g = BillGuard::lockLines(db, request.billId, {request.lineId});
    if (g.outcome == GuardedBill::Outcome::DbError) {
        r.error = g.error;
        return dbFail(QStringLiteral("XFDetail"));
    }
    if (!g.ok())
        return refuse(g.messageId());

    // One id was asked for, so the first row is the requested line. It may be read only after the
    // g.ok() check.
    const QSqlRecord &line = g.lines.first();
    const Money amount = field(line, "Amount");
    const Money song = field(line, "SongAmount");
    const Money tui = field(line, "TuiAmount");
    const Money fei = field(line, "FeiAmount");
    const Money before = field(line, t.column);
    const Money max = maximum(amount, song, tui, fei, request.kind);
    // An entry of 0 differs from nullopt: it sets the column back to 0, while nullopt takes the
    // maximum.
    const Money after = request.quantity.value_or(max);
    r.before = before;
    r.after = after;
    // Decided on the line as locked: another station's change since the window
    // loaded it is taken into account.
    if (after.sign() < 0 || after > max)
        return refuse(QStringLiteral("1081"));
    // Stands after the range check, so even an unchanged value is refused when it is out of range.
    // On this path request.reason is not stored and no log row is written.
    if (after == before) {
        if (!tx.commit())
            return dbFail(QStringLiteral("commit"));
        r.status = TakeOffResult::Status::Unchanged;
        return r;
    }
    const Money restBefore = amount - song - tui - fei;
    // The prices went when nothing billable was left; giving dishes back to the
    // bill would bring them back at no price.
    if (restBefore.sign() <= 0 && after < before)
        return refuse(QStringLiteral("1407"));
    // The old value is added back before the new one is taken off. With amount 5, song 1 and tui
    // 2, a return set to 4 gives 2 + 2 - 4 = 0 and the prices go; set to 3 it leaves 1 and they
    // stay.
    const Money restAfter = restBefore + before - after;

    const QString zeroPrices = restAfter.sign() <= 0
        ? QStringLiteral(", JPrice = 0, AddPrice = 0, SPrice = 0, YPrice = 0")
        : QString();
    if (!db.exec(QStringLiteral("UPDATE XFDetail SET %1 = ?, Remark1 = ?%2 WHERE Aut_ID = ?")
                     .arg(QLatin1String(t.column), zeroPrices),
                 {after.toDb(), request.reason, request.lineId}))
        return dbFail(QStringLiteral("XFDetail"));

    const QString name = line.value(QStringLiteral("C_Name")).toString();
    // The log gives the line's full amount and the new total of the kind, not the increase.
    const QString log = QStringLiteral("出品 ") + name + QStringLiteral(" 原数量 ") + amount.toPlainString()
        + QString::fromUtf8(t.logWord) + after.toPlainString() + QStringLiteral(" 操作");
    if (!core::EventLog::WriteLogRow(db, clock, request.operatorName, g.tableCode, g.billNo,
                                     QString::fromUtf8(t.logKind), log))
        return dbFail(QStringLiteral("S_Log"));

    // The kitchen hears of dishes taken back, not of a correction downwards.
    if (request.kind != TakeOffKind::Gift && after > before) {
        core::KitchenQueue queue(db, clock, options, request.operatorName);
        if (options.ZFZHCB) {
            // Only the increase goes out: a return raised from 2 to 4 sends 2, as the first 2
            // belong to an earlier change.
            const auto q = queue.QueueKitchenChange(request.lineId, amount, after - before,
                                                    QString::fromUtf8(t.ticketWord));
            if (!q.ok) {
                // Set before dbFail, which then keeps this text; hence the empty step name. The
                // rollback also takes back the line update and the log row.
                r.error = QStringLiteral("S_PrintList: ") + q.error;
                return dbFail(QString());
            }
            // Counts only when status ends as Done: a later failure rolls the row back but leaves
            // this flag set in r.
            r.ticketQueued = q.queued;
        }
        if (options.BFTDL) {
            const auto q = queue.QueueReturnNotice(request.lineId, QString::fromUtf8(t.ticketWord));
            if (!q.ok) {
                r.error = QStringLiteral("S_PrintList: ") + q.error;
                return dbFail(QString());
            }
            r.noticeQueued = q.queued;
        }
    }
    if (!tx.commit())
        return dbFail(QStringLiteral("commit"));
    r.status = TakeOffResult::Status::Done;
    return r;
}

} // namespace zq::dinein
