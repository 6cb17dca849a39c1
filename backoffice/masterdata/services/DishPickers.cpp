#include "DishPickers.h"

#include "Money.h"

namespace zq::masterdata {

SqlCondition DishPickers::bomPickerList(bool materialMode)
{
    SqlCondition c;
    c.sql = materialMode ? QStringLiteral("select * from B_ChuPin where isMertic = 1 order by C_ID")
                         : QStringLiteral("select * from B_ChuPin where COALESCE(isMertic, 0) <> 1 order by C_ID");
    return c;
}

SqlCondition DishPickers::goodsList(bool dishMode)
{
    SqlCondition c;
    c.sql = dishMode ? QStringLiteral("select * from B_ChuPin where COALESCE(isStop, 0) = 0 and COALESCE(isMertic, 0) <> 1 order by C_ID")
                     : QStringLiteral("select * from B_ChuPin where COALESCE(isStop, 0) = 0 and isStore = 1 order by C_ID");
    return c;
}

QList<DishPickers::UnitRow> DishPickers::unitsOf(const RecordView &view, int viewRow)
{
    QList<UnitRow> out;
    if (viewRow < 0 || viewRow >= view.rowCount())
        return out;
    auto money = [&](const char *field) { return zq::Money::fromDb(view.value(viewRow, QLatin1String(field))).toString(2); };
    const QString cost = money("Price");
    const QString u1 = view.value(viewRow, QStringLiteral("Unit1")).toString();
    if (!u1.trimmed().isEmpty())
        out << UnitRow{u1, QStringLiteral("1"), money("UPrice1"), cost};
    for (int n : {2, 3}) {
        const QString u = view.value(viewRow, QStringLiteral("Unit%1").arg(n)).toString();
        if (u.trimmed().isEmpty())
            continue;
        const zq::Money rate = zq::Money::fromDb(view.value(viewRow, QStringLiteral("Rate%1").arg(n)));
        out << UnitRow{u, rate.toPlainString(), money(n == 2 ? "UPrice2" : "UPrice3"), QString()};
    }
    return out;
}

} // namespace zq::masterdata
