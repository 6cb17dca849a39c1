/*
 * Looks up operators and employees in B_User and B_Employee, records or clears their cards and
 * fingerprints, and checks and changes their passwords. Small helpers turn a Kind into its table,
 * key column and password column, so that one SQL text can serve both tables. The names put into
 * the SQL come from literals here, while values are bound. A Person from find carries the kind and
 * numeric key that the card and finger updates need. Password methods read the stored value
 * through storedPassword and leave comparing and hashing to the passwords functions. Nothing is
 * kept between calls except in the database.
 */
#include "PersonCards.h"
#include "Db.h"
#include "Fingerprint.h"
#include "Passwords.h"

#include <QSqlQuery>

namespace zq::core {

static QString table(PersonCards::Kind k)
{
    return k == PersonCards::Kind::Operator ? QStringLiteral("B_User") : QStringLiteral("B_Employee");
}

static QString keyColumn(PersonCards::Kind k)
{
    return k == PersonCards::Kind::Operator ? QStringLiteral("U_ID") : QStringLiteral("Aut_ID");
}

static QString passwordColumn(PersonCards::Kind k)
{
    return k == PersonCards::Kind::Operator ? QStringLiteral("P_WD") : QStringLiteral("PWD");
}

std::optional<PersonCards::Person> PersonCards::find(Db &db, Kind kind, const QString &personId)
{
    QSqlQuery q;
    bool ok;
    if (kind == Kind::Operator) {
        // U_ID is a number, so an operator id that does not parse as an integer ends the search
        // before a query is made.
        bool numeric = false;
        const int uId = personId.toInt(&numeric);
        if (!numeric)
            return std::nullopt;
        // Both queries must deliver their eight columns in the same order, because the code below
        // reads them by position for either kind.
        ok = db.exec(QStringLiteral("SELECT U_ID, UserID, UName, isCard, isHand1, isHand2, isHand3, ReadCard "
                                    "FROM B_User WHERE U_ID = ?"), {uId}, &q);
    } else {
        // E_ID is the employee's number, not the key. Should several rows share it, the one with
        // the lowest Aut_ID is taken, since only the first row is read.
        ok = db.exec(QStringLiteral("SELECT Aut_ID, E_ID, E_Name, isCard, isHand1, isHand2, isHand3, ReadCard "
                                    "FROM B_Employee WHERE E_ID = ? ORDER BY Aut_ID"), {personId}, &q);
    }
    if (!ok || !q.next())
        return std::nullopt;
    Person p;
    p.kind = kind;
    p.key = q.value(0).toInt();
    p.number = q.value(1).toString();
    p.name = q.value(2).toString();
    p.isCard = q.value(3).toInt() != 0;
    // Columns 4 to 6 are isHand1 to isHand3, so the array is one behind the finger number: finger
    // 2 is isHand[1].
    for (int i = 0; i < 3; ++i)
        p.isHand[i] = q.value(4 + i).toInt() != 0;
    p.readCard = q.value(7).toString();
    return p;
}

QList<PersonCards::Listed> PersonCards::list(Db &db, Kind kind, Match match, const QString &text)
{
    const bool op = kind == Kind::Operator;
    // The employee query has two more columns, Sex and isManger, at positions 3 and 4; the loop
    // below may read them only when op is false.
    QString sql = op ? QStringLiteral("SELECT U_ID, UserID, UName FROM B_User")
                     : QStringLiteral("SELECT Aut_ID, E_ID, E_Name, Sex, isManger FROM B_Employee");
    QVariantList values;
    if (match != Match::All) {
        // ReadCard has the same name in both tables, so only the number column depends on the
        // kind. An employee search by number ends in "WHERE E_ID = ? ORDER BY Aut_ID".
        const QString column = match == Match::ReadCard ? QStringLiteral("ReadCard")
            : op                                        ? QStringLiteral("UserID")
                                                        : QStringLiteral("E_ID");
        sql += QStringLiteral(" WHERE %1 = ?").arg(column);
        values << text;
    }
    sql += QStringLiteral(" ORDER BY %1").arg(keyColumn(kind));
    QList<Listed> rows;
    QSqlQuery q;
    if (!db.exec(sql, values, &q))
        return rows;
    while (q.next()) {
        Listed l;
        l.key = q.value(0).toInt();
        l.number = q.value(1).toString();
        l.name = q.value(2).toString();
        if (!op) {
            l.sex = q.value(3).toString();
            l.manager = q.value(4).toInt() != 0;
        }
        rows.append(l);
    }
    return rows;
}

bool PersonCards::employeeExists(Db &db, int autId)
{
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Employee WHERE Aut_ID = ?"), {autId});
    return n && n->toInt() == 1;
}

// Sets the flag alone. The result tells whether the statement ran; the number of rows changed is
// not looked at.
bool PersonCards::markCardMade(Db &db, const Person &p)
{
    return db.exec(QStringLiteral("UPDATE %1 SET isCard = 1 WHERE %2 = ?").arg(table(p.kind), keyColumn(p.kind)),
                   {p.key});
}

bool PersonCards::setReadCard(Db &db, const Person &p, const QString &text)
{
    return db.exec(QStringLiteral("UPDATE %1 SET ReadCard = ? WHERE %2 = ?").arg(table(p.kind), keyColumn(p.kind)),
                   {text, p.key});
}

bool PersonCards::setFinger(Db &db, const Person &p, int finger, const QString &templ)
{
    // The finger number becomes part of three column names, so it must be checked before the SQL
    // is built. Finger 2 sets isHand2 to 1, FID2 to 2 and Hand2 to the template; the other fingers
    // keep their values.
    if (finger < 1 || finger > 3)
        return false;
    // FID keeps the finger's number; nothing reads it.
    return db.exec(QStringLiteral("UPDATE %1 SET isHand%3 = 1, FID%3 = ?, Hand%3 = ? WHERE %2 = ?")
                       .arg(table(p.kind), keyColumn(p.kind), QString::number(finger)),
                   {finger, templ, p.key});
}

bool PersonCards::clearRegistration(Db &db, Kind kind, int key)
{
    // One statement resets flags, finger numbers, templates and card text, so they cannot end up
    // half cleared. The row itself and its password stay.
    return db.exec(QStringLiteral("UPDATE %1 SET isCard = 0, isHand1 = 0, isHand2 = 0, isHand3 = 0, "
                                  "FID1 = 0, FID2 = 0, FID3 = 0, Hand1 = '', Hand2 = '', Hand3 = '', ReadCard = '' "
                                  "WHERE %2 = ?").arg(table(kind), keyColumn(kind)),
                   {key});
}

QList<FingerprintRow> PersonCards::fingerprintRows(Db &db, Kind kind)
{
    QList<FingerprintRow> rows;
    QSqlQuery q;
    const QString sql = kind == Kind::Operator
        ? QStringLiteral("SELECT UserID, Hand1, Hand2, Hand3 FROM B_User ORDER BY U_ID")
        : QStringLiteral("SELECT E_ID, Hand1, Hand2, Hand3 FROM B_Employee ORDER BY Aut_ID");
    if (!db.exec(sql, {}, &q))
        return rows;
    // Persons without a registered finger are in the list too, as the query has no filter. The
    // three templates keep the order of the fingers.
    while (q.next())
        rows.append({q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}});
    return rows;
}

