/*
 * Takes a dine-in bill from payment to closed and opens the cash drawer. EnsurePaymentRows creates
 * the payment rows, EnterAmount fills them in memory, and Close checks them against the stored
 * Total and writes the header, payments, card ledger, coupons, member points and table states in
 * one transaction. Close locks the tables first, then the header, then the paying members, and
 * reads each card balance after its member's lock. Helpers such as AddMemberPoints and
 * SetCheckedOutTables open a Transaction of their own, so they can be called alone or from within
 * Close. CashDrawer works apart from the database and sends bytes to a port or starts a program.
 */
#include "CheckoutClose.h"

#include "CheckoutCalc.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "MemberCards.h"
#include "Ports.h"
#include "RowBatch.h"
#include "StoredValue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <memory>


namespace zq::dinein {

namespace {

// Compared with the name of a payment row in isCard, so it has to match the PName stored in
// B_PayWay exactly.
const QString kCardWay = QStringLiteral("储值卡");
const QString kCardPaymentKind = StoredValue::paymentKind();
// Two sorts of message are kept here: plain texts, which Close puts into message, and numbers,
// which go into messageId.
const QString kMsgNoPlan = QStringLiteral("折扣为空，不可以结账");
const QString kMsgNoMode = QStringLiteral("消费为空，不可以结账");
const QString kMsgNoShift = QStringLiteral("1156");
const QString kMsgUnbalanced = QStringLiteral("1077");
const QString kMsgCardBelow = QStringLiteral("1180");
const QString kMsgDbError = QStringLiteral("1037");
const QString kMsgCardNegative = QStringLiteral("1322");
const QString kMsgCardUnknown = QStringLiteral("1323");
const QString kMsgNoBill = QStringLiteral("1324");
const QString kMsgAlreadyClosed = QStringLiteral("1325");
const QString kMsgNoAnswer = QStringLiteral("数据端口没有响应:");
// The two drawer settings Open reacts to; the text of the setting must match exactly.
const QString kDrawerToPrinter = QStringLiteral("有钱箱接打印机");
const QString kDrawerProgram = QStringLiteral("外部程序");
const QString kDrawerPort = QStringLiteral("LPT1");

// Callers may pass no error pointer, so the functions here report through this instead of writing
// to it directly.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Takes the text from db at the moment of the call, so it belongs right after the failed
// statement, before another one can replace it.
QString errorOf(Db &db, const QString &what)
{
    return what + QStringLiteral(": ") + db.lastError();
}

// a × b / c in ten-thousandths, rounded once (half to even); nullopt when c is
// zero or the result is out of range.
std::optional<Money> mulDiv(Money a, Money b, Money c)
{
    if (c.isZero())
        return std::nullopt;
    // The product of two raw values can exceed 64 bits, hence Int128. One scale cancels in the
    // division: 128.00 × 1 / 10 is 1280000 × 10000 / 100000 = 128000 raw, which is 12.80.
    const detail::Int128 q = detail::divRounded(detail::Int128(a.raw()) * b.raw(), c.raw(), Rounding::HalfEven);
    if (q > Money::MaxRaw || q < -Money::MaxRaw)
        return std::nullopt;
    return Money::fromRaw(qint64(q));
}

// paymentRowFrom reads these by position, and both the SELECT in loadRows and the RETURNING in
// EnsurePaymentRows use them: a change of order has to be made in the list and the reader
// together.
const char *const kPaymentColumns = "Aut_ID, P_ID, PName, Rate, YTotal, PTotal, Remark";

PaymentRow paymentRowFrom(const QSqlQuery &q)
{
    PaymentRow r;
    r.id = q.value(0).toLongLong();
    r.wayId = q.value(1).toString();
    r.name = q.value(2).toString();
    // A missing rate counts as 1, so the amount entered passes unchanged; read as zero it would
    // wipe out the payment.
    r.rate = q.value(3).isNull() ? Money::fromInt(1) : Money::fromDb(q.value(3));
    r.yTotal = Money::fromDb(q.value(4));
    r.pTotal = Money::fromDb(q.value(5));
    r.remark = q.value(6).toString();
    return r;
}

std::optional<QVector<PaymentRow>> loadRows(Db &db, qint64 billId, QString *error)
{
    QVector<PaymentRow> rows;
    if (!db.eachRow(QStringLiteral("SELECT %1 FROM XFPayList WHERE XFMasterAut_ID = ? ORDER BY Aut_ID")
                        .arg(QLatin1String(kPaymentColumns)),
                    {billId}, [&rows](const QSqlQuery &q) { rows.append(paymentRowFrom(q)); })) {
        setError(error, errorOf(db, QStringLiteral("XFPayList")));
        return std::nullopt;
    }
    return rows;
}

} // namespace

bool PaymentRow::isCard() const
{
    return name == kCardWay;
}

// Reads without creating anything: a bill whose checkout has not been opened yet gives an empty
// list, and no value means a database error.
std::optional<QVector<PaymentRow>> CheckoutClose::LoadPaymentRows(Db &db, qint64 billId, QString *error)
{
    setError(error, QString());
    return loadRows(db, billId, error);
}

// Can be called again for the same bill: rows that exist are returned as stored, and new ones, one
// for each payment way, are inserted only when there are none.
std::optional<QVector<PaymentRow>> CheckoutClose::EnsurePaymentRows(Db &db, qint64 billId, QString *error)
{
    setError(error, QString());
    // The bill's row is locked first so two stations opening checkout at once do
    // not both create the rows.
    Transaction tx(db);
    if (!tx.isActive()) {
        setError(error, errorOf(db, QStringLiteral("begin")));
        return std::nullopt;
    }
    const auto bill = db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE Aut_ID = ?") + db.dialect().forUpdate(),
                                {billId});
    if (!bill) {
        setError(error, errorOf(db, QStringLiteral("XFMaster")));
        return std::nullopt;
    }
    // A null value means no such bill, unlike the missing value above, which is a failed query.
    // For a bill that is not there no rows are created.
    const bool billExists = !bill->isNull();
    auto rows = loadRows(db, billId, error);
    if (!rows)
        return std::nullopt;
    if (!billExists || !rows->isEmpty()) {
        // Nothing was written on this path, so the outcome of the commit does not change what is
        // returned.
        tx.commit();
        return rows;
    }
    // The new rows come back from the insert as stored.
    if (!db.eachRow(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, Remark)"
                                   " SELECT ?, P_ID, PName, Rate, '' FROM B_PayWay ORDER BY Aut_ID RETURNING %1")
                        .arg(QLatin1String(kPaymentColumns)),
                    {billId}, [&rows](const QSqlQuery &q) { rows->append(paymentRowFrom(q)); })) {
        setError(error, errorOf(db, QStringLiteral("XFPayList")));
        return std::nullopt;
    }
    // The order in which RETURNING hands rows back is not guaranteed, so the Aut_ID order that
    // loadRows gives is restored here.
    std::sort(rows->begin(), rows->end(), [](const PaymentRow &a, const PaymentRow &b) { return a.id < b.id; });
    if (!tx.commit()) {
        setError(error, errorOf(db, QStringLiteral("commit")));
        return std::nullopt;
    }
    return rows;
}

