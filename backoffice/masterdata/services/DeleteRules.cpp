#include "DeleteRules.h"

#include "DataRoutines.h"
#include "Db.h"
#include "Messenger.h"

#include <QHash>
#include <QList>

namespace zq::masterdata {

using zq::core::DataRoutines;

namespace {

struct Link {
    QString table;
    QString column;
};

struct Rules {
    QList<Link> owned;
    QList<Link> references;
};

QHash<QString, Rules> &rules()
{
    static QHash<QString, Rules> map = [] {
        QHash<QString, Rules> m;
        Rules &dish = m[QStringLiteral("b_chupin")];
        dish.owned = {{QStringLiteral("B_ChuPinBOM"), QStringLiteral("CAut_ID")},
                      {QStringLiteral("B_ChupinJGWay"), QStringLiteral("B_ChuPinAut_ID")},
                      {QStringLiteral("B_ChuPinPrint"), QStringLiteral("B_ChuPinAut_ID")}};
        dish.references = {{QStringLiteral("B_ChuPinBOM"), QStringLiteral("B_ChuPinAut_ID")},
                           {QStringLiteral("B_TaoCanBOM"), QStringLiteral("B_ChuPinAut_ID")},
                           {QStringLiteral("XFDetail"), QStringLiteral("B_ChuPinAut_ID")},
                           {QStringLiteral("BillDetail"), QStringLiteral("B_GoodsAut_ID")},
                           {QStringLiteral("S_StoreSum"), QStringLiteral("B_GoodsAut_ID")}};
        return m;
    }();
    return map;
}

void addUnique(QList<Link> &list, const Link &l)
{
    for (const Link &x : list)
        if (x.table.compare(l.table, Qt::CaseInsensitive) == 0 && x.column.compare(l.column, Qt::CaseInsensitive) == 0)
            return;
    list << l;
}

} // namespace

void DeleteRules::addOwned(const QString &table, const QString &ownedTable, const QString &fkColumn)
{
    addUnique(rules()[table.toLower()].owned, {ownedTable, fkColumn});
}

void DeleteRules::addReference(const QString &table, const QString &refTable, const QString &refColumn)
{
    addUnique(rules()[table.toLower()].references, {refTable, refColumn});
}

DeleteRules::Result DeleteRules::check(zq::Db &db, const QString &table, qint64 autId, QString *error)
{
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        return Result::Failed;
    };
    if (!DataRoutines::columnOk(db, table, QStringLiteral("Aut_ID")))
        return Result::Failed;
    const auto found = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Aut_ID = ?").arg(table), {autId});
    if (!found)
        return fail();
    if (found->toLongLong() == 0)
        return Result::NotFound;
    const Rules r = rules().value(table.toLower());
    for (const Link &ref : r.references) {
        if (!DataRoutines::columnOk(db, ref.table, ref.column))
            continue;
        // A row the record owns (its own recipe using itself) does not hold it.
        QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(ref.table, ref.column);
        QVariantList params{autId};
        for (const Link &own : r.owned)
            if (own.table.compare(ref.table, Qt::CaseInsensitive) == 0 && DataRoutines::columnOk(db, own.table, own.column)) {
                sql += QStringLiteral(" AND COALESCE(%1, 0) <> ?").arg(own.column);
                params << autId;
            }
        const auto used = db.scalar(sql, params);
        if (!used)
            return fail();
        if (used->toLongLong() > 0)
            return Result::InUse;
    }
    return Result::Deleted;
}

DeleteRules::Result DeleteRules::deleteRecord(zq::Db &db, const QString &table, qint64 autId, QString *error)
{
    Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return Result::Failed;
    }
    const Result c = check(db, table, autId, error);
    if (c != Result::Deleted)
        return c;
    for (const Link &own : rules().value(table.toLower()).owned) {
        if (!DataRoutines::columnOk(db, own.table, own.column))
            continue;
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(own.table, own.column), {autId})) {
            if (error)
                *error = db.lastError();
            return Result::Failed;
        }
    }
    if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE Aut_ID = ?").arg(table), {autId}) || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return Result::Failed;
    }
    return Result::Deleted;
}

bool DeleteRules::confirmDelete(zq::Db &db, const QString &table, qint64 autId)
{
    zq::core::Messenger &m = zq::core::Messenger::current();
    QString error;
    const Result pre = check(db, table, autId, &error);
    if (pre == Result::InUse) {
        m.info(QStringLiteral("有数据关联不可以删除！"));
        return false;
    }
    if (pre != Result::Deleted) {
        if (pre == Result::Failed)
            m.numbered(QStringLiteral("1032"), false);
        return false;
    }
    if (!m.numbered(QStringLiteral("1640"), true))
        return false;
    const Result r = deleteRecord(db, table, autId, &error);
    if (r == Result::InUse)
        m.info(QStringLiteral("有数据关联不可以删除！"));
    else if (r == Result::Failed)
        m.numbered(QStringLiteral("1032"), false);
    return r == Result::Deleted;
}

} // namespace zq::masterdata
