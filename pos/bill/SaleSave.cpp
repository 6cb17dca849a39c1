/*
 * Stores one finished till bill, with its lines, payments, card bookings and member points, in a
 * single transaction. SaveSale first checks that the sums agree and, if a card has to be charged
 * remotely, that the card server answers. It then makes the local writes and charges remote cards
 * last, because a rollback cannot take those back. Every charge that may stand is kept in a list,
 * and the two shared exits roll back and cancel what is in it: failed also logs and keeps the bill
 * in files, refused only reports. The bill receives its row ids after the commit.
 */
#include "SaleSave.h"

#include "CheckoutClose.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "ErrorBill.h"
#include "ErrorLog.h"
#include "LimitedSale.h"
#include "StoredValue.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace zq::pos {

namespace {

const QString kLogSection = QStringLiteral("SnaptillSaveLog");
const QString kMsgCardServerDown = QStringLiteral("1193");
const QString kMsgCardRefused = QStringLiteral("1720");
const QString kMsgAlreadyStored = QStringLiteral("1721");
const QString kMsgCardUnknown = QStringLiteral("1725");

// An id of 0 means none and is stored as NULL, so it never looks like a reference to a row 0.
QVariant idOrNull(qint64 id)
{
    return id != 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::LongLong));
}

QVariant intOrNull(int v)
{
    return v != 0 ? QVariant(v) : QVariant(QMetaType(QMetaType::Int));
}

// present alone decides: a taken amount of zero is stored as zero, not as NULL.
QVariant moneyOrNull(bool present, const Money &m)
{
    return present ? m.toDb() : QVariant(QMetaType(QMetaType::QString));
}

// A card-server payment that may stand charged on the server.
struct Posted {
    QString key;
    // Member and amount are carried for the log line; the cancel call is given the key.
    QString member;
    Money amount;
};

// Gives back what this save charged on the card server; a key whose cancel
// does not get through is logged with bill, member and amount for a person to
// settle.
QStringList cancelPosted(CardPayGateway *server, const QList<Posted> &posted, const QString &billNo,
                         const SaleContext &context, const QDateTime &now)
{
    QStringList lost;
    // Without a gateway nothing can have been charged, because SaveSale adds to posted only after
    // a call to the server.
    if (!server)
        return lost;
    // A cancel that fails does not stop the loop, so the remaining charges are still given back.
    for (const Posted &p : posted) {
        const CardCharge c = server->cancel(p.key, context.operatorName);
        if (c.outcome == CardServerOutcome::Ok)
            continue;
        lost << p.key;
        ErrorLog::append(kLogSection,
                         QStringLiteral("储值卡退款未完成：单号 %1，会员 %2，金额 %3，扣款号 %4（%5）")
                             .arg(billNo, p.member, p.amount.toString(2), p.key, c.error.left(200)),
                         now);
    }
    return lost;
}

} // namespace

bool CardServerGateway::connect()
{
    return m_server.ConnectCardServer();
}

CardCharge CardServerGateway::pay(const QString &cardText, const QString &key, const Money &amount,
                                  const QString &billNo, const QString &operatorName)
{
    return m_server.PayWithKey(cardText, key, amount, billNo, operatorName);
}

CardCharge CardServerGateway::cancel(const QString &key, const QString &operatorName)
{
    return m_server.CancelKey(key, operatorName);
}

QString SaleSave::logSection()
{
    return kLogSection;
}

QString SaleSave::unbalancedText()
{
    return QStringLiteral("收款金额不对，请检查！");
}

QString SaleSave::failedText()
{
    return QStringLiteral("保存收款时，程序出错！");
}

QString SaleSave::cardOverBalanceText()
{
    return QStringLiteral("储值卡余额不足，需另加其他收款方式结算！");
}

QString SaleSave::limitedSaleText(const QString &dishName, const Money &left)
{
    return QStringLiteral("出品【") + dishName + QStringLiteral("】限量销售，剩下") + left.toPlainString();
}

QString SaleSave::defaultPlate()
{
    return QStringLiteral("前台快餐");
}

