/*
 * Carries report definitions between a live database and an exchange file, and also resets
 * operator passwords and marks open bills as finished. A report is one S_Rep row, its S_RepFilter
 * rows found by RID and its dit_Grid rows found by form name; the column lists below drive both
 * directions through valuesOf and copyRows. For an export, createExchangeFile comes first, then
 * openExchangeFile, then exportReports; an import needs just the last two steps with
 * importReports. Each imported report has its own transaction, and the password and bill changes
 * are committed together with their log row.
 */
#include "ReportTransfer.h"

#include "AppPaths.h"
#include "Clock.h"
#include "DataRoutines.h"
#include "DatabaseOpener.h"
#include "Dates.h"
#include "Db.h"
#include "EventLog.h"
#include "Money.h"
#include "Passwords.h"
#include "Registry.h"
#include "RightsAdmin.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::reptransfer {

namespace {

// How a column's value is carried between file and database. Files made
// elsewhere may hold flags as "True"/"False" text.
enum class Kind { Text, Int, IntNotNull };
// The name goes unquoted into the SQL text and also finds the value in a record, so it must be a
// constant spelled as in the tables.
struct Column {
    const char *name;
    Kind kind;
};

// The order counts: importOne and exportOne take FrmName as values.at(4), so a column added before
// it shifts that index. Aut_ID is left out because each database numbers its own rows.
const QList<Column> &repColumns()
{
    static const QList<Column> c{
        {"iClass", Kind::Text}, {"iTag", Kind::IntNotNull}, {"RID", Kind::Text},     {"RName", Kind::Text},
        {"FrmName", Kind::Text}, {"isProce", Kind::IntNotNull}, {"SQL0", Kind::Text}, {"SQL1", Kind::Text},
        {"SQL2", Kind::Text},   {"sWhere", Kind::Text},   {"sOrder", Kind::Text},     {"sDate", Kind::Text},
        {"ProceSqL", Kind::Text}};
    return c;
}

// RID ties a filter row to its report. The IntNotNull columns get 0 where the source has nothing.
const QList<Column> &filterColumns()
{
    static const QList<Column> c{
        {"RID", Kind::Text},        {"iOrder", Kind::IntNotNull}, {"FieldName", Kind::Text},
        {"FieldTitle", Kind::Text}, {"DataType", Kind::IntNotNull}, {"iWidth", Kind::IntNotNull},
        {"FTabName", Kind::Text},   {"FKeyField", Kind::Text},  {"FListField", Kind::Text},
        {"FWhere", Kind::Text}};
    return c;
}

// The numbers are plain Int, so a missing flag arrives as NULL and stays distinct from 0.
// Spellings such as Fileld are part of the SQL and cannot be tidied here alone.
const QList<Column> &gridColumns()
{
    static const QList<Column> c{
        {"TableName", Kind::Text}, {"Fileld", Kind::Text},     {"DataType", Kind::Int},
        {"Caption", Kind::Text},   {"ECaption", Kind::Text},   {"FCaption", Kind::Text},
        {"CusterCaption", Kind::Text}, {"isShow", Kind::Int},  {"isOrder", Kind::Int},
        {"iWidth", Kind::Int},     {"isMoney", Kind::Int},     {"isGridMoney", Kind::Int},
        {"isLable", Kind::Int},    {"isFoot", Kind::Int},      {"isSum", Kind::Int},
        {"isCount", Kind::Int},    {"isCursor", Kind::Int},    {"isSet", Kind::Int},
        {"isReadOnly", Kind::Int}};
    return c;
}

// The column list for an INSERT, in the order in which valuesOf delivers the values; the two must
// stay in step.
QString names(const QList<Column> &cols)
{
    QStringList out;
    for (const Column &c : cols)
        out << QLatin1String(c.name);
    return out.join(QStringLiteral(", "));
}

// Brings a value to the form the target column takes. For the number kinds " True " gives 1, "12"
// gives 12, "1.0" gives 1 and "2.7" is cut to 2; text that is no number gives 0 for IntNotNull and
// NULL for Int.
QVariant carried(const QVariant &v, Kind kind)
{
    if (kind == Kind::Text)
        return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
    // Blank text counts as missing, since files may hold numbers as text.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return kind == Kind::IntNotNull ? QVariant(0) : QVariant();
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0;
    bool ok = false;
    // Whole numbers are tried before the floating-point reading, which would lose digits of very
    // large ones.
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n;
    // "1.0" and the like, as some engines hand flags back.
    const double d = t.toDouble(&ok);
    return ok ? QVariant(qlonglong(d)) : (kind == Kind::IntNotNull ? QVariant(0) : QVariant());
}

// One value for each entry of cols, in that order. A column the record lacks is treated as NULL,
// so a source table with fewer columns can still be copied; this works because the callers read
// with SELECT * and do not name the columns.
QVariantList valuesOf(const QSqlRecord &r, const QList<Column> &cols)
{
    QVariantList out;
    for (const Column &c : cols) {
        const int i = r.indexOf(QLatin1String(c.name));
        out << carried(i >= 0 ? r.value(i) : QVariant(), c.kind);
    }
    return out;
}

// The rows of sql on from, each written into table of to with cols. False on
// the first failure, with the error.
bool copyRows(zq::Db &from, zq::Db &to, const QString &sql, const QVariantList &params, const QString &table,
              const QList<Column> &cols, const QString &extraCols, const QVariantList &extraValues, QString *error)
{
    // All rows are gathered before the first insert, so reading is over when writing begins. error
    // must not be null here.
    QList<QSqlRecord> recs;
    if (!from.eachRow(sql, params, [&](const QSqlQuery &q) { recs << q.record(); })) {
        *error = from.lastError();
        return false;
    }
    // extraCols follows the names directly and so has to bring its own leading comma, with one
    // entry in extraValues for each extra column. For S_RepFilter without extras this gives ten
    // names and ten placeholders.
    const QString insert = QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4)")
                               .arg(table, names(cols), extraCols,
                                    core::DataRoutines::placeholders(cols.size() + extraValues.size()));
    for (const QSqlRecord &r : recs) {
        // Rows inserted before a failing one are not taken back here; that is left to a
        // transaction of the caller.
        if (!to.exec(insert, valuesOf(r, cols) + extraValues)) {
            *error = to.lastError();
            return false;
        }
    }
    return true;
}

