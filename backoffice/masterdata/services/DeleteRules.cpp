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

// Every rule of every master table, here and nowhere else, so that a delete
// never depends on which window registered what.
// Owned rows go with their record: {record table, owned table, its column}.
// References refuse the delete: {record table, using table, its column}.
struct Rule {
    const char *table, *other, *column;
};

constexpr Rule kOwned[] = {
    {"B_ChuPin", "B_ChuPinBOM", "CAut_ID"},
    {"B_ChuPin", "B_ChupinJGWay", "B_ChuPinAut_ID"},
    {"B_ChuPin", "B_ChuPinPrint", "B_ChuPinAut_ID"},
    {"B_TaoCan", "B_TaoCanBOM", "B_TalCanAut_ID"},
    {"B_XF", "B_XFTime", "B_XFAut_ID"},
};

constexpr Rule kReferences[] = {
    // Dishes and goods: recipes, set meals, sales, stock bills, stock and the recipe run's history.
    {"B_ChuPin", "B_ChuPinBOM", "B_ChuPinAut_ID"},
    {"B_ChuPin", "B_TaoCanBOM", "B_ChuPinAut_ID"},
    {"B_ChuPin", "XFDetail", "B_ChuPinAut_ID"},
    {"B_ChuPin", "BillDetail", "B_GoodsAut_ID"},
    {"B_ChuPin", "S_StoreSum", "B_GoodsAut_ID"},
    {"B_ChuPin", "tmpBOMStore", "B_ChuPinAut_ID"},
    {"B_ChuPin", "tmpBOMStore", "GAut_ID"},
    // Consumption ways and room types of the tables.
    {"B_XF", "B_CRoom", "fAut_ID"},
    {"B_CRoomType", "B_CRoom", "TAut_ID"},
    {"B_Vendor", "BillMaster", "B_VendorAut_ID"},
    // Departments: employees, kitchens, stores, and both departments of a stock bill.
    {"B_Department", "B_Employee", "B_DepartMentChuPinAut_ID"},
    {"B_Department", "B_DepartMentChuPin", "B_DepartMentAut_ID"},
    {"B_Department", "B_Store", "B_DepartMentAut_ID"},
    {"B_Department", "BillMaster", "B_DepmentAut_ID"},
    {"B_Department", "BillMaster", "B_DepmentAut_ID_0"},
    // Kitchens: dishes, requisitions and the recipe run's history.
    {"B_DepartMentChuPin", "B_ChuPin", "B_DepartMentChuPinAut_ID"},
    {"B_DepartMentChuPin", "BillMaster", "B_DepMentChuPinAut_ID"},
    {"B_DepartMentChuPin", "tmpBOMStore", "B_DepartMentChuPinAut_ID"},
    // Stores: kitchens, stock bills, stock and the recipe run's history.
    {"B_Store", "B_DepartMentChuPin", "B_StoreAut_ID"},
    {"B_Store", "BillMaster", "B_StoreAut_ID"},
    {"B_Store", "BillMaster", "B_StoreAut_ID_O"},
    {"B_Store", "S_StoreSum", "B_StoreAut_ID"},
    {"B_Store", "tmpBOMStore", "B_StoreAut_ID"},
    // Employees: bills, clients, reservations and the stock bills they handled.
    {"B_Employee", "XFMaster", "tcB_EmployeeAut_ID"},
    {"B_Employee", "XFDetail", "tcEAut_ID"},
    {"B_Employee", "XFDetailTmp", "tcEAut_ID"},
    {"B_Employee", "B_Client", "B_EmployeeAut_ID"},
    {"B_Employee", "C_Order", "B_EmployeeAut_ID"},
    {"B_Employee", "C_OrderMenu", "tcEAut_ID"},
    {"B_Employee", "BillMaster", "B_EmployeeAut_ID"},
    {"B_Employee", "BillMaster", "B_EmployeeAut_ID_I"},
    {"B_LW", "XFlwList", "B_LWAut_ID"},
};

const QHash<QString, Rules> &rules()
{
    static const QHash<QString, Rules> map = [] {
        QHash<QString, Rules> m;
        for (const Rule &r : kOwned)
            m[QString::fromLatin1(r.table).toLower()].owned << Link{QLatin1String(r.other), QLatin1String(r.column)};
        for (const Rule &r : kReferences)
            m[QString::fromLatin1(r.table).toLower()].references << Link{QLatin1String(r.other), QLatin1String(r.column)};
        return m;
    }();
    return map;
}

} // namespace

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