// Sets the three fields together or none: text that does not parse or a result out of range
// returns false with the row as it was. A rate of 0.85 on 12.30 is 10.455 and becomes 10.46.
bool CheckoutClose::EnterAmount(PaymentRow &row, const QString &text, const QString &memberCode)
{
    const auto amount = Money::parse(text);
    if (!amount)
        return false;
    // Rate × amount exactly, then once to cents, half up.
    using I = detail::Int128;
    const I product = I(row.rate.raw()) * amount->raw(); // 10^-8 units
    const I step = I(Money::Scale) * 100;                 // down to 10^-2 units
    // The sign is taken off before rounding, so halves go away from zero on both sides: -10.455
    // becomes -10.46.
    const bool negative = product < 0;
    const I ap = negative ? -product : product;
    I cents = ap / step;
    if ((ap % step) * 2 >= step)
        ++cents;
    // Back from cents to ten-thousandths. The range is checked in 128 bits, before the value is
    // narrowed to qint64.
    const I raw = cents * 100;
    if (raw > Money::MaxRaw)
        return false;
    row.yTotal = *amount;
    row.pTotal = Money::fromRaw(qint64(negative ? -raw : raw));
    // A filled remark is what Close takes as the mark of a card payment, so an ordinary payment
    // has to come with an empty member code.
    row.remark = memberCode;
    return true;
}

// Adds the amounts after the rate (pTotal), not those typed in (yTotal); Close compares this sum
// with the receivable.
Money CheckoutClose::Received(const QVector<PaymentRow> &rows)
{
    Money sum;
    for (const auto &r : rows)
        sum += r.pTotal;
    return sum;
}

// Changes the rows in memory only; stored payment rows keep their amounts until Close writes them.
void CheckoutClose::ClearAmounts(QVector<PaymentRow> &rows)
{
    // The member code goes with the amount: a cleared card row is no card payment.
    for (auto &r : rows) {
        r.yTotal = Money();
        r.pTotal = Money();
        r.remark.clear();
    }
}