// The name to show for a report, from its row with the lowest Aut_ID. The RID stands in when the
// query fails or there is no name, so a failure message can still say which report it means.
QString reportName(zq::Db &db, const QString &rid)
{
    const auto v = db.scalar(QStringLiteral("SELECT RName FROM S_Rep WHERE RID = ? ORDER BY Aut_ID LIMIT 1"), {rid});
    return v && !v->isNull() ? v->toString() : rid;
}

// One report from the file into the database, in one transaction.
bool importOne(zq::Db &live, zq::Db &file, const QString &rid, QString *error)
{
    const auto rec = file.firstRow(QStringLiteral("SELECT * FROM S_Rep WHERE RID = ? ORDER BY Aut_ID LIMIT 1"), {rid});
    // No value means the query failed; an empty record, tested next, means the RID is not in the
    // file.
    if (!rec) {
        *error = file.lastError();
        return false;
    }
    if (rec->isEmpty()) {
        *error = QStringLiteral("no report %1 in the file").arg(rid);
        return false;
    }
    const QVariantList values = valuesOf(*rec, repColumns());
    // The key of the layout rows in dit_Grid. Reports with the same form name share those rows, so
    // the one imported last decides the layout.
    const QString frmName = values.at(4).toString();

    // Everything from here to the commit belongs together: a return in between leaves the report
    // uncommitted, with its old filters and layout not half replaced.
    zq::Transaction tx(live);
    if (!tx.isActive()) {
        *error = live.lastError();
        return false;
    }
    // MIN delivers a row even when nothing matches, so NULL means a new report and a missing value
    // means an error. With rows 7 and 12 for one RID, 7 is the one kept.
    const auto existing = live.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM S_Rep WHERE RID = ?"), {rid});
    if (!existing) {
        *error = live.lastError();
        return false;
    }
    if (!existing->isNull()) {
        // Replaced in place: the rights rows point at this Aut_ID.
        const int autId = existing->toInt();
        QStringList sets;
        for (const Column &c : repColumns())
            sets << QLatin1String(c.name) + QStringLiteral(" = ?");
        // The values follow the order of the SET list, and Aut_ID comes last for the WHERE.
        if (!live.exec(QStringLiteral("UPDATE S_Rep SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))),
                       values + QVariantList{autId})) {
            *error = live.lastError();
            return false;
        }
        // Older duplicates of the RID would leave two copies in the report centre.
        const QVariantList dup{rid, autId};
        // The rights must go before the reports: the subquery finds them through S_Rep and would
        // match nothing once those rows are deleted. With 7 kept and 12 a duplicate, the rights of
        // 12 go first, then row 12.
        if (!live.exec(QStringLiteral("DELETE FROM B_UGRRight WHERE BID IN (SELECT Aut_ID FROM S_Rep WHERE RID = ? AND Aut_ID <> ?)"), dup)
            || !live.exec(QStringLiteral("DELETE FROM B_UMRRight WHERE BID IN (SELECT Aut_ID FROM S_Rep WHERE RID = ? AND Aut_ID <> ?)"), dup)
            || !live.exec(QStringLiteral("DELETE FROM S_Rep WHERE RID = ? AND Aut_ID <> ?"), dup)) {
            *error = live.lastError();
            return false;
        }
    } else {
        // RETURNING hands back the number the database gave the new row, which the rights call
        // below needs.
        QSqlQuery q;
        if (!live.exec(QStringLiteral("INSERT INTO S_Rep (%1) VALUES (%2) RETURNING Aut_ID")
                           .arg(names(repColumns()), core::DataRoutines::placeholders(repColumns().size())),
                       values, &q)
            || !q.next()) {
            *error = live.lastError();
            return false;
        }
        const int autId = q.value(0).toInt();
        // Releases the statement before others run on the connection.
        q.finish();
        // Just for new reports; a replaced one keeps its Aut_ID and the rights rows that refer to
        // it.
        if (!zq::core::rightsadmin::openNewReportToAdministrators(live, autId, error))
            return false;
    }
    // Filters are replaced as a whole, so one that the file no longer has disappears from the
    // database as well. Reading by Aut_ID keeps the order of the file.
    if (!live.exec(QStringLiteral("DELETE FROM S_RepFilter WHERE RID = ?"), {rid})
        || !copyRows(file, live, QStringLiteral("SELECT * FROM S_RepFilter WHERE RID = ? ORDER BY Aut_ID"), {rid},
                     QStringLiteral("S_RepFilter"), filterColumns(), {}, {}, error)) {
        // copyRows fills error itself, so an empty text means the DELETE failed. This relies on
        // error being empty on entry, which importReports ensures with a fresh string for each
        // report.
        if (error->isEmpty())
            *error = live.lastError();
        return false;
    }
    // Without a form name there is no layout of its own; other rows stay.
    if (!frmName.isEmpty()
        && (!live.exec(QStringLiteral("DELETE FROM dit_Grid WHERE TableName = ?"), {frmName})
            || !copyRows(file, live, QStringLiteral("SELECT * FROM dit_Grid WHERE TableName = ? ORDER BY Aut_ID"),
                         {frmName}, QStringLiteral("dit_Grid"), gridColumns(), {}, {}, error))) {
        if (error->isEmpty())
            *error = live.lastError();
        return false;
    }
    if (!tx.commit()) {
        *error = live.lastError();
        return false;
    }
    return true;
}

// Appends one report to the file without deleting anything there first, so it expects a fresh
// exchange file that does not hold the RID yet.
bool exportOne(zq::Db &live, zq::Db &file, const QString &rid, QString *error)
{
    // The first row of the RID, as the import takes it.
    const auto rec = live.firstRow(QStringLiteral("SELECT * FROM S_Rep WHERE RID = ? ORDER BY Aut_ID LIMIT 1"), {rid});
    if (!rec || rec->isEmpty()) {
        *error = rec ? QStringLiteral("no report %1").arg(rid) : live.lastError();
        return false;
    }
    const QVariantList values = valuesOf(*rec, repColumns());
    // isSel is set to 1 in the file and is not among repColumns, so an import does not carry it
    // into a live database.
    if (!file.exec(QStringLiteral("INSERT INTO S_Rep (%1, isSel) VALUES (%2, 1)")
                       .arg(names(repColumns()), core::DataRoutines::placeholders(repColumns().size())),
                   values)) {
        *error = file.lastError();
        return false;
    }
    // Filters are written in iOrder, and the import reads them back by Aut_ID. A report without a
    // form name has no layout rows to add and is complete after its filters.
    return copyRows(live, file, QStringLiteral("SELECT * FROM S_RepFilter WHERE RID = ? ORDER BY iOrder, Aut_ID"),
                    {rid}, QStringLiteral("S_RepFilter"), filterColumns(), {}, {}, error)
        && (values.at(4).toString().isEmpty()
            || copyRows(live, file, QStringLiteral("SELECT * FROM dit_Grid WHERE TableName = ? ORDER BY Aut_ID"),
                        {values.at(4).toString()}, QStringLiteral("dit_Grid"), gridColumns(), {}, {}, error));
}

} // namespace

