/*
 * Turns the suite's login and option services into the till's own results. The login entry points
 * hand their LoginService result to withRight, which adds the check of the till right.
 * TillOptionsLoader::load fills the suite's options first, then the branch and card server fields,
 * inside one transaction that is committed last. Failures come back as an outcome, a false return
 * with an error text, or an empty optional.
 */
#include "TillServices.h"

#include "Clock.h"
#include "Db.h"
#include "Dates.h"
#include "Dialect.h"
#include "Fingerprint.h"
#include "LoginService.h"

#include <QSqlQuery>
#include <QSqlRecord>

using zq::core::LoginService;

namespace zq::pos {

namespace {

// Carries a suite result over to the till's type; a successful login still needs a second query
// for PosRight before it counts.
TillLogin::Result withRight(Db &db, const LoginService::Result &r)
{
    TillLogin::Result out;
    switch (r.outcome) {
    case LoginService::Outcome::Locked:
        out.outcome = TillLogin::Outcome::Locked;
        out.waitSeconds = r.waitSeconds;
        return out;
    case LoginService::Outcome::DbError:
        out.outcome = TillLogin::Outcome::DbError;
        out.error = r.error;
        return out;
    case LoginService::Outcome::NoMatch:
        // A fresh Result already says NoMatch.
        return out;
    case LoginService::Outcome::Ok:
        break;
    }
    const auto right = db.scalar(QStringLiteral("SELECT PosRight FROM B_User WHERE U_ID = ?"), {r.op.U_ID});
    if (!right) {
        out.outcome = TillLogin::Outcome::DbError;
        out.error = db.lastError();
        return out;
    }
    out.op.U_ID = r.op.U_ID;
    out.op.UserID = r.op.UserID;
    out.op.UName = r.op.UName;
    out.op.RType = r.op.RType;
    out.op.PosRight = right->toInt();
    // PosRight 1 or 3 contains UseBit and gives Ok; 2 has PaymentBit alone and gives NoRight, with
    // op already filled for the caller.
    out.outcome = (out.op.PosRight & UseBit) ? TillLogin::Outcome::Ok : TillLogin::Outcome::NoRight;
    return out;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

TillLogin::Result TillLogin::byPassword(Db &db, const QString &number, const QString &password,
                                        const zq::Clock &clock, bool adminOnly)
{
    // An empty number ends as NoMatch without reaching the database or the suite's login service.
    if (number.isEmpty())
        return {};
    return withRight(db, LoginService::byPassword(db, number, password, clock, adminOnly));
}

TillLogin::Result TillLogin::byReadCard(Db &db, const QString &cardText)
{
    return withRight(db, LoginService::byReadCard(db, cardText));
}

TillLogin::Result TillLogin::byUserId(Db &db, const QString &userId)
{
    return withRight(db, LoginService::byUserId(db, userId));
}

QList<zq::FingerprintRow> TillLogin::fingerprintRows(Db &db)
{
    return LoginService::fingerprintRows(db);
}

bool TillOptionsLoader::cardServerMode(bool isHeadOffice, bool hasSettings, bool isFDSelf, const QString &useState,
                                       const QString &branchType)
{
    if (isHeadOffice || !hasSettings || isFDSelf)
        return false;
    // With useState "自营店可用", branch type "直营分店" gives true and another type false; with a
    // different useState the branch type does not matter.
    return !(useState == QStringLiteral("自营店可用") && branchType != QStringLiteral("直营分店"));
}

bool TillOptionsLoader::load(Db &db, const zq::Clock &clock, bool isHeadOffice, bool sampleMarker, TillOptions &out,
                             QString *error)
{
    // One write transaction: two stations starting at once add one default
    // consumption way and one default plan between them.
    Transaction tx(db);
    if (!tx.isActive())
        return fail(error, db.lastError());
    // The suite's loader receives error directly, so its failure is passed on without fail().
    if (!zq::core::OptionsLoader::load(db, clock, sampleMarker, out, error))
        return false;
    // The caller may pass options that were loaded before; the reset keeps an old branch or card
    // server from surviving, above all in head office mode, which skips the block below.
    out.L_ID.clear();
    out.L_Name.clear();
    out.CardServerMode = false;
    out.DServer.clear();
    out.DUser.clear();
    out.DPwd.clear();
    out.DPort.clear();
    if (!isHeadOffice) {
        const auto lid = db.scalar(QStringLiteral("SELECT L_ID FROM S_Option ORDER BY Aut_ID LIMIT 1"));
        if (!lid)
            return fail(error, db.lastError());
        out.L_ID = lid->toString();
        QString branchType;
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT L_Name, TType FROM L_FD WHERE L_ID = ?"), {out.L_ID}, &q))
            return fail(error, db.lastError());
        // A branch without an L_FD row is no failure: its name and type stay empty, and an empty
        // type does not count as "直营分店".
        if (q.next()) {
            out.L_Name = q.value(0).toString();
            branchType = q.value(1).toString();
        }
        // Ends this read before the transaction moves on to its next statement and the commit.
        q.finish();
        QSqlQuery v;
        if (!db.exec(QStringLiteral("SELECT isFDSelf, UseState, DServer, DUser, DPwd, DPort FROM P_VIPSet ORDER BY Aut_ID LIMIT 1"),
                     {}, &v))
            return fail(error, db.lastError());
        // No settings row is no failure either; it leaves the server fields empty and makes
        // cardServerMode return false.
        const bool hasSettings = v.next();
        bool isFDSelf = false;
        QString useState;
        if (hasSettings) {
            isFDSelf = v.value(0).toInt() != 0;
            useState = v.value(1).toString();
            out.DServer = v.value(2).toString();
            out.DUser = v.value(3).toString();
            out.DPwd = v.value(4).toString();
            out.DPort = v.value(5).toString();
        }
        v.finish();
        out.CardServerMode = cardServerMode(isHeadOffice, hasSettings, isFDSelf, useState, branchType);
    }
    // By now out is completely filled, so after a false return the caller must not take its
    // contents as loaded.
    if (!tx.commit())
        return fail(error, db.lastError());
    return true;
}

std::optional<QDate> serverToday(Db &db)
{
    // The dialect supplies the SQL expression for the current date, which keeps this query the
    // same for the different databases.
    const auto v = db.scalar(QStringLiteral("SELECT %1").arg(db.dialect().currentDate()));
    if (!v)
        return std::nullopt;
    return zq::dates::dateFromDb(*v);
}

} // namespace zq::pos
