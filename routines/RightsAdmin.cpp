/*
 * Keeps operator groups, operators and their per-module and per-report rights rows, and refuses
 * changes that the acting operator may not make. The editor functions turn bad input, missing rows
 * and database errors into an Outcome through fail, dbFail and okWith. A change of several
 * statements runs inside a Transaction and counts only once its commit succeeds. Rights rows are
 * created by the fill functions, while the copy from group to operator merely updates rows that
 * exist, so a fill has to come first. Groups and operators have rights tables of the same shape,
 * and tablesOf picks the set by Owner.
 */
#include "RightsAdmin.h"

#include "Db.h"
#include "Passwords.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::core::rightsadmin {

namespace {

// The editor lists the modules of this program only (the module filter iType = 0).
constexpr int ModuleType = 0;

Result fail(Outcome o)
{
    Result r;
    r.outcome = o;
    return r;
}

// Takes the text from db.lastError() at the moment of the call, so it belongs directly after the
// failing call, before another statement can replace that text.
Result dbFail(Db &db)
{
    Result r;
    r.outcome = Outcome::DbError;
    r.error = db.lastError();
    return r;
}

Result okWith(int id = 0)
{
    Result r;
    r.id = id;
    return r;
}

// Tables of an owner kind: module rights, report rights, owner column.
struct OwnerTables {
    const char *modules;
    const char *reports;
    const char *column;
};
// Table and column names cannot be bound as query parameters, so they are pasted into the SQL
// text. Taking them from these fixed literals keeps caller input out of the statement.
OwnerTables tablesOf(Owner o)
{
    return o == Owner::Group ? OwnerTables{"B_GMRight", "B_UGRRight", "R_ID"}
                             : OwnerTables{"B_UMRight", "B_UMRRight", "U_ID"};
}

// Runs one statement and tells how many rows it changed (-1 on error).
int changed(Db &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q;
    if (!db.exec(sql, params, &q))
        return -1;
    // 0 means that the statement ran and matched no row; callers read that as a missing group or
    // operator, as distinct from the -1 of an error.
    return q.numRowsAffected();
}

// Missing rows of one rights table: every owner x every module (or report)
// without a row. The unique index on (owner, BID) keeps a fill running at the
// same time on another station from adding the row a second time.
bool fillMissing(Db &db, const QString &table, const QString &ownerCol, const QString &ownerTable,
                 const QString &ownerKey, const QString &targetTable, const QString &targetKey)
{
    // For B_GMRight the text becomes INSERT INTO B_GMRight (R_ID, BID) SELECT O.R_ID, T.BID FROM
    // B_UGroup O CROSS JOIN B_Model T. With 3 groups, 40 modules and 118 rows present, 2 rows are
    // added. Just the two key columns are given, so the flags take their column defaults.
    return db.exec(QStringLiteral("INSERT INTO %1 (%2, BID) SELECT O.%4, T.%6 FROM %3 O CROSS JOIN %5 T "
                                  "WHERE NOT EXISTS (SELECT 1 FROM %1 X WHERE X.%2 = O.%4 AND X.BID = T.%6) "
                                  "ON CONFLICT (%2, BID) DO NOTHING")
                       .arg(table, ownerCol, ownerTable, ownerKey, targetTable, targetKey));
}

int groupOf(Db &db, int uId, bool *found)
{
    // A failed query, an unknown operator and a NULL RType all leave found false and give 0, a
    // number that differs from AdminGroup.
    const auto v = db.scalar(QStringLiteral("SELECT RType FROM B_User WHERE U_ID = ?"), {uId});
    *found = v && !v->isNull();
    return *found ? v->toInt() : 0;
}

bool groupExists(Db &db, int rId)
{
    const auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_UGroup WHERE R_ID = ?"), {rId});
    return v && v->toInt() == 1;
}

// Takes the group's row for this transaction (so that the group cannot be
// deleted while an operator is put into it, nor get an operator while it is
// deleted). False when the group is not there.
int lockGroup(Db &db, int rId)
{
    // Writing the name back unchanged is enough to hold the row until the transaction ends. The
    // result is the row count: 1 for an existing group, 0 for a missing one, -1 on error, so
    // callers test for below zero before they test for zero.
    return changed(db, QStringLiteral("UPDATE B_UGroup SET UGroup = UGroup WHERE R_ID = ?"), {rId});
}

bool numberTaken(Db &db, const QString &number, int exceptUId, bool *error)
{
    // The operator being edited is left out of the count: operator 7 saving its own unchanged
    // number is no duplicate. A failed query returns false with error set, so callers have to look
    // at both.
    const auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_User WHERE UserID = ? AND U_ID <> ?"),
                             {number, exceptUId});
    *error = !v;
    return v && v->toInt() > 0;
}

