#pragma once
#include <QList>
#include <QString>
#include <QVariant>

namespace zq {
class Clock;
class Db;
class FingerprintEngine;
}

namespace zq::dinein {

// Who may authorise gifts, returns, voids and discounts: an employee marked as
// manager and not stopped, identified by a card, a finger, or number and
// password. No windows here; the outcome carries the text to show.
class ManagerAuth {
public:
    struct Manager {
        int autId = 0;
        QString number;   // E_ID
        QString name;     // E_Name
        QString sex;
    };
    struct Reason {
        int autId = 0;
        QString kind;     // mType
        QString memo;
    };

    enum class Outcome { Ok, Unknown, FingerNoMatch, Ambiguous, NotManager, Stopped, WrongPassword, Locked, DbError };
    struct Result {
        Outcome outcome = Outcome::Unknown;
        Manager manager;        // Ok only
        int waitSeconds = 0;    // Locked only
        bool ok() const { return outcome == Outcome::Ok; }
        // The text to show for a refusal; empty for Ok.
        QString message() const;
    };

    ManagerAuth(zq::Db &db, const zq::Clock &clock);

    // mType of a reason mode: 0 "赠送", 1 "退菜", 2 "作废", 3 "折扣"; empty for any other mode.
    static QString reasonKind(int mode);
    // Canned reasons of the mode's kind (every reason for a mode outside 0-3), in Aut_ID order.
    QList<Reason> reasons(int mode, bool *ok = nullptr) const;
    // Managers who may authorise (isManger = 1, not stopped), in E_ID order.
    QList<Manager> managers(bool *ok = nullptr) const;

    // The card text of a Mifare card or a keyboard-wedge reader, matched against ReadCard.
    Result byCard(const QString &cardText) const;
    // A captured finger, identified among every employee's templates.
    Result byFingerprint(zq::FingerprintEngine &engine, const QString &capturedTemplate) const;
    // Employee number and password. Wrong passwords count towards the number's
    // wait (the login's throttle); a waiting number is not checked.
    Result byPassword(const QString &number, const QString &password) const;
    // A manager chosen from the list, without a password.
    Result byAutId(int autId) const;

    // The text handed back to the callers: the name followed directly by the reason.
    static QString resultText(const Manager &m, const QString &reason) { return m.name + reason; }

private:
    Result pick(const QString &where, const QVariant &value) const;

    zq::Db &m_db;
    const zq::Clock &m_clock;
};

} // namespace zq::dinein
