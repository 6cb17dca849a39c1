#pragma once
#include "Money.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zq {
class Db;
}

namespace zq::pos {

// A branch's account on the head office's card server, from P_VIPSet, and how
// the station reaches it. The card server is the head office's PostgreSQL
// server; the account is a database role made by schema/headoffice/cardserver.sql.
struct CardServerSettings {
    QString company;  // DServer: account key of the address lookup
    QString user;     // DUser: the branch's database role
    QString password; // DPwd
    QString port;     // DPort as stored ("5432"); empty or not a number: 5432
    // sslmode of the connection. Off the local machine anything weaker than
    // "require" is raised to "require"; on it the text is used as given.
    QString sslMode;
    QString database = QStringLiteral("VaskDB101");
    int connectTimeoutSecs = 10;
};

// The address lookup: (company, user, password) -> address, or a text that is
// no address (e.g. "无法连接服务器"). By default the Addrbeacon library.
using CardServerResolver = std::function<QString(const QString &, const QString &, const QString &)>;

// What the card server holds of one member, as far as the till may read it.
struct CardServerMember {
    int autId = 0;
    QString code;         // C_ID
    QString name;         // C_Name
    QString cardText;     // CCIP
    QString passwordHash; // CardPWD as stored (hash, older data scrambled or plain)
    QString useState;     // UseState
    std::optional<int> employeeAutId; // B_EmployeeAut_ID
    std::optional<int> discountPlan;  // disFAAut_ID
    Money balance;                    // YMoney
};

enum class CardServerOutcome {
    Ok,
    NotReachable,   // no connection, or a reply that cannot be trusted: "无法连接储值卡服务器" / "1184"
    NoMember,       // the card names nobody
    SeveralMembers, // the card names more than one member: nothing is paid
    Refused,        // the server refused: balance too low, card not in use, key used otherwise, bad amount or key
};

struct CardLookup {
    CardServerOutcome outcome = CardServerOutcome::NotReachable;
    CardServerMember member;
    QString error; // for the error log; never shown as is
};

struct CardCharge {
    CardServerOutcome outcome = CardServerOutcome::NotReachable;
    bool repeated = false; // the key had been charged already: nothing new was written
    Money balance;         // the member's balance after the call (Ok only)
    QString error;
};

// The station's client of the card server. One per program, GUI thread only.
class CardServer {
public:
    explicit CardServer(CardServerSettings settings, CardServerResolver resolver = {});
    ~CardServer();
    CardServer(const CardServer &) = delete;
    CardServer &operator=(const CardServer &) = delete;

    const CardServerSettings &settings() const { return m_settings; }

    // Asks the address lookup and keeps its answer as the address.
    QString ResolveCardServer();
    // The address of the last lookup.
    QString CardServerAddress() const { return m_address; }
    // True when connected or when a connection could be made; a failure looks the
    // address up again for the next attempt and returns false.
    bool ConnectCardServer();
    bool isConnected() const;
    void disconnect();

    // The sslmode used towards host: the configured one, raised to "require"
    // off the local machine (a socket folder, localhost or a loopback address).
    static QString SslModeFor(const QString &host, const QString &configured);

    // The one member a paying card names (the text bound as a value): by inner
    // code, else by the number of a card without one (MemberCards). The member's
    // use state comes back for the caller to judge.
    CardLookup FindMember(const QString &cardText);

    // A typed card password against the hash read for that one member.
    static bool CheckCardPassword(const CardServerMember &member, const QString &typed);

    // Key of the k-th card payment of a bill: billNo + "-" + k; empty when it
    // would not fit the ledger's 20-character entry number.
    static QString PaymentKey(const QString &billNo, int k);

    // Takes amount (> 0) from the card's member under key. A key charged
    // already is not charged again (repeated = true); a cancelled key may be
    // charged anew; a card stopped or reported lost is refused (error
    // "notinuse"). Reconnects once when the connection was lost.
    CardCharge PayWithKey(const QString &cardText, const QString &key, const Money &amount,
                          const QString &billNo, const QString &operatorName);
    // Writes the opposite row of the key's standing charge; nothing when the key
    // is not charged (never or cancelled already: Ok with repeated, balance 0
    // for a key never used).
    CardCharge CancelKey(const QString &key, const QString &operatorName);

private:
    struct Impl;
    CardServerSettings m_settings;
    CardServerResolver m_resolver;
    QString m_address;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zq::pos
