#pragma once
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace zq {
class Db;
}

namespace zq::dinein {

// What a change of a bill found when it locked the bill (and its lines) inside
// its write transaction. Every change of a bill after ordering (table bill,
// follow bill, notices, moves, serving, audit) decides on these rows, read under
// the lock, never on what its window loaded earlier: a change that lost a race
// with another station writes nothing and says so.
struct GuardedBill {
    enum class Outcome {
        Ok,
        NoBill,      // no such bill (deleted meanwhile)                 -> "1403"
        Closed,      // wanted open, but it was closed meanwhile         -> "1404"
        Open,        // wanted closed (reopening), but it is open        -> "1405"
        LineGone,    // a line is no longer on this bill                 -> "1406"
        DbError,     // see error                                        -> "1037"
    };
    Outcome outcome = Outcome::DbError;
    qint64 id = 0;
    QString billNo;
    QString tableCode;
    QSqlRecord bill;           // the XFMaster row as locked
    QList<QSqlRecord> lines;   // lockLines: the XFDetail rows as locked, in the order asked
    QString error;

    bool ok() const { return outcome == Outcome::Ok; }
    // The numbered message a window shows for a refusal ("1403"...; "1037" on a
    // database error); empty for Ok.
    QString messageId() const;
    // True for the messages of a change that lost its race ("1403"-"1406"): the
    // window reloads the bill after showing it.
    static bool isLostRace(const QString &messageId);
};

class BillGuard {
public:
    enum class Want { Open, Closed, Any };

    // Inside the caller's write transaction: locks the tables the bill holds (its
    // own and its banquet's, in one order for every station, as a close does),
    // then the bill's row, and checks its state. Refuses with NoBill / Closed /
    // Open; a database error marks the caller's transaction for rollback.
    static GuardedBill lockBill(Db &db, qint64 billId, Want want = Want::Open);
    static GuardedBill lockBillByNo(Db &db, const QString &billNo, Want want = Want::Open);

    // lockBill, then the lines lineIds, each of which must still be a line of the
    // bill (LineGone otherwise). The locked rows come back in g.lines in the
    // order asked.
    static GuardedBill lockLines(Db &db, qint64 billId, const QList<qint64> &lineIds, Want want = Want::Open);

    // Locks further tables (a move's target) in the same order the bill's are
    // locked: call it before lockBill with every table the change touches.
    static bool lockTables(Db &db, QStringList codes, QString *error = nullptr);
};

} // namespace zq::dinein