// No value can mean no card, no single owner or a failed query; the error text is filled for the
// last alone, so callers must look at it to tell them apart.
std::optional<CardMember> CheckoutClose::FindCardMember(Db &db, const QString &cardText, QString *error)
{
    setError(error, QString());
    // Clients without a card carry an empty CCIP: an empty text is no card.
    if (cardText.isEmpty())
        return std::nullopt;
    // The query asks for two rows at most, which is enough to see that a card is not unique
    // without reading further matches.
    QList<CardMember> found;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client"
                                   " WHERE %1 ORDER BY Aut_ID LIMIT 2")
                        .arg(MemberCards::paymentCardCondition()),
                    MemberCards::paymentCardValues(cardText), [&found](const QSqlQuery &q) {
                        CardMember m;
                        m.clientId = q.value(0).toLongLong();
                        m.code = q.value(1).toString();
                        m.name = q.value(2).toString();
                        m.employeeId = q.value(3).toLongLong();
                        m.planId = q.value(4).toLongLong();
                        found.append(m);
                    })) {
        setError(error, errorOf(db, QStringLiteral("B_Client")));
        return std::nullopt;
    }
    // Two clients with one card: whose it is cannot be told.
    if (found.size() != 1)
        return std::nullopt;
    CardMember m = found.first();
    const auto balance = CardBalance(db, m.code, error);
    if (!balance)
        return std::nullopt;
    m.balance = *balance;
    return m;
}

// The balance is not stored here but summed from the member's ledger, in which Close enters card
// payments as negative amounts.
std::optional<Money> CheckoutClose::CardBalance(Db &db, const QString &memberCode, QString *error)
{
    setError(error, QString());
    // A sum over no rows still returns one row, holding NULL, so a member without ledger entries
    // does not end up in the error branch.
    const auto v = db.scalar(QStringLiteral("SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = ?"), {memberCode});
    if (!v) {
        setError(error, errorOf(db, QStringLiteral("P_VIPMoney")));
        return std::nullopt;
    }
    return Money::fromDb(*v);
}

// Proposes what the card can pay. A balance of 80 against 120 gives 80 and sets the flag, 200
// against 120 gives 120, and a balance of -5 gives 0 with the flag set.
Money CheckoutClose::CardAmount(Money balance, Money receivable, bool *belowReceivable)
{
    const bool below = balance < receivable;
    if (belowReceivable)
        *belowReceivable = below;
    // Never below zero: a negative card payment would put money on the card.
    return std::max(Money(), below ? balance : receivable);
}

// Changes only the state of the table, through the same call SetCheckedOutTables uses; the header
// and payments of the bill are not touched.
TableStateResult CheckoutClose::RequestBill(Db &db, const Clock &clock, const QString &tableCode,
                                            const QString &billNo)
{
    return core::TableStates::SetTableState(db, clock, tableCode, core::OpSetState, core::TableBillRequested,
                                            billNo);
}

