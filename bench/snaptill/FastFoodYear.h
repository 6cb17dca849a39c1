#pragma once
#include "Db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace snaptill {

// A fast-food shop's year at a given scale (1.0 = 500,000 bills of five lines,
// 300 dishes, 5,000 members with their ledgers).
struct Year {
    qint64 bills = 500000;
    int linesPerBill = 5;
    int dishes = 300;
    int members = 5000;
};

// What the timing loops work on.
struct Workload {
    QStringList dishCodes;       // ordinary dishes
    QString limitedDish;         // a dish counted at every save
    QStringList memberCodes;     // members with stored value
    QString billPrefix;          // numbers of the bills the bench saves
};

// Fills a database that already has the schema: master data, members with a
// recharge each, and the year's bills with their lines, payment rows and card
// ledger rows, as multi-row INSERTs (bench_dinein's batch insert) in large
// transactions.
bool fillYear(zq::Db &db, const Year &year, const QDateTime &now, QString *error);
// Reads the workload back (also from a database filled earlier).
bool loadWorkload(zq::Db &db, Workload &w, QString *error);

QString dishCode(int i);
QString memberCode(int i);

} // namespace snaptill
