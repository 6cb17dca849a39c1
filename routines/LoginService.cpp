/*
 * Finds the operator who is logging in, by number and password, by user ID or by card text, and
 * accepts a match only when B_User yields exactly one row. The password path asks the shared
 * failure counter first, then reads the row, checks the password and reports the outcome back to
 * the counter. An unknown number, a missing administrator role and a wrong password all end in the
 * same NoMatch and all count as failures. The other lookups do not touch the counter.
 */
#include "LoginService.h"
#include "Clock.h"
#include "Db.h"
#include "Fingerprint.h"
#include "Passwords.h"

#include <QSqlQuery>

namespace zq::core {

LoginThrottle &LoginThrottle::instance()
{
    static LoginThrottle throttle;
    return throttle;
}

int LoginThrottle::secondsToWait(const QString &number, const Clock &clock) const
{
    const auto it = m_entries.constFind(number);
    if (it == m_entries.constEnd() || it->failures < MaxFailures)
        return 0;
    const qint64 until = it->lastFailure + qint64(WaitSeconds) * 1000;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    if (now >= until)
        return 0;
    // Rounds up, so 0 is returned only once the wait is over: with 29500 ms left the answer is 30,
    // with 1 ms left it is 1.
    return int((until - now + 999) / 1000);
}

void LoginThrottle::recordFailure(const QString &number, const Clock &clock)
{
    // The index operator creates a zeroed entry for a number that has not failed before. Time
    // alone does not reset the count; only a success or clear() does.
    Entry &e = m_entries[number];
    ++e.failures;
    e.lastFailure = clock.now().toMSecsSinceEpoch();
}

void LoginThrottle::recordSuccess(const QString &number)
{
    m_entries.remove(number);
}

void LoginThrottle::clear()
{
    m_entries.clear();
}

QString LoginService::waitText(int seconds)
{
    return QStringLiteral("密码错误次数过多，请%1秒后再试").arg(seconds);
}

QString LoginService::failureText()
{
    return QStringLiteral("用户编号或者密码输入错误，请重新输入");
}

// Reads at most two rows of q into r; the number of rows seen (0, 1 or 2).
static int readOperators(QSqlQuery &q, LoginService::Result &r, QString *stored = nullptr)
{
    // Stops at the second row before overwriting r.op, which then still holds the first operator;
    // callers must clear it unless the result is 1. Passing stored requires a query with the
    // password as fifth column.
    int rows = 0;
    while (q.next()) {
        if (++rows > 1)
            break;
        r.op.U_ID = q.value(0).toInt();
        r.op.UserID = q.value(1).toString();
        r.op.UName = q.value(2).toString();
        r.op.RType = q.value(3).toInt();
        if (stored)
            *stored = q.value(4).toString();
    }
    q.finish();
    return rows;
}

LoginService::Result LoginService::byPassword(Db &db, const QString &number, const QString &password)
{
    return byPassword(db, number, password, Clock::system());
}

LoginService::Result LoginService::byPassword(Db &db, const QString &number, const QString &password,
                                              const Clock &clock, bool adminOnly)
{
    Result r;
    LoginThrottle &throttle = LoginThrottle::instance();
    if (const int wait = throttle.secondsToWait(number, clock); wait > 0) {
        r.outcome = Outcome::Locked;
        r.waitSeconds = wait;
        return r;
    }
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT U_ID, UserID, UName, RType, P_WD FROM B_User WHERE UserID = ?"), {number}, &q)) {
        // A database error says nothing about the password, so it is not counted as a failure.
        r.outcome = Outcome::DbError;
        r.error = db.lastError();
        return r;
    }
    QString stored;
    const int rows = readOperators(q, r, &stored);
    // The password is verified only when one row was found and the role fits; otherwise c keeps
    // its defaults and is not used.
    bool ok = rows == 1 && (!adminOnly || r.op.RType == 1);
    passwords::Check c;
    if (ok) {
        c = passwords::verify(stored, password);
        ok = c.ok;
    }
    if (!ok) {
        // Drops the operator already read, so a rejected login carries no identity; the outcome
        // stays at its default NoMatch.
        r.op = {};
        throttle.recordFailure(number, clock);
        return r;
    }
    throttle.recordSuccess(number);
    // The login succeeds whether or not this update does; if the old value stays, the next
    // successful login tries again.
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

// The query must take one bound value and select U_ID, UserID, UName and RType in that order, as
// readOperators reads by position.
static LoginService::Result byColumn(Db &db, const QString &sql, const QString &value)
{
    LoginService::Result r;
    QSqlQuery q;
    if (!db.exec(sql, {value}, &q)) {
        r.outcome = LoginService::Outcome::DbError;
        r.error = db.lastError();
        return r;
    }
    if (readOperators(q, r) != 1) {
        r.op = {};
        return r;
    }
    r.outcome = LoginService::Outcome::Ok;
    return r;
}

LoginService::Result LoginService::byUserId(Db &db, const QString &userId)
{
    // Empty text ends as NoMatch without a query, so it cannot match an operator whose column is
    // empty.
    if (userId.isEmpty())
        return {};
    return byColumn(db, QStringLiteral("SELECT U_ID, UserID, UName, RType FROM B_User WHERE UserID = ?"), userId);
}

LoginService::Result LoginService::byReadCard(Db &db, const QString &cardText)
{
    if (cardText.isEmpty())
        return {};
    return byColumn(db, QStringLiteral("SELECT U_ID, UserID, UName, RType FROM B_User WHERE ReadCard = ?"), cardText);
}

QList<FingerprintRow> LoginService::fingerprintRows(Db &db, QString *error)
{
    QList<FingerprintRow> rows;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT UserID, Hand1, Hand2, Hand3 FROM B_User ORDER BY U_ID"), {}, &q)) {
        // An empty list alone does not show a failure; the caller has to look at the error text.
        if (error)
            *error = db.lastError();
        return rows;
    }
    while (q.next())
        rows.append({q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}});
    return rows;
}

QString LoginService::firstOperatorNumber(Db &db)
{
    auto v = db.scalar(QStringLiteral("SELECT UserID FROM B_User WHERE U_ID = 1"));
    // Both a database error and a missing operator give an empty string.
    return v ? v->toString() : QString();
}

} // namespace zq::core