Outcome checkInput(const OperatorInput &in, bool newOperator)
{
    if (in.number.trimmed().isEmpty() || in.name.trimmed().isEmpty())
        return Outcome::EmptyField;
    if (newOperator && in.password.isEmpty())
        return Outcome::EmptyPassword;
    // This also runs for an edit with an empty password: a filled confirmation beside it is a
    // mismatch and does not pass as "keep the stored password".
    if (in.password != in.confirmation)
        return Outcome::PasswordMismatch;
    if (in.group <= 0)
        return Outcome::NoGroup;
    return Outcome::Ok;
}

// Group 1 and its operators are the administrators': only an administrator
// changes their rights or puts someone among them.
bool touchesAdministrators(Db &db, Owner owner, int id)
{
    if (owner == Owner::Group)
        return id == AdminGroup;
    bool found = false;
    // Operator 1 is tested before the query, so it counts as an administrator whatever RType its
    // row holds.
    return id == SystemOperator || groupOf(db, id, &found) == AdminGroup;
}

// The shared part of editOperator and moveOperator. The caller must already hold the Transaction
// and must commit it: the group lock has to last until the new RType is stored, and the new group
// and the new rights have to become visible together.
Result moveInside(Db &db, int uId, int rId)
{
    const int locked = lockGroup(db, rId);
    if (locked < 0)
        return dbFail(db);
    if (locked == 0)
        return fail(Outcome::NoGroup);
    if (!db.exec(QStringLiteral("UPDATE B_User SET RType = ? WHERE U_ID = ?"), {rId, uId}))
        return dbFail(db);
    QString error;
    // The fill comes first because the copy cannot create rows: a module added since the last fill
    // would otherwise be left without the group's flags.
    if (!fillUserRights(db, &error) || !copyGroupRightsToUser(db, uId, rId, &error))
        return dbFail(db);
    return okWith(uId);
}

} // namespace

// The order is a contract. Position k belongs to bit 2 << k of the rights mask (bDelete at 3 gives
// 16), to flags[k] in moduleRights, and to the k-th value bound in saveModuleRights. Moving a name
// here would shift rights from one flag to another without an error.
const QStringList &flagColumns()
{
    static const QStringList cols{"bBrower", "bAdd",    "bSave", "bDelete", "bPrint", "bEditPrint",
                                  "bExcel",  "bShenHe", "bRed",  "bStop",   "bExec"};
    return cols;
}

