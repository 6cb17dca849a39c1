/*
 * Turns lists of nanosecond timings into median, 95th percentile and worst in milliseconds, and
 * fills a database with a repeatable year of stock bills. The filler writes stores, categories and
 * goods first, then the bills with their lines, because the lines name stores and goods by number;
 * the stock rows come last, joined from the store and goods tables. It opens no transaction
 * itself: its callers start one, check the result and commit. A fixed random seed gives the same
 * stores, goods and line counts on each run.
 */
#include "BenchParts.h"

#include "Dates.h"
#include "Money.h"
#include "StockBillKinds.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace zq;
using namespace zq::stock;

namespace bench {

// Takes the list by value because it sorts it, and the caller's list keeps its order of runs.
Figures figures(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    Figures f;
    if (ns.empty())
        return f;
    f.medianMs = ns[ns.size() / 2] / 1e6;
    // The index is cut down to a whole number: 200 timings give 190, while 20 give 19, the last
    // one, so p95 then equals the worst.
    f.p95Ms = ns[std::min(ns.size() - 1, size_t(double(ns.size()) * 0.95))] / 1e6;
    f.worstMs = ns.back() / 1e6;
    return f;
}

// On failure *error holds the step and the database's message. The bills count stores and goods
// from 1 as Aut_ID, which the inserts leave to the database, so the tables must start numbering at
// 1.
bool fillStockYear(Db &db, const QDate &firstDay, QString *error)
{
    const auto fail = [&](const char *what) {
        *error = QString::fromLatin1(what) + QStringLiteral(": ") + db.lastError();
        return false;
    };
    for (int s = 1; s <= kYearStores; ++s)
        if (!db.exec("INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {QString("S%1").arg(s), QString("仓库%1").arg(s)}))
            return fail("store");
    for (int c = 1; c <= 20; ++c)
        if (!db.exec("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, 1)",
                     {QString("%1").arg(c, 2, 10, QChar('0')), QString("类别%1").arg(c)}))
            return fail("category");
    for (int g = 1; g <= kYearGoods; ++g)
        if (!db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, CodeBar, B_ChuPinTypeAut_ID, Unit1, Unit2, Rate2, Price, isStore) "
                     "VALUES (?, ?, ?, ?, '个', '箱', 12, ?, 1)",
                     {QString("G%1").arg(g, 5, 10, QChar('0')), QString("货品%1").arg(g),
                      QString("69%1").arg(g, 11, 10, QChar('0')), 1 + g % 20, Money::fromRaw(10000 + g).toDb()}))
            return fail("goods");
    QRandomGenerator rng(26);
    // Eleven kinds, without 9; the length must match the 11 in the modulo below.
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
    const QString head = "INSERT INTO BillMaster (BNo, BDate, Operator, SheMan, B_StoreAut_ID, B_StoreAut_ID_O, BillType, "
                         "IOType, isShenHe) VALUES (?, ?, '管理员', '管理员', ?, ?, ?, ?, 1)";
    const QString line = "INSERT INTO BillDetail (BillType, BNo, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Rate_1, UPrice_1, "
                         "Amount_1, Total_1, Amount_2, Amount, YTotal, Total) "
                         "VALUES (?, ?, ?, ?, ?, '个', 1, 1, ?, ?, ?, ?, ?, ?)";
    for (int b = 0; b < kYearBills; ++b) {
        const int kind = kinds[b % 11];
        const QString bno = QString("Y%1").arg(b, 7, 10, QChar('0'));
        // Spreads the bills evenly in date order: with 20,000 bills, numbers 0 to 54 fall on day
        // 0, 55 on day 1 and 19,999 on day 364.
        const QDate day = firstDay.addDays(b * 365 / kYearBills);
        const int store = 1 + int(rng.bounded(kYearStores));
        // The second store is the next one round, so store 5 of 5 is paired with store 1 and the
        // two differ.
        if (!db.exec(head, {bno, dates::toDb(QDateTime(day, QTime(0, 0))), store, 1 + store % kYearStores, kind,
                            StockBillKinds::byKind(kind)->ioType}))
            return fail("bill");
        const int lines = 1 + int(rng.bounded(20));
        for (int l = 0; l < lines; ++l) {
            const int g = 1 + int(rng.bounded(kYearGoods));
            const QVariant q = Money::fromInt(1 + l).toDb();
            if (!db.exec(line, {kind, bno, g, QString("G%1").arg(g, 5, 10, QChar('0')), QString("货品%1").arg(g), q, q,
                                Money::fromInt(l % 3).toDb(), q, q, q}))
                return fail("line");
        }
    }
    // Without a join condition this pairs each store with each good: 5 times 2,000 gives the
    // 10,000 rows that the views benchmark checks for.
    if (!db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, Amount2, Amount3) "
                 "SELECT s.Aut_ID, s.S_ID, s.S_Name, g.Aut_ID, g.C_ID, g.C_Name, g.Unit1, 100, 3, 0 FROM B_Store s, B_ChuPin g WHERE 1 = 1"))
        return fail("stock");
    return true;
}

} // namespace bench
