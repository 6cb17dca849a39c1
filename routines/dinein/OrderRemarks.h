#pragma once
#include "Money.h"

#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// A way of preparing a dish ("品注"), with the surcharge it adds to the line:
// a row of B_JGWay, or of B_ChupinJGWay for the ways a dish carries itself.
struct ProcessingWay {
    qint64 Aut_ID = 0;
    QString J_ID, JGWay;
    Money JPrice;
    qint64 B_JGAut_ID = 0;   // its group
};

// A group of processing ways (a B_JG row).
struct WayGroup {
    qint64 autId = 0;
    QString name;            // JGTYPE
};

// A canned bill remark ("单注", a B_BillRemrak row).
struct BillRemarkPhrase {
    QString id;              // BR_ID
    QString text;            // BRWay
};

// The remarks an order takes: processing ways for its lines, phrases for the
// bill. Lists come in Aut_ID order; nullopt on a database error (*error).
class OrderRemarks {
public:
    static std::optional<QList<WayGroup>> wayGroups(Db &db, QString *error = nullptr);
    // True when the dish carries ways of its own; false too when that cannot be read.
    static bool dishHasOwnWays(Db &db, qint64 dishId);
    static std::optional<QList<ProcessingWay>> dishWays(Db &db, qint64 dishId, QString *error = nullptr);
    static std::optional<QList<ProcessingWay>> allWays(Db &db, QString *error = nullptr);
    static std::optional<QList<BillRemarkPhrase>> billRemarks(Db &db, QString *error = nullptr);
};

} // namespace zq::dinein