bool fillGroupRights(Db &db, QString *error)
{
    Transaction tx(db);
    // S_Rep is keyed by Aut_ID and B_Model by BID, yet both values land in the BID column of the
    // rights row. The chain stops at the first failure, so commit is reached only when both tables
    // are filled. addGroup and addMissingRights call this with a Transaction of their own open, so
    // Transaction has to allow nesting.
    const bool ok = tx.isActive()
        && fillMissing(db, "B_GMRight", "R_ID", "B_UGroup", "R_ID", "B_Model", "BID")
        && fillMissing(db, "B_UGRRight", "R_ID", "B_UGroup", "R_ID", "S_Rep", "Aut_ID") && tx.commit();
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

bool fillUserRights(Db &db, QString *error)
{
    Transaction tx(db);
    // Works over all operators, not just a new one, so addOperator and moveInside also close gaps
    // left by modules or reports added since the last fill.
    const bool ok = tx.isActive()
        && fillMissing(db, "B_UMRight", "U_ID", "B_User", "U_ID", "B_Model", "BID")
        && fillMissing(db, "B_UMRRight", "U_ID", "B_User", "U_ID", "S_Rep", "Aut_ID") && tx.commit();
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

bool addMissingRights(Db &db, QString *error)
{
    Transaction tx(db);
    const bool ok = tx.isActive() && fillGroupRights(db, error) && fillUserRights(db, error) && tx.commit();
    // A text that one of the inner fills has written is kept, as it names the actual failure; the
    // text is fetched here only when the begin or the commit of this level failed. The caller
    // should therefore pass an empty string in.
    if (!ok && error && error->isEmpty())
        *error = db.lastError();
    return ok;
}

bool openNewReportToAdministrators(Db &db, int reportAutId, QString *error)
{
    Transaction tx(db);
    // The fills have to precede the updates, which would match no rows for a report that has just
    // been added. The rights rows hold the report's S_Rep.Aut_ID as BID, hence reportAutId in the
    // BID condition. Operator 1 is named beside the group so that it gets the report whatever its
    // RType.
    const bool ok = tx.isActive() && fillGroupRights(db, error) && fillUserRights(db, error)
        && db.exec(QStringLiteral("UPDATE B_UGRRight SET bBrower = 1 WHERE BID = ? AND R_ID = ?"),
                   {reportAutId, AdminGroup})
        && db.exec(QStringLiteral("UPDATE B_UMRRight SET bBrower = 1 WHERE BID = ? AND U_ID IN "
                                  "(SELECT U_ID FROM B_User WHERE U_ID = ? OR RType = ?)"),
                   {reportAutId, SystemOperator, AdminGroup})
        && tx.commit();
    if (!ok && error && error->isEmpty())
        *error = db.lastError();
    return ok;
}

bool copyGroupRightsToUser(Db &db, int uId, int rId, QString *error)
{
    const QString cols = flagColumns().join(QStringLiteral(", "));
    QStringList fromGroup;
    for (const QString &c : flagColumns())
        fromGroup << QStringLiteral("G.") + c;
    // Sets all the flag columns at once from the group's row with the same BID. Without the EXISTS
    // condition, a module for which the group has no row would get NULL from the subquery in every
    // flag; with it, such a row keeps its flags. The group id is bound twice, once for the
    // subquery and once for the condition.
    const bool ok = db.exec(QStringLiteral("UPDATE B_UMRight SET (%1) = (SELECT %2 FROM B_GMRight G "
                                           "WHERE G.R_ID = ? AND G.BID = B_UMRight.BID) "
                                           "WHERE U_ID = ? AND EXISTS (SELECT 1 FROM B_GMRight G "
                                           "WHERE G.R_ID = ? AND G.BID = B_UMRight.BID)")
                                .arg(cols, fromGroup.join(QStringLiteral(", "))),
                            {rId, uId, rId});
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

bool isAdministrator(Db &db, int uId)
{
    bool found = false;
    // groupOf has to stand on the left, because it is the call that sets found.
    return groupOf(db, uId, &found) == AdminGroup && found;
}

QList<Group> groups(Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT R_ID, UGroup FROM B_UGroup ORDER BY R_ID"), {},
                   [](const QSqlQuery &q) { return Group{q.value(0).toInt(), q.value(1).toString()}; }, error);
}

// Reads by position, so each SELECT that uses it must list U_ID, UserID, UName, RType and PosRight
// in this order.
static OperatorEntry operatorFrom(const QSqlQuery &q)
{
    OperatorEntry e;
    e.id = q.value(0).toInt();
    e.number = q.value(1).toString();
    e.name = q.value(2).toString();
    e.group = q.value(3).toInt();
    e.posRight = q.value(4).toInt();
    return e;
}

QList<OperatorEntry> operators(Db &db, int group, QString *error)
{
    const QString cols = QStringLiteral("SELECT U_ID, UserID, UName, RType, PosRight FROM B_User ");
    if (group == 0)
        return db.rows(cols + QStringLiteral("ORDER BY U_ID"), {}, operatorFrom, error);
    return db.rows(cols + QStringLiteral("WHERE RType = ? ORDER BY U_ID"), {group}, operatorFrom, error);
}

OperatorEntry findOperator(Db &db, int uId)
{
    const QList<OperatorEntry> found = db.rows(
        QStringLiteral("SELECT U_ID, UserID, UName, RType, PosRight FROM B_User WHERE U_ID = ?"), {uId}, operatorFrom);
    return found.size() == 1 ? found.first() : OperatorEntry{};
}

Result addGroup(Db &db, int /*actor*/, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return fail(Outcome::EmptyField);
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(db);
    // RETURNING hands back the new number from the insert itself, so no second query could pick up
    // a group added by another station.
    const auto id = db.scalar(QStringLiteral("INSERT INTO B_UGroup (UGroup) VALUES (?) RETURNING R_ID"), {n});
    if (!id || id->isNull())
        return dbFail(db);
    // The new group gets its rights rows before the commit, so other stations do not see a group
    // without them.
    if (!fillGroupRights(db) || !tx.commit())
        return dbFail(db);
    return okWith(id->toInt());
}

Result renameGroup(Db &db, int actor, int rId, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return fail(Outcome::EmptyField);
    if (rId == AdminGroup && !isAdministrator(db, actor))
        return fail(Outcome::AdminOnly);
    // A single statement needs no Transaction here, and its row count alone tells whether the
    // group was still there.
    const int rows = changed(db, QStringLiteral("UPDATE B_UGroup SET UGroup = ? WHERE R_ID = ?"), {n, rId});
    if (rows < 0)
        return dbFail(db);
    return rows == 0 ? fail(Outcome::NotFound) : okWith(rId);
}

Result deleteGroup(Db &db, int /*actor*/, int rId)
{
    if (rId == AdminGroup)
        return fail(Outcome::SystemRow);
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(db);
    // The lock first, the count after it: an operator put into the group by
    // another station before the lock is seen by the count.
    const int locked = lockGroup(db, rId);
    if (locked < 0)
        return dbFail(db);
    if (locked == 0)
        return fail(Outcome::NotFound);
    const auto members = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_User WHERE RType = ?"), {rId});
    if (!members)
        return dbFail(db);
    if (members->toInt() > 0)
        return fail(Outcome::GroupHasOperators);
    // The rights rows go first and the group last, all under the lock taken above, so no rights
    // row is left pointing at a deleted group.
    if (!db.exec(QStringLiteral("DELETE FROM B_GMRight WHERE R_ID = ?"), {rId})
        || !db.exec(QStringLiteral("DELETE FROM B_UGRRight WHERE R_ID = ?"), {rId})
        || !db.exec(QStringLiteral("DELETE FROM B_UGroup WHERE R_ID = ?"), {rId}) || !tx.commit())
        return dbFail(db);
    return okWith(rId);
}

Result addOperator(Db &db, int actor, const OperatorInput &in)
{
    if (const Outcome o = checkInput(in, true); o != Outcome::Ok)
        return fail(o);
    if (in.group == AdminGroup && !isAdministrator(db, actor))
        return fail(Outcome::AdminOnly);
    const QString number = in.number.trimmed();
    int newId = 0;
    {
        // The inner block ends this transaction before the number is looked up again below. On
        // PostgreSQL a failed insert makes further queries in the same transaction fail, so that
        // look-up could not run inside it.
        Transaction tx(db);
        if (!tx.isActive())
            return dbFail(db);
        // Pairs with the lock in deleteGroup: either that count sees the new operator, or the
        // group is already gone and 0 rows come back here.
        const int locked = lockGroup(db, in.group);
        if (locked < 0)
            return dbFail(db);
        if (locked == 0)
            return fail(Outcome::NoGroup);
        bool error = false;
        // 0 stands for "no operator to leave out", since the new one has no number yet.
        if (numberTaken(db, number, 0, &error))
            return fail(Outcome::DuplicateNumber);
        if (error)
            return dbFail(db);
        const auto id = db.scalar(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) "
                                                 "VALUES (?, ?, ?, ?) RETURNING U_ID"),
                                  {number, in.name.trimmed(), in.group, zq::passwords::hash(in.password)});
        if (id && !id->isNull()) {
            newId = id->toInt();
            QString e;
            // The fill gives the new operator a row with default flags for each module and report;
            // the copy then overwrites the module flags with those of the group. In the other
            // order the operator would keep the defaults.
            if (!fillUserRights(db, &e) || !copyGroupRightsToUser(db, newId, in.group, &e) || !tx.commit())
                return dbFail(db);
            return okWith(newId);
        }
    }
    // The insert failed: another station may just have taken the number (the
    // unique index refused it).
    Result r = dbFail(db);
    bool error = false;
    if (numberTaken(db, number, 0, &error))
        return fail(Outcome::DuplicateNumber);
    return r;
}

