#pragma once
#include <QString>

namespace zq {

enum class Engine { SQLite, PostgreSQL };

// The few places where the two engines' SQL differs. Everything else is written
// once in the SQL both share.
class Dialect {
public:
    explicit Dialect(Engine e) : m_engine(e) {}
    Engine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == Engine::SQLite; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // DDL pieces, also reachable from schema files as %IDENTITY%, %DATETIME%, %DATE%, %BLOB%.
    QString identityColumn() const;     // integer primary key filled by the database
    QString dateTimeType() const;
    QString dateType() const;
    QString blobType() const;
    // Replaces the DDL tokens above in a schema text.
    QString expandDdl(const QString &ddl) const;

    // The server's clock (the local clock for the embedded file).
    QString currentTimestamp() const;
    QString currentDate() const;
    // Case-insensitive pattern match: "<lhs> LIKE <rhs>" or "<lhs> ILIKE <rhs>", escape '\'.
    QString ilike(const QString &lhs, const QString &rhs) const;
    // Date-time expression plus a number of days / minutes (expressions, not values).
    QString addDays(const QString &dateTimeExpr, const QString &daysExpr) const;
    QString addMinutes(const QString &dateTimeExpr, const QString &minutesExpr) const;
    // Whole minutes between two date-time expressions (b - a).
    QString minutesBetween(const QString &a, const QString &b) const;
    // The date part of a date-time expression, comparable with a bound "yyyy-MM-dd".
    QString datePart(const QString &dateTimeExpr) const;
    // String aggregation within a group.
    QString stringAgg(const QString &expr, const QString &separatorLiteral) const;
    // Lock the rows a SELECT reads until the transaction ends (empty on SQLite,
    // whose write transactions already hold the whole file).
    QString forUpdate() const;
    // A statement that keeps other connections from writing to table (inserts,
    // updates, deletes) until the transaction ends, while they may still read it;
    // empty on SQLite, whose write transactions already hold the whole file.
    QString lockAgainstWrites(const QString &table) const;

private:
    Engine m_engine;
};

} // namespace zq
