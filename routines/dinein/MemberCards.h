#pragma once
#include <QString>
#include <QVariantList>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// How member cards are read and guarded (the first P_VIPSet row).
struct MemberCardSettings {
    QString keyText;            // CardPWD: key text of the cards' sector
    bool usePassword = false;   // isUMIMa: the card password is asked
};

// The client a swiped card text belongs to (B_Client.CCIP).
struct CardHolderLookup {
    enum class Outcome { Found, Unknown, Failed };
    Outcome outcome = Outcome::Failed;
    qint64 clientId = 0;        // Found: the first client with the card, by Aut_ID
    QString storedPassword;     // Found: his CardPWD as stored
    QString useState;           // Found: his UseState
    QString error;              // Failed
};

// Member cards at the swipe dialog. No windows: the caller asks the password.
class MemberCards {
public:
    // nullopt on a database error (*error); defaults when there is no row.
    static std::optional<MemberCardSettings> settings(Db &db, QString *error = nullptr);
    // byNumberToo: a paying card, found as paymentCardCondition() says.
    static CardHolderLookup findHolder(Db &db, const QString &cardText, bool byNumberToo = false);

    // The B_Client rows a paying card names, as an SQL condition over B_Client
    // (unaliased) with paymentCardValues() bound in order. The inner code CCIP
    // is what a reader gives; a card made in the client file has none until one
    // is bound, and is known by its card number C_ID (typed, or what a
    // keyboard-wedge reader gives). So: the clients whose inner code is the
    // text; when no client has that inner code, the client whose card number is
    // the text and who has no inner code. A card with an inner code is never
    // taken by its number. The text must not be empty.
    static QString paymentCardCondition();
    static QVariantList paymentCardValues(const QString &cardText);

    // A card pays only in the use state "使用" (an empty state is a row from
    // before the column had its default); "停用" and "挂失" are refused. The
    // card server's cardserver_pay applies the same rule.
    static bool inUse(const QString &useState);
    // Stores the password just accepted against an older stored form as a hash,
    // only while the stored value is still the one checked: a password changed
    // meanwhile stays. False when no hash could be made or on a database error.
    static bool replaceOldPassword(Db &db, qint64 clientId, const QString &checked, const QString &typed);
};

} // namespace zq::dinein