Result editOperator(Db &db, int actor, int uId, const OperatorInput &in)
{
    if (const Outcome o = checkInput(in, false); o != Outcome::Ok)
        return fail(o);
    const bool admin = isAdministrator(db, actor);
    bool found = false;
    const int current = groupOf(db, uId, &found);
    if (!found)
        return fail(Outcome::NotFound);
    // Guards both directions, taking someone out of the administrators' group and putting someone
    // into it, as well as any edit of operator 1.
    if ((current == AdminGroup || in.group == AdminGroup || uId == SystemOperator) && !admin)
        return fail(Outcome::AdminOnly);
    // Operator 1 can get a new number, name or password, but it has to stay in the administrators'
    // group.
    if (uId == SystemOperator && in.group != AdminGroup)
        return fail(Outcome::SystemRow);
    const QString number = in.number.trimmed();
    Result r;
    {
        Transaction tx(db);
        if (!tx.isActive())
            return dbFail(db);
        bool error = false;
        if (numberTaken(db, number, uId, &error))
            return fail(Outcome::DuplicateNumber);
        if (error)
            return dbFail(db);
        QVariantList params{number, in.name.trimmed()};
        QString sql = QStringLiteral("UPDATE B_User SET UserID = ?, UName = ?");
        if (!in.password.isEmpty()) {
            sql += QStringLiteral(", P_WD = ?");
            params << zq::passwords::hash(in.password);
        }
        // The operator's number is bound last because the WHERE clause is appended after the
        // optional password column; the values must follow the order of the question marks.
        params << uId;
        if (db.exec(sql + QStringLiteral(" WHERE U_ID = ?"), params)) {
            // Saving a new name or password must not undo rights granted to the operator
            // individually, so the group's rights are copied only when the group changes.
            // moveOperator has no such test: naming the present group again there resets the
            // module flags to the group's.
            if (in.group != current) {
                r = moveInside(db, uId, in.group);
                if (!r.ok())
                    return r;
            }
            if (!tx.commit())
                return dbFail(db);
            return okWith(uId);
        }
    }
    // As in addOperator, a refused update is checked once more for a number that another station
    // took between the first check and the write.
    r = dbFail(db);
    bool error = false;
    if (numberTaken(db, number, uId, &error))
        return fail(Outcome::DuplicateNumber);
    return r;
}

