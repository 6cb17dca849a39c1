/*
 * Checks an operator's number and password against B_User and upgrades old stored passwords along
 * the way. The outcome starts as NoMatch and becomes Ok only at the end, so an unknown number, a
 * duplicate one and a wrong password look the same to the caller.
 */
#include "LoginService.h"
#include "Db.h"
#include "Passwords.h"

#include <QSqlQuery>

namespace zq::core {

LoginService::Result LoginService::byPassword(Db &db, const QString &number, const QString &password)
{
    Result r;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT U_ID, UserID, UName, RType, P_WD FROM B_User WHERE UserID = ?"), {number}, &q)) {
        r.outcome = Outcome::DbError;
        r.error = db.lastError();
        return r;
    }
    int rows = 0;
    QString stored;
    while (q.next()) {
        // A second row is enough to refuse the login, so the rest is not read.
        if (++rows > 1)
            break;
        r.op.U_ID = q.value(0).toInt();
        r.op.UserID = q.value(1).toString();
        r.op.UName = q.value(2).toString();
        r.op.RType = q.value(3).toInt();
        stored = q.value(4).toString();
    }
    q.finish();
    if (rows != 1) {
        // The row was already copied into r.op; it is emptied so that a refused login carries no
        // operator data.
        r.op = {};
        return r;
    }
    const passwords::Check c = passwords::verify(stored, password);
    if (!c.ok) {
        r.op = {};
        return r;
    }
    // The upgrade's result is not checked: the password has matched, so login succeeds even if the
    // update fails.
    if (c.needsRehash) {
        const QString h = passwords::hash(password);
        // Only replace the value that was checked: a password changed meanwhile
        // at another station stays.
        if (!h.isEmpty())
            db.exec(QStringLiteral("UPDATE B_User SET P_WD = ? WHERE U_ID = ? AND P_WD = ?"), {h, r.op.U_ID, stored});
    }
    r.outcome = Outcome::Ok;
    return r;
}

QString LoginService::firstOperatorNumber(Db &db)
{
    auto v = db.scalar(QStringLiteral("SELECT UserID FROM B_User WHERE U_ID = 1"));
    return v ? v->toString() : QString();
}

} // namespace zq::core
