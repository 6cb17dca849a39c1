#include "MemberCards.h"

#include "Db.h"
#include "Passwords.h"

#include <QSqlQuery>
#include <QVariant>

namespace zq::dinein {

std::optional<MemberCardSettings> MemberCards::settings(Db &db, QString *error)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT CardPWD, isUMIMa FROM P_VIPSet ORDER BY Aut_ID"), {}, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    MemberCardSettings s;
    if (q.next()) {
        s.keyText = q.value(0).toString();
        s.usePassword = q.value(1).toInt() != 0;
    }
    return s;
}

CardHolderLookup MemberCards::findHolder(Db &db, const QString &cardText)
{
    CardHolderLookup r;
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID, CardPWD FROM B_Client WHERE CCIP = ? ORDER BY Aut_ID"), {cardText},
                 &q)) {
        r.error = db.lastError();
        return r;
    }
    if (!q.next()) {
        r.outcome = CardHolderLookup::Outcome::Unknown;
        return r;
    }
    r.outcome = CardHolderLookup::Outcome::Found;
    r.clientId = q.value(0).toLongLong();
    r.storedPassword = q.value(1).toString();
    return r;
}

bool MemberCards::replaceOldPassword(Db &db, qint64 clientId, const QString &checked, const QString &typed)
{
    const QString h = passwords::hash(typed);
    if (h.isEmpty())
        return false;
    return db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = ? WHERE Aut_ID = ? AND CardPWD = ?"),
                   {h, clientId, checked});
}

} // namespace zq::dinein