Result moveOperator(Db &db, int actor, int uId, int rId)
{
    if (rId <= 0)
        return fail(Outcome::NoGroup);
    bool found = false;
    const int current = groupOf(db, uId, &found);
    if (!found)
        return fail(Outcome::NotFound);
    if (uId == SystemOperator)
        return fail(Outcome::SystemRow);
    if ((current == AdminGroup || rId == AdminGroup) && !isAdministrator(db, actor))
        return fail(Outcome::AdminOnly);
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(db);
    Result r = moveInside(db, uId, rId);
    // moveInside leaves the commit to its caller; when it fails, its result is passed on and
    // nothing is committed.
    if (r.ok() && !tx.commit())
        return dbFail(db);
    return r;
}

Result copyGroupToOperator(Db &db, int actor, int uId, int rId)
{
    if (uId == SystemOperator)
        return fail(Outcome::SystemRow);
    bool found = false;
    const int current = groupOf(db, uId, &found);
    if (!found)
        return fail(Outcome::NotFound);
    if ((current == AdminGroup || rId == AdminGroup) && !isAdministrator(db, actor))
        return fail(Outcome::AdminOnly);
    // For an unknown group the copy would match no rows and still succeed, so the operator would
    // keep the old rights while the caller is told that all went well.
    if (!groupExists(db, rId))
        return fail(Outcome::NoGroup);
    Transaction tx(db);
    QString e;
    if (!tx.isActive() || !fillUserRights(db, &e) || !copyGroupRightsToUser(db, uId, rId, &e) || !tx.commit())
        return dbFail(db);
    return okWith(uId);
}

