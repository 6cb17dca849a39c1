#pragma once
#include <QString>

namespace zq {
class Db;
}

namespace zq::core {

struct OperatorRow {
    int U_ID = 0;
    QString UserID;
    QString UName;
    int RType = 0;
};

// The operator checks of the login, without windows.
class LoginService {
public:
    enum class Outcome { Ok, NoMatch, DbError };
    struct Result {
        Outcome outcome = Outcome::NoMatch;
        OperatorRow op;
        QString error;   // DbError only
    };

    // Number and password: exactly one B_User row with UserID = number (bound,
    // never built into SQL) whose stored password accepts the typed one. A stored
    // scrambled or plain value that matched is replaced by a hash.
    static Result byPassword(Db &db, const QString &number, const QString &password);

    // UserID of operator 1 (the fresh installation's administrator), for the hint.
    static QString firstOperatorNumber(Db &db);
};

} // namespace zq::core