// A bill without a number never conflicts, so several of them can be stored. For a number already
// in use the insert adds no row and RETURNING yields nothing, which SaveSale reads as
// AlreadyStored. PostgreSQL accepts this clause only with a unique index on BNo that fits the
// condition.
QString SaleSave::headNumberTaken()
{
    return QStringLiteral(" ON CONFLICT (BNo) WHERE BNo <> '' DO NOTHING RETURNING Aut_ID");
}

// Appends one id per line in list order; SaveSale later hands them back by index. After a false
// return some lines may already be inserted, so the caller must roll back.
bool SaleSave::insertLines(Db &db, qint64 billId, const PosBill &bill, const QDateTime &now, QList<qint64> &lineIds)
{
    for (const PosBillLine &l : bill.lines) {
        const auto id = db.scalar(
            QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, C_BarCode, Unit,"
                           " DYPrice, YPrice, SPrice, Amount, disCount, AddPrice, SongAmount, TuiAmount, FeiAmount,"
                           " JGWay, JPrice, YTotal, Total, TypeName, Remark1, isTJ, isZJ, isPrice, isKCPrint,"
                           " isPrint, isTaoCan, B_TaoCanAut_ID, TNo, XDate, Operator, TCEName)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                           " ?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
            {billId, intOrNull(l.No), idOrNull(l.B_ChuPinAut_ID), l.C_ID, l.C_Name, l.C_BarCode, l.Unit,
             l.DYPrice.toDb(), l.YPrice.toDb(), l.SPrice.toDb(), l.Amount.toDb(), l.disCount.toDb(),
             l.AddPrice.toDb(), l.SongAmount.toDb(), l.TuiAmount.toDb(), l.FeiAmount.toDb(), l.JGWay,
             l.JPrice.toDb(), l.YTotal.toDb(), l.Total.toDb(), l.TypeName, l.Remark1, l.isTJ ? 1 : 0,
             l.isZJ ? 1 : 0, l.isPrice ? 1 : 0, l.isKCPrint ? 1 : 0, l.isPrint ? 1 : 0, l.isHead() ? 1 : 0,
             idOrNull(l.B_TaoCanAut_ID), intOrNull(l.TNo), dates::toDb(l.XDate.isValid() ? l.XDate : now),
             l.Operator, l.TCEName});
        // No result means the statement failed, a null one that no id came back; neither can be
        // matched to a line.
        if (!id || id->isNull())
            return false;
        lineIds << id->toLongLong();
    }
    return true;
}

// For 86 due and 100 taken, paid is 100 and change 14. For 86 due and 80 taken, change is zero and
// the sums do not meet, so SaveSale turns the bill down. Rows not taken are ignored.
void SaleSave::Reckon(const PosBill &bill, Money &receivable, Money &paid, Money &change, Money &writeOff)
{
    receivable = bill.head.Total;
    paid = Money();
    for (const PosPayRow &p : bill.payments) {
        if (p.taken)
            paid += p.PTotal;
    }
    change = paid > receivable ? paid - receivable : Money();
    // With the write-off fixed at zero, a short payment cannot be made to balance.
    writeOff = Money();
}

