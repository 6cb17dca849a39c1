/*
 * Loads the processing ways, their groups and the canned bill remarks, keeping no state between
 * calls. The list queries go through readRows, which builds one struct per record with the mapper
 * it is given; both lists of ways share the mapper in readWays, so a dish's own ways and the
 * general ones reach the caller in the same shape.
 */
#include "OrderRemarks.h"

#include "ReadRows.h"

#include <QVariant>

namespace zq::dinein {

namespace {

// Fields are taken by position, so a query passed here must select Aut_ID, J_ID, JGWay, JPrice and
// B_JGAut_ID in that order, which is also the member order of ProcessingWay.
std::optional<QList<ProcessingWay>> readWays(Db &db, const QString &sql, const QVariantList &params, QString *error)
{
    return readRows<ProcessingWay>(db, sql, params, error, [](const QSqlQuery &q) {
        return ProcessingWay{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                             Money::fromDb(q.value(3)), q.value(4).toLongLong()};
    });
}

} // namespace

std::optional<QList<WayGroup>> OrderRemarks::wayGroups(Db &db, QString *error)
{
    return readRows<WayGroup>(db, QStringLiteral("SELECT Aut_ID, JGTYPE FROM B_JG ORDER BY Aut_ID"), {}, error,
                              [](const QSqlQuery &q) { return WayGroup{q.value(0).toLongLong(), q.value(1).toString()}; });
}

bool OrderRemarks::dishHasOwnWays(Db &db, qint64 dishId)
{
    // COUNT gives a row even for a dish without ways, so an empty n means the count could not be
    // read.
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?"), {dishId});
    return n && n->toInt() > 0;
}

std::optional<QList<ProcessingWay>> OrderRemarks::dishWays(Db &db, qint64 dishId, QString *error)
{
    return readWays(db,
                    QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_ChupinJGWay "
                                   "WHERE B_ChuPinAut_ID = ? ORDER BY Aut_ID"),
                    {dishId}, error);
}

std::optional<QList<ProcessingWay>> OrderRemarks::allWays(Db &db, QString *error)
{
    return readWays(db, QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_JGWay ORDER BY Aut_ID"),
                    {}, error);
}

std::optional<QList<BillRemarkPhrase>> OrderRemarks::billRemarks(Db &db, QString *error)
{
    // Aut_ID only sets the order and is not selected, so columns 0 and 1 are the id and the text.
    return readRows<BillRemarkPhrase>(
        db, QStringLiteral("SELECT BR_ID, BRWay FROM B_BillRemrak ORDER BY Aut_ID"), {}, error,
        [](const QSqlQuery &q) { return BillRemarkPhrase{q.value(0).toString(), q.value(1).toString()}; });
}

} // namespace zq::dinein
