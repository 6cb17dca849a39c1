/*
 * Reads employee rows from B_Employee into StaffMember lists, with both public queries going
 * through one shared row reader.
 */
#include "Staff.h"

#include "ReadRows.h"

#include <QVariant>

namespace zq::dinein {

namespace {

std::optional<QList<StaffMember>> read(Db &db, const QString &sql, QString *error)
{
    // Columns are taken by position, so each query passed in must select Aut_ID, E_Name, E_ID in
    // that order.
    return readRows<StaffMember>(db, sql, {}, error, [](const QSqlQuery &q) {
        return StaffMember{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    });
}

} // namespace

std::optional<QList<StaffMember>> Staff::employees(Db &db, QString *error)
{
    return read(db, QStringLiteral("SELECT Aut_ID, E_Name, E_ID FROM B_Employee ORDER BY E_ID, Aut_ID"), error);
}

std::optional<QList<StaffMember>> Staff::cooks(Db &db, QString *error)
{
    return read(db, QStringLiteral("SELECT Aut_ID, E_Name, E_ID FROM B_Employee WHERE isCS = 1 ORDER BY Aut_ID"), error);
}

} // namespace zq::dinein