// The returns ahead of the transaction, for an empty bill, unequal sums or a card server that does
// not answer, write nothing to the database and charge no card. Later ones go through failed,
// refused or the commit.
SaleSaveResult SaleSave::SaveSale(Db &db, const Clock &clock, PosBill &bill, const SaleContext &context)
{
    using Status = SaleSaveResult::Status;
    SaleSaveResult r;
    r.billNo = bill.head.BNo;
    if (!bill.hasHead || bill.lines.isEmpty()) {
        r.status = Status::Empty;
        return r;
    }
    Reckon(bill, r.receivable, r.paid, r.change, r.writeOff);
    // With 86 due and 100 taken this reads 86 = 100 - 14 + 0. Any excess has become change, so
    // only a payment below the amount due fails here.
    if (r.receivable != r.paid - r.change + r.writeOff) {
        r.status = Status::Unbalanced;
        r.message = unbalancedText();
        return r;
    }

    // Card payments in row order: k = 1, 2, ... numbers them over the bill.
    QList<int> cardRows;
    for (int i = 0; i < bill.payments.size(); ++i) {
        const PosPayRow &p = bill.payments.at(i);
        // A row is a card payment when it is taken, has a Remark, which serves below as the
        // member's C_ID, and is not zero.
        if (!p.taken || p.Remark.isEmpty() || p.PTotal.isZero())
            continue;
        // A card payment never puts money on a card.
        if (p.PTotal.sign() < 0) {
            r.status = Status::Unbalanced;
            r.message = unbalancedText();
            return r;
        }
        cardRows << i;
    }
    // The server is asked only when the bill has a card payment, so a cash bill can be saved while
    // it is down.
    const bool viaServer = context.cardServerMode && !cardRows.isEmpty();
    if (viaServer && (!context.cardServer || !context.cardServer->connect())) {
        r.status = Status::CardServerDown;
        r.messageId = kMsgCardServerDown;
        r.error = QStringLiteral("card server not reachable");
        return r;
    }

    // Read once, so the payment date, the ledger entries and the log lines of one save carry the
    // same time.
    const QDateTime now = clock.now();
    const QVariant nowDb = dates::toDb(now);
    const QString plate = context.plate;
    const QString folder = ErrorBill::folder(context.appPath);
    QList<Posted> posted;

    // Any failure from here on: the log line, the three files, rollback.
    std::optional<Transaction> tx;
    auto failed = [&](const QString &what) -> SaleSaveResult & {
        r.status = Status::Failed;
        r.message = failedText();
        // An error text set by the caller is more exact and is kept. The database's own text is
        // fetched before the rollback, which runs on the same connection and could replace it.
        if (r.error.isEmpty())
            r.error = what + QStringLiteral(": ") + db.lastError();
        // Rolling back before the cancels releases the row locks, so other tills do not wait on
        // them while the card server is being called.
        if (tx)
            tx->rollback();
        r.cancelsLost = cancelPosted(context.cardServer, posted, bill.head.BNo, context, now);
        ErrorLog::append(kLogSection, QStringLiteral("%1 %2").arg(bill.head.BNo, r.error), now);
        // The files belong to a bill number, by which moveToSaved later puts them away, so a bill
        // without one leaves only the log line.
        if (!bill.head.BNo.isEmpty()) {
            QString fileError;
            // Trouble with the files is only logged; the result still reports the failed save.
            if (!ErrorBill::write(folder, bill, plate, &r.errorFiles, &fileError))
                ErrorLog::append(kLogSection, QStringLiteral("%1 %2").arg(bill.head.BNo, fileError), now);
        }
        return r;
    };
    // A refusal: rollback, a message, nothing logged or kept in files.
    auto refused = [&](Status status, const QString &message, const QString &messageId) -> SaleSaveResult & {
        r.status = status;
        r.message = message;
        r.messageId = messageId;
        if (tx)
            tx->rollback();
        r.cancelsLost = cancelPosted(context.cardServer, posted, bill.head.BNo, context, now);
        return r;
    };

    tx.emplace(db);
    if (!tx->isActive())
        return failed(QStringLiteral("begin"));

    // The head. A number another station stored meanwhile (a restored bill
    // saved at two tills) inserts nothing: on PostgreSQL the insert waits for
    // the other transaction and then finds the number taken.
    const PosBillHead &h = bill.head;
    // X_ID gets the default text when no plate is given, while MRemark stores the plate as it
    // came, even if empty.
    const QString xId = plate.isEmpty() ? defaultPlate() : plate;
    // GathTotal is the money taken before change and Return the change, so 86 paid with 100 is
    // stored as Total 86, GathTotal 100, Return 14.
    const auto headId = db.scalar(
        QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, TCWay, X_ID,"
                       " C_Name, CAut_ID, tcB_EmployeeAut_ID, V_ID, MNum, Remark, MRemark, isFinish, YTotal, Total,"
                       " XFTotal, disCount, disMemo, GathTotal, GathRate, NoGath, Return, GathUID, GathName,"
                       " GathDate, GathRemark, ClassID, OpenUser)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1, ?, ?, ?, ?, ?, ?, 100, ?, ?, ?, ?,"
                       " ?, ?, ?, ?)") + headNumberTaken(),
        {h.BNo, dates::toDb(h.X_Date.isValid() ? h.X_Date : now), h.R_ID, h.R_Name, h.B_XFAut_ID, h.disFAAut_ID,
         h.TCWay, xId, h.C_Name, h.CAut_ID, idOrNull(h.tcB_EmployeeAut_ID), h.V_ID, h.Remark, plate,
         h.YTotal.toDb(), r.receivable.toDb(), r.receivable.toDb(), h.disCount.toDb(), h.disMemo, r.paid.toDb(),
         r.writeOff.toDb(), r.change.toDb(), context.operatorId, context.operatorName, nowDb, h.GathRemark,
         context.shiftId, context.operatorName});
    // Three outcomes are told apart: no value is a failed statement, a null value a number already
    // stored, anything else the new head's id.
    if (!headId)
        return failed(QStringLiteral("XFMaster"));
    if (headId->isNull())
        return refused(Status::AlreadyStored, QString(), kMsgAlreadyStored);
    const qint64 billId = headId->toLongLong();

    // The lines, in list order, then the limited-sale count of each.
    QList<qint64> lineIds;
    if (!insertLines(db, billId, bill, now, lineIds))
        return failed(QStringLiteral("XFDetail"));
    for (const PosBillLine &l : bill.lines) {
        // A set meal's code is no dish code: its portions are counted on its members.
        if (l.isHead())
            continue;
        // Counting happens inside the transaction, so when a later line is refused the rollback
        // also undoes the counts of the lines before it.
        const auto counted = core::LimitedSale::CountSale(db, l.C_ID, l.Amount);
        if (counted.outcome == core::LimitedSaleResult::Outcome::Failed) {
            // Setting r.error first makes failed keep this text instead of asking the database for
            // its last error.
            r.error = QStringLiteral("B_ChuPin: ") + counted.error;
            return failed(QStringLiteral("B_ChuPin"));
        }
        if (counted.outcome == core::LimitedSaleResult::Outcome::Refused) {
            // What is left can be below zero; the message then shows zero.
            const Money left = counted.quantity.sign() < 0 ? Money() : counted.quantity;
            return refused(Status::LimitedSale, limitedSaleText(l.C_Name, left), QString());
        }
    }

    // Every payment row; a way not taken keeps its amounts NULL.
    QList<qint64> payIds;
    // Rows not taken are inserted too, so payIds has one id per payment and can be matched by
    // index after the commit.
    for (const PosPayRow &p : bill.payments) {
        const auto id = db.scalar(
            QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal, Remark)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
            {billId, p.P_ID, p.PName, p.Rate.toDb(), moneyOrNull(p.taken, p.YTotal), moneyOrNull(p.taken, p.PTotal),
             p.Remark});
        if (!id || id->isNull())
            return failed(QStringLiteral("XFPayList"));
        payIds << id->toLongLong();
    }

    // Local card payments: checked again against the ledger with the members
    // locked, so two stations cannot both spend the same balance.
    if (!cardRows.isEmpty() && !context.cardServerMode) {
        // Each member is listed once with the sum of all his rows, while the ledger gets one entry
        // per row. Two rows of 30 and 40 on one card would each fit a balance of 50, but their sum
        // of 70 does not and the bill is refused.
        QStringList members;
        QHash<QString, Money> byMember;
        QVector<dinein::CardEntry> entries;
        for (int i : cardRows) {
            const PosPayRow &p = bill.payments.at(i);
            if (!byMember.contains(p.Remark))
                members << p.Remark;
            byMember[p.Remark] += p.PTotal;
            // The sign is turned because a payment takes money off the card.
            entries.append({p.Remark, -p.PTotal});
        }
        QString error;
        // The lock has to come before the balances are read; a balance read earlier could be spent
        // by another till before Post runs.
        const auto found = dinein::StoredValue::LockMembers(db, members, &error);
        if (!found) {
            r.error = error;
            return failed(QStringLiteral("B_Client"));
        }
        for (const QString &code : members) {
            const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client WHERE C_ID = ?"), {code});
            if (!n)
                return failed(QStringLiteral("B_Client"));
            // Zero rows means the code is unknown, and with two it would be unclear whose money is
            // spent, so both are refused.
            if (n->toInt() != 1)
                return refused(Status::CardUnknown, QString(), kMsgCardUnknown);
            const auto balance = dinein::StoredValue::Balance(db, code, &error);
            if (!balance) {
                r.error = error;
                return failed(QStringLiteral("P_VIPMoney"));
            }
            // A payment equal to the balance passes and leaves the card at zero.
            if (byMember.value(code) > *balance)
                return refused(Status::CardOverBalance, cardOverBalanceText(), QString());
        }
        if (!dinein::StoredValue::Post(db, entries, dinein::StoredValue::paymentKind(), h.BNo, now,
                                       context.operatorName, &error)) {
            r.error = error;
            return failed(QStringLiteral("P_VIPMoney"));
        }
    }

    // The member's consumption and points.
    if (h.CAut_ID != 0 || !h.V_ID.isEmpty()) {
        QString error;
        // The member code is passed only when there is no client id, so the id decides when both
        // are set. Points are based on the amount due, not on the money handed over.
        if (!dinein::CheckoutClose::AddMemberPoints(db, clock, h.CAut_ID, h.CAut_ID != 0 ? QString() : h.V_ID,
                                                    r.receivable, &error)) {
            r.error = error;
            return failed(QStringLiteral("B_Client"));
        }
    }

    // Card-server payments last: every local write has gone through, so only
    // the commit can still fail after a charge, and then the charges go back.
    if (viaServer) {
        int k = 0;
        for (int i : cardRows) {
            const PosPayRow &p = bill.payments.at(i);
            // k rises only for card rows, so the first card payment is 1 even if a cash row stands
            // before it. Bill number and k are all the key is built from.
            const QString key = CardServer::PaymentKey(h.BNo, ++k);
            // Without a key a charge could not be cancelled later, so none is sent; charges
            // already made for this bill go back through failed.
            if (key.isEmpty()) {
                r.error = QStringLiteral("no card payment key for bill \"%1\"").arg(h.BNo);
                return failed(QStringLiteral("P_VIPMoney"));
            }
            // The text read from the card is preferred; without it the member code stands in.
            const QString card = p.cardText.isEmpty() ? p.Remark : p.cardText;
            const CardCharge c = context.cardServer->pay(card, key, p.PTotal, h.BNo, context.operatorName);
            if (c.outcome == CardServerOutcome::Ok) {
                posted.append({key, p.Remark, p.PTotal});
                continue;
            }
            r.error = c.error;
            if (c.outcome == CardServerOutcome::NotReachable) {
                // The charge may have gone through before the answer was lost.
                posted.append({key, p.Remark, p.PTotal});
                return refused(Status::CardServerDown, QString(), kMsgCardServerDown);
            }
            // A clear refusal is not added to posted, as there is nothing to give back for it. If
            // the second card is refused, the first card's charge is cancelled and the whole bill
            // rolled back.
            if (c.error == QLatin1String("balance"))
                return refused(Status::CardRefused, cardOverBalanceText(), QString());
            return refused(Status::CardRefused, QString(), kMsgCardRefused);
        }
    }

    // A failed commit still goes through failed, which cancels the card-server charges made just
    // above.
    if (!tx->commit())
        return failed(QStringLiteral("commit"));
    tx.reset();

    // Set only now, so a save that did not go through leaves no ids of rolled-back rows in the
    // bill. The loops rely on one id per line and per payment, in the same order.
    bill.head.Aut_ID = billId;
    for (int i = 0; i < bill.lines.size(); ++i)
        bill.lines[i].Aut_ID = lineIds.at(i);
    for (int i = 0; i < bill.payments.size(); ++i)
        bill.payments[i].Aut_ID = payIds.at(i);
    r.status = Status::Stored;
    r.billAutId = billId;
    r.savedAt = now;

    // A restored bill's files are done with.
    if (!h.BNo.isEmpty()) {
        QString error;
        // The sale is already committed, so a file that cannot be moved is logged and the status
        // stays Stored.
        if (!ErrorBill::moveToSaved(folder, h.BNo, &error))
            ErrorLog::append(kLogSection, QStringLiteral("%1 %2").arg(h.BNo, error), now);
    }
    return r;
}

} // namespace zq::pos
