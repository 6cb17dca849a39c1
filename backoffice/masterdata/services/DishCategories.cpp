/*
 * Loads and saves one dish category at a time and moves dishes between kitchens in bulk. load()
 * finds a category by its code, while save() tells an update from an insert by autId, so the code
 * itself may be changed in between. save() trims and checks the fields first and opens its
 * transaction only for the duplicate check and the write. Every path that fails returns before a
 * successful commit().
 */
#include "DishCategories.h"

#include "Db.h"

namespace zq::masterdata {

bool DishCategories::load(zq::Db &db, const QString &code, DishCategory *out)
{
    const auto r = db.firstRow(QStringLiteral("SELECT Aut_ID, ID, TName, CBOrder, isMertic FROM B_ChuPinType WHERE ID = ?"), {code});
    // out keeps its old content when no row comes back.
    if (!r || r->isEmpty())
        return false;
    out->autId = r->value(0).toLongLong();
    out->id = r->value(1).toString();
    out->name = r->value(2).toString();
    out->serveOrder = r->value(3).toInt();
    out->material = r->value(4).toInt() == 1;
    return true;
}

QString DishCategories::save(zq::Db &db, DishCategory &c)
{
    c.id = c.id.trimmed();
    c.name = c.name.trimmed();
    if (c.id.isEmpty())
        return QStringLiteral("编号内容不能为空!");
    // The code holds two characters a level, so "0102" passes and "010" is refused. An empty code
    // has the even length 0, which is why it is refused separately above.
    if (c.id.size() % 2)
        return QStringLiteral("编号长度应该是偶数位！");
    if (c.name.isEmpty())
        return QStringLiteral("出品类别内容不能为空!");
    const QString failed = QStringLiteral("保存数据出错！");
    Transaction tx(db);
    if (!tx.isActive())
        return failed;
    // The row's own Aut_ID is left out so that saving with an unchanged code is no duplicate. A
    // new category passes 0 here.
    const auto taken = db.scalar(QStringLiteral("SELECT count(*) FROM B_ChuPinType WHERE ID = ? AND Aut_ID <> ?"), {c.id, c.autId});
    if (!taken)
        return failed;
    if (taken->toLongLong() > 0)
        return QStringLiteral("编号已经存在!");
    qint64 newId = 0;
    if (c.autId) {
        if (!db.exec(QStringLiteral("UPDATE B_ChuPinType SET ID = ?, TName = ?, CBOrder = ?, isMertic = ? WHERE Aut_ID = ?"),
                     {c.id, c.name, c.serveOrder, c.material ? 1 : 0, c.autId}))
            return failed;
    } else {
        const auto id = db.scalar(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, CBOrder, isMertic) VALUES (?, ?, ?, ?) RETURNING Aut_ID"),
                                  {c.id, c.name, c.serveOrder, c.material ? 1 : 0});
        if (!id || id->isNull())
            return failed;
        newId = id->toLongLong();
    }
    if (!tx.commit())
        return failed;
    // autId is filled only after the commit. Set earlier, a failed insert would look like a stored
    // category and the next try would run an UPDATE that finds no row.
    if (newId)
        c.autId = newId;
    return {};
}

bool KitchenAssignment::apply(zq::Db &db, const QHash<qint64, qint64> &assignments, QString *error)
{
    Transaction tx(db);
    bool ok = tx.isActive();
    // The loop stops at the first failing update. An empty hash runs no update and still succeeds
    // through the commit.
    for (auto it = assignments.begin(); ok && it != assignments.end(); ++it)
        ok = db.exec(QStringLiteral("UPDATE B_ChuPin SET B_DepartMentChuPinAut_ID = ? WHERE Aut_ID = ?"), {it.value(), it.key()});
    if (!ok || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace zq::masterdata