// Checks first and writes after: refusals for the bill, plan, mode, shift, balance and cards come
// before the first UPDATE. Later failures, such as a coupon used elsewhere, rely on leaving
// without the commit. The status becomes Closed after the commit has succeeded.
CheckoutClose::CloseResult CheckoutClose::Close(Db &db, const Clock &clock, const CloseRequest &request)
{
    CloseResult r;
    // Fills the shared result and returns a copy, so amounts worked out before a refusal, such as
    // receivable and received, still reach the caller.
    auto refuse = [&](Status status, const QString &messageId = QString(), const QString &message = QString()) {
        r.status = status;
        r.messageId = messageId;
        r.message = message;
        return r;
    };
    // For statements run directly on db. Helpers that return their own error text are handled by
    // hand below, so that this text is kept.
    auto dbFail = [&](const QString &what) {
        r.status = Status::DbError;
        r.messageId = kMsgDbError;
        r.message.clear();
        r.error = errorOf(db, what);
        return r;
    };

    // Every check reads under the transaction that writes, so the Total checked
    // is the Total closed and the card balances hold until the commit. Leaving
    // without commit rolls back whatever was written.
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin"));

    {
        QString error;
        // Taken before the header lock. Keep the order of tables, header and members when adding
        // steps: two transactions taking the same locks in opposite orders can block each other.
        if (!LockBillTables(db, request.billId, &error)) {
            r.status = Status::DbError;
            r.messageId = kMsgDbError;
            r.error = error;
            return r;
        }
    }
    // The header, locked, and whether its plan and its mode are there.
    const auto h = db.firstRow(QStringLiteral("SELECT BNo, Total, isFinish, disFAAut_ID, B_XFAut_ID, CAut_ID, V_ID,"
                                              " (SELECT COUNT(*) FROM disFA WHERE disFA.Aut_ID = XFMaster.disFAAut_ID),"
                                              " (SELECT COUNT(*) FROM B_XF WHERE B_XF.Aut_ID = XFMaster.B_XFAut_ID)"
                                              " FROM XFMaster WHERE Aut_ID = ?")
                                   + db.dialect().forUpdate(),
                               {request.billId});
    if (!h)
        return dbFail(QStringLiteral("XFMaster"));
    // A missing bill shows up here and not at the table locks, which do not report it.
    if (h->isEmpty())
        return refuse(Status::NoBill, kMsgNoBill);
    const QString billNo = h->value(0).toString();
    const Money total = Money::fromDb(h->value(1));
    const bool finished = h->value(2).toInt() != 0;
    const qint64 planId = h->value(3).toLongLong();
    const qint64 modeId = h->value(4).toLongLong();
    const qint64 clientId = h->value(5).toLongLong();
    const QString memberCode = h->value(6).toString();
    // Tested before the plan, the mode and the shift, so a second close of the same bill is told
    // that it is closed and not that something is missing.
    if (finished)
        return refuse(Status::AlreadyClosed, kMsgAlreadyClosed);
    // No plan or mode chosen (0) is none, whatever rows there are.
    if (planId == 0 || h->value(7).toInt() == 0)
        return refuse(Status::NoPlan, QString(), kMsgNoPlan);
    if (modeId == 0 || h->value(8).toInt() == 0)
        return refuse(Status::NoMode, QString(), kMsgNoMode);
    if (!request.shiftOnThisMachine)
        return refuse(Status::NoShift, kMsgNoShift);

    // The amount owed is the Total stored in the locked header, not a figure sent along with the
    // request.
    r.receivable = total;
    r.received = Received(request.payments);
    const CheckoutChange c = CheckoutCalc::change(request.changeMode, total, r.received);
    r.change = c.change;
    r.writtenOff = c.writtenOff;
    // Catches what the change mode does not cover. 100 received for 96.50 balances with 3.50
    // change in mode 0; in mode 1 the same receipt gives no change and is refused, as is 90 in
    // mode 0.
    if (r.receivable != r.received - r.change + r.writtenOff)
        return refuse(Status::Unbalanced, kMsgUnbalanced);

    // Card payments in row order, and what each member pays by card on this bill.
    QVector<PaymentRow> rows = request.payments;
    // Stable, so that a row given twice keeps its order and the later amounts can win further
    // down.
    std::stable_sort(rows.begin(), rows.end(), [](const PaymentRow &a, const PaymentRow &b) { return a.id < b.id; });
    QStringList members;
    QHash<QString, Money> paidByCard;
    for (const auto &row : rows) {
        // Selection goes by the member code and not by the name of the payment way: a row without
        // a code takes nothing from a card.
        if (row.remark.isEmpty())
            continue;
        // The ledger entry is the negated payment, so a negative payment would add money to the
        // card.
        if (row.pTotal.sign() < 0)
            return refuse(Status::CardNegative, kMsgCardNegative);
        if (!paidByCard.contains(row.remark))
            members << row.remark;
        // Summed for each member, because the balance must cover the rows together: two payments
        // of 60 on a card with 100 fit singly but not as 120.
        paidByCard[row.remark] += row.pTotal;
    }
    for (const QString &code : members) {
        // Locked so no other close takes from the same card before this commit.
        QList<qint64> ids;
        // Two matching clients are both locked and then refused below, since the code does not say
        // whose ledger to use.
        if (!db.eachRow(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = ?") + db.dialect().forUpdate(), {code},
                        [&ids](const QSqlQuery &q) { ids << q.value(0).toLongLong(); }))
            return dbFail(QStringLiteral("B_Client"));
        // None, or two clients with one code: whose card it is cannot be told.
        if (ids.size() != 1)
            return refuse(Status::CardUnknown, kMsgCardUnknown);
        // Read once the member is locked: a close that took from the card
        // meanwhile has committed its ledger row.
        QString error;
        const auto balance = CardBalance(db, code, &error);
        if (!balance) {
            r.status = Status::DbError;
            r.messageId = kMsgDbError;
            r.error = error;
            return r;
        }
        // Paying exactly the balance is allowed and leaves the card at zero.
        if (paidByCard.value(code) > *balance)
            return refuse(Status::CardOverBalance, kMsgCardBelow);
    }

    // Read once, so the header's GathDate and the ledger entries of this close carry the same
    // time.
    const QDateTime now = clock.now();
    const QVariant nowDb = dates::toDb(now);
    // The isFinish condition makes the change from open to closed happen once; RETURNING shows
    // whether a row was changed, which the check after it depends on.
    const auto closed = db.scalar(
        QStringLiteral("UPDATE XFMaster SET isFinish = 1, GathTotal = ?, NoGath = ?, Return = ?, GathUID = ?,"
                       " GathName = ?, ClassID = ?, iGathType = ?, GathRemark = ?, isTicket = ?, TicketNo = ?,"
                       " TicketTotal = ?, GathDate = ? WHERE Aut_ID = ? AND isFinish = 0 RETURNING Aut_ID"),
        {r.received.toDb(), r.writtenOff.toDb(), r.change.toDb(), request.operatorId, request.operatorName,
         request.shiftId, request.changeMode, request.gathRemark, request.isTicket ? 1 : 0, request.ticketNo,
         request.ticketTotal.toDb(), nowDb, request.billId});
    if (!closed)
        return dbFail(QStringLiteral("XFMaster"));
    if (closed->isNull())
        return refuse(Status::AlreadyClosed, kMsgAlreadyClosed);

    // The amounts of every payment row in one statement (a row given twice takes
    // its last amounts); each must be a row of this bill.
    if (!rows.isEmpty()) {
        // Each id goes into the statement once: with two source rows for one target, UPDATE ...
        // FROM does not say which of them is used. order keeps the sequence, last the final
        // amounts.
        QList<qint64> order;
        QHash<qint64, PaymentRow> last;
        for (const auto &row : rows) {
            if (!last.contains(row.id))
                order << row.id;
            last.insert(row.id, row);
        }
        const QString n = batch::numericType();
        batch::RowBatch amounts({batch::integerType(), n, n, QString()});
        for (qint64 id : order) {
            const PaymentRow &row = last.value(id);
            amounts.add({row.id, row.yTotal.toDb(), row.pTotal.toDb(), row.remark});
        }
        // Collects the ids the database really changed. The XFMasterAut_ID condition skips a row
        // of another bill without an error, so the comparison below is what finds it.
        QSet<qint64> written;
        for (const auto &chunk : amounts.chunks()) {
            if (!db.eachRow(QStringLiteral("UPDATE XFPayList SET YTotal = v.column2, PTotal = v.column3, Remark = v.column4"
                                           " FROM %1 WHERE XFPayList.Aut_ID = v.column1 AND XFPayList.XFMasterAut_ID = ?"
                                           " RETURNING Aut_ID")
                                .arg(chunk.values),
                            chunk.params + QVariantList{request.billId},
                            [&written](const QSqlQuery &q) { written.insert(q.value(0).toLongLong()); }))
                return dbFail(QStringLiteral("XFPayList"));
        }
        for (qint64 id : order) {
            if (!written.contains(id)) {
                // Set on db by hand because no statement failed, and dbFail takes its text from
                // there.
                db.setError(QStringLiteral("payment row %1 is not a row of bill %2").arg(id).arg(request.billId));
                return dbFail(QStringLiteral("XFPayList"));
            }
        }
    }

    // One ledger row per card payment, numbered over the bill, one time for all;
    // each paying member's stored value follows his ledger.
    QVector<CardEntry> ledger;
    for (const auto &row : rows) {
        // The sign turns a payment into a withdrawal: 60.00 paid by card is entered as -60.00,
        // which CardBalance then sums in.
        if (!row.remark.isEmpty())
            ledger.append({row.remark, -row.pTotal});
    }
    {
        QString error;
        // Each paying member was locked above, before his balance was read.
        if (!StoredValue::Post(db, ledger, kCardPaymentKind, billNo, now, request.operatorName, &error,
                               StoredValue::Locks::Held)) {
            r.status = Status::DbError;
            r.messageId = kMsgDbError;
            r.error = error;
            return r;
        }
    }

    const auto coupons = Coupons::WriteBillCoupons(db, tx, request.billId, billNo, request.coupons);
    // Looked at before ok, so that the window gets the list of coupons to take off the bill and
    // not a general database error.
    if (!coupons.usedElsewhere.isEmpty()) {
        // Another bill has used a coupon: the whole close goes back.
        r.couponsUsedElsewhere = coupons.usedElsewhere;
        return refuse(Status::CouponUsed, Coupons::usedElsewhereMessageId());
    }
    if (!coupons.ok) {
        r.status = Status::DbError;
        r.messageId = kMsgDbError;
        r.error = QStringLiteral("XFTicket: ") + coupons.error;
        return r;
    }
    r.couponsPassedOver = coupons.passedOver;

    if (clientId != 0 || !memberCode.isEmpty()) {
        QString error;
        // The client key wins over the member code: with a key the code is passed empty. Points
        // are earned on the bill's Total, not on the money received.
        if (!AddMemberPoints(db, clock, clientId, clientId != 0 ? QString() : memberCode, total, &error)) {
            r.status = Status::DbError;
            r.messageId = kMsgDbError;
            r.error = error;
            return r;
        }
    }

    // The tables last, in the same transaction: no crash can leave a paid bill
    // on an occupied table.
    if (!billNo.isEmpty()) {
        QString error;
        if (!SetCheckedOutTables(db, clock, billNo, request.isClearRoom, &error)) {
            r.status = Status::DbError;
            r.messageId = kMsgDbError;
            r.error = QStringLiteral("B_CRoom: ") + error;
            return r;
        }
    }

    if (!tx.commit())
        return dbFail(QStringLiteral("commit"));
    r.status = Status::Closed;
    return r;
}

