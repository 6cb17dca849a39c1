/*
 * Keeps clients' charge accounts in C_GuaZhang, where a balance is the sum of IMoney less the sum
 * of OMoney. Repay and Adjust both go through write, which checks the request, locks the client's
 * row, sums the balance, draws a number, adds the entry and copies the new balance to
 * B_Client.GZTotal in one transaction. The query methods only read: Statement takes its opening
 * balance from the SMoney stored with an entry, and ClientsWithBalance uses GZTotal, so any new
 * writer must keep both in step with the sums.
 */
#include "ChargeLedger.h"

#include "BillNumbers.h"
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

// readEntry picks these up by position for both Entry and Statement, so the list and the reader
// must change together.
const QString kEntryColumns = QStringLiteral(
    "Aut_ID, B_ClientAut_ID, C_ID, BillAut_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney, Ticket, TicketMoney,"
    " GMan, Way, Operator, Memo");

ChargeEntry readEntry(const QSqlQuery &q)
{
    ChargeEntry e;
    e.id = q.value(0).toLongLong();
    e.clientId = q.value(1).toLongLong();
    e.clientCode = q.value(2).toString();
    e.billId = q.value(3).toLongLong();
    e.number = q.value(4).toString();
    e.started = dates::fromDb(q.value(5));
    e.when = dates::fromDb(q.value(6));
    e.kind = q.value(7).toString();
    e.in = Money::fromDb(q.value(8));
    e.out = Money::fromDb(q.value(9));
    e.balance = Money::fromDb(q.value(10));
    e.ticket = q.value(11).toString();
    e.ticketMoney = Money::fromDb(q.value(12));
    e.person = q.value(13).toString();
    e.way = q.value(14).toString();
    e.operatorName = q.value(15).toString();
    e.memo = q.value(16).toString();
    return e;
}

enum class Kind { Repayment, Adjustment };

