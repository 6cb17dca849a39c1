/*
 * Does the stored-value work behind the member dialogs: finding members, recharging, and reading
 * or writing bonus rules, history, settings and card passwords. The functions keep no state
 * between calls; the caller supplies the Db. A read gives nullopt only when its query fails, and
 * an empty or default result when nothing matches. The table writes made here open a Transaction
 * first and leave before commit at the first failure. A recharge is different: the amount is
 * checked here, but the ledger write belongs to dinein::StoredValue.
 */
#include "StoredValueDesk.h"

#include "CardRoutines.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::members {

namespace {

// Callers may pass null for error, so the functions below report failures through here and never
// write to the pointer directly.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// readMember takes these columns by position (0 is Aut_ID, 8 is YMoney, 12 is CCIP), so adding or
// moving one means changing the indexes there too. The blank at the end lets a WHERE clause be
// appended directly.
const QString kMemberColumns = QStringLiteral(
    "SELECT Aut_ID, C_ID, C_Name, UseState, BirthDate, CarNo, Tel, Mobile, YMoney, XFTotal, RecordTotal, ZhXFDate, CCIP"
    " FROM B_Client ");

MemberCard readMember(const QSqlQuery &q)
{
    MemberCard m;
    m.id = q.value(0).toLongLong();
    m.code = q.value(1).toString();
    m.name = q.value(2).toString();
    m.useState = q.value(3).toString();
    m.birthDate = dates::dateFromDb(q.value(4));
    m.document = q.value(5).toString();
    m.tel = q.value(6).toString();
    m.mobile = q.value(7).toString();
    m.balance = Money::fromDb(q.value(8));
    m.spent = Money::fromDb(q.value(9));
    m.points = Money::fromDb(q.value(10));
    m.lastVisit = dates::fromDb(q.value(11));
    m.cardText = q.value(12).toString();
    return m;
}

// The where text is pasted into the SQL, so it must be a fixed clause with ? placeholders, and the
// values go in params in the same order. Several members may match; they come back in ascending
// Aut_ID order.
std::optional<QVector<MemberCard>> members(Db &db, const QString &where, const QVariantList &params, QString *error)
{
    QVector<MemberCard> out;
    // When eachRow reports a failure, the rows gathered so far are dropped, so a caller never
    // takes a partial list for a full one.
    if (!db.eachRow(kMemberColumns + where + QStringLiteral(" ORDER BY Aut_ID"), params,
                    [&out](const QSqlQuery &q) { out.append(readMember(q)); })) {
        setError(error, QStringLiteral("B_Client: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<QVector<MemberCard>> StoredValueDesk::FindByCode(Db &db, const QString &code, QString *error)
{
    return members(db, QStringLiteral("WHERE C_ID = ?"), {code}, error);
}

std::optional<QVector<MemberCard>> StoredValueDesk::FindByCardText(Db &db, const QString &cardText, QString *error)
{
    // Clients without a card can share an empty CCIP, so an empty text would match all of those.
    // It finds nobody instead, and no query runs.
    if (cardText.isEmpty())
        return QVector<MemberCard>();
    return members(db, QStringLiteral("WHERE lower(CCIP) = lower(?)"), {cardText}, error);
}

// The checks run from the text to the number: blanks alone give 1177, unreadable text 1092, 0
// gives 1177 again and -5 gives 1680. Only a positive amount such as 50 reaches the ledger. After
// a refusal out.result keeps its default, so callers should go by messageId or ok().
StoredValueDesk::RechargeOutcome StoredValueDesk::Recharge(Db &db, const Clock &clock, const QString &memberCode,
                                                           const QString &amountText, const QString &remark,
                                                           const QString &operatorName)
{
    RechargeOutcome out;
    const QString text = amountText.trimmed();
    if (text.isEmpty()) {
        out.messageId = QStringLiteral("1177");
        return out;
    }
    const auto amount = Money::parse(text);
    if (!amount) {
        out.messageId = QStringLiteral("1092");
        return out;
    }
    if (amount->isZero()) {
        out.messageId = QStringLiteral("1177");
        return out;
    }
    if (amount->sign() < 0) {
        out.messageId = QStringLiteral("1680");
        return out;
    }
    out.result = dinein::StoredValue::Recharge(db, {memberCode, *amount, remark, operatorName}, clock.now());
    // The dialog gets one of three messages, while the exact status stays in out.result. Every
    // status other than Done and NoMember ends as 1178, and so would one added to the enum later.
    switch (out.result.status) {
    case dinein::RechargeResult::Status::Done:
        out.messageId = QStringLiteral("1179");
        break;
    case dinein::RechargeResult::Status::NoMember:
        out.messageId = QStringLiteral("1682");
        break;
    default:
        out.messageId = QStringLiteral("1178");
        break;
    }
    return out;
}

std::optional<QVector<BonusRule>> StoredValueDesk::BonusRules(Db &db, QString *error)
{
    QVector<BonusRule> out;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, CLName, CMoney, SMoney, Remark FROM P_VIPMoneyCL ORDER BY Aut_ID"), {},
                    [&out](const QSqlQuery &q) {
                        // The values fill BonusRule in the order its members are declared, so the
                        // select list and the struct must change together.
                        out.append({q.value(0).toLongLong(), q.value(1).toString(), Money::fromDb(q.value(2)),
                                    Money::fromDb(q.value(3)), q.value(4).toString()});
                    })) {
        setError(error, QStringLiteral("P_VIPMoneyCL: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

// All rules are checked before the transaction opens. If the second of three has a blank name,
// *badRow becomes 1 and the text says rule 2, because the index counts from 0 and the text from 1.
// A threshold or bonus of 0 is accepted. A database failure leaves *badRow at -1, which tells the
// two kinds of failure apart.
bool StoredValueDesk::SaveBonusRules(Db &db, const QVector<BonusRule> &rules, const QList<qint64> &deleted,
                                     int *badRow, QString *error)
{
    if (badRow)
        *badRow = -1;
    setError(error, QString());
    for (int i = 0; i < rules.size(); ++i) {
        const BonusRule &r = rules[i];
        if (r.name.trimmed().isEmpty() || r.threshold.sign() < 0 || r.bonus.sign() < 0) {
            if (badRow)
                *badRow = i;
            setError(error, QStringLiteral("rule %1 is incomplete").arg(i + 1));
            return false;
        }
    }
    Transaction tx(db);
    // Reads lastError at the moment it is called, so it has to follow the failed statement before
    // another one runs on db.
    auto fail = [&]() {
        setError(error, QStringLiteral("P_VIPMoneyCL: ") + db.lastError());
        return false;
    };
    // Without an active transaction each statement would take effect by itself and a later failure
    // could leave half the changes stored.
    if (!tx.isActive())
        return fail();
    for (qint64 id : deleted) {
        if (!db.exec(QStringLiteral("DELETE FROM P_VIPMoneyCL WHERE Aut_ID = ?"), {id}))
            return fail();
    }
    // New rules in the order given, so that the newest of them stays the one
    // entered last.
    for (const BonusRule &r : rules) {
        const QVariantList values{r.name, r.threshold.toDb(), r.bonus.toDb(), r.remark};
        // Both statements take the four values in the same order; the update only appends the id
        // for its WHERE. On insert the id is left out, so the database assigns it.
        const bool ok = r.id == 0
            ? db.exec(QStringLiteral("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney, Remark) VALUES (?, ?, ?, ?)"),
                      values)
            : db.exec(QStringLiteral("UPDATE P_VIPMoneyCL SET CLName = ?, CMoney = ?, SMoney = ?, Remark = ?"
                                     " WHERE Aut_ID = ?"),
                      values + QVariantList{r.id});
        if (!ok)
            return fail();
    }
    return tx.commit() || fail();
}

// Rows and total come from the same pass over one query, so the total always belongs to the rows
// returned. Entries of 100 and -30 give 70. A card without entries gives an empty history, not
// nullopt.
std::optional<History> StoredValueDesk::CardHistory(Db &db, const QString &memberCode, QString *error)
{
    History h;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, M_ID, MDate, CZTT, CMoney, Operator, XFID, Remark FROM P_VIPMoney"
                                   " WHERE VIP = ? ORDER BY Aut_ID DESC"),
                    {memberCode}, [&h](const QSqlQuery &q) {
                        HistoryRow r{q.value(0).toLongLong(), q.value(1).toString(), dates::fromDb(q.value(2)),
                                     q.value(3).toString(), Money::fromDb(q.value(4)), q.value(5).toString(),
                                     q.value(6).toString(), q.value(7).toString()};
                        h.total += r.amount;
                        h.rows.append(r);
                    })) {
        setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
        return std::nullopt;
    }
    return h;
}

// Tells three cases apart: a failed query gives nullopt, an empty table gives the defaults
// declared in ValueSettings, and otherwise the row with the lowest Aut_ID is read. The indexes
// below follow the select list.
std::optional<ValueSettings> StoredValueDesk::Settings(Db &db, QString *error)
{
    // The card key is reduced to 1 or 0 inside the query, so its text does not leave the database
    // here. COALESCE makes a NULL key count as not set.
    const auto row = db.firstRow(QStringLiteral(
        "SELECT CarType, isFDSelf, UseState, isCZCard, isFindCard, isNotNet, isUMIMa, DServer, DUser, DPwd, DPort,"
        " isPrint, CASE WHEN COALESCE(CardPWD, '') <> '' THEN 1 ELSE 0 END FROM P_VIPSet ORDER BY Aut_ID LIMIT 1"));
    if (!row) {
        setError(error, QStringLiteral("P_VIPSet: ") + db.lastError());
        return std::nullopt;
    }
    ValueSettings s;
    if (row->isEmpty())
        return s;
    s.cardType = row->value(0).toString();
    s.notShared = row->value(1).toInt() != 0;
    s.sharing = row->value(2).toString();
    s.rechargeNeedsCard = row->value(3).toInt() != 0;
    s.enquiryNeedsCard = row->value(4).toInt() != 0;
    s.offline = row->value(5).toInt() != 0;
    s.paymentNeedsPassword = row->value(6).toInt() != 0;
    s.server = row->value(7).toString();
    s.account = row->value(8).toString();
    s.serverPassword = row->value(9).toString();
    s.port = row->value(10).toString();
    s.printReceipt = row->value(11).toInt() != 0;
    s.hasCardKey = row->value(12).toInt() != 0;
    return s;
}

namespace {
// The settings table holds one row; a database without it gets it.
bool ensureSettingsRow(Db &db)
{
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPSet"));
    if (!n)
        return false;
    // The insert runs only when the count is 0. Both callers update without a WHERE, which would
    // succeed on an empty table and store nothing. They call this inside their own transaction, so
    // the new row is committed together with their values.
    return n->toInt() > 0 || db.exec(QStringLiteral("INSERT INTO P_VIPSet (CarType) VALUES ('IC卡')"));
}
} // namespace

// With keepServerPassword true, DPwd is left out of the statement altogether, so whatever
// s.serverPassword holds cannot overwrite the stored one. s.hasCardKey is ignored here; the key is
// changed through SaveCardKey.
bool StoredValueDesk::SaveSettings(Db &db, const ValueSettings &s, bool keepServerPassword, QString *error)
{
    Transaction tx(db);
    auto fail = [&]() {
        setError(error, QStringLiteral("P_VIPSet: ") + db.lastError());
        return false;
    };
    if (!tx.isActive() || !ensureSettingsRow(db))
        return fail();
    QString sql = QStringLiteral("UPDATE P_VIPSet SET CarType = ?, isFDSelf = ?, UseState = ?, isCZCard = ?, isFindCard = ?,"
                                 " isNotNet = ?, isUMIMa = ?, DServer = ?, DUser = ?, DPort = ?, isPrint = ?");
    // Eleven values for the eleven placeholders, in the same order. DPwd is appended last to both
    // the text and the list, which keeps them aligned.
    QVariantList values{s.cardType, s.notShared ? 1 : 0, s.sharing, s.rechargeNeedsCard ? 1 : 0,
                        s.enquiryNeedsCard ? 1 : 0, s.offline ? 1 : 0, s.paymentNeedsPassword ? 1 : 0, s.server,
                        s.account, s.port, s.printReceipt ? 1 : 0};
    if (!keepServerPassword) {
        sql += QStringLiteral(", DPwd = ?");
        values << s.serverPassword;
    }
    if (!db.exec(sql, values))
        return fail();
    return tx.commit() || fail();
}

// An empty key gives false with an empty error text, while a database failure gives false with the
// table named in it. Callers can tell the two apart that way.
bool StoredValueDesk::SaveCardKey(Db &db, const QString &keyText, QString *error)
{
    setError(error, QString());
    if (keyText.isEmpty())
        return false;
    Transaction tx(db);
    auto fail = [&](const QString &table) {
        setError(error, table + QStringLiteral(": ") + db.lastError());
        return false;
    };
    if (!tx.isActive() || !ensureSettingsRow(db))
        return fail(QStringLiteral("P_VIPSet"));
    const QString digest = core::CardRoutines::KeyDigest(keyText);
    // The digest is bound four times: twice for the inserted columns and twice for the comparison.
    // Saving the same key again inserts no row but still counts as success.
    if (!db.exec(QStringLiteral("INSERT INTO S_CardPwdHistory (ctype, epwd) SELECT ?, ? WHERE NOT EXISTS"
                                " (SELECT 1 FROM S_CardPwdHistory WHERE ctype = ? AND epwd = ?)"),
                 {digest, digest, digest, digest}))
        return fail(QStringLiteral("S_CardPwdHistory"));
    if (!db.exec(QStringLiteral("UPDATE P_VIPSet SET CardPWD = ?"), {keyText}))
        return fail(QStringLiteral("P_VIPSet"));
    return tx.commit() || fail(QStringLiteral("commit"));
}

// The read, the check and the write share one transaction. NotFound and a failed check return
// without touching error, so only DbError comes with a text.
passwords::Change StoredValueDesk::ChangeCardPassword(Db &db, qint64 memberId, const QString &oldPassword,
                                                      const QString &newPassword, const QString &confirmation,
                                                      QString *error)
{
    Transaction tx(db);
    if (!tx.isActive()) {
        setError(error, db.lastError());
        return passwords::Change::DbError;
    }
    // The dialect's locking clause is meant to hold the row from this read to the update, so that
    // two changes are not both checked against the same old password.
    const auto stored = db.firstRow(QStringLiteral("SELECT CardPWD FROM B_Client WHERE Aut_ID = ?")
                                        + db.dialect().forUpdate(),
                                    {memberId});
    if (!stored) {
        setError(error, QStringLiteral("B_Client: ") + db.lastError());
        return passwords::Change::DbError;
    }
    if (stored->isEmpty())
        return passwords::Change::NotFound;
    const auto check = passwords::checkChange(stored->value(0).toString(), oldPassword, newPassword, confirmation);
    if (check != passwords::Change::Ok)
        return check;
    // The commit is tried only after the update succeeded, and a failure of either ends in the
    // same DbError.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = ?, isShenHe = 1 WHERE Aut_ID = ?"),
                 {passwords::hash(newPassword), memberId})
        || !tx.commit()) {
        setError(error, QStringLiteral("B_Client: ") + db.lastError());
        return passwords::Change::DbError;
    }
    return passwords::Change::Ok;
}

} // namespace zq::members
