#pragma once
#include "Dialect.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace zq {
struct ConnectionParams;
}

namespace zq::reports {

// Rows a report statement returned, read whole. Values are as the driver gives
// them, except exact decimals (PostgreSQL NUMERIC), which come as doubles so that
// grids and charts see numbers on both engines.
struct ReportResult {
    bool ok = false;
    QString error;                 // the database's or the check's own text
    QStringList columns;           // field names in result order
    QList<QMetaType> types;        // the driver's type of each field
    QList<QVariantList> rows;

    int columnIndex(const QString &field) const;  // any case; -1 when none
};

// Where a statement breaks the rule "one SELECT (or WITH) statement": empty when
// it keeps it. Quotes ('…', "…"), line comments (--) and block comments are
// skipped, so a ';' inside them is harmless; any other ';' is refused.
QString checkReportStatement(const QString &sql);

// The connection reports run on: a second connection to the station's database,
// opened read-only (SQLite: read-only open and PRAGMA query_only; PostgreSQL:
// default_transaction_read_only and every run inside BEGIN READ ONLY, rolled back
// afterwards). Statements are checked, prepared and run with their values bound;
// nothing is ever run as a script. Use it on the thread that opened it.
class ReportRunner {
public:
    ReportRunner();
    ~ReportRunner();
    ReportRunner(const ReportRunner &) = delete;
    ReportRunner &operator=(const ReportRunner &) = delete;

    // Opens the read-only connection to the database params names (the same
    // parameters as the station's own connection).
    bool open(const zq::ConnectionParams &params);
    bool isOpen() const;
    void close();
    QString lastError() const { return m_lastError; }
    zq::Engine engine() const { return m_dialect.engine(); }
    const zq::Dialect &dialect() const { return m_dialect; }

    // Checks sql (checkReportStatement), prepares it, binds values by name
    // (":name" in the text) and reads every row.
    ReportResult run(const QString &sql, const QVariantMap &values = {});

    // Catalogue look-ups for identifiers taken from report definitions.
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);

    // The stored statement of a report procedure (R_ProSQL.ProText by ProName);
    // nullopt when there is none or on an error (*error set then).
    std::optional<QString> procedureText(const QString &name, QString *error = nullptr);

private:
    QString m_name;
    QString m_lastError;
    zq::Dialect m_dialect{zq::Engine::SQLite};
};

} // namespace zq::reports
