/*
 * Finds the bills that may be voided and voids one of them together with everything its sale
 * booked. Void changes the bill, reverses the local card, takes back member points and runs the
 * extra steps inside one transaction, then cancels the card-server payments and commits. Each
 * failure returns before a successful commit, with status, message and error in the Result. The
 * card server is outside the transaction, which is why it is checked before the start and called
 * last.
 */
#include "TillVoid.h"

#include "CheckoutClose.h"
#include "Clock.h"
#include "Db.h"
#include "DeliveryOrders.h"
#include "SaleSave.h"
#include "StoredValue.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace zq::pos {

namespace {

// LIKE pattern that matches text literally ('\' is the escape character).
QString likeLiteral(const QString &text)
{
    // The text "5_0%" becomes "5\_0\%". Unescaped, a typed % would match any run of characters and
    // list bills that do not contain it.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QString TillVoid::doneText(const QString &billNo)
{
    return billNo + QStringLiteral(" 单已经作废！");
}

QString TillVoid::cardServerDownText()
{
    return QStringLiteral("无法连接储值卡服务器");
}

std::optional<QList<VoidCandidate>> TillVoid::Newest(Db &db, const QString &search, QString *error)
{
    // KType = 0 leaves out bills that are already voided, since Void sets KType to 1.
    QString sql = QStringLiteral("SELECT Aut_ID, BNo FROM XFMaster WHERE BNo LIKE 'KC%' AND KType = 0");
    QVariantList params;
    if (!search.isEmpty()) {
        sql += QStringLiteral(" AND BNo LIKE ? ESCAPE '\\'");
        params << QStringLiteral("%") + likeLiteral(search) + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY Aut_ID DESC LIMIT %1").arg(ListSize);
    QList<VoidCandidate> out;
    if (!db.eachRow(sql, params, [&](const QSqlQuery &q) { out.append({q.value(0).toLongLong(), q.value(1).toString()}); })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return out;
}

// The list is made on first use and returned by reference, so callers can add steps. Void runs
// them in list order inside its transaction, and a step that returns false stops the void.
QList<TillVoid::Step> &TillVoid::extraSteps()
{
    static QList<Step> steps{[](Db &db, qint64 billId, QString *error) {
        return DeliveryOrders::removeForBill(db, billId, error);
    }};
    return steps;
}

TillVoid::Result TillVoid::Void(Db &db, const Clock &clock, const Request &request)
{
    Result r;
    // An error text set beforehand is kept; otherwise db.lastError() is read, so this must be
    // called before another statement replaces it.
    auto dbFail = [&](const QString &what) {
        r.status = Status::DbError;
        if (r.error.isEmpty())
            r.error = what + QStringLiteral(": ") + db.lastError();
        return r;
    };
    // Checked before any database work, because the reason is stored in GathRemark.
    if (request.reason.isEmpty()) {
        r.status = Status::NoReason;
        return r;
    }

    // Card payments of the bill, in row order: the sale keyed them k = 1, 2, ...
    // Read before the transaction so the server is asked nothing while rows are locked
    // when it cannot be reached at all.
    if (request.cardServerMode) {
        const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?"
                                                " AND Remark <> '' AND PTotal IS NOT NULL AND PTotal <> 0"),
                                 {request.billId});
        if (!n)
            return dbFail(QStringLiteral("XFPayList"));
        // A bill without card payments can be voided while the server is down, since connect() is
        // tried only when there is something to cancel.
        if (n->toInt() > 0 && (!request.cardServer || !request.cardServer->connect())) {
            r.status = Status::CardServerDown;
            r.message = cardServerDownText();
            r.error = QStringLiteral("card server not reachable");
            return r;
        }
    }

    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin"));

    // The row is read before the UPDATE overwrites it: isFinish, the member and Total are needed
    // below in their old state. forUpdate() adds the lock clause of the database in use.
    const auto bill = db.firstRow(QStringLiteral("SELECT BNo, KType, isFinish, CAut_ID, V_ID, Total FROM XFMaster"
                                                 " WHERE Aut_ID = ?")
                                      + db.dialect().forUpdate(),
                                  {request.billId});
    if (!bill)
        return dbFail(QStringLiteral("XFMaster"));
    if (bill->isEmpty()) {
        r.status = Status::NotFound;
        return r;
    }
    r.billNo = bill->value(0).toString();
    const bool wasPaid = bill->value(2).toInt() != 0;
    // Only a normal bill is voided, and only once, also when two stations try at once.
    QSqlQuery q;
    if (!db.exec(QStringLiteral("UPDATE XFMaster SET KType = 1, GathTotal = 0, isFinish = 1, isZF = 1, Return = 0,"
                                " GathRemark = ? WHERE Aut_ID = ? AND KType = 0"),
                 {request.reason, request.billId}, &q))
        return dbFail(QStringLiteral("XFMaster"));
    // The test KType = 0 is part of the UPDATE, so checking and changing are one step. If two
    // stations void the same bill, one changes the row and the other gets 0 affected rows and
    // message 1820.
    if (q.numRowsAffected() != 1) {
        r.status = Status::AlreadyVoided;
        r.messageId = QStringLiteral("1820");
        return r;
    }
    // Releases the statement before further ones run in the same transaction.
    q.finish();

    // The local card: one opposite "消费" row per member for what the bill still holds.
    QString error;
    // The helper's own error text goes into r.error first, so dbFail keeps it instead of asking
    // db.lastError().
    const auto reversal = dinein::StoredValue::BillReversal(db, r.billNo, &error);
    if (!reversal) {
        r.error = error;
        return dbFail(QStringLiteral("P_VIPMoney"));
    }
    // Nothing is posted for a bill that holds no local card payment.
    if (!reversal->isEmpty()
        && !dinein::StoredValue::Post(db, *reversal, dinein::StoredValue::paymentKind(), r.billNo, clock.now(),
                                      request.operatorName, &error)) {
        r.error = error;
        return dbFail(QStringLiteral("P_VIPMoney"));
    }

    // What the paid sale added to the member goes back; the level stays.
    const qint64 clientId = bill->value(3).toLongLong();
    // The member is found by clientId when there is one; the code is passed only when clientId is
    // 0. An unpaid bill skips this, as no points were added for it.
    const QString memberCode = bill->value(4).toString();
    if (wasPaid && (clientId != 0 || !memberCode.isEmpty())) {
        if (!dinein::CheckoutClose::TakeBackMemberPoints(db, clientId, clientId != 0 ? QString() : memberCode,
                                                         Money::fromDb(bill->value(5)), &error)) {
            r.error = error;
            return dbFail(QStringLiteral("B_Client"));
        }
    }

    for (const Step &step : extraSteps()) {
        if (step && !step(db, request.billId, &error)) {
            r.error = error;
            return dbFail(QStringLiteral("step"));
        }
    }

    // Card-server payments last, by the keys the sale charged them under; a
    // cancel is harmless to repeat, so a void stopped here can simply be retried.
    if (request.cardServerMode) {
        // The key number is the row's place in Aut_ID order: the first row finds an empty list and
        // gets 1, the next gets 2. The filter and order must stay as the sale used them, or the
        // wrong charge would be cancelled.
        QStringList keys;
        if (!db.eachRow(QStringLiteral("SELECT Aut_ID FROM XFPayList WHERE XFMasterAut_ID = ?"
                                       " AND Remark <> '' AND PTotal IS NOT NULL AND PTotal <> 0 ORDER BY Aut_ID"),
                        {request.billId}, [&](const QSqlQuery &) {
                            keys << CardServer::PaymentKey(r.billNo, int(keys.size()) + 1);
                        }))
            return dbFail(QStringLiteral("XFPayList"));
        for (const QString &key : keys) {
            // An empty key was still added to the list, so the rows after it keep their numbers.
            if (key.isEmpty())
                continue;
            const CardCharge c = request.cardServer ? request.cardServer->cancel(key, request.operatorName) : CardCharge{};
            if (c.outcome == CardServerOutcome::Ok) {
                r.cancelled << key;
                continue;
            }
            r.error = c.error;
            if (c.outcome == CardServerOutcome::NotReachable) {
                r.status = Status::CardServerDown;
                r.message = cardServerDownText();
            } else {
                r.status = Status::CardRefused;
                r.messageId = QStringLiteral("1821");
            }
            // The first payment that cannot be cancelled ends the void without a commit. Keys
            // already cancelled stay in r.cancelled, and a new attempt sends them again.
            return r;
        }
    }

    if (!tx.commit())
        return dbFail(QStringLiteral("commit"));
    // Voided is set only after the commit succeeded, as the form closes on this status.
    r.status = Status::Voided;
    r.message = doneText(r.billNo);
    return r;
}

} // namespace zq::pos
