/*
 * Works out what an operator may do from the rights rows in the database: a bit mask for a module
 * tag, a yes or no for a report tag. Both lookups turn the operator text into a number first and
 * refuse when their query fails. They differ when no row exists: a report is then allowed, a
 * module only if its tag is not under rights control.
 */
#include "Rights.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::core {

namespace {

bool isTrue(const QVariant &v)
{
    return !v.isNull() && v.toInt() != 0;
}

// U_ID of the operator; -1 (no operator) for a text that is not a number.
int operatorKey(const QString &operatorId)
{
    bool ok = false;
    const int id = operatorId.trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

Rights::ModuleRights Rights::moduleRights(Db &db, const QString &operatorId, int tag)
{
    ModuleRights r;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT R.*, M.BMName AS ModuleName, M.Tag AS ModuleTag FROM B_UMRight R "
                                "INNER JOIN B_Model M ON R.BID = M.BID "
                                "WHERE R.U_ID = ? AND M.Tag = ? AND M.isRight = 1 ORDER BY R.Aut_ID"),
                 {operatorKey(operatorId), tag}, &q))
        return r;   // a failed lookup refuses the module
    if (!q.next()) {
        // No rights row has two meanings. A count of 0 says no module with this tag is controlled,
        // which also holds for an unknown tag; otherwise the operator simply has no grant.
        const auto controlled =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Model WHERE Tag = ? AND isRight = 1"), {tag});
        if (controlled && controlled->toInt() == 0)
            r.mask = UncontrolledMask;
        return r;
    }
    // Copied now, because the q.next() below moves the query off this row.
    const QSqlRecord row = q.record();
    const QString name = q.value(QStringLiteral("ModuleName")).toString();
    const int rowTag = q.value(QStringLiteral("ModuleTag")).toInt();
    if (q.next())
        return r;   // more than one rights row: ambiguous, refused
    auto flag = [&](const char *column) { return isTrue(row.value(QLatin1String(column))); };
    // Browsing is the gate: without it the other flags count for nothing.
    if (!flag("bBrower"))
        return r;
    static const struct { const char *column; int bit; } bits[] = {
        {"bAdd", Add}, {"bSave", Save}, {"bDelete", Delete}, {"bPrint", Print},
        {"bEditPrint", EditPrint}, {"bExcel", Export}, {"bShenHe", Audit}, {"bRed", Reverse},
        {"bStop", Stop}, {"bExec", Execute},
    };
    r.mask = Browse;
    // Adding equals combining bits only while each bit is distinct and listed once.
    for (const auto &b : bits)
        if (flag(b.column))
            r.mask += b.bit;
    r.byRow = true;
    r.moduleName = name;
    r.moduleTag = rowTag;
    return r;
}

bool Rights::reportRight(Db &db, const QString &operatorId, int iTag)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT M.bBrower FROM B_UMRRight M INNER JOIN S_Rep S ON M.BID = S.Aut_ID "
                                "WHERE M.U_ID = ? AND S.iTag = ? ORDER BY M.Aut_ID"),
                 {operatorKey(operatorId), iTag}, &q))
        return false;   // a failed lookup refuses the report
    // With several rows, the lowest Aut_ID decides.
    if (!q.next())
        return true;
    return isTrue(q.value(0));
}

QString Rights::moduleName(Db &db, int tag)
{
    if (const auto v = db.scalar(QStringLiteral("SELECT BMName FROM B_Model WHERE Tag = ? ORDER BY BID"), {tag}))
        return v->toString();
    return {};
}

} // namespace zq::core
