#pragma once
#include "Money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::pos {

// A client of the local client file as the till's look-up hands it on.
struct ClientPick {
    int autId = 0;
    QString code; // C_ID
    QString name; // C_Name
    std::optional<int> discountPlan; // disFAAut_ID
};

// The outcome of a look-up: the one client found, or how many there were
// (0, 2 meaning "more than one"); nullopt count on a database error.
struct ClientMatch {
    int count = 0;
    ClientPick client; // count == 1
    QString error;
    bool failed = false;
};

// The record the detail view shows.
struct ClientDetail {
    bool found = false;
    QString code, name, sex, cardKind, idNumber, tel, mobile, profile, useState;
    Money credit, charged, points, spent, balance;
    QString discountPlan;
    QDateTime lastVisit;
};

// Member look-ups of the till on its own database. Every typed text is bound.
class PosMembers {
public:
    // C_ID or CarNo equal to code.
    static ClientMatch byCode(Db &db, const QString &code);
    // Tel or Mobile equal to phone.
    static ClientMatch byPhone(Db &db, const QString &phone);
    // CCIP equal to the card text.
    static ClientMatch byCard(Db &db, const QString &cardText);
    // The client of autId with his discount plan's and card kind's names.
    static std::optional<ClientDetail> detail(Db &db, int autId, QString *error = nullptr);
};

} // namespace zq::pos
