#pragma once
#include "Money.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <QStringList>
#include <QVariant>

class QSqlRecord;

namespace zq {
class Db;
class Clock;
class Transaction;
} // namespace zq

namespace zq::core {

struct Options;

// The rows the front desk hands to the kitchen print server through the queue
// S_PrintList. Every routine writes on the caller's connection and inside the
// caller's transaction when there is one, so a change that is rolled back sends
// nothing to the kitchen. Whether a row is due at all (options ZFZHCB, BFTDL,
// ZDTDL) is the caller's decision. Nothing is shown; errors come back in the result.
class KitchenQueue {
public:
    struct Result {
        bool ok = false;        // false: database error, see error; nothing was queued, and a
                                // caller's open transaction is marked to roll back
        QString error;
        bool queued = false;    // a row was written
        qint64 rowId = 0;       // its Aut_ID
        QString printName;      // change ticket: printers of the main kitchen department
        QString sPrintName;
        int rowsQueued = 0;     // rows written (QueueKitchenAddition writes one per department)
    };

    // A kitchen department's next ticket number ("999" and no printers when there
    // is no such department) with its main and backup printer. One conditional
    // statement counts and reads, so two stations never share a number; nullopt
    // on a database error.
    struct DepartmentTicket {
        QString no;
        QString mainPrinter, backupPrinter;
    };
    static std::optional<DepartmentTicket> TakeTicketNo(Db &db, const QVariant &department);
    // The department's prefix and its counter of at least three digits.
    static QString FormatTicketNo(const QString &prefix, qint64 n);

    // operatorName: the logged-in operator, written on the bill-remark notice.
    KitchenQueue(Db &db, const Clock &clock, const Options &options, const QString &operatorName);

    // A returned or voided dish: one kitchen ticket (template "StopBill") for the
    // printers of the main kitchen department of the line's dish. The ticket
    // carries the changed quantity; the remark names both quantities and the change
    // word ("退菜" or "作废"). A missing line, a dish without print strategy or a
    // strategy without its department queue nothing (ok, not queued).
    Result QueueKitchenChange(qint64 lineId, Money orderedQty, Money changedQty,
                              const QString &changeWord);

    // More dishes on a line whose kitchen tickets were made already: the increase
    // reaches the kitchen as newly ordered dishes do, one kitchen ticket per
    // department of the dish's print strategy, numbered by that department's
    // counter, on its printers, with the slot's remark and format and the bill's
    // remark; the numbers are added to the line's. A missing line or a dish
    // without print strategy queues nothing.
    Result QueueKitchenAddition(qint64 lineId, Money increase);

    // Return or void notice for the floor printer: the line's returned plus voided
    // quantity and its reason (Remark1), headed by the change word ("退菜" or
    // "作废"). A missing line queues nothing.
    Result QueueReturnNotice(qint64 lineId, const QString &changeWord);

    // Whole-bill remark notice: the bill's MRemark; nothing when that is empty or
    // the bill is missing.
    Result QueueRemarkNotice(qint64 billId);

    // Table-change notice after a whole-table transfer: written from the bill as it
    // now stands (its new table). A missing bill queues nothing.
    Result QueueTableChangeNotice(qint64 billId);

    static QString changeRemark(Money orderedQty, Money changedQty, const QString &changeWord);
    // The kitchen ticket numbers a line was given (XFDetail.CNo, "A001;007;") as a
    // change ticket or notice shows them: the first that fit the queue's column.
    static QString ticketNumbers(const QString &lineNumbers);
    static constexpr int kTicketNumbersWidth = 20;   // S_PrintList.CNo

private:
    struct Column {
        const char *name;
        QVariant value;
    };
    Result insertRow(const QList<Column> &cols);
    // Writes the row and commits the routine's transaction.
    Result queueAndCommit(Transaction &tx, const QList<Column> &cols);
    // Nothing is due: commits the routine's transaction (ok, not queued).
    Result nothingQueued(Transaction &tx);
    static QList<Column> lineColumns(const QSqlRecord &line);
    Result fail(const QString &what) const;

    Db &m_db;
    const Clock &m_clock;
    const Options &m_options;
    QString m_operator;
    QStringList m_queueColumns;   // read once per instance
};

} // namespace zq::core