// One entry for each S_Rep row, so a RID stored twice is listed twice, told apart by autId.
QList<ReportEntry> listReports(zq::Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT Aut_ID, RID, RName, FrmName FROM S_Rep ORDER BY Aut_ID"), {},
                   [](const QSqlQuery &q) {
                       ReportEntry e;
                       e.autId = q.value(0).toInt();
                       e.rid = q.value(1).toString();
                       e.name = q.value(2).toString();
                       e.frmName = q.value(3).toString();
                       return e;
                   },
                   error);
}

QString templatePath(const QString &appDir)
{
    return appDir + QStringLiteral("/REPtemplate");
}

// "menu" becomes "menu.crp", while "Menu.CRP" stays as it is because case is ignored.
QString withExtension(const QString &name)
{
    return name.contains(QLatin1String(".crp"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".crp");
}

// Makes path a new copy of the template, replacing a file already there. error may be null.
bool createExchangeFile(const QString &templateFile, const QString &path, QString *error)
{
    if (!QFileInfo(templateFile).isFile()) {
        if (error)
            *error = QStringLiteral("missing template %1").arg(templateFile);
        return false;
    }
    // Written beside the target and renamed, so a failed copy leaves the old file.
    const QString tmp = path + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a .part file left by an earlier attempt would make it
    // fail.
    QFile::remove(tmp);
    if (!QFile::copy(templateFile, tmp)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(tmp);
        return false;
    }
    // The copy takes over the permissions of the template; from a write-protected one the file
    // could not be filled.
    QFile(tmp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // SQLite would take a journal left by the old file for one of the new file and try to roll it
    // back.
    QFile::remove(path + QStringLiteral("-journal"));
    // QFile::rename does not overwrite either, so the old file has to go first. If it cannot be
    // removed, it stays as it was and the copy is discarded.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(tmp);
        if (error)
            *error = QStringLiteral("cannot replace %1").arg(path);
        return false;
    }
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Closes whatever file was open on this connection, then opens path and checks that it holds
// report tables. On failure the connection is not left on a file of another kind.
bool openExchangeFile(zq::Db &file, const QString &path, QString *error)
{
    file.close();
    // Checked first because SQLite may create an empty database for a path that does not exist.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("no file %1").arg(path);
        return false;
    }
    ConnectionParams p;
    p.file = path;
    if (!file.open(p)) {
        if (error)
            *error = file.lastError();
        return false;
    }
    // The three tables that import and export work on; a database lacking one is refused here and
    // not halfway through a report.
    for (const char *t : {"S_Rep", "S_RepFilter", "dit_Grid"}) {
        if (!file.tableExists(QLatin1String(t))) {
            if (error)
                *error = QStringLiteral("%1 is no report file").arg(path);
            file.close();
            return false;
        }
    }
    return true;
}

// A failing report does not stop the rest. With three RIDs of which the second fails, progress
// gets 1, 2 and 3, copied is 2 and failures holds one line; the database's error text is not
// passed on. progress may be empty.
TransferResult exportReports(zq::Db &live, zq::Db &file, const QStringList &rids, const Progress &progress)
{
    TransferResult r;
    int done = 0;
    for (const QString &rid : rids) {
        QString err;
        if (exportOne(live, file, rid, &err))
            ++r.copied;
        else
            r.failures << reportName(live, rid) + QStringLiteral(" 报表导出错误！");
        if (progress)
            progress(++done);
    }
    return r;
}

// Works like exportReports, but takes the name for a failure from the file, as the live database
// may not know the report. Reports committed before a failing one stay imported.
TransferResult importReports(zq::Db &live, zq::Db &file, const QStringList &rids, const Progress &progress)
{
    TransferResult r;
    int done = 0;
    for (const QString &rid : rids) {
        QString err;
        if (importOne(live, file, rid, &err))
            ++r.copied;
        else
            r.failures << reportName(file, rid) + QStringLiteral(" 报表导入错误！");
        if (progress)
            progress(++done);
    }
    return r;
}

bool connectDatabase(zq::Db &db, QString *error)
{
    const QString name = zq::core::DatabaseOpener::stationName();
    // Without the marker "net" the database is opened from the program folder; with it, through
    // the stored server.
    if (!zq::hasMarker(QStringLiteral("net"))) {
        if (zq::core::DatabaseOpener::openStandalone(db, zq::appDir(), name))
            return true;
        if (error)
            *error = db.lastError();
        return false;
    }
    QString err;
    if (zq::core::DatabaseOpener::openStoredNetwork(db, name, &err, false))
        return true;
    // A failure without a text is reported as no server being stored.
    if (error)
        *error = err.isEmpty() ? QStringLiteral("no server stored") : err;
    return false;
}

// --- operators -----------------------------------------------------------------------

QString operatorName(zq::Db &db, const QString &number)
{
    // An unknown number and a failed query both give an empty name.
    const auto v = db.scalar(QStringLiteral("SELECT UName FROM B_User WHERE UserID = ?"), {number});
    return v ? v->toString() : QString();
}

QList<OperatorRow> listOperators(zq::Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT U_ID, UserID, UName FROM B_User ORDER BY U_ID"), {},
                   [](const QSqlQuery &q) {
                       return OperatorRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
                   },
                   error);
}

