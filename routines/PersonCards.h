#pragma once
#include <QList>
#include "Passwords.h"

#include <QString>

#include <optional>

namespace zq {
class Db;
struct FingerprintRow;
}

namespace zq::core {

// Registered means of identification of operators (B_User) and employees
// (B_Employee): Mifare card, read-only card, three fingerprints; and the
// employees' own password.
class PersonCards {
public:
    enum class Kind { Operator, Employee };

    struct Person {
        Kind kind = Kind::Operator;
        int key = 0;          // U_ID or Aut_ID
        QString number;       // UserID or E_ID
        QString name;         // UName or E_Name
        bool isCard = false;
        bool isHand[3] = {false, false, false};
        QString readCard;
    };

    // A line of the card check's lists: operators (key U_ID, number UserID, name
    // UName) or employees (Aut_ID, E_ID, E_Name, with sex and manager flag).
    struct Listed {
        int key = 0;
        QString number;
        QString name;
        QString sex;          // employees only
        bool manager = false; // employees only
    };
    // Whom the list holds: everyone, or whose number (UserID, E_ID) or read-only
    // card text equals the text.
    enum class Match { All, Number, ReadCard };
    // In key order; empty on a database error too.
    static QList<Listed> list(zq::Db &db, Kind kind, Match match, const QString &text = QString());

    // Exactly one employee has this Aut_ID (false on a database error).
    static bool employeeExists(zq::Db &db, int autId);

    // An operator by U_ID (text) or an employee by E_ID; nothing when none.
    static std::optional<Person> find(zq::Db &db, Kind kind, const QString &personId);

    static bool markCardMade(zq::Db &db, const Person &p);
    static bool setReadCard(zq::Db &db, const Person &p, const QString &text);
    // Finger 1..3: isHand, FID and the template.
    static bool setFinger(zq::Db &db, const Person &p, int finger, const QString &templ);
    // No card, read-only card or fingerprint any more.
    static bool clearRegistration(zq::Db &db, Kind kind, int key);

    // Fingerprint rows of every operator (keyed by UserID) or employee (by E_ID).
    static QList<zq::FingerprintRow> fingerprintRows(zq::Db &db, Kind kind);

    // Employee passwords (B_Employee.PWD): the suite's one password check, an
    // older value typed as is accepted once and replaced by a hash.
    static bool checkEmployeePassword(zq::Db &db, int autId, const QString &typed);
    using Change = zq::passwords::Change;
    // An operator's (P_WD) or employee's (PWD) password changed after the old one
    // and the confirmation are checked; stored as a hash.
    static Change changePassword(zq::Db &db, Kind kind, int key, const QString &oldPassword,
                                 const QString &newPassword, const QString &confirmation);
    static Change changeEmployeePassword(zq::Db &db, int autId, const QString &oldPassword,
                                         const QString &newPassword, const QString &confirmation);
    // Texts of the employee password dialog for each outcome.
    static QString changeText(Change c);
};

} // namespace zq::core
