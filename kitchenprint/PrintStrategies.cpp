/*
 * Reads and edits the kitchen print strategies of B_ChuPinPrint and supplies the category,
 * department and dish lists they are built from. The readers share one pattern: clear the caller's
 * list, run a fixed query, append row by row, and return false when the query fails, so an empty
 * list with true means there was nothing to read. Adding and removing a strategy are single
 * statements, while saving updates the slots of several rows in one transaction.
 */
#include "PrintStrategies.h"
#include "Db.h"

#include <QSqlQuery>
#include <QStringList>

namespace zq::kitchenprint {

namespace {

// Row s belongs to slot s, and the columns follow the field order of StrategySlotValues:
// department, name, remark, format. save() binds its values in this order and strategies() selects
// in it, so all three must change together.
const char *const kSlotCols[3][4] = {{"MB_Aut_ID", "MName", "MRmark", "MPrint"},
                                     {"SB_Aut_ID", "SName", "SRmark", "SPrint"},
                                     {"TB_Aut_ID", "TName", "TRmark", "TPrint"}};

// Keeps a missing id apart from 0: toLongLong() on a NULL value would give 0, which looks like an
// id.
QVariant idOrNull(const QVariant &v)
{
    return v.isNull() ? QVariant() : QVariant(v.toLongLong());
}

} // namespace

QString PrintStrategies::lastError() const
{
    return m_db.lastError();
}

bool PrintStrategies::categories(QList<DishCategory> *out)
{
    out->clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType WHERE isMertic = 0 ORDER BY ID"), {}, &q))
        return false;
    while (q.next())
        out->append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

bool PrintStrategies::departmentsWithPrinter(QList<QPair<qint64, QString>> *out)
{
    out->clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, DepCName FROM B_DepartMentChuPin WHERE MPrint <> '' ORDER BY "
                                  "DepC_ID, Aut_ID"),
                   {}, &q))
        return false;
    while (q.next())
        out->append({q.value(0).toLongLong(), q.value(1).toString()});
    return true;
}

bool PrintStrategies::dishes(Dishes which, QList<StrategyDish> *out)
{
    out->clear();
    const QString base = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE isStop = 0");
    // Arranged and Unarranged split the dishes in use by whether B_ChuPinPrint names them. A dish
    // with several strategy rows is still listed once, because IN tests membership where a join
    // would repeat it.
    const QString sql = which == Dishes::All ? base + QStringLiteral(" ORDER BY C_ID")
                        : which == Dishes::Arranged
                            ? base + QStringLiteral(" AND Aut_ID IN (SELECT B_ChuPinAut_ID FROM B_ChuPinPrint) ORDER BY C_ID")
                            : base + QStringLiteral(" AND Aut_ID NOT IN (SELECT B_ChuPinAut_ID FROM B_ChuPinPrint) "
                                                    "ORDER BY C_ID");
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(sql, {}, &q))
        return false;
    while (q.next())
        out->append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), idOrNull(q.value(3))});
    return true;
}

bool PrintStrategies::strategies(QList<DishStrategy> *out)
{
    out->clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MRmark, MPrint, "
                                  "SB_Aut_ID, SName, SRmark, SPrint, TB_Aut_ID, TName, TRmark, TPrint FROM "
                                  "B_ChuPinPrint ORDER BY C_ID, Aut_ID"),
                   {}, &q))
        return false;
    while (q.next()) {
        DishStrategy r;
        r.id = q.value(0).toLongLong();
        r.dish = q.value(1).toLongLong();
        r.code = q.value(2).toString();
        r.name = q.value(3).toString();
        // Slot s starts at result column 4 + 4s: slot 0 reads 4 to 7, slot 1 reads 8 to 11, slot 2
        // reads 12 to 15. A column added before MB_Aut_ID shifts them all.
        for (int s = 0; s < 3; ++s)
            r.slot[s] = {idOrNull(q.value(4 + s * 4)), q.value(5 + s * 4).toString(), q.value(6 + s * 4).toString(),
                         q.value(7 + s * 4).toString()};
        out->append(r);
    }
    return true;
}

bool PrintStrategies::add(qint64 dish, const QString &code, const QString &name)
{
    // The slot columns are not named here, so they take the table's defaults until save() writes
    // them.
    return m_db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name) VALUES (?, ?, ?)"),
                     {dish, code, name});
}

bool PrintStrategies::save(const QList<DishStrategy> &changed)
{
    QStringList sets;
    for (int s = 0; s < 3; ++s)
        for (int c = 0; c < 4; ++c)
            sets << QStringLiteral("%1 = ?").arg(QLatin1String(kSlotCols[s][c]));
    const QString sql = QStringLiteral("UPDATE B_ChuPinPrint SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", ")));
    Transaction tx(m_db);
    bool ok = tx.isActive();
    for (const DishStrategy &r : changed) {
        if (!ok)
            break;
        // Twelve slot values and then the id, matching the twelve assignments and the final
        // placeholder in the WHERE clause.
        QVariantList values;
        for (const StrategySlotValues &s : r.slot)
            values << s.department << s.name << s.remark << s.format;
        values << r.id;
        ok = m_db.exec(sql, values);
    }
    // commit() is reached only when every update succeeded. An empty list commits an empty
    // transaction.
    return ok && tx.commit();
}

bool PrintStrategies::remove(qint64 id)
{
    return m_db.exec(QStringLiteral("DELETE FROM B_ChuPinPrint WHERE Aut_ID = ?"), {id});
}

} // namespace zq::kitchenprint
