#pragma once
#include "Db.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace bench {

struct Sizes {
    int tables = 60;
    int dishes = 500;
    int categories = 20;
    int departments = 5;
    qint64 closedBills = 300000;
    int linesPerClosedBill = 10;
    int openLinesPerBill = 20;   // one open bill per table
    int members = 200;           // one closed bill in ten is paid by a member's card
    // Reservations: a year of them on tables of their own (R001...), about this
    // many a day with 1-3 tables each; dueToday of today's wait for the sweep
    // (arriving within two hours of the generation).
    int reservationDays = 365;
    int reservationsPerDay = 100;
    int reservationTables = 120;
    int dueToday = 36;
};

// What the timing loops work on.
struct Workload {
    QStringList tableCodes;
    QStringList openBills;               // one per table
    QVector<qint64> changeLines;         // open-bill lines whose dish has a print strategy
    QStringList cardBills;               // closed bills paid by a member's card, newest first
};

// Fills a database that already has the schema with a restaurant's year:
// master data, closed bills with their lines and payment rows, and one open
// bill per table.
// Rows go in as multi-row INSERTs inside large transactions.
class Generator {
public:
    Generator(zq::Db &db, const Sizes &sizes, const QDateTime &now) : m_db(db), m_sizes(sizes), m_now(now) {}
    bool run(QString *error);
    // Reads the workload back from a database made earlier.
    static bool loadWorkload(zq::Db &db, Workload &w, QString *error);

private:
    bool masterData();
    bool closedBills();
    bool openBills();
    bool reservations();
    bool fail(const QString &what);

    zq::Db &m_db;
    Sizes m_sizes;
    QDateTime m_now;
    QString m_error;
    qint64 m_xf = 0, m_plan = 0;
};

// A multi-row INSERT prepared once per batch size and fed row by row.
class BatchInsert {
public:
    BatchInsert(zq::Db &db, const QString &table, const QStringList &columns, int rowsPerStatement);
    bool add(const QVariantList &row);
    bool flush();
    QString error() const { return m_error; }

private:
    bool execRows(int rows);
    QString statement(int rows) const;

    zq::Db &m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QVariantList m_pending;
    int m_pendingRows = 0;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    QString m_error;
};

} // namespace bench
