/*
 * Builds a real order through the production services, in a fixed sequence: load the options, open
 * the table, look up the dishes, then save and release. Each step needs what the earlier ones
 * produced, so the first failure returns at once with its text in the result. The success flag is
 * set at the very end, and the bill and line ids are filled in only then.
 */
#pragma once
// An order on the learning set as the front desk places it: the table opened
// for four through the opening service, dishes in their first unit, saved and
// released to the kitchen by the order-entry service.
#include "Clock.h"
#include "Db.h"
#include "OpenTable.h"
#include "OrderEntry.h"
#include "Options.h"

#include <QStringList>

namespace kitchentest {

struct PlacedOrder {
    bool ok = false;
    QString error;
    qint64 billId = 0;
    QString billNo;
    QList<qint64> lineIds;
};

inline PlacedOrder placeOrder(zq::Db &db, const zq::Clock &clock, const QString &table, const QStringList &dishCodes)
{
    PlacedOrder out;
    zq::core::Options options;
    if (!zq::core::OptionsLoader::load(db, clock, true, options, &out.error))
        return out;
    zq::dinein::OpenTableRequest request;
    request.tableCode = table;
    request.guests = 4;
    const auto opened = zq::dinein::OpenTable::openTable(db, clock, options, {QStringLiteral("1"),
                                                                              QStringLiteral("系统管理员")},
                                                         request);
    if (!opened.ok()) {
        out.error = QStringLiteral("opening %1: %2 %3").arg(table, opened.messageId(), opened.error);
        return out;
    }
    zq::dinein::OrderList list;
    list.billAutId = opened.billId;
    list.operatorName = QStringLiteral("系统管理员");
    list.now = [&clock] { return clock.now(); };
    for (const QString &code : dishCodes) {
        // The lookup's own error text goes into out.error first and is then wrapped together with
        // the dish code. One unknown code gives up the whole order, though the table stays opened.
        const auto dish = zq::dinein::OrderEntry::findDish(db, code, &out.error);
        if (!dish) {
            out.error = QStringLiteral("no dish %1 %2").arg(code, out.error);
            return out;
        }
        // A code given twice is looked up and added twice.
        list.addDish(*dish, dish->Unit1, dish->UPrice1, dish->UPrice1);
    }
    const auto saved = zq::dinein::OrderEntry::saveOrder(db, clock, options, list.operatorName,
                                                         {opened.billId, opened.billNo}, list.lines, true);
    // An order that was saved but not released to the kitchen counts as a failure too, since
    // callers rely on lines the print server can pick up.
    if (!saved.ok || !saved.released) {
        out.error = saved.message + saved.error + saved.releaseError;
        return out;
    }
    out.ok = true;
    out.billId = opened.billId;
    out.billNo = opened.billNo;
    out.lineIds = saved.lineIds;
    return out;
}

} // namespace kitchentest