Result deleteOperator(Db &db, int actor, int uId)
{
    if (uId == SystemOperator)
        return fail(Outcome::SystemRow);
    // An operator cannot remove the account it is working under, not even as an administrator.
    if (uId == actor)
        return fail(Outcome::DeletesHimself);
    bool found = false;
    const int current = groupOf(db, uId, &found);
    if (!found)
        return fail(Outcome::NotFound);
    if (current == AdminGroup && !isAdministrator(db, actor))
        return fail(Outcome::AdminOnly);
    Transaction tx(db);
    if (!tx.isActive() || !db.exec(QStringLiteral("DELETE FROM B_UMRight WHERE U_ID = ?"), {uId})
        || !db.exec(QStringLiteral("DELETE FROM B_UMRRight WHERE U_ID = ?"), {uId}))
        return dbFail(db);
    const int rows = changed(db, QStringLiteral("DELETE FROM B_User WHERE U_ID = ?"), {uId});
    if (rows < 0)
        return dbFail(db);
    // Another station removed the operator after the check above. Returning before the commit
    // means the deletions of the rights rows are not confirmed either.
    if (rows == 0)
        return fail(Outcome::NotFound);
    if (!tx.commit())
        return dbFail(db);
    return okWith(uId);
}

Result savePosRight(Db &db, int actor, int uId, int posRight)
{
    if (touchesAdministrators(db, Owner::Operator, uId) && !isAdministrator(db, actor))
        return fail(Outcome::AdminOnly);
    // Just the two known bits are stored: 7 becomes 3, and 4 becomes 0.
    const int rows =
        changed(db, QStringLiteral("UPDATE B_User SET PosRight = ? WHERE U_ID = ?"), {posRight & 3, uId});
    if (rows < 0)
        return dbFail(db);
    return rows == 0 ? fail(Outcome::NotFound) : okWith(uId);
}

bool mayEditRightsOf(Db &db, int actor, Owner owner, int id)
{
    // The actor's own group is looked up only when the owner belongs to the administrators; for
    // other owners the left side already decides.
    return !touchesAdministrators(db, owner, id) || isAdministrator(db, actor);
}

QList<ModuleRight> moduleRights(Db &db, Owner owner, int id, QString *error)
{
    const OwnerTables t = tablesOf(owner);
    QStringList cols;
    for (const QString &c : flagColumns())
        cols << QStringLiteral("R.") + c;
    // The browse flag has no title column of its own, so the titles start at the second flag,
    // bAdd.
    for (const QString &c : flagColumns().mid(1))
        cols << QStringLiteral("M.") + c;
    const QString sql =
        QStringLiteral("SELECT R.Aut_ID, R.BID, M.BMName, M.iNode, M.iParentNode, M.MiRight, %1 "
                       "FROM %2 R INNER JOIN B_Model M ON R.BID = M.BID "
                       "WHERE R.%3 = ? AND M.iTitle = 0 AND M.isRight = 1 AND M.iType = ? ORDER BY M.iNode, R.Aut_ID")
            .arg(cols.join(QStringLiteral(", ")), QLatin1String(t.modules), QLatin1String(t.column));
    return db.rows(sql, {id, ModuleType},
                   [](const QSqlQuery &q) {
                       ModuleRight r;
                       r.autId = q.value(0).toInt();
                       r.bid = q.value(1).toInt();
                       r.name = q.value(2).toString();
                       r.node = q.value(3).toInt();
                       r.parentNode = q.value(4).toInt();
                       r.miRight = q.value(5).toInt();
                       // Columns 0 to 5 are the fixed ones, 6 to 16 the eleven flags and 17 to 26
                       // the ten titles. Because browse has no title, titles[k] belongs to flags[k
                       // + 1]: titles[0] in column 17 names bAdd, whose flag is in column 7. A
                       // column added to the SELECT before the flags shifts both loops.
                       for (int k = 0; k < FlagCount; ++k)
                           r.flags[k] = q.value(6 + k).toInt() != 0;
                       for (int k = 0; k < FlagCount - 1; ++k)
                           r.titles[k] = q.value(6 + FlagCount + k).toString();
                       return r;
                   },
                   error);
}

