#pragma once
#include <QHash>
#include <QList>
#include <QString>

namespace zq {
class Clock;
class Db;
struct FingerprintRow;
}

namespace zq::core {

struct OperatorRow {
    int U_ID = 0;
    QString UserID;
    QString UName;
    int RType = 0;
};

// Failed password attempts per operator number, for this process. After
// MaxFailures failures a number waits WaitSeconds before its next try; every
// further failure starts the wait again, a success clears the count. The login
// and the administrator gate share it.
class LoginThrottle {
public:
    static constexpr int MaxFailures = 5;
    static constexpr int WaitSeconds = 30;

    static LoginThrottle &instance();

    // Seconds the number still has to wait; 0 when it may try.
    int secondsToWait(const QString &number, const zq::Clock &clock) const;
    void recordFailure(const QString &number, const zq::Clock &clock);
    void recordSuccess(const QString &number);
    void clear();

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailure = 0;   // ms since the epoch
    };
    QHash<QString, Entry> m_entries;
};

// The operator checks of the login and the administrator gate, without windows.
class LoginService {
public:
    enum class Outcome { Ok, NoMatch, Locked, DbError };
    struct Result {
        Outcome outcome = Outcome::NoMatch;
        OperatorRow op;
        int waitSeconds = 0;   // Locked: seconds until the next try
        QString error;         // DbError only
    };

    // Number and password: exactly one B_User row with UserID = number (bound,
    // never built into SQL) whose stored password accepts the typed one; with
    // adminOnly the row must also be an administrator's (RType 1). A stored
    // scrambled or plain value that matched is replaced by a hash. Failures count
    // towards the number's wait (LoginThrottle); a waiting number is not checked.
    static Result byPassword(Db &db, const QString &number, const QString &password);
    static Result byPassword(Db &db, const QString &number, const QString &password, const zq::Clock &clock,
                             bool adminOnly = false);

    // Exactly one operator whose UserID (Mifare card text, fingerprint key) or
    // ReadCard (read-only card) equals text; NoMatch for none or several.
    static Result byUserId(Db &db, const QString &userId);
    static Result byReadCard(Db &db, const QString &cardText);

    // Every operator's fingerprint templates, keyed by UserID, in U_ID order.
    static QList<zq::FingerprintRow> fingerprintRows(Db &db, QString *error = nullptr);

    // UserID of operator 1 (the fresh installation's administrator), for the hint.
    static QString firstOperatorNumber(Db &db);

    // Text shown to a number that has to wait.
    static QString waitText(int seconds);
    static QString failureText();
};

} // namespace zq::core