QString defaultResetPasswordSetting()
{
    return QStringLiteral("ResetPWD");
}

QString defaultResetPassword()
{
    // An empty setting falls back to the fixed text below, so the result is not empty and
    // resetPassword accepts it.
    const QString v = Registry::read(defaultResetPasswordSetting());
    return v.isEmpty() ? QStringLiteral("123") : v;
}

// uId is the operator whose password changes, actor the one named in the log. An empty password is
// refused before the database is touched.
ResetOutcome resetPassword(zq::Db &db, const zq::Clock &clock, const QString &actor, int uId,
                           const QString &password, QString *error)
{
    if (password.isEmpty())
        return ResetOutcome::EmptyPassword;
    zq::Transaction tx(db);
    const auto rec = db.firstRow(QStringLiteral("SELECT UserID, UName FROM B_User WHERE U_ID = ?"), {uId});
    if (!tx.isActive() || !rec) {
        if (error)
            *error = db.lastError();
        return ResetOutcome::DbError;
    }
    // The query worked but found no operator of this number; nothing has been changed at this
    // point.
    if (rec->isEmpty())
        return ResetOutcome::NotFound;
    const QString who = QStringLiteral("[%1]%2").arg(rec->value(0).toString(), rec->value(1).toString());
    // Each step runs only if the one before succeeded, with the commit last, so a new password is
    // not stored without its log row. The column receives the hash, not the password itself.
    if (!db.exec(QStringLiteral("UPDATE B_User SET P_WD = ? WHERE U_ID = ?"), {passwords::hash(password), uId})
        || !zq::core::EventLog::WriteLogRow(db, clock, actor, QString(), QString(), QStringLiteral("操作员管理"),
                                            QStringLiteral("重设操作员口令：") + who)
        || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return ResetOutcome::DbError;
    }
    return ResetOutcome::Ok;
}

