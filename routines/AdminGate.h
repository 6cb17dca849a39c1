#pragma once
#include "Passwords.h"

#include <QString>

class QWidget;

namespace zq {
class Clock;
class Db;
}

namespace zq::core {

// The administrator gate and the operator's own password change, without windows.
class AdminGate {
public:
    enum class Outcome { Ok, EmptyNumber, EmptyPassword, Refused, Locked, DbError };
    struct Result {
        Outcome outcome = Outcome::Refused;
        int waitSeconds = 0;
        QString error;
    };
    // An administrator (RType 1) with exactly this number whose password accepts
    // the typed one. Failures count towards the number's wait like a login's.
    static Result check(zq::Db &db, const QString &number, const QString &password, const zq::Clock &clock);
    // The text shown for a result other than Ok.
    static QString text(const Result &r);

    // The logged-in operator's password change: the old password by the one
    // password check, the new one stored as a hash.
    using Change = zq::passwords::Change;
    static Change changePassword(zq::Db &db, int uId, const QString &oldPassword, const QString &newPassword,
                                 const QString &confirmation);
    static QString changeText(Change c);
};

// Numbered messages of the security windows. With the program's message boxes in
// use they appear in the numbered message dialog; with another Messenger
// installed (tests) they go to it, text looked up the same way.
bool showNumberedMessage(const QString &id, bool withConfirm, QWidget *parent = nullptr);

} // namespace zq::core