// The input checks come before the transaction, so a refusal takes no lock and draws no number. A
// repayment must name a way of paying, an adjustment must have a memo.
ChargeLedger::EntryResult write(Db &db, const Clock &clock, const ChargeLedger::EntryRequest &req, Kind kind)
{
    ChargeLedger::EntryResult r;
    auto refuse = [&r](const char *id) {
        r.messageId = QString::fromLatin1(id);
        return r;
    };
    const bool repayment = kind == Kind::Repayment;
    if (repayment && req.way.trimmed().isEmpty())
        return refuse("1108");
    if (!repayment && req.memo.trimmed().isEmpty())
        return refuse("1181");
    const auto amount = Money::parse(req.amountText.trimmed());
    // A repayment has to be above zero. An adjustment needs only a readable amount, which may be
    // negative.
    if (repayment && (!amount || amount->sign() <= 0))
        return refuse("1683");
    if (!repayment && !amount)
        return refuse("1685");
    // A blank box leaves this at zero; only text that cannot be read or is negative is refused.
    Money ticketMoney;
    if (!req.ticketMoneyText.trimmed().isEmpty()) {
        const auto t = Money::parse(req.ticketMoneyText.trimmed());
        if (!t || t->sign() < 0)
            return refuse("1684");
        ticketMoney = *t;
    }
    // Keeps a more exact error set earlier, for instance by Balance, and otherwise reads lastError
    // while the transaction guard is still alive, before its rollback can run.
    auto fail = [&](const QString &what) {
        r.messageId = QStringLiteral("1030");
        if (r.error.isEmpty())
            r.error = what + QStringLiteral(": ") + db.lastError();
        return r;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // The client's row is the lock every writer of his account takes first.
    const auto client = db.firstRow(QStringLiteral("SELECT C_ID FROM B_Client WHERE Aut_ID = ?") + db.dialect().forUpdate(),
                                    {req.clientId});
    // Null is a failed query, while an empty record is a client that does not exist. In the second
    // case the database has no error to report, so the text is set before fail is called.
    if (!client)
        return fail(QStringLiteral("B_Client"));
    if (client->isEmpty()) {
        r.error = QStringLiteral("B_Client: no client %1").arg(req.clientId);
        return fail(QStringLiteral("B_Client"));
    }
    // Summed from the entries after the lock is held, not taken from GZTotal. Another writer that
    // takes the same lock cannot add an entry between this sum and the insert.
    const auto balance = ChargeLedger::Balance(db, req.clientId, &r.error);
    if (!balance)
        return fail(QStringLiteral("C_GuaZhang"));
    const auto number = core::BillNumbers::NextBillNumber(db, clock, QStringLiteral("C_GuaZhang"), QStringLiteral("BNo"),
                                                          0, req.operatorId);
    if (!number.ok) {
        r.error = QStringLiteral("D_BID: ") + number.error;
        return fail(QStringLiteral("D_BID"));
    }
    // A repayment goes out and an adjustment goes in with its own sign. From a balance of 100,
    // repaying 30 gives 100 + 0 - 30 = 70, and adjusting by -30 gives 100 - 30 - 0 = 70.
    const Money in = repayment ? Money() : *amount;
    const Money out = repayment ? *amount : Money();
    // From here on a failed result also carries balances and perhaps a number, so only message
    // 1029 shows that they were stored.
    r.balanceBefore = *balance;
    r.balanceAfter = *balance + in - out;
    r.number = number.number;
    const QDateTime now = clock.now();
    // The caller may date the start (BDate) himself, but GDate is the present moment, and GDate is
    // what Statement filters on.
    const QDateTime started = req.started.isValid() ? req.started : now;
    QSqlQuery q;
    // Ticket and Way are filled for a repayment only; the ticket amount is stored for either kind.
    // SMoney records the balance after this entry, which Statement later reads back.
    if (!db.exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, BDate, GDate, GType, IMoney, OMoney,"
                                " SMoney, Ticket, TicketMoney, GMan, Way, Operator, Memo)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                 {req.clientId, client->value(0).toString(), r.number, dates::toDb(started), dates::toDb(now),
                  repayment ? ChargeLedger::repaymentKind() : ChargeLedger::adjustmentKind(), in.toDb(), out.toDb(),
                  r.balanceAfter.toDb(), repayment ? req.ticket : QString(), ticketMoney.toDb(), req.person,
                  repayment ? req.way : QString(), req.operatorName, req.memo},
                 &q)
        || !q.next())
        return fail(QStringLiteral("C_GuaZhang"));
    r.entryId = q.value(0).toLongLong();
    // Releases the result of the RETURNING clause before the same connection runs the update and
    // the commit.
    q.finish();
    // Writes the whole balance instead of adding the difference, so GZTotal is brought back to the
    // sum of the entries each time.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET GZTotal = ? WHERE Aut_ID = ?"), {r.balanceAfter.toDb(), req.clientId}))
        return fail(QStringLiteral("B_Client"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    r.messageId = QStringLiteral("1029");
    return r;
}

} // namespace

// The word is stored in GType, so changing it would leave existing rows under the old one.
QString ChargeLedger::repaymentKind()
{
    return QStringLiteral("回款");
}
QString ChargeLedger::adjustmentKind()
{
    return QStringLiteral("调整");
}
QString ChargeLedger::chargeKind()
{
    return QStringLiteral("挂账");
}
QString ChargeLedger::openingKind()
{
    return QStringLiteral("期初");
}