QList<ReportRight> reportRights(Db &db, Owner owner, int id, QString *error)
{
    const OwnerTables t = tablesOf(owner);
    // R.Aut_ID is the key of the rights row, which saveReportRights needs later; S.Aut_ID is the
    // report. The inner join drops rights rows whose report no longer exists.
    const QString sql = QStringLiteral("SELECT R.Aut_ID, R.BID, S.RName, R.bBrower FROM %1 R "
                                       "INNER JOIN S_Rep S ON R.BID = S.Aut_ID WHERE R.%2 = ? ORDER BY S.Aut_ID")
                            .arg(QLatin1String(t.reports), QLatin1String(t.column));
    return db.rows(sql, {id},
                   [](const QSqlQuery &q) {
                       return ReportRight{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                                          q.value(3).toInt() != 0};
                   },
                   error);
}

Result saveModuleRights(Db &db, int actor, Owner owner, int id, const QList<ModuleRight> &rows)
{
    if (!mayEditRightsOf(db, actor, owner, id))
        return fail(Outcome::AdminOnly);
    const OwnerTables t = tablesOf(owner);
    QStringList sets;
    for (const QString &c : flagColumns())
        sets << c + QStringLiteral(" = ?");
    // The owner condition beside Aut_ID keeps a list loaded for one group or operator from
    // changing the rows of another.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE Aut_ID = ? AND %3 = ?")
                            .arg(QLatin1String(t.modules), sets.join(QStringLiteral(", ")), QLatin1String(t.column));
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(db);
    for (const ModuleRight &r : rows) {
        QVariantList params;
        for (int k = 0; k < FlagCount; ++k)
            params << (r.flags[k] ? 1 : 0);
        // Aut_ID and the owner's id follow the eleven flags, matching the order of the question
        // marks in the statement.
        params << r.autId << id;
        if (!db.exec(sql, params))
            return dbFail(db);
    }
    if (!tx.commit())
        return dbFail(db);
    return okWith(id);
}

Result saveReportRights(Db &db, int actor, Owner owner, int id, const QList<ReportRight> &rows)
{
    if (!mayEditRightsOf(db, actor, owner, id))
        return fail(Outcome::AdminOnly);
    const OwnerTables t = tablesOf(owner);
    const QString sql = QStringLiteral("UPDATE %1 SET bBrower = ? WHERE Aut_ID = ? AND %2 = ?")
                            .arg(QLatin1String(t.reports), QLatin1String(t.column));
    // One transaction for the whole list: if a row fails, the function returns before the commit,
    // so a partly saved list is not kept.
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(db);
    for (const ReportRight &r : rows)
        if (!db.exec(sql, {r.browse ? 1 : 0, r.autId, id}))
            return dbFail(db);
    if (!tx.commit())
        return dbFail(db);
    return okWith(id);
}

QList<ModuleNode> moduleTree(Db &db, QString *error)
{
    // Title rows are included here, whereas moduleRights leaves them out with iTitle = 0, so a
    // node of this tree need not have a matching row in that list.
    return db.rows(QStringLiteral("SELECT BID, BMName, iNode, iParentNode FROM B_Model "
                                  "WHERE isRight = 1 AND iType = ? ORDER BY iParentNode, iNode"),
                   {ModuleType},
                   [](const QSqlQuery &q) {
                       return ModuleNode{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(),
                                         q.value(3).toInt()};
                   },
                   error);
}

} // namespace zq::core::rightsadmin
