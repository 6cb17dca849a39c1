#pragma once
#include "Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zqtest {

// One statement a routine sent, as the database saw it.
struct SentStatement {
    QString sql;
    QVariantList params;
};

// Records every prepared statement a connection sends while it lives.
class StatementRecorder {
public:
    explicit StatementRecorder(zq::Db &db);
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;

    // The statements seen, each SQL text once (first parameters kept).
    QList<SentStatement> distinct() const;
    const QList<SentStatement> &all() const { return m_all; }
    void clear() { m_all.clear(); }

private:
    zq::Db &m_db;
    QList<SentStatement> m_all;
};

// The plan of one statement and the watched tables it reads whole.
struct PlanCheck {
    QString plan;          // the engine's plan, one line per step
    QStringList scanned;   // watched tables read by a full scan
    QString error;         // the statement could not be explained
};

// Explains sql with its parameters (SQLite: EXPLAIN QUERY PLAN; PostgreSQL:
// PREPARE + EXPLAIN EXECUTE, with the plan the server would pick for those
// values, or its generic plan when generic is set) and lists which of watched
// it scans. A scan of an index in full counts as a scan.
PlanCheck checkPlan(zq::Db &db, const QString &sql, const QVariantList &params, const QStringList &watched,
                    bool generic = false);

// '?' placeholders to PostgreSQL's $1, $2, ... outside quoted text (for PREPARE).
QString dollarParams(const QString &sql);
// A value as an SQL literal of the connection's engine (for EXECUTE's arguments).
QString literal(zq::Db &db, const QVariant &v);

// Gathers the planner's statistics (ANALYZE on either engine).
bool analyze(zq::Db &db);

} // namespace zqtest
