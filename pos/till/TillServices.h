#pragma once
#include "Options.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Clock;
class Db;
struct FingerprintRow;
} // namespace zq

namespace zq::pos {

// B_User.PosRight holds these bits.
enum PosRightBit { UseBit = 1, PaymentBit = 2 };

struct TillOperator {
    int U_ID = 0;
    QString UserID;
    QString UName;
    int RType = 0;
    int PosRight = 0;
};

// The operator checks of the till's four ways in, without windows: the suite's
// password check and its wait after repeated failures, then the use bit of
// PosRight. Every typed or read value reaches SQL bound.
class TillLogin {
public:
    enum class Outcome {
        Ok,        // the operator may use the till
        NoRight,   // found, but PosRight lacks the use bit (op is filled)
        NoMatch,   // none or several operators, or the password did not match
        Locked,    // the number has to wait (waitSeconds)
        DbError,
    };
    struct Result {
        Outcome outcome = Outcome::NoMatch;
        TillOperator op;
        int waitSeconds = 0;
        QString error;
    };

    // Number and password; adminOnly lets only administrators (RType 1) in.
    static Result byPassword(Db &db, const QString &number, const QString &password, const zq::Clock &clock,
                             bool adminOnly);
    // The text of a keyboard-wedge card (B_User.ReadCard).
    static Result byReadCard(Db &db, const QString &cardText);
    // The text of a Mifare operator card or the key of a finger (B_User.UserID).
    static Result byUserId(Db &db, const QString &userId);
    static QList<zq::FingerprintRow> fingerprintRows(Db &db);
};

// The options the till works with: the suite's options row plus the branch
// and the card server settings.
struct TillOptions : zq::core::Options {
    QString L_ID;
    QString L_Name;
    bool CardServerMode = false;
    QString DServer, DUser, DPwd, DPort;
};

class TillOptionsLoader {
public:
    // Reads the options. A missing default consumption way or discount plan is
    // added (only to an empty table) in the same write transaction as the
    // reading. In branch mode also the branch's name and the card server
    // settings, and whether members live on the card server.
    static bool load(Db &db, const zq::Clock &clock, bool isHeadOffice, bool sampleMarker, TillOptions &out,
                     QString *error = nullptr);

    // Members live on the card server: only in branch mode, with a stored-value
    // settings row whose isFDSelf is off, and not when cards are for the chain's
    // own branches ("自营店可用") and this branch is not one ("直营分店").
    static bool cardServerMode(bool isHeadOffice, bool hasSettings, bool isFDSelf, const QString &useState,
                               const QString &branchType);
};

// The server's date (the station's own clock on the stand-alone file).
std::optional<QDate> serverToday(Db &db);

} // namespace zq::pos
