/*
 * Reads the member card settings, finds the client a card text belongs to, and replaces an
 * accepted old password with its hash. A lookup returns the stored password and use state without
 * judging them, so the caller applies inUse() and checks the password itself. The hash replacement
 * comes last, once that password has been accepted.
 */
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

CardHolderLookup MemberCards::findHolder(Db &db, const QString &cardText, bool byNumberToo)
{
    CardHolderLookup r;
    if (cardText.isEmpty()) {
        // Clients without a card carry an empty CCIP: an empty text is no card.
        r.outcome = CardHolderLookup::Outcome::Unknown;
        return r;
    }
    QSqlQuery q = db.newQuery();
    // The condition and its values must be chosen together: the plain form has one placeholder,
    // the paying form three.
    const QString where = byNumberToo ? paymentCardCondition() : QStringLiteral("CCIP = ?");
    const QVariantList values = byNumberToo ? paymentCardValues(cardText) : QVariantList{cardText};
    if (!db.exec(QStringLiteral("SELECT Aut_ID, CardPWD, UseState FROM B_Client WHERE %1 ORDER BY Aut_ID LIMIT 1")
                     .arg(where),
                 values, &q)) {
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
    r.useState = q.value(2).toString();
    return r;
}

QString MemberCards::paymentCardCondition()
{
    // If one client has CCIP "88" and another has C_ID "88" with no CCIP, the text "88" finds the
    // first alone, because NOT EXISTS rules out the second. COALESCE lets a NULL inner code count
    // as empty.
    return QStringLiteral("(CCIP = ? OR (COALESCE(CCIP, '') = '' AND C_ID = ?"
                          " AND NOT EXISTS (SELECT 1 FROM B_Client k WHERE k.CCIP = ?)))");
}

QVariantList MemberCards::paymentCardValues(const QString &cardText)
{
    return {cardText, cardText, cardText};
}

bool MemberCards::inUse(const QString &useState)
{
    const QString s = useState.trimmed();
    return s.isEmpty() || s == QStringLiteral("使用");
}

bool MemberCards::replaceOldPassword(Db &db, qint64 clientId, const QString &checked, const QString &typed)
{
    // An empty hash stops the update, so the stored password is not overwritten with an empty one.
    const QString h = passwords::hash(typed);
    if (h.isEmpty())
        return false;
    return db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = ? WHERE Aut_ID = ? AND CardPWD = ?"),
                   {h, clientId, checked});
}

} // namespace zq::dinein
