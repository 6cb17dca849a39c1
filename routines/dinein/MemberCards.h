#pragma once
#include <QString>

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
    QString error;              // Failed
};

// Member cards at the swipe dialog. No windows: the caller asks the password.
class MemberCards {
public:
    // nullopt on a database error (*error); defaults when there is no row.
    static std::optional<MemberCardSettings> settings(Db &db, QString *error = nullptr);
    static CardHolderLookup findHolder(Db &db, const QString &cardText);
    // Stores the password just accepted against an older stored form as a hash,
    // only while the stored value is still the one checked: a password changed
    // meanwhile stays. False when no hash could be made or on a database error.
    static bool replaceOldPassword(Db &db, qint64 clientId, const QString &checked, const QString &typed);
};

} // namespace zq::dinein