QString resetText(ResetOutcome o)
{
    // No default branch, so a compiler can warn when an outcome is added. DbError leaves the
    // switch for the general failure text.
    switch (o) {
    case ResetOutcome::Ok: return QStringLiteral("密码恢复成功！");
    case ResetOutcome::EmptyPassword: return QStringLiteral("请输入密码");
    case ResetOutcome::NotFound: return QStringLiteral("操作员不存在！");
    case ResetOutcome::DbError: break;
    }
    return QStringLiteral("密码恢复失败！");
}

// --- open bills ----------------------------------------------------------------------

QList<OpenBill> listOpenBills(zq::Db &db, QString *error)
{
    // NULL in isFinish counts as open, as in finishBill; toInt below turns it into 0 for display.
    return db.rows(QStringLiteral("SELECT Aut_ID, BNo, X_Date, Total, isFinish, KType FROM XFMaster "
                                  "WHERE isFinish = 0 OR isFinish IS NULL ORDER BY Aut_ID"),
                   {},
                   [](const QSqlQuery &q) {
                       OpenBill b;
                       b.autId = q.value(0).toInt();
                       b.billNo = q.value(1).toString();
                       b.openedAt = dates::toDbText(dates::fromDb(q.value(2)));
                       b.total = Money::fromDb(q.value(3)).toString();
                       b.isFinish = q.value(4).toInt();
                       b.kType = q.value(5).toInt();
                       return b;
                   },
                   error);
}

