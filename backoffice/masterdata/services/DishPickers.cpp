/*
 * Builds the queries, browser settings and choice lists from which dishes, categories and kitchens
 * are picked. The list methods only compose SQL text for the caller to run, while the two choice
 * methods query the database at once. unitsOf() works on a row already loaded in a view and needs
 * no database.
 */
#include "DishPickers.h"

#include "Db.h"
#include "Money.h"

namespace zq::masterdata {

SqlCondition DishPickers::bomPickerList(bool materialMode)
{
    SqlCondition c;
    // The flag may be null, so the second query turns null into 0 first. A plain isMertic <> 1
    // would drop those rows, as a comparison with null is not true in SQL.
    c.sql = materialMode ? QStringLiteral("select * from B_ChuPin where isMertic = 1 order by C_ID")
                         : QStringLiteral("select * from B_ChuPin where COALESCE(isMertic, 0) <> 1 order by C_ID");
    return c;
}

SqlCondition DishPickers::goodsList(bool dishMode)
{
    SqlCondition c;
    // Both lists drop stopped goods, a null isStop counting as not stopped. isStore gets no such
    // treatment, so a null there keeps the goods out of the stock list.
    c.sql = dishMode ? QStringLiteral("select * from B_ChuPin where COALESCE(isStop, 0) = 0 and COALESCE(isMertic, 0) <> 1 order by C_ID")
                     : QStringLiteral("select * from B_ChuPin where COALESCE(isStop, 0) = 0 and isStore = 1 order by C_ID");
    return c;
}

BrowserDescriptor DishPickers::dishBrowser(const QString &formName)
{
    BrowserDescriptor d;
    d.formName = formName;
    d.caption = QStringLiteral("出品资料");
    d.moduleTag = 2004;
    d.editorNumber = 1004;
    d.table = QStringLiteral("B_ChuPin");
    d.listSelect = QStringLiteral("select * from B_ChuPin");
    d.listOrder = QStringLiteral("C_ID");
    // The browser starts on the category tree. A caller that wants kitchens calls useKitchenTree()
    // on the result afterwards.
    useCategoryTree(d);
    return d;
}

void DishPickers::useCategoryTree(BrowserDescriptor &d)
{
    d.treeTable = QStringLiteral("B_ChuPinType");
    d.treeCoded = true;
    d.treeCodeColumn = QStringLiteral("ID");
    d.treeNameColumn = QStringLiteral("TName");
    d.treeFkField = QStringLiteral("B_ChuPinTypeAut_ID");
    d.treeKeyField = QStringLiteral("ID");
    d.nodeButtons = true;
}

// Sets the same seven fields as useCategoryTree(), so either call fully replaces the other. A tree
// field added to one belongs in the other too, or a value of the previous tree would stay behind.
void DishPickers::useKitchenTree(BrowserDescriptor &d)
{
    d.treeTable = QStringLiteral("B_DepartMentChuPin");
    d.treeCoded = false;
    d.treeCodeColumn = QStringLiteral("DepC_ID");
    d.treeNameColumn = QStringLiteral("DepCName");
    d.treeFkField = QStringLiteral("B_DepartMentChuPinAut_ID");
    d.treeKeyField = QStringLiteral("DepCName");
    d.nodeButtons = false;
}

SqlCondition DishPickers::kitchenList()
{
    return {true, QStringLiteral("select * from B_DepartMentChuPin order by DepC_ID"), {}, {}};
}

SqlCondition DishPickers::kitchenDishList()
{
    return {true, QStringLiteral("select Aut_ID, C_ID, C_Name, Unit1, B_DepartMentChuPinAut_ID from B_ChuPin order by C_ID"), {}, {}};
}

QList<QPair<qint64, QString>> DishPickers::categoryChoices(zq::Db &db)
{
    return db.rows(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType ORDER BY ID"), {}, [](const QSqlQuery &q) {
        // Both texts go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a code containing "%2" would be filled in again by the name.
        return qMakePair(q.value(0).toLongLong(), QStringLiteral("[%1]%2").arg(q.value(1).toString(), q.value(2).toString()));
    });
}

QList<QPair<qint64, QString>> DishPickers::kitchenChoices(zq::Db &db)
{
    return db.rows(QStringLiteral("SELECT Aut_ID, DepCName FROM B_DepartMentChuPin ORDER BY DepC_ID"), {}, [](const QSqlQuery &q) {
        return qMakePair(q.value(0).toLongLong(), q.value(1).toString());
    });
}

QList<DishPickers::UnitRow> DishPickers::unitsOf(const RecordView &view, int viewRow)
{
    QList<UnitRow> out;
    // A view without a selected row can pass -1 and gets an empty list.
    if (viewRow < 0 || viewRow >= view.rowCount())
        return out;
    auto money = [&](const char *field) { return zq::Money::fromDb(view.value(viewRow, QLatin1String(field))).toString(2); };
    const QString cost = money("Price");
    const QString u1 = view.value(viewRow, QStringLiteral("Unit1")).toString();
    // Trimming serves only the blank test; the unit is shown as stored.
    if (!u1.trimmed().isEmpty())
        out << UnitRow{u1, QStringLiteral("1"), money("UPrice1"), cost};
    for (int n : {2, 3}) {
        const QString u = view.value(viewRow, QStringLiteral("Unit%1").arg(n)).toString();
        // A blank second unit does not end the loop, so a third unit is still listed after it.
        if (u.trimmed().isEmpty())
            continue;
        const zq::Money rate = zq::Money::fromDb(view.value(viewRow, QStringLiteral("Rate%1").arg(n)));
        // The cost is given on the small unit's row alone; the larger units leave it empty.
        out << UnitRow{u, rate.toPlainString(), money(n == 2 ? "UPrice2" : "UPrice3"), QString()};
    }
    return out;
}

} // namespace zq::masterdata
