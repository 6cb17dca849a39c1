/*
 * Turns each way of naming a manager into a lookup of one B_Employee column, and reports the
 * result as an outcome with a text to show. Card text, a finger, number and password, or a row id
 * all end in pick(), which weighs the matching rows and fills in the manager when exactly one
 * active manager matches. The password path puts a shared throttle before that lookup and a
 * password check after it. The reason and manager lists are plain reads that report database
 * errors through *ok.
 */
#include "ManagerAuth.h"

#include "Clock.h"
#include "Db.h"
#include "Fingerprint.h"
#include "LoginService.h"
#include "PersonCards.h"

#include <QSqlQuery>

namespace zq::dinein {

using zq::core::LoginService;
using zq::core::LoginThrottle;
using zq::core::PersonCards;

// Ok gives an empty text, so callers must test ok() rather than the text's presence in a failure
// path. DbError leaves the switch and shares the last return with any value outside the enum.
QString ManagerAuth::Result::message() const
{
    switch (outcome) {
    case Outcome::Ok: return {};
    case Outcome::Unknown: return QStringLiteral("没有找到对应的员工！");
    case Outcome::FingerNoMatch: return QStringLiteral("指纹不匹配，不可以登陆！");
    case Outcome::Ambiguous: return QStringLiteral("对应多个经理，请重新登记！");
    case Outcome::NotManager: return QStringLiteral("该员工不是经理，不能授权！");
    case Outcome::Stopped: return QStringLiteral("该经理已停职，不能授权！");
    case Outcome::WrongPassword: return QStringLiteral("经理口令不正确！");
    case Outcome::Locked: return LoginService::waitText(waitSeconds);
    case Outcome::DbError: break;
    }
    return QStringLiteral("读取数据出错！");
}

ManagerAuth::ManagerAuth(Db &db, const Clock &clock) : m_db(db), m_clock(clock) {}

QString ManagerAuth::reasonKind(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("赠送");
    case 1: return QStringLiteral("退菜");
    case 2: return QStringLiteral("作废");
    case 3: return QStringLiteral("折扣");
    default: return {};
    }
}

QList<ManagerAuth::Reason> ManagerAuth::reasons(int mode, bool *ok) const
{
    QList<Reason> out;
    const QString kind = reasonKind(mode);
    QSqlQuery q;
    const bool done = kind.isEmpty()
        ? m_db.exec(QStringLiteral("SELECT Aut_ID, mType, Memo FROM B_Memo ORDER BY Aut_ID"), {}, &q)
        : m_db.exec(QStringLiteral("SELECT Aut_ID, mType, Memo FROM B_Memo WHERE mType = ? ORDER BY Aut_ID"),
                    {kind}, &q);
    // An empty list is also a valid answer, so *ok is what tells "no reasons" from a failed read.
    if (ok)
        *ok = done;
    while (done && q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

QList<ManagerAuth::Manager> ManagerAuth::managers(bool *ok) const
{
    QList<Manager> out;
    QSqlQuery q;
    const bool done = m_db.exec(QStringLiteral("SELECT Aut_ID, E_ID, E_Name, Sex FROM B_Employee "
                                               "WHERE isManger = 1 AND (isStop IS NULL OR isStop = 0) "
                                               "ORDER BY E_ID, Aut_ID"),
                                {}, &q);
    if (ok)
        *ok = done;
    while (done && q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

// The employees a column value names: exactly one active manager passes; the
// refusal otherwise says why (stopped before not a manager, none at all last).
ManagerAuth::Result ManagerAuth::pick(const QString &where, const QVariant &value) const
{
    Result r;
    QSqlQuery q;
    // The column name goes into the SQL text itself, so it must be a fixed name from this class;
    // the value is bound.
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, E_ID, E_Name, Sex, isManger, isStop FROM B_Employee WHERE %1 = ? "
                                  "ORDER BY Aut_ID").arg(where),
                   {value}, &q)) {
        r.outcome = Outcome::DbError;
        return r;
    }
    int rows = 0, active = 0;
    bool stoppedManager = false;
    while (q.next()) {
        ++rows;
        // NULL reads as 0 here: a NULL isStop counts as not stopped, which agrees with the
        // condition in managers().
        const bool manager = q.value(4).toInt() != 0;
        const bool stopped = q.value(5).toInt() != 0;
        if (manager && stopped)
            stoppedManager = true;
        if (manager && !stopped) {
            ++active;
            r.manager = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        }
    }
    // One active manager is enough even if others share the value: a card held by a stopped
    // manager and an active one gives active = 1 and Ok. Two active ones give Ambiguous.
    if (active == 1)
        r.outcome = Outcome::Ok;
    else if (active > 1)
        r.outcome = Outcome::Ambiguous;
    else if (stoppedManager)
        r.outcome = Outcome::Stopped;
    else if (rows > 0)
        r.outcome = Outcome::NotManager;
    else
        r.outcome = Outcome::Unknown;
    // With two active managers the loop has already stored the later one, so it is cleared here to
    // keep the manager for Ok alone.
    if (!r.ok())
        r.manager = {};
    return r;
}

ManagerAuth::Result ManagerAuth::byCard(const QString &cardText) const
{
    // An employee without a card has an empty ReadCard; an empty text names nobody.
    if (cardText.isEmpty())
        return {};
    return pick(QStringLiteral("ReadCard"), cardText);
}

ManagerAuth::Result ManagerAuth::byFingerprint(FingerprintEngine &engine, const QString &capturedTemplate) const
{
    // The search covers employees of every rank, so a known finger of a non-manager gets
    // NotManager from pick(), not FingerNoMatch.
    const auto number = identifyFingerprint(engine, PersonCards::fingerprintRows(m_db, PersonCards::Kind::Employee),
                                            capturedTemplate);
    if (!number) {
        Result r;
        r.outcome = Outcome::FingerNoMatch;
        return r;
    }
    return pick(QStringLiteral("E_ID"), *number);
}

ManagerAuth::Result ManagerAuth::byPassword(const QString &number, const QString &password) const
{
    Result r;
    LoginThrottle &throttle = LoginThrottle::instance();
    // Employee numbers share the login's table of waits; the prefix keeps them
    // apart from operator numbers.
    const QString key = QStringLiteral("employee:") + number;
    if (const int wait = throttle.secondsToWait(key, m_clock); wait > 0) {
        r.outcome = Outcome::Locked;
        r.waitSeconds = wait;
        return r;
    }
    r = pick(QStringLiteral("E_ID"), number);
    // Refusals from pick() return before the throttle is told anything; a wrong password is what
    // counts towards the wait.
    if (!r.ok())
        return r;
    // The check uses the row id that pick() settled on, since several employee rows may carry the
    // same number.
    if (!PersonCards::checkEmployeePassword(m_db, r.manager.autId, password)) {
        throttle.recordFailure(key, m_clock);
        Result wrong;
        wrong.outcome = Outcome::WrongPassword;
        return wrong;
    }
    throttle.recordSuccess(key);
    return r;
}

ManagerAuth::Result ManagerAuth::byAutId(int autId) const
{
    return pick(QStringLiteral("Aut_ID"), autId);
}

} // namespace zq::dinein