// Returns nothing in two cases that *dbError tells apart: true when the query failed, false when
// no row has the key. A NULL password column comes back as an empty string, not as nothing.
// dbError must point to a variable.
static std::optional<QString> storedPassword(Db &db, PersonCards::Kind kind, int key, bool *dbError)
{
    QSqlQuery q;
    *dbError = !db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(passwordColumn(kind), table(kind), keyColumn(kind)),
                        {key}, &q);
    if (*dbError || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool PersonCards::checkEmployeePassword(Db &db, int autId, const QString &typed)
{
    bool dbError = false;
    const auto stored = storedPassword(db, Kind::Employee, autId, &dbError);
    // A failed query and an unknown employee are both refused; dbError is not passed on here.
    if (!stored)
        return false;
    const passwords::Check c = passwords::verify(*stored, typed);
    // The replacement waits for a successful check, because only then is the typed text known to
    // be the password. An empty hash is not stored. The old value in the WHERE clause keeps a
    // password changed in the meantime from being overwritten. The outcome of the update does not
    // affect the answer.
    if (c.ok && c.needsRehash) {
        const QString h = passwords::hash(typed);
        if (!h.isEmpty())
            db.exec(QStringLiteral("UPDATE B_Employee SET PWD = ? WHERE Aut_ID = ? AND PWD = ?"), {h, autId, *stored});
    }
    return c.ok;
}

PersonCards::Change PersonCards::changePassword(Db &db, Kind kind, int key, const QString &oldPassword,
                                                const QString &newPassword, const QString &confirmation)
{
    bool dbError = false;
    const auto stored = storedPassword(db, kind, key, &dbError);
    // This test must precede the next one: stored is empty after a database error as well, which
    // would otherwise be reported as NotFound.
    if (dbError)
        return Change::DbError;
    if (!stored)
        return Change::NotFound;
    if (const Change c = passwords::checkChange(*stored, oldPassword, newPassword, confirmation); c != Change::Ok)
        return c;
    // An empty hash counts as a failure and is reported as DbError, so it never replaces the
    // stored password.
    const QString h = passwords::hash(newPassword);
    if (h.isEmpty()
        || !db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table(kind), passwordColumn(kind), keyColumn(kind)),
                    {h, key}))
        return Change::DbError;
    return Change::Ok;
}

PersonCards::Change PersonCards::changeEmployeePassword(Db &db, int autId, const QString &oldPassword,
                                                        const QString &newPassword, const QString &confirmation)
{
    return changePassword(db, Kind::Employee, autId, oldPassword, newPassword, confirmation);
}

QString PersonCards::changeText(Change c)
{
    // DbError leaves the switch and gets the text after it, which also serves a value outside the
    // enumeration.
    switch (c) {
    case Change::Ok: return QStringLiteral("口令修改成功！");
    case Change::NotFound: return QStringLiteral("无法找到对应员工！");
    case Change::WrongOld: return QStringLiteral("员工旧口令不正确！");
    case Change::EmptyNew: return QStringLiteral("口令不能为空！");
    case Change::Mismatch: return QStringLiteral("员工新口令不一致！");
    case Change::DbError: break;
    }
    return QStringLiteral("保存数据出错！");
}

} // namespace zq::core
