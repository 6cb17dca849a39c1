/*
 * Runs one query and copies its rows, both columns turned to text, into a list the caller owns.
 */
#include "KitchenDepartments.h"

#include "Db.h"

#include <QSqlQuery>
#include <QVariant>

namespace zq::monitor {

std::optional<QList<KitchenDepartment>> kitchenDepartments(Db &db, QString *error)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID, DepCName FROM B_DepartMentChuPin ORDER BY Aut_ID"), {}, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // Stays empty when the table has no rows; nullopt is kept for a failed query.
    QList<KitchenDepartment> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

} // namespace zq::monitor