// Marks one bill as finished if it is still open, with a log row in the same transaction.
FinishOutcome finishBill(zq::Db &db, const zq::Clock &clock, const QString &actor, int billAutId, QString *error)
{
    zq::Transaction tx(db);
    QSqlQuery q;
    // The condition is repeated in the UPDATE because the bill may have been finished since it was
    // listed. It then matches no row, and the caller gets NotOpen without a log entry.
    if (!tx.isActive()
        || !db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ? "
                                   "AND (isFinish = 0 OR isFinish IS NULL)"),
                    {billAutId}, &q)) {
        if (error)
            *error = db.lastError();
        return FinishOutcome::DbError;
    }
    // Also the result for a number that does not exist.
    if (q.numRowsAffected() != 1)
        return FinishOutcome::NotOpen;
    q.finish();
    // Read inside the same transaction, to name the bill in its log row.
    const auto rec = db.firstRow(QStringLiteral("SELECT BNo, R_ID FROM XFMaster WHERE Aut_ID = ?"), {billAutId});
    // WriteLogRow takes R_ID before the bill number, the reverse of the order selected above.
    if (!rec
        || !zq::core::EventLog::WriteLogRow(db, clock, actor, rec->value(1).toString(), rec->value(0).toString(),
                                            QStringLiteral("单据检查"), QStringLiteral("未结账单改为已结账"))
        || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return FinishOutcome::DbError;
    }
    return FinishOutcome::Ok;
}

} // namespace zq::reptransfer
