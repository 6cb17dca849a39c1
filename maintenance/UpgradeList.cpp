/*
 * Keeps the table list that a repair works through: which tables are copied, in what order, and
 * whether rows of the new database must give way first. shipped() builds it from the clearing
 * lists, ensure() stores it in the station file when no list exists, read() returns the stored
 * rows, and rebuild() replaces them with the tables a database really has. ensure() must come
 * before read() and rebuild(), which expect the table to exist.
 */
#include "UpgradeList.h"
#include "ClearAccount.h"
#include "Db.h"

namespace zq::vault::upgradelist {

namespace {
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool insertRows(zq::Db &station, const QList<UpgradeRow> &rows, QString *error)
{
    for (const UpgradeRow &r : rows) {
        if (!station.exec(QStringLiteral("INSERT INTO UpGradeTable (OrderNum, Name, isDelete) VALUES (?, ?, ?)"),
                          {r.order, r.name, r.isDelete ? 1 : 0}))
            return fail(error, station.lastError());
    }
    return true;
}
} // namespace

QList<UpgradeRow> shipped()
{
    QList<UpgradeRow> rows;
    auto add = [&](const QStringList &names, bool isDelete) {
        // The number follows the rows collected so far, so it runs on across the three calls:
        // after three kept tables the first master table gets 4.
        for (const QString &n : names)
            rows.append(UpgradeRow{int(rows.size()) + 1, n, isDelete});
    };
    add(zq::clearing::keptTables(), true);
    add(zq::clearing::masterTables(), false);
    add(zq::clearing::emptiedTables(), false);
    return rows;
}

bool ensure(zq::Db &station, QString *error)
{
    // An existing table is left alone, even when it holds no rows.
    if (station.tableExists(QStringLiteral("UpGradeTable")))
        return true;
    Transaction tx(station);
    if (!station.execRaw(QStringLiteral("CREATE TABLE UpGradeTable (Aut_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "OrderNum INTEGER NOT NULL DEFAULT 0, Name VARCHAR(100) NOT NULL DEFAULT '', "
                                        "isDelete SMALLINT NOT NULL DEFAULT 0)")))
        return fail(error, station.lastError());
    if (!insertRows(station, shipped(), error))
        return false;
    return tx.commit() || fail(error, station.lastError());
}

QList<UpgradeRow> read(zq::Db &station, QString *error)
{
    return station.rows(QStringLiteral("SELECT OrderNum, Name, isDelete FROM UpGradeTable ORDER BY OrderNum, Aut_ID"), {},
                        [](const QSqlQuery &q) {
                            return UpgradeRow{q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toInt() != 0};
                        },
                        error);
}

bool rebuild(zq::Db &station, zq::Db &db, QString *error)
{
    // The '!' escapes the underscore, which LIKE would otherwise take for any character; SQLite's
    // internal tables are left out this way.
    const QString sql = db.engine() == Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid")
        : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_type = 'BASE TABLE' ORDER BY table_name");
    QString err;
    const QStringList tables = db.rows(sql, {}, [](const QSqlQuery &q) { return q.value(0).toString(); }, &err);
    if (!err.isEmpty())
        return fail(error, err);
    QHash<QString, bool> known;
    for (const UpgradeRow &r : shipped())
        known.insert(r.name.toLower(), r.isDelete);
    QList<UpgradeRow> rows;
    for (const QString &t : tables) {
        // The schema's version stamp comes with the template, never from the old database.
        if (t.compare(QLatin1String("S_DBVersion"), Qt::CaseInsensitive) == 0)
            continue;
        // Numbers count the rows collected: for A, S_DBVersion, B the list is A 1, B 2. A table
        // unknown to the shipped list gets isDelete false.
        rows.append(UpgradeRow{int(rows.size()) + 1, t, known.value(t.toLower(), false)});
    }
    Transaction tx(station);
    // Deleting and inserting share the transaction, so a failed insert returns before a shortened
    // list could be committed.
    if (!tx.isActive() || !station.exec(QStringLiteral("DELETE FROM UpGradeTable")))
        return fail(error, station.lastError());
    if (!insertRows(station, rows, error))
        return false;
    return tx.commit() || fail(error, station.lastError());
}

} // namespace zq::vault::upgradelist