// Adds the bill to the client's spending, works out the points and raises the discount plan if a
// new level is reached. With a rule of 1 point for 10, a bill of 128 earns 12.80. Without a client
// key or code, or when no client matches, it returns true with nothing credited.
bool CheckoutClose::AddMemberPoints(Db &db, const Clock &clock, qint64 clientId, const QString &memberCode,
                                    Money billTotal, QString *error)
{
    setError(error, QString());
    auto fail = [&](const QString &what) {
        setError(error, errorOf(db, what));
        return false;
    };
    if (clientId == 0 && memberCode.isEmpty())
        return true;
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));

    // The client, locked, with the points rule (its first row).
    const bool byId = clientId != 0;
    const auto c = db.firstRow(
        QStringLiteral("SELECT Aut_ID, XFTotal, RecordTotal, disFAAut_ID,"
                       " (SELECT Total FROM B_ClientRecordRule ORDER BY Aut_ID LIMIT 1),"
                       " (SELECT Record FROM B_ClientRecordRule ORDER BY Aut_ID LIMIT 1) FROM B_Client WHERE ")
            + (byId ? QStringLiteral("Aut_ID = ?") : QStringLiteral("C_ID = ? ORDER BY Aut_ID LIMIT 1"))
            + db.dialect().forUpdate(),
        {byId ? QVariant(clientId) : QVariant(memberCode)});
    if (!c)
        return fail(QStringLiteral("B_Client"));
    if (c->isEmpty())
        return tx.commit() || fail(QStringLiteral("commit"));
    const qint64 id = c->value(0).toLongLong();
    Money spent = Money::fromDb(c->value(1));
    Money points = Money::fromDb(c->value(2));
    // Kept as read, so a client without a plan who reaches no level gets NULL written back and not
    // 0.
    QVariant planValue = c->value(3);
    const qint64 plan = planValue.toLongLong();
    const Money ruleTotal = Money::fromDb(c->value(4));
    const Money ruleRecord = Money::fromDb(c->value(5));

    spent += billTotal;
    // A rule total of zero cannot be divided by and earns no points; the spending is still added.
    if (!ruleTotal.isZero()) {
        const auto earned = mulDiv(billTotal, ruleRecord, ruleTotal);
        if (!earned) {
            db.setError(QStringLiteral("points out of range"));
            return fail(QStringLiteral("B_ClientRecordRule"));
        }
        points += *earned;
    }

    // The level reached with the greatest plan key; a plan is only ever raised.
    const auto level = db.scalar(QStringLiteral("SELECT disFAAut_ID FROM B_ClientRecordRuleDetail WHERE Record <= ?"
                                                " ORDER BY disFAAut_ID DESC LIMIT 1"),
                                 {points.toDb()});
    if (!level)
        return fail(QStringLiteral("B_ClientRecordRuleDetail"));
    // With levels at 100 for plan 2 and 500 for plan 3, 520 points give plan 3. A client on plan 2
    // moves up to it, and one already on plan 4 stays there.
    if (!level->isNull() && plan < level->toLongLong())
        planValue = level->toLongLong();

    // Writes whole values computed from the earlier read, which holds because the client's row has
    // been locked since then.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET XFTotal = ?, RecordTotal = ?, ZhXFDate = ?, disFAAut_ID = ?"
                                " WHERE Aut_ID = ?"),
                 {spent.toDb(), points.toDb(), dates::toDb(clock.now()), planValue, id}))
        return fail(QStringLiteral("B_Client"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return true;
}

// Takes the spending and points of a bill off again with the formula of AddMemberPoints, using the
// points rule as it stands at the time of the call. The discount plan and the date of the last
// purchase stay as they are.
bool CheckoutClose::TakeBackMemberPoints(Db &db, qint64 clientId, const QString &memberCode, Money billTotal,
                                        QString *error)
{
    setError(error, QString());
    auto fail = [&](const QString &what) {
        setError(error, errorOf(db, what));
        return false;
    };
    if (clientId == 0 && memberCode.isEmpty())
        return true;
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    const bool byId = clientId != 0;
    const auto c = db.firstRow(
        QStringLiteral("SELECT Aut_ID, (SELECT Total FROM B_ClientRecordRule ORDER BY Aut_ID LIMIT 1),"
                       " (SELECT Record FROM B_ClientRecordRule ORDER BY Aut_ID LIMIT 1) FROM B_Client WHERE ")
            + (byId ? QStringLiteral("Aut_ID = ?") : QStringLiteral("C_ID = ? ORDER BY Aut_ID LIMIT 1"))
            + db.dialect().forUpdate(),
        {byId ? QVariant(clientId) : QVariant(memberCode)});
    if (!c)
        return fail(QStringLiteral("B_Client"));
    if (c->isEmpty())
        return tx.commit() || fail(QStringLiteral("commit"));
    const Money ruleTotal = Money::fromDb(c->value(1));
    const Money ruleRecord = Money::fromDb(c->value(2));
    // Stays zero when the rule total is zero; the spending is still taken back in that case.
    Money earned;
    if (!ruleTotal.isZero()) {
        const auto e = mulDiv(billTotal, ruleRecord, ruleTotal);
        if (!e) {
            db.setError(QStringLiteral("points out of range"));
            return fail(QStringLiteral("B_ClientRecordRule"));
        }
        earned = *e;
    }
    // Relative updates on the locked row: what others added meanwhile stays.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET XFTotal = COALESCE(XFTotal, 0) - ?,"
                                " RecordTotal = COALESCE(RecordTotal, 0) - ? WHERE Aut_ID = ?"),
                 {billTotal.toDb(), earned.toDb(), c->value(0)}))
        return fail(QStringLiteral("B_Client"));
    return tx.commit() || fail(QStringLiteral("commit"));
}