std::optional<QVector<ChargeClient>> ChargeLedger::ClientsWithBalance(Db &db, QString *error)
{
    QVector<ChargeClient> out;
    // Any balance other than zero qualifies, so clients in credit, with a negative GZTotal, are
    // listed too.
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, GZTotal, GZMoney, LinkMan, Tel, Mobile FROM B_Client"
                                   " WHERE GZTotal <> 0 ORDER BY C_ID, Aut_ID"),
                    {}, [&out](const QSqlQuery &q) {
                        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                    Money::fromDb(q.value(3)), Money::fromDb(q.value(4)), q.value(5).toString(),
                                    q.value(6).toString(), q.value(7).toString()});
                    })) {
        setError(error, QStringLiteral("B_Client: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

std::optional<Money> ChargeLedger::Balance(Db &db, qint64 clientId, QString *error)
{
    // COALESCE turns the missing sums of a client without entries into 0, so null is left to mean
    // that the query failed.
    const auto v = db.scalar(QStringLiteral("SELECT COALESCE(SUM(IMoney), 0) - COALESCE(SUM(OMoney), 0) FROM C_GuaZhang"
                                            " WHERE B_ClientAut_ID = ?"),
                             {clientId});
    if (!v) {
        setError(error, QStringLiteral("C_GuaZhang: ") + db.lastError());
        return std::nullopt;
    }
    return Money::fromDb(*v);
}

std::optional<QStringList> ChargeLedger::PaymentWays(Db &db, QString *error)
{
    QStringList out;
    if (!db.eachRow(QStringLiteral("SELECT PName FROM B_PayWay ORDER BY P_ID, Aut_ID"), {},
                    [&out](const QSqlQuery &q) { out << q.value(0).toString(); })) {
        setError(error, QStringLiteral("B_PayWay: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

std::optional<ChargeEntry> ChargeLedger::Entry(Db &db, qint64 entryId, QString *error)
{
    std::optional<ChargeEntry> out;
    if (!db.eachRow(QStringLiteral("SELECT ") + kEntryColumns + QStringLiteral(" FROM C_GuaZhang WHERE Aut_ID = ?"),
                    {entryId}, [&out](const QSqlQuery &q) { out = readEntry(q); })) {
        setError(error, QStringLiteral("C_GuaZhang: ") + db.lastError());
        return std::nullopt;
    }
    // No such entry also returns null, but with the error text cleared; that is how a caller tells
    // it from a failed query.
    if (!out)
        setError(error, QString());
    return out;
}

std::optional<QVector<ChargeEntry>> ChargeLedger::Statement(Db &db, qint64 clientId, const QDate &begin,
                                                            const QDate &end, QString *error)
{
    QVector<ChargeEntry> out;
    // The end day is included by stopping before the midnight after it: 1 to 3 March covers 1
    // March 00:00 up to, but not including, 4 March 00:00.
    const QVariant from = dates::toDb(QDateTime(begin, QTime(0, 0)));
    const QVariant until = dates::toDb(QDateTime(end.addDays(1), QTime(0, 0)));
    // The newest entry before the period becomes the opening line: its stored balance is kept,
    // while its amounts, ticket and memo are cleared so that they are not read as movements of the
    // period. With no earlier entry there is no opening line.
    bool ok = db.eachRow(QStringLiteral("SELECT ") + kEntryColumns
                             + QStringLiteral(" FROM C_GuaZhang WHERE B_ClientAut_ID = ? AND GDate < ?"
                                              " ORDER BY Aut_ID DESC LIMIT 1"),
                         {clientId, from}, [&out](const QSqlQuery &q) {
                             ChargeEntry e = readEntry(q);
                             e.kind = ChargeLedger::openingKind();
                             e.in = Money();
                             e.out = Money();
                             e.ticket.clear();
                             e.memo.clear();
                             out.append(e);
                         });
    // Skipped when the first query failed, so lastError below still describes that failure.
    ok = ok
        && db.eachRow(QStringLiteral("SELECT ") + kEntryColumns
                          + QStringLiteral(" FROM C_GuaZhang WHERE B_ClientAut_ID = ? AND GDate >= ? AND GDate < ?"
                                           " ORDER BY Aut_ID"),
                      {clientId, from, until}, [&out](const QSqlQuery &q) { out.append(readEntry(q)); });
    if (!ok) {
        setError(error, QStringLiteral("C_GuaZhang: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

ChargeLedger::EntryResult ChargeLedger::Repay(Db &db, const Clock &clock, const EntryRequest &request)
{
    return write(db, clock, request, Kind::Repayment);
}

ChargeLedger::EntryResult ChargeLedger::Adjust(Db &db, const Clock &clock, const EntryRequest &request)
{
    return write(db, clock, request, Kind::Adjustment);
}

} // namespace zq::members
