/*
 * Keeps report definitions and their filter rows: loads and saves them, runs them on trial, and
 * moves a single report between databases in an SQLite exchange file. Three shared column lists
 * build the SQL, and the functions that supply the values must follow the same order. Export runs
 * from gatherExchange to writeExchangeFile; import runs from readExchangeFile through checkImport
 * to importExchange, with ExchangeContent carrying the report between the steps. Saving functions
 * commit only after their statements have all succeeded. Trial runs and statement checks go
 * through the ReportRunner, not through the Db used for saving.
 */
#include "ReportDefinitions.h"

#include "DataRoutines.h"
#include "Db.h"
#include "RightsAdmin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace zq::reports {

namespace {

// Edition flags are numbered from 0, so the columns run from iVer0 to EditionFlagCount - 1.
// Reading and writing both take the names from here.
QString verColumn(int i) { return QStringLiteral("iVer%1").arg(i); }

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Reads by column name, so the same code serves the SELECT * of loadDefinitions and the explicit
// column list of readExchangeFile. A NULL number or flag reads as 0 or false.
RepDefinition readDefinition(const QSqlQuery &q)
{
    RepDefinition d;
    const QSqlRecord rec = q.record();
    auto text = [&](const char *c) { return q.value(QLatin1String(c)).toString(); };
    // The query on an exchange file does not select Aut_ID, so the definition gets autId 0 there.
    d.autId = rec.indexOf(QStringLiteral("Aut_ID")) >= 0 ? q.value(QStringLiteral("Aut_ID")).toLongLong() : 0;
    d.iClass = text("iClass");
    d.iTag = q.value(QStringLiteral("iTag")).toInt();
    d.RID = text("RID");
    d.RName = text("RName");
    d.FrmName = text("FrmName");
    d.isProce = q.value(QStringLiteral("isProce")).toInt() != 0;
    d.SQL0 = text("SQL0");
    d.SQL1 = text("SQL1");
    d.SQL2 = text("SQL2");
    d.sWhere = text("sWhere");
    d.sOrder = text("sOrder");
    d.sDate = text("sDate");
    d.isSel = q.value(QStringLiteral("isSel")).toInt() != 0;
    d.ProceSqL = text("ProceSqL");
    d.isShow = q.value(QStringLiteral("isShow")).toInt() != 0;
    for (int i = 0; i < EditionFlagCount; ++i)
        d.iVer[i] = q.value(verColumn(i)).toInt() != 0;
    return d;
}

// A text never reaches the database as NULL: the columns are NOT NULL or read as ''.
QString nn(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// The values must stand in exactly the order of definitionColumns, since both are matched by
// position in the INSERT and UPDATE statements. A new column has to be added in both places, and
// in readDefinition. Aut_ID is left out; the UPDATE appends it for its WHERE clause.
QVariantList definitionValues(const RepDefinition &d)
{
    QVariantList v{nn(d.iClass), d.iTag, nn(d.RID), nn(d.RName), nn(d.FrmName), int(d.isProce), nn(d.SQL0),
                   nn(d.SQL1), nn(d.SQL2), nn(d.sWhere), nn(d.sOrder), nn(d.sDate), int(d.isSel), nn(d.ProceSqL),
                   int(d.isShow)};
    for (int i = 0; i < EditionFlagCount; ++i)
        v << int(d.iVer[i]);
    return v;
}

// Ten values in the order of filterColumns. autId is left out here as well, so an insert ignores
// whatever it holds.
QVariantList filterValues(const ReportFilter &f)
{
    return {nn(f.rid), f.order, nn(f.fieldName), nn(f.fieldTitle), f.dataType, f.width, nn(f.tabName),
            nn(f.keyField), nn(f.listField), nn(f.where)};
}

ReportFilter readFilter(const QSqlQuery &q)
{
    ReportFilter f;
    // Exchange file rows are selected without Aut_ID, and f then keeps its initial 0.
    if (q.record().indexOf(QStringLiteral("Aut_ID")) >= 0)
        f.autId = q.value(QStringLiteral("Aut_ID")).toLongLong();
    f.rid = q.value(QStringLiteral("RID")).toString();
    f.order = q.value(QStringLiteral("iOrder")).toInt();
    f.fieldName = q.value(QStringLiteral("FieldName")).toString();
    f.fieldTitle = q.value(QStringLiteral("FieldTitle")).toString();
    f.dataType = q.value(QStringLiteral("DataType")).toInt();
    f.width = q.value(QStringLiteral("iWidth")).toInt();
    f.tabName = q.value(QStringLiteral("FTabName")).toString();
    f.keyField = q.value(QStringLiteral("FKeyField")).toString();
    f.listField = q.value(QStringLiteral("FListField")).toString();
    f.where = q.value(QStringLiteral("FWhere")).toString();
    return f;
}

// A layout row stays a map from column name to raw value, so NULL and the stored type survive
// until layoutValues writes it again.
QVariantMap readLayout(const QSqlQuery &q)
{
    QVariantMap m;
    for (const QString &c : layoutColumns())
        m.insert(c, q.value(c));
    return m;
}

// Follows layoutColumns and not the map's own order, which is alphabetical. A column absent from
// the map comes through as an invalid variant.
QVariantList layoutValues(const QVariantMap &row)
{
    QVariantList v;
    for (const QString &c : layoutColumns())
        v << Db::sqlValue(row.value(c));
    return v;
}

// Replaces the whole layout stored under key, so an empty rows list just clears it. It opens no
// transaction: the caller must hold one, or a failed insert would leave the old layout deleted and
// the new one incomplete.
bool insertLayout(Db &db, const QString &key, const QList<QVariantMap> &rows, QString *error)
{
    if (!db.exec(QStringLiteral("DELETE FROM dit_Grid WHERE TableName = ?"), {key})) {
        setError(error, db.lastError());
        return false;
    }
    const QString sql = QStringLiteral("INSERT INTO dit_Grid (%1) VALUES (%2)")
                            .arg(layoutColumns().join(QStringLiteral(", ")), core::DataRoutines::placeholders(layoutColumns().size()));
    for (const QVariantMap &row : rows) {
        QVariantMap r = row;
        // The row's own TableName is overwritten, so the new rows lie under the same key that the
        // DELETE above used and the next import will use.
        r.insert(QStringLiteral("TableName"), key);
        if (!db.exec(sql, layoutValues(r))) {
            setError(error, db.lastError());
            return false;
        }
    }
    return true;
}

// Statement of the procedure checked as the runner would run it: one SELECT
// with exactly one condition slot, prepared and run with a condition that
// selects nothing, on the read-only connection.
QString checkProcedureText(ReportRunner &runner, const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("存储过程的语句是空的");
    if (text.count(conditionSlot()) != 1)
        return QStringLiteral("存储过程的语句必须有且只有一个 %1").arg(conditionSlot());
    QString sql = text;
    // A false condition still makes the database parse the statement and resolve its table and
    // column names.
    sql.replace(conditionSlot(), QStringLiteral("1=0"));
    // The scan has to see the statement after the replacement, because the slot itself is not SQL.
    const QString scan = checkReportStatement(sql);
    if (!scan.isEmpty())
        return scan;
    // Both period values are supplied since a stored statement may name them. They have the same
    // form as the texts that ReportPeriod builds.
    const ReportResult r = runner.run(sql, {{beginDateName(), QStringLiteral("2000-01-01 00:00:00")},
                                            {endDateName(), QStringLiteral("2000-01-01 23:59:59")}});
    return r.ok ? QString() : r.error;
}

} // namespace

// Gives testRun the type that runReport expects, so a definition can be tried before it is saved.
// SQL1, SQL2, ProceSqL, isSel, isShow and the edition flags are not carried over.
zq::core::ReportDef RepDefinition::toReportDef() const
{
    zq::core::ReportDef d;
    d.autId = int(autId);
    d.iClass = iClass;
    d.RName = RName;
    d.iTag = iTag;
    d.FrmName = FrmName;
    d.RID = RID;
    d.SQL0 = SQL0;
    d.sDate = sDate;
    d.sWhere = sWhere;
    d.sOrder = sOrder;
    d.isProce = isProce;
    return d;
}

// The order is a contract with definitionValues. readExchangeFile also requires each of these
// columns, so adding one here makes exchange files without it unreadable, and the export template
// needs it too.
const QStringList &definitionColumns()
{
    static const QStringList cols = [] {
        QStringList c{QStringLiteral("iClass"), QStringLiteral("iTag"), QStringLiteral("RID"), QStringLiteral("RName"),
                      QStringLiteral("FrmName"), QStringLiteral("isProce"), QStringLiteral("SQL0"),
                      QStringLiteral("SQL1"), QStringLiteral("SQL2"), QStringLiteral("sWhere"),
                      QStringLiteral("sOrder"), QStringLiteral("sDate"), QStringLiteral("isSel"),
                      QStringLiteral("ProceSqL"), QStringLiteral("isShow")};
        for (int i = 0; i < EditionFlagCount; ++i)
            c << verColumn(i);
        return c;
    }();
    return cols;
}

// The order is a contract with filterValues. loadReportFilters writes out its own select list, so
// a new column must be added there separately.
const QStringList &filterColumns()
{
    static const QStringList cols{QStringLiteral("RID"), QStringLiteral("iOrder"), QStringLiteral("FieldName"),
                                  QStringLiteral("FieldTitle"), QStringLiteral("DataType"), QStringLiteral("iWidth"),
                                  QStringLiteral("FTabName"), QStringLiteral("FKeyField"),
                                  QStringLiteral("FListField"), QStringLiteral("FWhere")};
    return cols;
}

// The spellings, Fileld and isLable included, go into the SQL as they stand; changing one here
// without renaming the database column breaks the layout statements.
const QStringList &layoutColumns()
{
    static const QStringList cols{
        QStringLiteral("TableName"), QStringLiteral("Fileld"), QStringLiteral("DataType"),
        QStringLiteral("Caption"), QStringLiteral("ECaption"), QStringLiteral("FCaption"),
        QStringLiteral("CusterCaption"), QStringLiteral("isShow"), QStringLiteral("isOrder"),
        QStringLiteral("iWidth"), QStringLiteral("isMoney"), QStringLiteral("isGridMoney"),
        QStringLiteral("isLable"), QStringLiteral("isFoot"), QStringLiteral("isSum"),
        QStringLiteral("isCount"), QStringLiteral("isCursor"), QStringLiteral("isSet"),
        QStringLiteral("isReadOnly")};
    return cols;
}

// The list is cleared first, but rows read before an error may remain in it, so the return value
// decides whether it can be used.
bool loadDefinitions(Db &db, QList<RepDefinition> *defs, QString *error)
{
    defs->clear();
    const bool ok = db.eachRow(QStringLiteral("SELECT * FROM S_Rep ORDER BY Aut_ID"), {},
                               [&](const QSqlQuery &q) { defs->append(readDefinition(q)); });
    if (!ok)
        setError(error, db.lastError());
    return ok;
}

// Returns the message for the first gap found, or an empty text when the definition is complete. A
// tag of 0 counts as missing, which is also what a NULL tag reads as. checkImport applies the same
// test to a file's report.
QString missingFieldText(const RepDefinition &def)
{
    if (def.iTag == 0)
        return QStringLiteral("tag不能为空！");
    if (def.RID.trimmed().isEmpty())
        return QStringLiteral("编号不能为空！");
    if (def.RName.trimmed().isEmpty())
        return QStringLiteral("报表名称不能为空！");
    if (def.FrmName.trimmed().isEmpty())
        return QStringLiteral("窗体名称不能为空！");
    if (def.SQL0.trimmed().isEmpty())
        return QStringLiteral("SQL内容不能为空！");
    return {};
}

// Runs deletes, then updates, then inserts, so an added report can take over the number or tag of
// one deleted in the same save. newIds follows the order of changes.inserted and stays empty on
// failure.
bool saveDefinitions(Db &db, const DefinitionChanges &changes, QList<qint64> *newIds, QString *error)
{
    if (newIds)
        newIds->clear();
    QList<qint64> ids;
    Transaction tx(db);
    auto fail = [&](const QString &e) {
        // An empty text means that the failed step was a statement on db, whose own last error is
        // then used.
        setError(error, e.isEmpty() ? db.lastError() : e);
        return false;
    };
    if (!tx.isActive())
        return fail(QString());
    for (qint64 id : changes.deleted) {
        if (!db.exec(QStringLiteral("DELETE FROM S_Rep WHERE Aut_ID = ?"), {id}))
            return fail(QString());
    }
    QStringList sets;
    for (const QString &c : definitionColumns())
        sets << c + QStringLiteral(" = ?");
    const QString update = QStringLiteral("UPDATE S_Rep SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", ")));
    for (const RepDefinition &d : changes.updated) {
        QVariantList v = definitionValues(d);
        // Aut_ID goes last to fill the placeholder of the WHERE clause, after those of the SET
        // list.
        v << d.autId;
        if (!db.exec(update, v))
            return fail(QString());
    }
    const QString insert = QStringLiteral("INSERT INTO S_Rep (%1) VALUES (%2) RETURNING Aut_ID")
                               .arg(definitionColumns().join(QStringLiteral(", ")),
                                    core::DataRoutines::placeholders(definitionColumns().size()));
    for (const RepDefinition &d : changes.inserted) {
        // RETURNING delivers the new Aut_ID from the insert itself, so no second query is needed
        // to find the row.
        const auto id = db.scalar(insert, definitionValues(d));
        if (!id)
            return fail(QString());
        ids << id->toLongLong();
    }
    // The rights step needs the new rows to exist, so it follows the inserts; being ahead of the
    // commit, it also lets a rights failure stop the new reports from being saved. Without inserts
    // it is skipped.
    if (!ids.isEmpty()) {
        QString e;
        if (!zq::core::rightsadmin::addMissingRights(db, &e))
            return fail(e);
        for (qint64 id : std::as_const(ids)) {
            if (!zq::core::rightsadmin::openNewReportToAdministrators(db, int(id), &e))
                return fail(e);
        }
    }
    if (!tx.commit())
        return fail(QString());
    // Handed out only after the commit, so the caller never receives the id of a row that was not
    // saved.
    if (newIds)
        *newIds = ids;
    return true;
}

// Follows the same order as saveDefinitions but returns no new ids, so a caller that needs the
// Aut_ID of added rows must load the filters again.
bool saveFilters(Db &db, const FilterChanges &changes, QString *error)
{
    Transaction tx(db);
    auto fail = [&] {
        setError(error, db.lastError());
        return false;
    };
    if (!tx.isActive())
        return fail();
    for (qint64 id : changes.deleted) {
        if (!db.exec(QStringLiteral("DELETE FROM S_RepFilter WHERE Aut_ID = ?"), {id}))
            return fail();
    }
    QStringList sets;
    for (const QString &c : filterColumns())
        sets << c + QStringLiteral(" = ?");
    const QString update =
        QStringLiteral("UPDATE S_RepFilter SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", ")));
    for (const ReportFilter &f : changes.updated) {
        QVariantList v = filterValues(f);
        v << f.autId;
        if (!db.exec(update, v))
            return fail();
    }
    const QString insert = QStringLiteral("INSERT INTO S_RepFilter (%1) VALUES (%2)")
                               .arg(filterColumns().join(QStringLiteral(", ")), core::DataRoutines::placeholders(filterColumns().size()));
    for (const ReportFilter &f : changes.inserted) {
        if (!db.exec(insert, filterValues(f)))
            return fail();
    }
    if (!tx.commit())
        return fail();
    return true;
}

QStringList tableNames(ReportRunner &runner, QString *error)
{
    // SQLite has no information_schema, so its own catalogue is asked. The underscore is escaped
    // because LIKE treats it as a wildcard: sqlite_sequence is hidden, but a table named
    // sqlitedata is listed.
    const QString sql = runner.engine() == zq::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                         "ORDER BY name")
        : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_type = 'BASE TABLE' ORDER BY table_name");
    const ReportResult r = runner.run(sql);
    QStringList names;
    // The empty list returned here looks the same as a database without tables; only the error
    // text tells them apart.
    if (!r.ok) {
        setError(error, r.error);
        return names;
    }
    for (const QVariantList &row : r.rows)
        names << row.value(0).toString();
    return names;
}

ReportResult browseTable(ReportRunner &runner, const QString &table)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A table name cannot be bound as a value, so it must match the pattern and exist in the
    // catalogue before it is pasted into the statement.
    if (!ident.match(table).hasMatch() || !runner.tableExists(table)) {
        ReportResult r;
        r.error = QStringLiteral("没有表 %1").arg(table);
        return r;
    }
    return runner.run(QStringLiteral("Select * from ") + table);
}

// Returns true only if rows were dropped; a result of exactly TestRowLimit rows is left whole. The
// cut comes after the fetch, so it shortens the result but does not make the query cheaper.
bool limitRows(ReportResult *r)
{
    if (r->rows.size() <= TestRowLimit)
        return false;
    r->rows.resize(TestRowLimit);
    return true;
}

// Uses runReport, so a trial composes its statement as runReport does for other callers. The
// period covers whole days, from 00:00:00 on begin to 23:59:59 on end.
ReportResult testRun(ReportRunner &runner, const RepDefinition &def, const QDate &begin, const QDate &end,
                     const Condition &filter, bool *truncated)
{
    ReportPeriod period;
    period.beginDate = begin;
    period.endDate = end;
    period.beginTime = QTime(0, 0, 0);
    period.endTime = QTime(23, 59, 59);
    ReportResult r = runReport(runner, def.toReportDef(), period, filter);
    // A failed run is not cut, and truncated then becomes false.
    const bool cut = r.ok && limitRows(&r);
    if (truncated)
        *truncated = cut;
    return r;
}

// The test ignores case: sales becomes sales.CRF, while sales.crf stays as it is.
QString exchangeFileName(const QString &chosen)
{
    if (chosen.contains(QStringLiteral(".CRF"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".CRF");
}

// The caller's def and filters are taken as given; only the procedure text and the grid layout are
// read here. The procedure and layout in out are reset first, so nothing from an earlier report is
// left in them.
bool gatherExchange(Db &db, Db *layoutDb, const RepDefinition &def, const QList<ReportFilter> &filters,
                    ExchangeContent *out, QString *error)
{
    out->def = def;
    out->filters = filters;
    out->procedure.reset();
    out->layout.clear();
    if (def.isProce) {
        // For a procedure report SQL0 holds the procedure's name, not a statement.
        const auto text = db.scalar(QStringLiteral("SELECT ProText FROM R_ProSQL WHERE ProName = ?"), {def.SQL0});
        if (!text) {
            setError(error, db.lastError());
            return false;
        }
        // A missing value above means the query failed; an invalid variant here means it ran but
        // found no row of that name.
        if (!text->isValid()) {
            setError(error, QStringLiteral("没有存储过程 %1").arg(def.SQL0));
            return false;
        }
        out->procedure = text->toString();
    }
    // The layout is optional: without an open layoutDb the export succeeds with an empty layout.
    if (layoutDb && layoutDb->isOpen()) {
        const bool ok = layoutDb->eachRow(
            QStringLiteral("SELECT * FROM dit_Grid WHERE TableName = ? ORDER BY isOrder, Aut_ID"), {def.FrmName},
            [&](const QSqlQuery &q) { out->layout.append(readLayout(q)); });
        if (!ok) {
            setError(error, layoutDb->lastError());
            return false;
        }
    }
    return true;
}

// The template supplies the empty tables, and the report is filled into a temporary copy beside
// the target. The target is touched only after the copy is complete, so an error while filling
// leaves an existing file in place.
bool writeExchangeFile(const QString &templateFile, const QString &fileName, const ExchangeContent &content,
                       QString *error)
{
    if (!QFileInfo::exists(templateFile)) {
        setError(error, QStringLiteral("没有报表模板文件 %1").arg(templateFile));
        return false;
    }
    const QString tmp = fileName + QStringLiteral(".tmp");
    // QFile::copy does not overwrite, so a leftover from an interrupted export would make each
    // later one fail.
    QFile::remove(tmp);
    if (!QFile::copy(templateFile, tmp)) {
        setError(error, QStringLiteral("无法打开报表存储文件，不可以导出!"));
        return false;
    }
    // The copy takes over the template's permissions; from a read-only template it could not be
    // written.
    QFile::setPermissions(tmp, QFile::permissions(tmp) | QFileDevice::WriteOwner);
    bool ok = false;
    QString e;
    {
        // The connection lives only in this block, so it is gone before the file is renamed or
        // removed; on Windows an open handle would prevent both.
        Db file;
        ConnectionParams p;
        p.file = tmp;
        if (!file.open(p)) {
            e = QStringLiteral("无法打开报表存储文件，不可以导出!");
        } else {
            Transaction tx(file);
            const RepDefinition &d = content.def;
            // From here on ok guards each step: after the first failure the remaining inserts and
            // the commit are passed over.
            ok = tx.isActive()
                 && file.exec(QStringLiteral("INSERT INTO S_Rep (%1) VALUES (%2)")
                                  .arg(definitionColumns().join(QStringLiteral(", ")),
                                       core::DataRoutines::placeholders(definitionColumns().size())),
                              definitionValues(d));
            // In the exchange file R_ProSQL takes only the statement, in ProSQL. The name travels
            // in SQL0 of the definition.
            if (ok && d.isProce && content.procedure)
                ok = file.exec(QStringLiteral("INSERT INTO R_ProSQL (ProSQL) VALUES (?)"), {*content.procedure});
            const QString fsql = QStringLiteral("INSERT INTO S_RepFilter (%1) VALUES (%2)")
                                     .arg(filterColumns().join(QStringLiteral(", ")),
                                          core::DataRoutines::placeholders(filterColumns().size()));
            for (int i = 0; ok && i < content.filters.size(); ++i)
                ok = file.exec(fsql, filterValues(content.filters.at(i)));
            const QString lsql = QStringLiteral("INSERT INTO dit_Grid (%1) VALUES (%2)")
                                     .arg(layoutColumns().join(QStringLiteral(", ")),
                                          core::DataRoutines::placeholders(layoutColumns().size()));
            for (int i = 0; ok && i < content.layout.size(); ++i)
                ok = file.exec(lsql, layoutValues(content.layout.at(i)));
            ok = ok && tx.commit();
            if (!ok)
                e = file.lastError();
            // Leaving write-ahead mode moves the contents of the log into the main file, which
            // must be complete by itself when it is handed on. This has to come after the commit.
            file.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
            file.close();
        }
    }
    // These side files carry the temporary name and would be left behind after the rename.
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    if (ok) {
        // QFile::rename does not replace an existing file, so the old target has to go first.
        QFile::remove(fileName);
        ok = QFile::rename(tmp, fileName);
        if (!ok)
            e = QStringLiteral("无法写入文件 %1").arg(fileName);
    }
    if (!ok) {
        QFile::remove(tmp);
        setError(error, e);
    }
    return ok;
}

// out is reset at the start and again on failure, so the caller gets either a whole report or an
// empty one. The tables and columns are checked before any content is read.
bool readExchangeFile(const QString &fileName, ExchangeContent *out, QString *error)
{
    const QString unreadable = QStringLiteral("无法打开报表存储文件，不可以导入!");
    *out = ExchangeContent();
    if (!QFileInfo(fileName).isFile()) {
        setError(error, unreadable);
        return false;
    }
    // addDatabase replaces a connection of the same name, so a fresh unique name keeps this one
    // apart from the others.
    const QString name = QStringLiteral("zq_crf_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    QString why;
    {
        // The handle and the queries must be destroyed before removeDatabase is called below,
        // since Qt requires that a connection is no longer in use; this block ends their life in
        // time.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setDatabaseName(fileName);
        // Read-only and no extensions: the file comes from outside.
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (file.open()) {
            ok = true;
            auto columnsOf = [&](const QString &table) {
                QStringList cols;
                QSqlQuery q(file);
                if (q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"))) {
                    q.addBindValue(table);
                    if (q.exec())
                        while (q.next())
                            cols << q.value(0).toString().toLower();
                }
                return cols;
            };
            // Both sides are lowered because SQLite ignores case in column names. Additional
            // columns in the file do no harm.
            auto hasAll = [&](const QString &table, const QStringList &wanted) {
                const QStringList have = columnsOf(table);
                for (const QString &c : wanted)
                    if (!have.contains(c.toLower()))
                        return false;
                return true;
            };
            // All four tables must be there, even if the report has no procedure, no filters or no
            // layout.
            if (!hasAll(QStringLiteral("S_Rep"), definitionColumns())
                || !hasAll(QStringLiteral("R_ProSQL"), {QStringLiteral("ProSQL")})
                || !hasAll(QStringLiteral("S_RepFilter"), filterColumns())
                || !hasAll(QStringLiteral("dit_Grid"), layoutColumns())) {
                ok = false;
                why = QStringLiteral("文件不是报表存储文件");
            }
            // Column names are fixed above, never taken from the file.
            if (ok) {
                QSqlQuery q(file);
                // Only the first report is taken, even if the file holds several.
                ok = q.exec(QStringLiteral("SELECT %1 FROM S_Rep ORDER BY rowid LIMIT 1")
                                .arg(definitionColumns().join(QStringLiteral(", "))));
                if (ok && q.next())
                    out->def = readDefinition(q);
                else {
                    ok = false;
                    why = QStringLiteral("文件中没有报表");
                }
            }
            // A procedure report without a stored statement is still read, with procedure left
            // unset; checkImport then refuses it because the statement is empty.
            if (ok && out->def.isProce) {
                QSqlQuery q(file);
                ok = q.exec(QStringLiteral("SELECT ProSQL FROM R_ProSQL ORDER BY rowid LIMIT 1"));
                if (ok && q.next())
                    out->procedure = q.value(0).toString();
            }
            if (ok) {
                QSqlQuery q(file);
                ok = q.exec(QStringLiteral("SELECT %1 FROM S_RepFilter ORDER BY iOrder, rowid")
                                .arg(filterColumns().join(QStringLiteral(", "))));
                while (ok && q.next())
                    out->filters << readFilter(q);
            }
            if (ok) {
                QSqlQuery q(file);
                ok = q.prepare(QStringLiteral("SELECT %1 FROM dit_Grid WHERE TableName = ? ORDER BY isOrder, rowid")
                                   .arg(layoutColumns().join(QStringLiteral(", "))));
                // The layout is tied to the report by FrmName; rows for other forms in the file
                // are passed over. The definition must therefore have been read first.
                q.addBindValue(out->def.FrmName);
                ok = ok && q.exec();
                while (ok && q.next())
                    out->layout << readLayout(q);
            }
            if (!ok && why.isEmpty())
                why = file.lastError().text();
            file.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        setError(error, why.isEmpty() ? unreadable : unreadable + QStringLiteral("\n") + why);
        *out = ExchangeContent();
    }
    return ok;
}

// Only checks and saves nothing, and returns at the first obstacle. The order runs from missing
// fields through name, tag and number to the procedure.
ImportResult checkImport(Db &db, ReportRunner &runner, const ExchangeContent &content)
{
    ImportResult r;
    const RepDefinition &d = content.def;
    // A failed query counts as "not present" and only sets failed, which is looked at once at the
    // end. A database error is therefore reported as DbError unless another refusal comes first.
    auto present = [&](const QString &sql, const QVariant &v, bool *failed) {
        const auto n = db.scalar(sql, {v});
        if (!n) {
            *failed = true;
            return false;
        }
        return n->toInt() > 0;
    };
    auto refuse = [&](ImportRefusal why, const QString &text) {
        r.refusal = why;
        r.text = text;
        return r;
    };
    const QString missing = missingFieldText(d);
    if (!missing.isEmpty())
        return refuse(ImportRefusal::Unreadable, QStringLiteral("无法打开报表存储文件，不可以导入!\n") + missing);
    bool failed = false;
    if (present(QStringLiteral("SELECT count(*) FROM S_Rep WHERE RName = ?"), d.RName, &failed))
        return refuse(ImportRefusal::NameExists, d.RName + QStringLiteral(" 已经存在！"));
    if (present(QStringLiteral("SELECT count(*) FROM S_Rep WHERE iTag = ?"), d.iTag, &failed))
        return refuse(ImportRefusal::TagExists, QStringLiteral("tag %1 已经存在！").arg(d.iTag));
    if (present(QStringLiteral("SELECT count(*) FROM S_Rep WHERE RID = ?"), d.RID, &failed))
        return refuse(ImportRefusal::RidExists, QStringLiteral("编号 %1 已经存在！").arg(d.RID));
    if (d.isProce) {
        // The procedure must be new as well: an import does not replace the statement of an
        // existing one, which other reports may use.
        if (present(QStringLiteral("SELECT count(*) FROM R_ProSQL WHERE ProName = ?"), d.SQL0, &failed))
            return refuse(ImportRefusal::ProcedureExists, QStringLiteral("存储过程 %1 已经存在！").arg(d.SQL0));
        const QString bad = checkProcedureText(runner, content.procedure.value_or(QString()));
        if (!bad.isEmpty())
            return refuse(ImportRefusal::BadProcedure,
                          QStringLiteral("存储过程 %1 的语句不能导入：%2").arg(d.SQL0, bad));
    }
    if (failed)
        return refuse(ImportRefusal::DbError, db.lastError());
    return r;
}

// Lists the parts of the report that end up as SQL, so they can be read before the import. Empty
// parts are left out, and a filter appears only if it has a condition for its list table.
QString importSummary(const ExchangeContent &content)
{
    const RepDefinition &d = content.def;
    QStringList lines;
    lines << QStringLiteral("报表名称：%1（tag %2，编号 %3）").arg(d.RName).arg(d.iTag).arg(d.RID);
    lines << QStringLiteral("SQL0：") + d.SQL0;
    if (!d.sWhere.isEmpty())
        lines << QStringLiteral("swhere：") + d.sWhere;
    if (!d.sOrder.isEmpty())
        lines << QStringLiteral("sorder：") + d.sOrder;
    if (d.isProce)
        lines << QStringLiteral("存储过程语句：") + content.procedure.value_or(QString());
    for (const ReportFilter &f : content.filters) {
        if (!f.where.isEmpty())
            lines << QStringLiteral("查询字段 %1 的条件：%2").arg(f.fieldTitle, f.where);
    }
    return lines.join(QLatin1Char('\n'));
}

// Repeats checkImport itself, so the outcome of an earlier check by the caller is not relied on.
// Definition, rights, procedure, filters and layout then go into db as one transaction.
ImportResult importExchange(Db &db, Db *layoutDb, ReportRunner &runner, const ExchangeContent &content)
{
    ImportResult r = checkImport(db, runner, content);
    if (!r.ok())
        return r;
    const RepDefinition &d = content.def;
    // newId is set as soon as the definition is inserted, so a later failure has to put it back to
    // 0. An empty e means that the message comes from db.
    auto dbError = [&](const QString &e) {
        r.refusal = ImportRefusal::DbError;
        r.text = e.isEmpty() ? db.lastError() : e;
        r.newId = 0;
        return r;
    };
    {
        // The block ends this transaction before the separate layout database is touched.
        Transaction tx(db);
        if (!tx.isActive())
            return dbError(QString());
        DefinitionChanges ch;
        ch.inserted << d;
        QList<qint64> ids;
        QString e;
        // Joins this transaction: the rights come with the definition.
        if (!saveDefinitions(db, ch, &ids, &e) || ids.isEmpty())
            return dbError(e);
        r.newId = ids.first();
        // Stored under SQL0, the name by which gatherExchange looks the statement up.
        if (d.isProce && !db.exec(QStringLiteral("INSERT INTO R_ProSQL (ProName, ProText) VALUES (?, ?)"),
                                  {d.SQL0, content.procedure.value_or(QString())}))
            return dbError(QString());
        // Filter rows left behind by a deleted definition of this number would double up.
        if (!db.exec(QStringLiteral("DELETE FROM S_RepFilter WHERE RID = ?"), {d.RID}))
            return dbError(QString());
        FilterChanges fc;
        for (ReportFilter f : content.filters) {
            // Content straight from gatherExchange may carry the row numbers of the source
            // database; the inserted rows get new ones here.
            f.autId = 0;
            fc.inserted << f;
        }
        if (!saveFilters(db, fc, &e))
            return dbError(e);
        if (!insertLayout(db, d.FrmName, content.layout, &e))
            return dbError(e);
        if (!tx.commit())
            return dbError(QString());
    }
    if (layoutDb && layoutDb->isOpen()) {
        Transaction tx(*layoutDb);
        QString e;
        // The import is already committed at this point, so a failure here does not undo it or
        // change the refusal; it only leaves layoutFileWritten false. The chain commits only if
        // the layout was written in full.
        r.layoutFileWritten = tx.isActive() && insertLayout(*layoutDb, d.FrmName, content.layout, &e) && tx.commit();
    }
    return r;
}

} // namespace zq::reports