namespace {

// The tables of a bill: its own and those of its banquet (XFRoom), each once
// (codes compare case-insensitively), in that order. The bill is the one of
// that number, or with billId the one of that Aut_ID.
std::optional<QStringList> billTables(Db &db, const QString &billNo, QString *error, qint64 billId = 0)
{
    QStringList tables;
    // Drops empty codes and repeats, so that a table named by both the header and the banquet is
    // locked and set once.
    auto add = [&tables](const QString &code) {
        if (code.isEmpty())
            return;
        for (const QString &t : tables)
            if (t.compare(code, Qt::CaseInsensitive) == 0)
                return;
        tables << code;
    };
    // One read: the header's table first, then the banquet's in Aut_ID order.
    const QString sql =
        billId != 0 ? QStringLiteral("SELECT R_ID, 0 AS part, 0 AS Aut_ID FROM XFMaster WHERE Aut_ID = ? AND BNo <> ''"
                                     " UNION ALL SELECT R_ID, 1, Aut_ID FROM XFRoom"
                                     " WHERE BNo = (SELECT BNo FROM XFMaster WHERE Aut_ID = ? AND BNo <> '') ORDER BY 2, 3")
                    : QStringLiteral("SELECT R_ID, 0 AS part, 0 AS Aut_ID FROM XFMaster WHERE BNo = ? AND BNo <> ''"
                                     " UNION ALL SELECT R_ID, 1, Aut_ID FROM XFRoom WHERE BNo = ? ORDER BY 2, 3");
    // Both statements have two placeholders, one in each half of the union, and both take the same
    // key.
    const QVariant key = billId != 0 ? QVariant(billId) : QVariant(billNo);
    if (!db.eachRow(sql, {key, key}, [&add](const QSqlQuery &q) { add(q.value(0).toString()); })) {
        setError(error, errorOf(db, QStringLiteral("XFMaster")));
        return std::nullopt;
    }
    return tables;
}

} // namespace

// Locks the table rows a close will change later. A bill without tables, or one that does not
// exist, returns true with nothing locked.
bool CheckoutClose::LockBillTables(Db &db, qint64 billId, QString *error)
{
    setError(error, QString());
    // Row locks last until the transaction ends; taken outside one they would be gone before the
    // caller could rely on them.
    if (db.transactionDepth() == 0) {
        setError(error, QStringLiteral("tables can only be locked inside a transaction"));
        return false;
    }
    // SQLite: the write transaction holds the whole database already.
    if (db.dialect().isSqlite())
        return true;
    auto tables = billTables(db, QString(), error, billId);
    if (!tables)
        return false;
    // One order for every station, so two closes never wait on each other in a circle.
    QStringList codes = *tables;
    // Compared without regard to case, like the lower() in the query, so two spellings of a code
    // sort to the same place at different stations.
    std::sort(codes.begin(), codes.end(),
              [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    for (const QString &code : std::as_const(codes)) {
        // A code without a row in B_CRoom locks nothing and is not an error here.
        if (!db.exec(QStringLiteral("SELECT Aut_ID FROM B_CRoom WHERE lower(R_ID) = lower(?)") + db.dialect().forUpdate(),
                     {code})) {
            setError(error, errorOf(db, QStringLiteral("B_CRoom")));
            return false;
        }
    }
    return true;
}

// Sets the tables to checked out and, if asked, releases them in a second pass. A failure at one
// table returns before the commit, so the tables already changed go back too.
bool CheckoutClose::SetCheckedOutTables(Db &db, const Clock &clock, const QString &billNo, bool isClearRoom,
                                        QString *error)
{
    setError(error, QString());
    // An empty number would match every unnumbered banquet row.
    if (billNo.isEmpty()) {
        setError(error, QStringLiteral("bill without a number"));
        return false;
    }
    // All tables change together or none does.
    Transaction tx(db);
    if (!tx.isActive()) {
        setError(error, errorOf(db, QStringLiteral("begin")));
        return false;
    }
    const auto found = billTables(db, billNo, error);
    if (!found)
        return false;
    const QStringList tables = *found;
    // Passes the bill number along with each change and hands on the error of the table that
    // failed.
    auto apply = [&](const QString &code, int op, int state) {
        const auto r = core::TableStates::SetTableState(db, clock, code, op, state, billNo);
        if (!r.ok())
            setError(error, r.error);
        return r.ok();
    };
    for (const QString &code : tables)
        if (!apply(code, core::OpSetState, core::TableCheckedOut))
            return false;
    // Comes after the first loop has finished, so each table goes through the checked-out state
    // before it is released.
    if (isClearRoom)
        for (const QString &code : tables)
            if (!apply(code, core::OpRelease, 0))
                return false;
    if (!tx.commit()) {
        setError(error, errorOf(db, QStringLiteral("commit")));
        return false;
    }
    return true;
}

QString CashDrawer::PortDevice(const QString &appPath, const QString &port)
{
    return ports::deviceFor(appPath, port);
}

// The markers are tried in the order of the list and the first file found decides, so further
// marker files beside it have no effect.
QByteArray CashDrawer::KickBytes(const QString &appPath)
{
    // Drawers differ in the pin and pulse length they want; the shop drops a
    // marker file beside the program to pick its model's bytes.
    static const struct {
        const char *marker;
        QByteArray bytes;
    } markers[] = {
        {"Money1.txt", QByteArray("\x1B\x70\x00\x3C\xFF", 5)},
        {"Money2.txt", QByteArray("\x1B\x70\x00\x3C\xFF", 5)},
        {"Money3.txt", QByteArray("\x1B\x1B\x70\x07", 4)},
        {"Money4.txt", QByteArray("\x1B\x70\x00\x64\x64", 5)},
    };
    const QDir dir(appPath);
    for (const auto &m : markers)
        if (QFileInfo::exists(dir.filePath(QLatin1String(m.marker))))
            return m.bytes;
    // Without a marker file this sequence is used, the same one the shorter SendPulse sends; keep
    // the two alike.
    return QByteArray("\x1B\x70\x00\x3C\xF0", 5);
}

CashDrawer::Pulse CashDrawer::SendPulse(const QString &device, int timeoutMs)
{
    return SendPulse(device, QByteArray("\x1B\x70\x00\x3C\xF0", 5), timeoutMs);
}

// Translates the outcome of the port write into the drawer's own values, so callers do not depend
// on the ports types.
CashDrawer::Pulse CashDrawer::SendPulse(const QString &device, const QByteArray &pulse, int timeoutMs)
{
    switch (ports::write(device, pulse, timeoutMs)) {
    case ports::WriteOutcome::Written:
        return Pulse::Written;
    case ports::WriteOutcome::OpenFailed:
        return Pulse::OpenFailed;
    case ports::WriteOutcome::WriteFailed:
        return Pulse::WriteFailed;
    case ports::WriteOutcome::TimedOut:
        return Pulse::TimedOut;
    }
    // Reached only by a value outside the cases above; it is reported as a port that did not open.
    return Pulse::OpenFailed;
}

// Returns true also when there is nothing to do, such as an unknown mode or no program set, so a
// shop without a drawer sees no error. The port mode explains a failure in message; the program
// mode returns false with message empty.
bool CashDrawer::Open(const QString &appPath, const QString &mode, const QString &boxFile, QString *message,
                      int timeoutMs)
{
    setError(message, QString());
    if (mode == kDrawerToPrinter) {
        switch (SendPulse(PortDevice(appPath, kDrawerPort), KickBytes(appPath), timeoutMs)) {
        case Pulse::Written:
            return true;
        case Pulse::OpenFailed:
            setError(message, QStringLiteral("无法打开数据端口:") + kDrawerPort);
            return false;
        case Pulse::WriteFailed:
            setError(message, QStringLiteral("无法数据"));
            return false;
        case Pulse::TimedOut:
            setError(message, kMsgNoAnswer + kDrawerPort);
            return false;
        }
        return false;
    }
    if (mode == kDrawerProgram) {
        // The mode is chosen but no program is named: treated as no drawer, not as a failure.
        if (boxFile.isEmpty())
            return true;
        // The setting names the program itself: started without a shell or arguments.
        return QProcess::startDetached(boxFile, {});
    }
    // A mode that is neither of the two settings means no drawer is driven from here.
    return true;
}

} // namespace zq::dinein
